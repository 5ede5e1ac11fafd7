; An uninstall.exe that an uninstall had to leave behind (another program held
; it) is setup's own when it is the very uninstaller setup writes: then setup of
; the same version installs into its folder again. Any other uninstall.exe there
; is someone else's. Included by setup.nsi.

; Whether the file on the stack is there and is not the uninstaller this setup
; writes: 1 or 0.
Function IsOthersUninstaller
  Exch $0
  ${If} ${FileExists} "$0"
    InitPluginsDir
    ${IfNot} ${FileExists} "$PLUGINSDIR\own-uninstall.exe"
      WriteUninstaller "$PLUGINSDIR\own-uninstall.exe"
    ${EndIf}
    Push "$0"
    Push "$PLUGINSDIR\own-uninstall.exe"
    Call SameBytes
    Pop $0
    IntOp $0 1 - $0
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Exch $0
FunctionEnd

; For LogicLib: ${If} ${IsOthersUninstaller} "FILE"
!macro _IsOthersUninstaller _a _b _t _f
  Push `${_b}`
  Call IsOthersUninstaller
  Pop $_LOGICLIB_TEMP
  StrCmp $_LOGICLIB_TEMP 1 `${_t}` `${_f}`
!macroend
!define IsOthersUninstaller `"" IsOthersUninstaller`

; Whether the folder on the stack holds nothing but the uninstaller this setup
; writes, left by an uninstall another program held it in: then it was setup's
; folder, and goes with Velorin again. 1 or 0.
Function HoldsOnlyOwnUninstaller
  Exch $0
  Push $1
  Push $2
  Push $R0
  StrCpy $2 1
  FindFirst $1 $R0 "$0\*.*"
  ${DoWhile} $R0 != ""
    ${If} $R0 != "."
    ${AndIf} $R0 != ".."
    ${AndIf} $R0 != "uninstall.exe"
      StrCpy $2 0
    ${EndIf}
    FindNext $1 $R0
  ${Loop}
  FindClose $1
  ${If} $2 == 1
    Push "$0\uninstall.exe"
    Call IsOthersUninstaller
    Pop $1
    ${If} $1 == 1
    ${OrIfNot} ${FileExists} "$0\uninstall.exe"
      StrCpy $2 0
    ${EndIf}
  ${EndIf}
  StrCpy $0 $2
  Pop $R0
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; For LogicLib: ${If} ${HoldsOnlyOwnUninstaller} "FOLDER"
!macro _HoldsOnlyOwnUninstaller _a _b _t _f
  Push `${_b}`
  Call HoldsOnlyOwnUninstaller
  Pop $_LOGICLIB_TEMP
  StrCmp $_LOGICLIB_TEMP 1 `${_t}` `${_f}`
!macroend
!define HoldsOnlyOwnUninstaller `"" HoldsOnlyOwnUninstaller`
