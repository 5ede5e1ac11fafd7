; The Windows setup program, made by scripts/package:
;   makensis -DVERSION=1.2.3 -DFILES=FOLDER -DREADME=FILE -DICON=Velorin.ico -DOUTFILE=setup.exe [-DSIGN=COMMAND] setup.nsi
; FILES holds Velorin.scr, MakePicture.exe, Screensaver.bmp and LICENSE as the zip has them;
; README is the README.txt for setup's users. SIGN, if given, signs a file in
; place: it gets the file's name.
;
; Setup puts Velorin.scr and its picture where 32-bit screen savers belong
; (SysWOW64 on 64-bit Windows, System32 on 32-bit Windows), README.txt, LICENSE
; and the uninstaller in the 32-bit Program Files folder, and makes Velorin the
; current user's screen saver on a first install (on an upgrade only while it
; is). Switches: "/S" installs silently, "/PICTURE=FILE" names a picture of the
; user's own (any that MakePicture.exe reads: it fills the screen, or with
; "/FIT" lies whole on black), "/D=FOLDER" (quoted or not) the program folder,
; "/DOWNGRADE" lets a silent setup replace a newer Velorin.
;
; Everything that can fail is checked before the first file is written (the
; user's picture is made into a bitmap in the temporary folder first); a step
; that fails anyway puts back what was there. Exit codes: 0 installed; 2 the
; picture is missing or cannot be read; 3 setup could not do its work; 4 a
; newer Velorin is installed; 5 Windows is older than Vista; 6 no installed
; codec reads the picture, or it is damaged; 7 the picture is too large. Every
; code but 0 means that nothing was changed.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include nsDialogs.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include WordFunc.nsh
!include WinVer.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velorin"
!define DESKTOP_KEY "Control Panel\Desktop"
!define PUBLISHER "The Velorin developers"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3 ; SPIF_UPDATEINIFILE | SPIF_SENDCHANGE
!define EXIT_PICTURE 2
!define EXIT_UNCHANGED 3
!define EXIT_DOWNGRADE 4
!define EXIT_OLD_WINDOWS 5
!define EXIT_PICTURE_UNREADABLE 6
!define EXIT_PICTURE_TOO_LARGE 7
!searchparse "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "."

Name "Velorin"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES32\Velorin"
; An upgrade goes where Velorin is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Velorin ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!ifdef SIGN
  !finalize '${SIGN} "%1"' = 0
  !uninstfinalize '${SIGN} "%1"' = 0
!endif

Var SaverDir    ; where Velorin.scr goes
Var Picture     ; a picture of the user's own, or empty: keep theirs, else the bundled one
Var Made        ; $PLUGINSDIR\Screensaver.bmp: MakePicture's bitmap of $Picture
Var Fit         ; 1: the whole picture on black; else it fills the screen
Var PictureField
Var FitBox
Var StartDir    ; the folder setup started in: a picture's relative name is taken from there
Var Installed   ; the version of the installed Velorin, or empty
Var WasTheSaver ; 1 when the setting named Velorin before this setup
Var PicturePlan ; own (copy $Picture), bundled (place the bundled one) or keep
Var PictureRecord ; the fingerprint of the picture setup placed, "-" for the user's own
Var Before      ; $PLUGINSDIR\before: what was there, to put back when a step fails
Var Size        ; KiB that setup placed
Var FailedFile  ; the file a message names
Var PictureGiven ; what came of /PICTURE=: none, given or refused

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "$(WelcomeTitle)"
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE"
Page custom PicturePage PicturePageLeave
; The details stay until the user moves on.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(OpenSettings)"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenSettings
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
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

; Setup or the uninstaller cannot do its work: it says why and ends with exit
; code 3. Used where nothing has changed, or after what changed was put back.
!macro NothingChanged MESSAGE
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}" /SD IDOK
  SetErrorLevel ${EXIT_UNCHANGED}
  Abort
!macroend

; Before the pages: the message, then the exit code.
!macro RefuseAtStart CODE MESSAGE
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}" /SD IDOK
  SetErrorLevel ${CODE}
  Quit
!macroend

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

