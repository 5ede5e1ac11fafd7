; The Windows setup program, made by scripts/package:
;   makensis -DVERSION=1.2.3 -DFILES=FOLDER -DICON=Velorin.ico -DOUTFILE=setup.exe [-DSIGN=COMMAND] setup.nsi
; FILES holds Velorin.scr, Screensaver.bmp, README.txt and LICENSE as the zip has them.
; SIGN, if given, signs a file in place: it gets the file's name.
;
; Setup puts Velorin.scr and its picture where 32-bit screen savers belong
; (SysWOW64 on 64-bit Windows, System32 on 32-bit Windows), README.txt, LICENSE
; and the uninstaller in the 32-bit Program Files folder, and makes Velorin the
; current user's screen saver. "/S" installs silently, "/PICTURE=FILE" names a
; bitmap of the user's own.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include nsDialogs.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velorin"
!define DESKTOP_KEY "Control Panel\Desktop"
!define PUBLISHER "The Velorin developers"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3 ; SPIF_UPDATEINIFILE | SPIF_SENDCHANGE

Name "Velorin"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES32\Velorin"
BrandingText "Velorin ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!ifdef SIGN
  !finalize '${SIGN} "%1"' = 0
  !uninstfinalize '${SIGN} "%1"' = 0
!endif

Var SaverDir ; where Velorin.scr goes
Var Picture  ; a bitmap of the user's own, or empty: keep theirs, else the bundled one
Var PictureField

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE"
Page custom PicturePage PicturePageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(OpenSettings)"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenSettings
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The pages speak the system's language: German on a German Windows, else English.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!include "${__FILEDIR__}\setup-strings.nsh"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Velorin"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Velorin setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; 32-bit savers live in SysWOW64 on 64-bit Windows. Setup is a 32-bit program,
; which sees SysWOW64 under the name System32: the folder is named outright, so
; that the setting holds its real path.
!macro FindSaverDir
  ${If} ${RunningX64}
    StrCpy $SaverDir "$WINDIR\SysWOW64"
  ${Else}
    StrCpy $SaverDir "$SYSDIR"
  ${EndIf}
!macroend

; The file named on the stack becomes "size modification-time", or "" when it is
; missing: another picture put in its place changes it.
!macro Fingerprint un
  Function ${un}Fingerprint
    Exch $0
    Push $1
    Push $2
    Push $3
    ClearErrors
    GetFileTime "$0" $1 $2
    FileOpen $3 "$0" r
    ${If} ${Errors}
      StrCpy $0 ""
    ${Else}
      FileSeek $3 0 END $0
      FileClose $3
      StrCpy $0 "$0 $1 $2"
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro Fingerprint ""
!insertmacro Fingerprint "un."

Function .onInit
  !insertmacro FindSaverDir
  ${GetParameters} $0
  ; A name with spaces comes as /PICTURE="FILE" or, quoted whole, as "/PICTURE=FILE".
  ${WordReplace} $0 '"/PICTURE=' '/PICTURE="' "+" $0
  ClearErrors
  ${GetOptions} $0 "/PICTURE=" $Picture
  ${If} ${Errors}
    StrCpy $Picture ""
  ${EndIf}
  ${If} ${Silent}
    Call CheckPicture
  ${EndIf}
FunctionEnd

Function PicturePage
  !insertmacro MUI_HEADER_TEXT "$(PictureTitle)" "$(PictureSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${If} ${FileExists} "$SaverDir\Screensaver.bmp"
    StrCpy $1 "$(PictureKeep)"
  ${Else}
    StrCpy $1 "$(PictureBundled)"
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 40u "$(PictureExplain)$\r$\n$\r$\n$1"
  Pop $0
  ${NSD_CreateText} 0 48u 76% 12u "$Picture"
  Pop $PictureField
  ${NSD_CreateBrowseButton} 78% 47u 22% 14u "$(Browse)"
  Pop $0
  ${NSD_OnClick} $0 BrowsePicture
  nsDialogs::Show
FunctionEnd

Function BrowsePicture
  nsDialogs::SelectFileDialog open "" "$(BitmapFilter)|*.bmp"
  Pop $0
  ${If} $0 != ""
    ${NSD_SetText} $PictureField $0
  ${EndIf}
FunctionEnd

Function PicturePageLeave
  ${NSD_GetText} $PictureField $Picture
  Call CheckPicture
FunctionEnd

