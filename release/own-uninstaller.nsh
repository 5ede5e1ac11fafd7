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