; Copies a file, keeping its date; the error flag is set when it fails.
!macro CopyFile FROM TO
  Push $0
  System::Call 'kernel32::CopyFileW(w "${FROM}", w "${TO}", i 0) i .r0'
  ${If} $0 == 0
    SetErrors
  ${EndIf}
  Pop $0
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

; Whether the two folders on the stack are one: 1 or 0. Names differ in case, or
; one is the short form of the other.
!macro SameFolder un
  Function ${un}SameFolder
    Exch $0
    Exch
    Exch $1
    Push $2
    Push $3
    ${If} $0 == $1 ; StrCmp ignores case, as file names do
      StrCpy $0 1
    ${Else}
      GetFullPathName /SHORT $2 "$0"
      GetFullPathName /SHORT $3 "$1"
      ${If} $2 != ""
      ${AndIf} $2 == $3
        StrCpy $0 1
      ${Else}
        StrCpy $0 0
      ${EndIf}
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro SameFolder ""
!insertmacro SameFolder "un."

!include "${__FILEDIR__}\setting-user.nsh"
!insertmacro IsVelorinPath ""
!insertmacro IsVelorinPath "un."
!insertmacro SettingUser "un."

; Whether the setting names the Velorin.scr in $SaverDir: 1 or 0.
!macro NamesVelorin un
  Function ${un}NamesVelorin
    Push $0
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    Push $0
    Call ${un}IsVelorinPath
    Exch
    Pop $0
  FunctionEnd
!macroend
!insertmacro NamesVelorin ""
!include "${__FILEDIR__}\same-bytes.nsh"
!include "${__FILEDIR__}\own-uninstaller.nsh"
!include "${__FILEDIR__}\uninstall-cleanup.nsh"
!include "${__FILEDIR__}\picture-option.nsh"

; A Velorin that the Windows Installer package installed is the package's to
; upgrade and remove (msiexec, Apps & features): setup finds it by the package's
; upgrade code (PACKAGE_UPGRADE_CODE, from scripts/package) and refuses, exit
; code 8, nothing changed.
!define EXIT_PACKAGE_INSTALLED 8
LangString PackageInstalled ${LANG_ENGLISH} "Velorin is installed by its Windows Installer package (Velorin.msi). Remove that Velorin in Apps & features, or with msiexec /x, before running this setup. Nothing was changed."
LangString PackageInstalled ${LANG_GERMAN} "Velorin ist mit seinem Windows-Installer-Paket (Velorin.msi) installiert. Entfernen Sie dieses Velorin unter Apps & Features oder mit msiexec /x, bevor Sie dieses Setup ausführen. Es wurde nichts geändert."
Function RefuseOverPackage
  System::Call 'msi::MsiEnumRelatedProductsW(w "${PACKAGE_UPGRADE_CODE}", i 0, i 0, w .r1) i .r0'
  ${If} $0 == 0 ; ERROR_SUCCESS: a product of that upgrade code is installed
    !insertmacro RefuseAtStart ${EXIT_PACKAGE_INSTALLED} "$(PackageInstalled)"
  ${EndIf}
FunctionEnd

Function .onInit
  ${IfNot} ${AtLeastWinVista}
    !insertmacro RefuseAtStart ${EXIT_OLD_WINDOWS} "$(NeedsVista)"
  ${EndIf}
  Call RefuseOverPackage
  !insertmacro FindSaverDir
  System::Call 'kernel32::GetCurrentDirectoryW(i ${NSIS_MAX_STRLEN}, w .r0)'
  StrCpy $StartDir $0
  ${GetParameters} $0
  Push $0
  Call PictureOptions
  ${If} $PictureGiven == "refused"
    !insertmacro RefuseAtStart ${EXIT_PICTURE} "$(PictureOptionEmpty)"
  ${EndIf}
  ; The installer tool takes /D=FOLDER only unquoted; quoted whole, it is taken here.
  ${WordReplace} $0 '"/D=' '/D="' "+" $1
  ${If} $1 != $0
    ${GetOptions} $1 "/D=" $2
    StrCpy $INSTDIR $2
  ${EndIf}

  ReadRegStr $Installed HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Installed != ""
    ${VersionCompare} "${VERSION}" "$Installed" $1
    ${If} $1 == 2
      ClearErrors
      ${GetOptions} $0 "/DOWNGRADE" $2
      ${If} ${Errors}
        MessageBox MB_ICONQUESTION|MB_YESNO|MB_DEFBUTTON2 "$(Downgrade)" /SD IDNO IDYES downgrade
        SetErrorLevel ${EXIT_DOWNGRADE}
        Quit
        downgrade:
      ${EndIf}
    ${EndIf}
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
  ${NSD_CreateLabel} 0 0 100% 48u "$(PictureExplain)$\r$\n$\r$\n$1"
  Pop $0
  ${NSD_CreateText} 0 52u 76% 12u "$Picture"
  Pop $PictureField
  ${NSD_SetFocus} $PictureField
  ${NSD_CreateBrowseButton} 78% 51u 22% 14u "$(Browse)"
  Pop $0
  ${NSD_OnClick} $0 BrowsePicture
  ${NSD_CreateCheckbox} 0 70u 100% 12u "$(PictureFit)"
  Pop $FitBox
  ${If} $Fit == 1
    ${NSD_Check} $FitBox
  ${EndIf}
  ${NSD_CreateLabel} 0 86u 100% 36u "$(PictureBitmaps)"
  Pop $0
  nsDialogs::Show