; A picked file must be a Windows bitmap: it starts with "BM". Otherwise the page
; stays (silently: setup ends with exit code 2, having changed nothing).
Function CheckPicture
  ${If} $Picture == ""
    Return
  ${EndIf}
  ClearErrors
  FileOpen $0 "$Picture" r
  ${If} ${Errors}
    StrCpy $1 "$(PictureMissing)"
  ${Else}
    FileReadByte $0 $1
    FileReadByte $0 $2
    FileClose $0
    ${If} "$1 $2" == "66 77"
      Return
    ${EndIf}
    StrCpy $1 "$(PictureNoBitmap)"
  ${EndIf}
  MessageBox MB_ICONEXCLAMATION|MB_OK "$1" /SD IDOK
  ${If} ${Silent}
    SetErrorLevel 2
    Quit
  ${EndIf}
  Abort
FunctionEnd

Section
  ; A running saver holds its file: then setup says so and changes nothing,
  ; instead of asking to retry. (Testing the error flag clears it.)
  StrCpy $0 "free"
  ${If} ${FileExists} "$SaverDir\Velorin.scr"
    ClearErrors
    FileOpen $1 "$SaverDir\Velorin.scr" a
    ${If} ${Errors}
      StrCpy $0 "held"
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${If} $0 == "free"
    SetOutPath "$SaverDir"
    File "${FILES}\Velorin.scr"
  ${EndIf}
  ${If} $0 == "held"
  ${OrIf} ${Errors}
    MessageBox MB_ICONSTOP|MB_OK "$(CannotWrite)" /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}

  ; The picture setup placed is remembered, so that uninstalling removes it only
  ; while nobody has put another in its place.
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "PlacedPicture"
  Push "$SaverDir\Screensaver.bmp"
  Call Fingerprint
  Pop $2
  ${If} $Picture != ""
    ClearErrors
    CopyFiles /SILENT /FILESONLY "$Picture" "$SaverDir\Screensaver.bmp"
    ${If} ${Errors}
      MessageBox MB_ICONSTOP|MB_OK "$(CannotWrite)" /SD IDOK
      SetErrorLevel 3
      Abort
    ${EndIf}
    DetailPrint "$(PicturePlaced)"
    StrCpy $1 ""
  ${ElseIf} $2 != ""
    DetailPrint "$(PictureKept)"
    ${If} $1 != $2
      StrCpy $1 "-" ; the user's own picture: it stays
    ${EndIf}
  ${Else}
    File "${FILES}\Screensaver.bmp"
    StrCpy $1 ""
  ${EndIf}
  ${If} $1 == ""
    Push "$SaverDir\Screensaver.bmp"
    Call Fingerprint
    Pop $1
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${FILES}\README.txt"
  File "${FILES}\LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velorin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverDir\Velorin.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "SaverFolder" "$SaverDir"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "PlacedPicture" "$1"
  ${GetSize} "$INSTDIR" "/S=0K" $2 $R9 $R9
  ${GetSize} "$SaverDir" "/M=Velorin.scr /S=0K /G=0" $3 $R9 $R9
  IntOp $2 $2 + $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The setting holds the saver's short path, as the system's own Install writes it.
  GetFullPathName /SHORT $0 "$SaverDir\Velorin.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tells the running session at once: no need to sign out.
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
SectionEnd

Function OpenSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Function un.onInit
  !insertmacro FindSaverDir
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "SaverFolder"
  ${If} $0 != ""
    StrCpy $SaverDir $0
  ${EndIf}
FunctionEnd

Section Uninstall
  ; Velorin.scr goes first: while it cannot (a running saver holds it, or no
  ; rights), nothing changes. Its names are read while it is there.
  GetFullPathName $1 "$SaverDir\Velorin.scr"
  GetFullPathName /SHORT $2 "$SaverDir\Velorin.scr"
  ${If} ${FileExists} "$SaverDir\Velorin.scr"
    Delete "$SaverDir\Velorin.scr"
    ${If} ${FileExists} "$SaverDir\Velorin.scr"
      MessageBox MB_ICONSTOP|MB_OK "$(CannotRemove)" /SD IDOK
      SetErrorLevel 3
      Abort
    ${EndIf}
  ${EndIf}

  ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "PlacedPicture"
  Push "$SaverDir\Screensaver.bmp"
  Call un.Fingerprint
  Pop $4
  ${If} $4 != ""
    ${If} $3 == $4
      Delete "$SaverDir\Screensaver.bmp"
    ${Else}
      DetailPrint "$(PictureKept)"
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The setting goes back to no screen saver only while it still names Velorin.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == $1 ; StrCmp, behind ==, ignores case, as file names do
  ${OrIf} $0 == $2
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "0"
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 0, p 0, i ${SPIF_UPDATE_AND_SEND})'
  ${EndIf}
SectionEnd