FunctionEnd

; Starts in the user's Pictures, or at the name in the field.
Function BrowsePicture
  ${NSD_GetText} $PictureField $0
  ${If} $0 == ""
    StrCpy $0 "$PICTURES\"
  ${EndIf}
  nsDialogs::SelectFileDialog open "$0" "$(PictureFilter)|*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.gif;*.tif;*.tiff;*.bmp;*.dib;*.ico;*.jxr;*.wdp;*.heic;*.heif;*.webp|$(AllFiles)|*.*"
  Pop $0
  ${If} $0 != ""
    ${NSD_SetText} $PictureField $0
  ${EndIf}
FunctionEnd

Function PicturePageLeave
  ${NSD_GetText} $PictureField $Picture
  ${NSD_GetState} $FitBox $0
  StrCpy $Fit 0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Fit 1
  ${EndIf}
  Call CheckPicture
FunctionEnd

; A picked picture is made into the saver's bitmap, $Made, by MakePicture.exe in
; the temporary folder: the install step only copies it, and a picture that
; cannot be made changes nothing. Its name is made full first, against the
; folder setup started in. When it cannot be made, the page stays (silently:
; setup ends with the picture's exit code, having changed nothing).
Function CheckPicture
  ${If} $Picture == ""
    Return
  ${EndIf}
  System::Call 'kernel32::SetCurrentDirectoryW(w "$StartDir")'
  System::Call 'kernel32::GetFullPathNameW(w "$Picture", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
  ${If} $1 > 0
    StrCpy $Picture $0
  ${EndIf}
  StrCpy $0 $Picture 1 -1
  ${If} $0 == "\" ; a folder's name; quoted, its last backslash would escape the quote
  ${OrIf} $0 == "/"
    StrCpy $0 2
  ${Else}
    InitPluginsDir
    StrCpy $Made "$PLUGINSDIR\Screensaver.bmp"
    ${IfNot} ${FileExists} "$PLUGINSDIR\MakePicture.exe"
      File "/oname=$PLUGINSDIR\MakePicture.exe" "${FILES}\MakePicture.exe"
    ${EndIf}
    Delete "$Made" ; a bitmap of a picture picked before
    StrCpy $1 ""
    ${If} $Fit == 1
      StrCpy $1 "/fit "
    ${EndIf}
    nsExec::ExecToStack '"$PLUGINSDIR\MakePicture.exe" $1"$Picture" "$Made"'
    Pop $0 ; the exit code, or "error" when it did not start
    Pop $1 ; its message
    ${If} $0 == 0
    ${AndIf} ${FileExists} "$Made"
      Return
    ${EndIf}
  ${EndIf}
  ; MakePicture's exit codes: 2 no such file, 3 no codec reads it, 4 too large,
  ; 5 damaged, 6 cannot be read; any other means setup could not do its work.
  ${Select} $0
    ${Case2} 2 6
      StrCpy $1 "$(PictureMissing)"
      StrCpy $2 ${EXIT_PICTURE}
    ${Case2} 3 5
      StrCpy $1 "$(PictureUnreadable)"
      StrCpy $2 ${EXIT_PICTURE_UNREADABLE}
    ${Case} 4
      StrCpy $1 "$(PictureTooLarge)"
      StrCpy $2 ${EXIT_PICTURE_TOO_LARGE}
    ${CaseElse}
      StrCpy $1 "$(PictureNotMade)"
      StrCpy $2 ${EXIT_UNCHANGED}
  ${EndSelect}
  MessageBox MB_ICONEXCLAMATION|MB_OK "$1" /SD IDOK
  ${If} ${Silent}
    SetErrorLevel $2
    Quit
  ${EndIf}
  Abort
FunctionEnd

Section
  Call CheckEverything
  Call KeepWhatIsThere
  Call InstallSaver
  Call InstallPicture
  Call InstallEntry
  Call InstallSetting
SectionEnd

; What can fail, checked before the first file is written: the program folder
; is Velorin's, the files setup replaces can be written (a running saver holds
; Velorin.scr). Decides what becomes of the picture.
Function CheckEverything
  ; Velorin installed elsewhere stays there: a second copy would have no uninstaller.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 0
  ${If} $0 != ""
    Push $0
    Push $INSTDIR
    Call SameFolder
    Pop $1
    ${If} $1 == 0
    ${AndIf} ${FileExists} "$0\uninstall.exe"
      !insertmacro NothingChanged "$(InstalledElsewhere)"
    ${EndIf}
  ${EndIf}
  ; Setup writes no file it did not place.
  ${If} $1 == 0
    ${If} ${FileExists} "$INSTDIR\README.txt"
    ${OrIf} ${FileExists} "$INSTDIR\LICENSE"
    ${OrIf} ${IsOthersUninstaller} "$INSTDIR\uninstall.exe"
      !insertmacro NothingChanged "$(FolderNotVelorins)"
    ${EndIf}
  ${EndIf}

  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PlacedPicture"
  Push "$SaverDir\Screensaver.bmp"
  Call Fingerprint
  Pop $1
  ${If} $Picture != ""
    StrCpy $PicturePlan "own"
  ${ElseIf} $1 == ""
    StrCpy $PicturePlan "bundled"
  ${Else}
    Call IsZipPicture
    Pop $2
    ${If} $2 == 1
      StrCpy $PicturePlan "bundled" ; the zip's own, unchanged: setup's from now on
    ${Else}
      StrCpy $PicturePlan "keep"
      StrCpy $PictureRecord $0
      ${If} $0 != $1
        StrCpy $PictureRecord "-" ; the user's own picture: it stays
      ${EndIf}
    ${EndIf}
  ${EndIf}

  Push "$SaverDir\Velorin.scr"
  Call CheckWritable
  ${If} $PicturePlan != "keep"
    Push "$SaverDir\Screensaver.bmp"
    Call CheckWritable
  ${EndIf}
  ${If} $PicturePlan == "bundled"
    Push "$SaverDir\Velorin-installed.txt"
    Call CheckWritable
  ${EndIf}
  Push "$INSTDIR\README.txt"
  Call CheckWritable
  Push "$INSTDIR\LICENSE"
  Call CheckWritable
  Push "$INSTDIR\uninstall.exe"
  Call CheckWritable

  Call NamesVelorin
  Pop $WasTheSaver
FunctionEnd

; A file on the stack that is there must open for writing.
Function CheckWritable
  Pop $FailedFile
  ${If} ${FileExists} "$FailedFile"
    ClearErrors
    FileOpen $0 "$FailedFile" a
    ${If} ${Errors}
      !insertmacro NothingChanged "$(CannotWrite)"
    ${EndIf}
    FileClose $0
  ${EndIf}
FunctionEnd

; 1 when the picture is the one install.cmd of the zip placed and it is
; unchanged: its note, Velorin-installed.txt, starts with the line that cmd
; gives for the picture now. Else 0.
Function IsZipPicture
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ClearErrors
  FileOpen $0 "$SaverDir\Velorin-installed.txt" r
  ${IfNot} ${Errors}
    FileRead $0 $1
    FileClose $0
    ${TrimNewLines} $1 $1
    nsExec::ExecToStack '"$SYSDIR\cmd.exe" /d /c for %F in ("$SaverDir\Screensaver.bmp") do @echo Screensaver.bmp %~zF %~tF'
    Pop $0 ; the exit code
    Pop $0 ; the output
    ${TrimNewLines} $0 $0
    ${If} $1 == $0
      StrCpy $2 1
    ${EndIf}
  ${EndIf}
  StrCpy $0 $2
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

!macro KeepFile FOLDER NAME
  ${If} ${FileExists} "${FOLDER}\${NAME}"
    StrCpy $FailedFile "${FOLDER}\${NAME}"
    ClearErrors
    !insertmacro CopyFile "${FOLDER}\${NAME}" "$Before\${NAME}"
    ${If} ${Errors}
      !insertmacro NothingChanged "$(CannotKeep)"
    ${EndIf}
  ${EndIf}
!macroend

!macro PutBackFile FOLDER NAME
  ${If} ${FileExists} "$Before\${NAME}"
    !insertmacro CopyFile "$Before\${NAME}" "${FOLDER}\${NAME}"
  ${Else}
    Delete "${FOLDER}\${NAME}"
  ${EndIf}
!macroend

!macro PutBackSetting NAME
  ClearErrors
  ReadINIStr $0 "$Before\before.ini" "setting" "${NAME}"
  ${If} ${Errors}
    DeleteRegValue HKCU "${DESKTOP_KEY}" "${NAME}"
  ${Else}
    WriteRegStr HKCU "${DESKTOP_KEY}" "${NAME}" $0
  ${EndIf}
!macroend

; A copy of each file setup may change, in $Before; a file that is missing there
; was not there.
Function KeepWhatIsThere
  InitPluginsDir
  StrCpy $Before "$PLUGINSDIR\before"
  CreateDirectory "$Before"
  !insertmacro KeepFile "$SaverDir" "Velorin.scr"
  !insertmacro KeepFile "$SaverDir" "Screensaver.bmp"
  !insertmacro KeepFile "$SaverDir" "Velorin-installed.txt"
  !insertmacro KeepFile "$INSTDIR" "README.txt"
  !insertmacro KeepFile "$INSTDIR" "LICENSE"
  !insertmacro KeepFile "$INSTDIR" "uninstall.exe"
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    WriteINIStr "$Before\before.ini" "folder" "made" "1"
  ${EndIf}
  ; The entry's values, each with its type.
  StrCpy $0 0
  ${Do}
    EnumRegValue $1 HKLM "${UNINSTALL_KEY}" $0
    ${If} $1 == ""
      ${ExitDo}
    ${EndIf}
    ClearErrors
    ReadRegStr $2 HKLM "${UNINSTALL_KEY}" $1
    StrCpy $3 "string"
    ${If} ${Errors}
      ReadRegDWORD $2 HKLM "${UNINSTALL_KEY}" $1
      StrCpy $3 "number"
    ${EndIf}
    WriteINIStr "$Before\before.ini" "entry" "name$0" $1
    WriteINIStr "$Before\before.ini" "entry" "type$0" $3
    WriteINIStr "$Before\before.ini" "entry" "value$0" $2
    IntOp $0 $0 + 1
  ${Loop}
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${IfNot} ${Errors}
    WriteINIStr "$Before\before.ini" "setting" "SCRNSAVE.EXE" $0
  ${EndIf}
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  ${IfNot} ${Errors}
    WriteINIStr "$Before\before.ini" "setting" "ScreenSaveActive" $0
  ${EndIf}
FunctionEnd

; A step failed: the files, the entry and the setting as they were before.
Function PutBack
  DetailPrint "$(PuttingBack)"
  !insertmacro PutBackFile "$SaverDir" "Velorin.scr"
  !insertmacro PutBackFile "$SaverDir" "Screensaver.bmp"
  !insertmacro PutBackFile "$SaverDir" "Velorin-installed.txt"
  !insertmacro PutBackFile "$INSTDIR" "README.txt"
  !insertmacro PutBackFile "$INSTDIR" "LICENSE"
  !insertmacro PutBackFile "$INSTDIR" "uninstall.exe"
  ReadINIStr $0 "$Before\before.ini" "folder" "made"
  ${If} $0 == 1
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  StrCpy $0 0
  ${Do}
    ClearErrors
    ReadINIStr $1 "$Before\before.ini" "entry" "name$0"
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ReadINIStr $2 "$Before\before.ini" "entry" "type$0"
    ReadINIStr $3 "$Before\before.ini" "entry" "value$0"
    ${If} $2 == "number"
      WriteRegDWORD HKLM "${UNINSTALL_KEY}" $1 $3
    ${Else}
      WriteRegStr HKLM "${UNINSTALL_KEY}" $1 $3
    ${EndIf}
    IntOp $0 $0 + 1
  ${Loop}
  !insertmacro PutBackSetting "SCRNSAVE.EXE"
  !insertmacro PutBackSetting "ScreenSaveActive"
FunctionEnd

; A step failed: what was there goes back, and setup says what happened.
!macro StepFailed MESSAGE
  Call PutBack
  !insertmacro NothingChanged "${MESSAGE}"
!macroend

; Writes a file from the package; when it cannot, what was there goes back.
!macro PlaceFile FOLDER NAME SOURCE MESSAGE
  StrCpy $FailedFile "${FOLDER}\${NAME}"
  SetOverwrite try
  ClearErrors
  SetOutPath "${FOLDER}"
  File "/oname=${NAME}" "${SOURCE}"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "${FOLDER}\${NAME}"
    !insertmacro StepFailed "${MESSAGE}"
  ${EndIf}
!macroend

; Adds a placed file's size, in KiB rounded up, to $Size.
Function CountSize
  Exch $0
  Push $1
  FileOpen $1 "$0" r
  FileSeek $1 0 END $0
  FileClose $1
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  IntOp $Size $Size + $0
  Pop $1
  Pop $0
FunctionEnd

Function InstallSaver
  StrCpy $Size 0
  !insertmacro PlaceFile "$SaverDir" "Velorin.scr" "${FILES}\Velorin.scr" "$(CouldNotWrite)"
  Push "$SaverDir\Velorin.scr"
  Call CountSize
FunctionEnd

; The picture setup placed is remembered, so that uninstalling removes it only
; while nobody has put another in its place.
Function InstallPicture
  ${If} $PicturePlan == "own"
    StrCpy $FailedFile "$SaverDir\Screensaver.bmp"
    ClearErrors
    !insertmacro CopyFile "$Made" "$SaverDir\Screensaver.bmp"
    ${If} ${Errors}
      !insertmacro StepFailed "$(CouldNotWrite)"
    ${EndIf}
    DetailPrint "$(PicturePlaced)"
  ${ElseIf} $PicturePlan == "bundled"
    !insertmacro PlaceFile "$SaverDir" "Screensaver.bmp" "${FILES}\Screensaver.bmp" "$(CouldNotWrite)"
    Delete "$SaverDir\Velorin-installed.txt" ; install.cmd's note on the zip's picture, now setup's
  ${Else}
    DetailPrint "$(PictureKept)"
  ${EndIf}
  ${If} $PicturePlan != "keep"
    Push "$SaverDir\Screensaver.bmp"
    Call Fingerprint
    Pop $PictureRecord
  ${EndIf}
  ${If} $PictureRecord != "-"
    Push "$SaverDir\Screensaver.bmp"
    Call CountSize
  ${EndIf}
FunctionEnd

; The program folder (README.txt, LICENSE, the uninstaller) and the entry in
; Apps & features.
Function InstallEntry
  !insertmacro PlaceFile "$INSTDIR" "README.txt" "${README}" "$(CouldNotWrite)"
  !insertmacro PlaceFile "$INSTDIR" "LICENSE" "${FILES}\LICENSE" "$(CouldNotWrite)"
  StrCpy $FailedFile "$INSTDIR\uninstall.exe"
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    !insertmacro StepFailed "$(CouldNotWrite)"
  ${EndIf}
  SetOutPath "$INSTDIR" ; the working folder of programs setup starts
  Push "$INSTDIR\README.txt"
  Call CountSize
  Push "$INSTDIR\LICENSE"
  Call CountSize
  Push "$INSTDIR\uninstall.exe"
  Call CountSize

  ${GetTime} "" "L" $1 $2 $3 $R9 $R9 $R9 $R9
  ClearErrors
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velorin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallDate" "$3$2$1"
  ; Run in place (_?=), the uninstaller works before it returns, and returns its result.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverDir\Velorin.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "SaverFolder" "$SaverDir"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "PlacedPicture" "$PictureRecord"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $Size
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} ${Errors}
    !insertmacro StepFailed "$(CannotWriteEntry)"
  ${EndIf}
FunctionEnd

; Velorin becomes the saver on a first install; an upgrade keeps the user's choice.
Function InstallSetting
  ${If} $Installed != ""
  ${AndIf} $WasTheSaver != 1
    DetailPrint "$(SettingKept)"
    Return
  ${EndIf}
  ; The setting holds the saver's short path, as the system's own Install writes it.
  GetFullPathName /SHORT $0 "$SaverDir\Velorin.scr"
  ClearErrors
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ${If} ${Errors}
    !insertmacro StepFailed "$(CannotWriteSetting)"
  ${EndIf}
  ; Tells the running session at once: no need to sign out.
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
FunctionEnd

Function OpenSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

; Only the uninstaller of the installed Velorin, for the folder the entry
; names, removes anything: a copy elsewhere would delete files by name.
Function un.onInit
  Call un.CleanupIfAsked
  !insertmacro FindSaverDir
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "SaverFolder"
  ${If} $0 != ""
    StrCpy $SaverDir $0
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 0
  ${If} $0 != ""
    Push $0
    Push $INSTDIR
    Call un.SameFolder
    Pop $1
    ${If} $1 != 1
      Call un.SilentAfterFolder
      Pop $1
    ${EndIf}
  ${EndIf}
  ${If} $1 != 1
    !insertmacro RefuseAtStart ${EXIT_UNCHANGED} "$(NotInstalledHere)"
  ${EndIf}
FunctionEnd

; Both commands of the entry end with _?=FOLDER, which runs the uninstaller in
; place, so that they wait for it; everything after _?= is the folder. A tool
; that runs UninstallString silently adds /S to it, as to any uninstall command:
; the folder then reads "FOLDER S" (the uninstaller drops the "/", which no
; folder name holds). That is the entry's folder, silently. 1 when $INSTDIR was
; that (it is the folder now), else 0. $0 holds the entry's folder.
Function un.SilentAfterFolder
  Push $1
  Push $2
  StrLen $1 $0
  StrCpy $2 $INSTDIR "" $1
  StrCpy $1 $INSTDIR $1
  ${If} $1 == $0
  ${AndIf} $2 == " S"
    StrCpy $INSTDIR $0
    SetSilent silent
    StrCpy $1 1
  ${Else}
    StrCpy $1 0
  ${EndIf}
  Pop $2
  Exch $1
FunctionEnd

Section Uninstall
  Call un.RemoveSaver
  Call un.RemovePicture
  Call un.RemoveEntry
  Call un.RemoveSetting
SectionEnd

; Velorin.scr goes first: while it cannot (a running saver holds it, or no
; rights), nothing changes.
Function un.RemoveSaver
  ${If} ${FileExists} "$SaverDir\Velorin.scr"
    Delete "$SaverDir\Velorin.scr"
    ${If} ${FileExists} "$SaverDir\Velorin.scr"
      !insertmacro NothingChanged "$(CannotRemove)"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.RemovePicture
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
FunctionEnd

; Setup writes its three files only into a folder without them, so these are its own.
Function un.RemoveEntry
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  SetOutPath "$SYSDIR" ; out of the program folder, so that it can go
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${FileExists} "$INSTDIR\uninstall.exe" ; run in place, it is this program
    Call un.StartCleanup
  ${EndIf}
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
FunctionEnd

; The setting goes back to no screen saver only while it still names Velorin:
; this process's (HKCU), and that of the user signed in to the session when
; the uninstaller runs as another user (elevated over the shoulder; theirs
; takes effect when they next sign in).
Function un.RemoveSetting
  Push ""
  Call un.ClearSettingOf
  Pop $0
  ${If} $0 == 1
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 0, p 0, i ${SPIF_UPDATE_AND_SEND})'
  ${EndIf}
  Call un.SettingUser
  Pop $0
  ${If} $0 != ""
  ${AndIf} $0 != "?"
    Push $0
    Call un.ClearSettingOf
    Pop $0
  ${EndIf}
FunctionEnd
