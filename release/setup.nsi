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
; user's picture is made into a bitmap in the temporary folder first). Each file
; is written under a temporary name beside its place and renamed, so that it
; appears whole or not at all; a step that fails anyway puts back what was
; there. A record of the install in progress, written before the first change,
; lets a setup that was cut off (killed, a power cut) be finished by running it
; again. "/LOG=FILE" writes a log of every step; on failure one is always left
; as Velorin-setup.log in the temporary folder. Exit codes: 0 installed; 1 the
; user cancelled; 2 the setup program is damaged; 3 setup could not do its
; work; 4 a newer Velorin is installed; 5 Windows is older than Vista; 6 no
; installed codec reads the picture, or it is damaged; 7 the picture is too
; large; 8 the picture is missing or cannot be read; 9 the /D= folder cannot be
; Velorin's. Every code but 0 means that nothing was changed.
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
!define EXIT_CANCELLED 1 ; the installer tool's own, as is the next
!define EXIT_DAMAGED 2   ; the package fails its check before setup starts
!define EXIT_UNCHANGED 3
!define EXIT_DOWNGRADE 4
!define EXIT_OLD_WINDOWS 5
!define EXIT_PICTURE_UNREADABLE 6
!define EXIT_PICTURE_TOO_LARGE 7
!define EXIT_PICTURE 8
!define EXIT_UNUSABLE_FOLDER 9
; The record of an install in progress: where it goes, and what the setup that
; began it had decided. Gone once setup has finished or put everything back.
!define RECORD_KEY "Software\Velorin setup in progress"
!define ENTRY_BEFORE_KEY "${RECORD_KEY}\Entry before"
; The entry's value that says setup made the program folder (1), which the
; uninstaller then removes once it is empty; a folder that was there stays.
!define ENTRY_MADE_FOLDER "MadeProgramFolder"
; A file being written lies beside its place under this name until it is whole.
!define WRITING_SUFFIX ".velorin-setup-new"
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
Var MakeTheSaver ; 1: Velorin becomes the saver (a first install); else the setting stays
Var SettingFor  ; whose setting: "" this process's (HKCU), a SID the signed-in user's, "?" no one's
Var FinishText  ; what the Finish page says instead of its own text, or empty
Var PicturePlan ; own (copy $Picture), bundled (place the bundled one) or keep
Var PictureRecord ; the fingerprint of the picture setup placed, "-" for the user's own
Var Before      ; $PLUGINSDIR\before: what was there, to put back when a step fails
Var Staged      ; $PLUGINSDIR\place: each file setup places, whole, before it is placed
Var MadeFolder  ; 1 when setup makes the program folder (or made it, for an upgrade)
Var MadeTop     ; the outermost folder setup makes for it: the folder itself, or one above
Var Recorded    ; 1 when a record of an install in progress was there before this setup
Var Changing    ; 1 from the record's writing until the install is done or put back
Var Size        ; KiB that setup placed
Var FailedFile  ; the file a message names
Var PictureGiven ; what came of /PICTURE=: none, given or refused
Var LogFile     ; where each step is written: /LOG=FILE, else in the temporary folder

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
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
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

; A line of the log: on the details page and, while a log is kept ($LogFile),
; at the end of its file (UTF-16, as Notepad reads it). The error flag stays as
; it was, so that a step can be logged between an action and its check.
!macro WriteLogFunction un
  Function ${un}WriteLog
    Exch $0
    Push $1
    Push $2
    StrCpy $2 0
    ${If} ${Errors}
      StrCpy $2 1
    ${EndIf}
    DetailPrint "$0"
    ${If} $LogFile != ""
      ClearErrors
      FileOpen $1 "$LogFile" a
      ${IfNot} ${Errors}
        FileSeek $1 0 END
        FileWriteUTF16LE /BOM $1 "$0$\r$\n"
        FileClose $1
      ${EndIf}
    ${EndIf}
    ClearErrors
    ${If} $2 == 1
      SetErrors
    ${EndIf}
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro WriteLogFunction ""
!insertmacro WriteLogFunction "un."

; ${Log} "TEXT" in setup and in the uninstaller alike.
!macro Log TEXT
  Push "${TEXT}"
  !ifdef __UNINSTALL__
    Call un.WriteLog
  !else
    Call WriteLog
  !endif
!macroend
!define Log "!insertmacro Log"

; Setup or the uninstaller cannot do its work: it says why and ends with exit
; code 3. Used where nothing has changed, or after what changed was put back.
!macro NothingChanged MESSAGE
  ${Log} "${MESSAGE}"
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}" /SD IDOK
  SetErrorLevel ${EXIT_UNCHANGED}
  Abort
!macroend

; Before the pages: the message, then the exit code.
!macro RefuseAtStart CODE MESSAGE
  ${Log} "${MESSAGE}"
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}" /SD IDOK
  SetErrorLevel ${CODE}
  !ifndef __UNINSTALL__
    Call LeaveLog
  !endif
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
!insertmacro SettingUser ""
!insertmacro SettingUser "un."
!insertmacro WriteSettingOf ""

!include "${__FILEDIR__}\same-bytes.nsh"
!include "${__FILEDIR__}\own-uninstaller.nsh"
!include "${__FILEDIR__}\uninstall-cleanup.nsh"
!include "${__FILEDIR__}\picture-option.nsh"

; A Velorin that the Windows Installer package installed is the package's to
; upgrade and remove (msiexec, Apps & features): setup finds it by the package's
; upgrade code (PACKAGE_UPGRADE_CODE, from scripts/package) and refuses, exit
; code 10, nothing changed.
!define EXIT_PACKAGE_INSTALLED 10
LangString PackageInstalled ${LANG_ENGLISH} "Velorin is installed by its Windows Installer package (Velorin.msi). Remove that Velorin in Apps & features, or with msiexec /x, before running this setup. Nothing was changed."
LangString PackageInstalled ${LANG_GERMAN} "Velorin ist mit seinem Windows-Installer-Paket (Velorin.msi) installiert. Entfernen Sie dieses Velorin unter Apps & Features oder mit msiexec /x, bevor Sie dieses Setup ausführen. Es wurde nichts geändert."
Function RefuseOverPackage
  System::Call 'msi::MsiEnumRelatedProductsW(w "${PACKAGE_UPGRADE_CODE}", i 0, i 0, w .r1) i .r0'
  ${If} $0 == 0 ; ERROR_SUCCESS: a product of that upgrade code is installed
    !insertmacro RefuseAtStart ${EXIT_PACKAGE_INSTALLED} "$(PackageInstalled)"
  ${EndIf}
FunctionEnd

; Every file setup places, each once, with where it goes and where it comes
; from: a file of the package, "picture" (the bundled one or the user's, as
; planned) or "uninstaller". Each step (unpack, check, keep, place, count, put
; back) goes over this list: ${STEP} FOLDER NAME SOURCE.
!macro PlacedFiles STEP
  !insertmacro ${STEP} "$SaverDir" "Velorin.scr" "${FILES}\Velorin.scr"
  !insertmacro ${STEP} "$SaverDir" "Screensaver.bmp" "picture"
  !insertmacro ${STEP} "$INSTDIR" "README.txt" "${README}"
  !insertmacro ${STEP} "$INSTDIR" "LICENSE" "${FILES}\LICENSE"
  !insertmacro ${STEP} "$INSTDIR" "uninstall.exe" "uninstaller"
!macroend
; What setup may change: the placed files, and the note install.cmd of the zip
; leaves beside its picture, which goes when setup's picture takes its place.
!macro ChangedFiles STEP
  !insertmacro PlacedFiles ${STEP}
  !insertmacro ${STEP} "$SaverDir" "Velorin-installed.txt" "none"
!macroend

; Copies FROM to TO whole: under a temporary name beside TO, then renamed over
; it, so that TO is the old file or the new one, never a part. The error flag
; is set when it fails; no temporary file is left then.
!define MOVEFILE_REPLACE_AND_WRITE_THROUGH 9
!macro WriteWhole FROM TO
  Push $0
  System::Call 'kernel32::CopyFileW(w "${FROM}", w "${TO}${WRITING_SUFFIX}", i 0) i .r0'
  ${If} $0 != 0
    System::Call 'kernel32::MoveFileExW(w "${TO}${WRITING_SUFFIX}", w "${TO}", i ${MOVEFILE_REPLACE_AND_WRITE_THROUGH}) i .r0'
  ${EndIf}
  ${If} $0 == 0
    Delete "${TO}${WRITING_SUFFIX}"
    SetErrors
  ${EndIf}
  Pop $0
!macroend

; Copies the key FROM under HKLM, every value with its type and bytes, into
; TO; the error flag is set when it fails.
!define HKEY_LOCAL_MACHINE 0x80000002
!define KEY_READ 0x20019
!define KEY_ALL_ACCESS 0xF003F
!macro CopyKey FROM TO
  Push $0
  Push $1
  Push $2
  System::Call 'advapi32::RegOpenKeyExW(p ${HKEY_LOCAL_MACHINE}, w "${FROM}", i 0, i ${KEY_READ}, *p .r1) i .r0'
  ${If} $0 == 0
    System::Call 'advapi32::RegCreateKeyExW(p ${HKEY_LOCAL_MACHINE}, w "${TO}", i 0, p 0, i 0, i ${KEY_ALL_ACCESS}, p 0, *p .r2, p 0) i .r0'
    ${If} $0 == 0
      System::Call 'advapi32::RegCopyTreeW(p r1, p 0, p r2) i .r0'
      System::Call 'advapi32::RegCloseKey(p r2)'
    ${EndIf}
    System::Call 'advapi32::RegCloseKey(p r1)'
  ${EndIf}
  ${If} $0 != 0
    SetErrors
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
!macroend

; Whether the key on the stack is there under HKLM: 1 or 0.
Function KeyExists
  Exch $0
  Push $1
  System::Call 'advapi32::RegOpenKeyExW(p ${HKEY_LOCAL_MACHINE}, w "$0", i 0, i ${KEY_READ}, *p .r1) i .r0'
  ${If} $0 == 0
    System::Call 'advapi32::RegCloseKey(p r1)'
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Setup ends without installing: its log is left where an administrator finds
; it, as Velorin-setup.log in the temporary folder.
Function LeaveLog
  GetErrorLevel $0
  ${Log} "Setup ends with exit code $0."
  ${If} $LogFile != "$TEMP\Velorin-setup.log"
    !insertmacro CopyFile "$LogFile" "$TEMP\Velorin-setup.log"
  ${EndIf}
FunctionEnd

Function .onInit
  InitPluginsDir
  StrCpy $LogFile "$PLUGINSDIR\setup.log"
  System::Call 'kernel32::GetCurrentDirectoryW(i ${NSIS_MAX_STRLEN}, w .r0)'
  StrCpy $StartDir $0
  ${GetParameters} $0
  ; Quoted whole, "/LOG=FILE" is taken as /LOG="FILE".
  ${WordReplace} $0 '"/LOG=' '/LOG="' "+" $0
  ClearErrors
  ${GetOptions} $0 "/LOG=" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 != ""
    System::Call 'kernel32::GetFullPathNameW(w "$1", i ${NSIS_MAX_STRLEN}, w .r1, p 0)'
    Delete "$1" ; a log of this run only
    StrCpy $LogFile $1
  ${EndIf}
  ${Log} "Velorin ${VERSION} setup, started as: $CMDLINE"
  ${IfNot} ${AtLeastWinVista}
    !insertmacro RefuseAtStart ${EXIT_OLD_WINDOWS} "$(NeedsVista)"
  ${EndIf}
  Call RefuseOverPackage
  !insertmacro FindSaverDir
  ${GetParameters} $0
  Push $0
  Call PictureOptions
  ${If} $PictureGiven == "refused"
    !insertmacro RefuseAtStart ${EXIT_PICTURE} "$(PictureOptionEmpty)"
  ${EndIf}
  Call TakeFolderSwitch

  ReadRegStr $Installed HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Installed != ""
    ${Log} "Velorin $Installed is installed in $INSTDIR."
    ${VersionCompare} "${VERSION}" "$Installed" $1
    ${If} $1 == 2
      ${GetParameters} $0
      ClearErrors
      ${GetOptions} $0 "/DOWNGRADE" $2
      ${If} ${Errors}
        MessageBox MB_ICONQUESTION|MB_YESNO|MB_DEFBUTTON2 "$(Downgrade)" /SD IDNO IDYES downgrade
        SetErrorLevel ${EXIT_DOWNGRADE}
        ${Log} "A newer Velorin is installed: setup does not replace it."
        Call LeaveLog
        Quit
        downgrade:
      ${EndIf}
    ${EndIf}
  ${EndIf}

  ${If} ${Silent}
    Call CheckPicture
  ${EndIf}
FunctionEnd

; /D=FOLDER, last on the line, quoted whole or not. The installer tool would put
; an unusable one (relative, a drive root) aside for the default folder without
; a word: the command line is read as Windows gave it, and a folder that cannot
; be Velorin's is refused. Without /D=, an install that was cut off is finished
; where it began.
Function TakeFolderSwitch
  System::Call 'kernel32::GetCommandLineW() w .r0'
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    ${If} $1 < 1
      ReadRegStr $0 HKLM "${RECORD_KEY}" "InstallLocation"
      ${If} $0 != ""
        StrCpy $INSTDIR $0
      ${EndIf}
      Return
    ${EndIf}
    StrCpy $2 $0 3 $1
    IntOp $3 $1 - 1
    StrCpy $3 $0 1 $3
    ${If} $2 S== "/D="
    ${AndIf} $3 == " "
    ${OrIf} $3 == '"'
    ${AndIf} $2 S== "/D="
      ${ExitDo}
    ${EndIf}
  ${Loop}
  IntOp $1 $1 + 3
  StrCpy $2 $0 "" $1
  ; Quoted whole, the quote ends the line; spaces the system adds go too.
  ${Do}
    StrCpy $3 $2 1 -1
    ${If} $3 == " "
    ${OrIf} $3 == '"'
      StrCpy $2 $2 -1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
  StrCpy $3 $2 1
  ${If} $3 == '"'
    StrCpy $2 $2 "" 1
  ${EndIf}
  StrCpy $FailedFile $2
  StrCpy $3 $2 2 1
  StrCpy $4 $2 2
  ${If} $3 != ":\"
  ${AndIf} $4 != "\\"
    !insertmacro RefuseAtStart ${EXIT_UNUSABLE_FOLDER} "$(FolderRelative)"
  ${EndIf}
  System::Call 'kernel32::GetFullPathNameW(w "$2", i ${NSIS_MAX_STRLEN}, w .r2, p 0)'
  ${Do}
    StrCpy $3 $2 1 -1
    ${If} $3 == "\"
      StrCpy $2 $2 -1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
  StrCpy $FailedFile $2
  ; A drive (C:) or a share (\\server\share, three backslashes) is a root.
  StrLen $3 $2
  StrCpy $5 0
  ${ForEach} $4 0 $3 + 1
    StrCpy $6 $2 1 $4
    ${If} $6 == "\"
      IntOp $5 $5 + 1
    ${EndIf}
  ${Next}
  StrCpy $4 $2 2
  ${If} $3 <= 2
  ${OrIf} $4 == "\\"
  ${AndIf} $5 <= 3
    !insertmacro RefuseAtStart ${EXIT_UNUSABLE_FOLDER} "$(FolderIsRoot)"
  ${EndIf}
  StrLen $3 "$WINDIR\"
  StrCpy $4 "$2\" $3
  ${If} $4 == "$WINDIR\"
    !insertmacro RefuseAtStart ${EXIT_UNUSABLE_FOLDER} "$(FolderInWindows)"
  ${EndIf}
  ${If} ${FileExists} "$2"
  ${AndIfNot} ${FileExists} "$2\*.*"
    !insertmacro RefuseAtStart ${EXIT_UNUSABLE_FOLDER} "$(FolderIsFile)"
  ${EndIf}
  StrCpy $INSTDIR $2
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
  ; Measured from the right edge, so that the button ends inside the page.
  ${NSD_CreateText} 0 52u -70u 12u "$Picture"
  Pop $PictureField
  ${NSD_SetFocus} $PictureField
  ${NSD_CreateBrowseButton} -66u 51u 64u 14u "$(Browse)"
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
; folder setup started in; MakePicture.exe runs in the system folder, which no
; standard user can write, and setup's own working folder stays as it was.
; When it cannot be made, the page stays (silently: setup ends with the
; picture's exit code, having changed nothing).
Function CheckPicture
  ${If} $Picture == ""
    Return
  ${EndIf}
  System::Call 'kernel32::GetCurrentDirectoryW(i ${NSIS_MAX_STRLEN}, w .r3)'
  System::Call 'kernel32::SetCurrentDirectoryW(w "$StartDir")'
  System::Call 'kernel32::GetFullPathNameW(w "$Picture", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
  System::Call 'kernel32::SetCurrentDirectoryW(w "$3")'
  ${If} $1 > 0
    StrCpy $Picture $0
  ${EndIf}
  StrCpy $0 $Picture 1 -1
  ${If} $0 == "\" ; a folder's name; quoted, its last backslash would escape the quote
  ${OrIf} $0 == "/"
    StrCpy $0 2
  ${Else}
    StrCpy $Made "$PLUGINSDIR\Screensaver.bmp"
    ${IfNot} ${FileExists} "$PLUGINSDIR\MakePicture.exe"
      File "/oname=$PLUGINSDIR\MakePicture.exe" "${FILES}\MakePicture.exe"
    ${EndIf}
    Delete "$Made" ; a bitmap of a picture picked before
    StrCpy $1 ""
    ${If} $Fit == 1
      StrCpy $1 "/fit "
    ${EndIf}
    ${Log} "Making $Picture into $Made $1"
    System::Call 'kernel32::SetCurrentDirectoryW(w "$SYSDIR")'
    nsExec::ExecToStack '"$PLUGINSDIR\MakePicture.exe" $1"$Picture" "$Made"'
    Pop $0 ; the exit code, or "error" when it did not start
    Pop $1 ; its message
    System::Call 'kernel32::SetCurrentDirectoryW(w "$3")'
    ${Log} "MakePicture.exe: $0 $1"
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
  ${Log} "$1"
  MessageBox MB_ICONEXCLAMATION|MB_OK "$1" /SD IDOK
  ${If} ${Silent}
    SetErrorLevel $2
    Call LeaveLog
    Quit
  ${EndIf}
  Abort
FunctionEnd

Section
  Call CheckEverything
  Call UnpackFiles
  Call CheckFiles
  Call KeepWhatIsThere
  Call WriteRecord
  Call InstallFiles
  Call InstallEntry
  Call InstallSetting
  DeleteRegKey HKLM "${RECORD_KEY}"
  StrCpy $Changing 0
  ${Log} "Velorin ${VERSION} is installed."
SectionEnd

; A step the installer tool itself ended (it could not unpack a file): what
; changed goes back, and setup says so in its exit code and log.
Function .onInstFailed
  ${If} $Changing == 1
    Call PutBack
  ${EndIf}
  GetErrorLevel $0
  ${If} $0 == -1
    SetErrorLevel ${EXIT_UNCHANGED}
  ${EndIf}
  Call LeaveLog
FunctionEnd

; A file of the program folder that is there is someone else's.
!macro RefuseForeignFile FOLDER NAME SOURCE
  !if "${FOLDER}" == "$INSTDIR"
    !if "${SOURCE}" == "uninstaller"
      ${If} ${IsOthersUninstaller} "${FOLDER}\${NAME}"
        !insertmacro NothingChanged "$(FolderNotVelorins)"
      ${EndIf}
    !else
      ${If} ${FileExists} "${FOLDER}\${NAME}"
        !insertmacro NothingChanged "$(FolderNotVelorins)"
      ${EndIf}
    !endif
  !endif
!macroend

; What can fail, checked before the first file is written: the program folder
; is Velorin's, the files setup replaces can be written (a running saver holds
; Velorin.scr). Decides what becomes of the picture and of the setting.
Function CheckEverything
  ${Log} "Program folder $INSTDIR, savers' folder $SaverDir."
  ; An install that was cut off: its record says what it had decided, and that
  ; the files of its program folder are setup's own.
  StrCpy $Recorded 0
  ReadRegStr $0 HKLM "${RECORD_KEY}" "InstallLocation"
  ${If} $0 != ""
    Push $0
    Push $INSTDIR
    Call SameFolder
    Pop $Recorded
    ${Log} "An install into $0 was cut off before it ended."
    ; Its temporary folder, which the installer tool removes only at a setup's end.
    ReadRegStr $2 HKLM "${RECORD_KEY}" "Unpacked"
    StrLen $3 "$TEMP\ns"
    StrCpy $3 $2 $3
    ${If} $3 == "$TEMP\ns"
    ${AndIf} $2 != $PLUGINSDIR
      RMDir /r "$2"
    ${EndIf}
  ${EndIf}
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
  ${AndIf} $Recorded != 1
    !insertmacro PlacedFiles RefuseForeignFile
  ${EndIf}

  ; The program folder goes with Velorin only if setup made it.
  ${If} $Recorded == 1
    ReadRegDWORD $MadeFolder HKLM "${RECORD_KEY}" "MadeFolder"
    ReadRegStr $MadeTop HKLM "${RECORD_KEY}" "MadeTop"
  ${ElseIf} $1 == 1
    ReadRegDWORD $MadeFolder HKLM "${UNINSTALL_KEY}" "${ENTRY_MADE_FOLDER}"
  ${ElseIfNot} ${FileExists} "$INSTDIR\*.*"
  ${OrIf} ${HoldsOnlyOwnUninstaller} "$INSTDIR"
    StrCpy $MadeFolder 1
    StrCpy $MadeTop $INSTDIR
    ${Do}
      ${GetParent} $MadeTop $2
      ${If} $2 == ""
      ${OrIf} ${FileExists} "$2\*.*"
        ${ExitDo}
      ${EndIf}
      StrCpy $MadeTop $2
    ${Loop}
  ${Else}
    StrCpy $MadeFolder 0
  ${EndIf}
  ; Velorin becomes the saver on a first install; an upgrade keeps the setting
  ; (the saver named, and whether it is on) as it is.
  ${If} $Recorded == 1
    ReadRegDWORD $MakeTheSaver HKLM "${RECORD_KEY}" "MakeTheSaver"
  ${ElseIf} $Installed == ""
    StrCpy $MakeTheSaver 1
  ${Else}
    StrCpy $MakeTheSaver 0
  ${EndIf}

  ; The picture setup placed: the entry's, or the one an install cut off placed.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PlacedPicture"
  Push "$SaverDir\Screensaver.bmp"
  Call Fingerprint
  Pop $1
  ${If} $Recorded == 1
    ReadRegStr $2 HKLM "${RECORD_KEY}" "PlacedPicture"
    ${If} $2 == $1
      StrCpy $0 $2
    ${EndIf}
  ${EndIf}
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
  ${Log} "Picture: $PicturePlan; setup makes the folder: $MadeFolder; Velorin becomes the saver: $MakeTheSaver."

  ; Elevated over the shoulder, setup runs as another user than the one signed
  ; in: their setting is HKU\SID, and where no one can be told, no one's.
  Call SettingUser
  Pop $SettingFor
  ${If} $SettingFor == ""
    ${Log} "The screen-saver setting is that of the user setup runs as."
  ${ElseIf} $SettingFor == "?"
    ${Log} "Setup cannot tell which user is signed in: it changes no screen-saver setting."
  ${Else}
    ${Log} "Setup runs as another user than the one signed in: the screen-saver setting is theirs, HKU\$SettingFor."
  ${EndIf}
FunctionEnd

; Each file setup places, whole, in $Staged: from here it is only copied.
!macro UnpackFile FOLDER NAME SOURCE
  ClearErrors
  !if "${SOURCE}" == "uninstaller"
    WriteUninstaller "$Staged\${NAME}"
  !else if "${SOURCE}" == "picture"
    ${If} $PicturePlan == "own"
      !insertmacro CopyFile "$Made" "$Staged\${NAME}"
    ${ElseIf} $PicturePlan == "bundled"
      File "/oname=$Staged\${NAME}" "${FILES}\Screensaver.bmp"
    ${EndIf}
  !else
    File "/oname=$Staged\${NAME}" "${SOURCE}"
  !endif
  ${If} ${Errors}
    StrCpy $FailedFile "$Staged\${NAME}"
    !insertmacro NothingChanged "$(CannotUnpack)"
  ${EndIf}
!macroend

Function UnpackFiles
  StrCpy $Staged "$PLUGINSDIR\place"
  RMDir /r "$Staged"
  CreateDirectory "$Staged"
  ${Log} "Unpacking into $Staged."
  SetOverwrite on
  !insertmacro PlacedFiles UnpackFile
FunctionEnd

; A file setup replaces must open for writing; a part that a setup cut off
; left beside it goes.
!macro CheckFile FOLDER NAME SOURCE
  ${If} ${FileExists} "$Staged\${NAME}"
    Delete "${FOLDER}\${NAME}${WRITING_SUFFIX}"
    Push "${FOLDER}\${NAME}"
    Call CheckWritable
  ${EndIf}
!macroend

Function CheckFiles
  !insertmacro PlacedFiles CheckFile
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

; A copy of each file that setup changes, in $Before; a file missing there was
; not there. The note goes only when setup's picture takes the zip's place.
!macro KeepFile FOLDER NAME SOURCE
  !if "${SOURCE}" == "none"
    ${If} $PicturePlan == "bundled"
  !else
    ${If} ${FileExists} "$Staged\${NAME}"
  !endif
    ${If} ${FileExists} "${FOLDER}\${NAME}"
      StrCpy $FailedFile "${FOLDER}\${NAME}"
      ClearErrors
      !insertmacro CopyFile "${FOLDER}\${NAME}" "$Before\${NAME}"
      ${If} ${Errors}
        !insertmacro NothingChanged "$(CannotKeep)"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

Var SaverBefore  ; SCRNSAVE.EXE before setup, or empty when it was not set
Var ActiveBefore ; ScreenSaveActive before setup, or empty when it was not set

Function KeepWhatIsThere
  StrCpy $Before "$PLUGINSDIR\before"
  RMDir /r "$Before"
  CreateDirectory "$Before"
  !insertmacro ChangedFiles KeepFile
  ${If} $SettingFor != "?"
    Push $SettingFor
    Push "SCRNSAVE.EXE"
    Call ReadSettingOf
    Pop $SaverBefore
    Push $SettingFor
    Push "ScreenSaveActive"
    Call ReadSettingOf
    Pop $ActiveBefore
  ${EndIf}
FunctionEnd

; The record of the install in progress, before the first change: where it
; goes, what it decided, the picture it places, and a copy of the entry as it
; was (every value with its type and bytes, quotes and all).
Function WriteRecord
  ${If} $Recorded != 1
    DeleteRegKey HKLM "${RECORD_KEY}"
  ${EndIf}
  StrCpy $0 $PictureRecord
  ${If} $PicturePlan != "keep"
    Push "$Staged\Screensaver.bmp"
    Call Fingerprint
    Pop $0
  ${EndIf}
  ${Log} "Writing the record of the install in progress, ${RECORD_KEY}."
  DeleteRegKey HKLM "${ENTRY_BEFORE_KEY}"
  ClearErrors
  WriteRegStr HKLM "${RECORD_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${RECORD_KEY}" "SaverFolder" "$SaverDir"
  WriteRegStr HKLM "${RECORD_KEY}" "Unpacked" "$PLUGINSDIR"
  WriteRegStr HKLM "${RECORD_KEY}" "PlacedPicture" "$0"
  WriteRegDWORD HKLM "${RECORD_KEY}" "MadeFolder" "$MadeFolder"
  WriteRegStr HKLM "${RECORD_KEY}" "MadeTop" "$MadeTop"
  WriteRegDWORD HKLM "${RECORD_KEY}" "MakeTheSaver" "$MakeTheSaver"
  Push "${UNINSTALL_KEY}"
  Call KeyExists
  Pop $1
  ${If} $1 == 1
    !insertmacro CopyKey "${UNINSTALL_KEY}" "${ENTRY_BEFORE_KEY}"
  ${EndIf}
  ${If} ${Errors}
    ${If} $Recorded != 1
      DeleteRegKey HKLM "${RECORD_KEY}"
    ${EndIf}
    !insertmacro NothingChanged "$(CannotWriteRecord)"
  ${EndIf}
  StrCpy $Changing 1
FunctionEnd

; A step failed: what was there goes back, and setup says what happened.
!macro StepFailed MESSAGE
  Call PutBack
  !insertmacro NothingChanged "${MESSAGE}"
!macroend

!macro PutBackSetting NAME VALUE
  Push $SettingFor
  Push "${NAME}"
  Push "${VALUE}"
  Call PutBackSettingOf
!macroend

; Places a file whole from $Staged; when it cannot, what was there goes back.
!macro PlaceFile FOLDER NAME SOURCE
  ${If} ${FileExists} "$Staged\${NAME}"
    StrCpy $FailedFile "${FOLDER}\${NAME}"
    ${Log} "Writing ${FOLDER}\${NAME}"
    ClearErrors
    ${IfNot} ${FileExists} "${FOLDER}\*.*"
      CreateDirectory "${FOLDER}"
    ${EndIf}
    ; A test of the error flag clears it: one test for both steps.
    ${IfNot} ${Errors}
      !insertmacro WriteWhole "$Staged\${NAME}" "${FOLDER}\${NAME}"
    ${EndIf}
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "${FOLDER}\${NAME}"
      !insertmacro StepFailed "$(CouldNotWrite)"
    ${EndIf}
  ${EndIf}
!macroend

; Adds a placed file's size, in KiB rounded up, to $Size: each that setup
; placed, and the picture while it is the one setup placed.
!macro CountPlacedSize FOLDER NAME SOURCE
  !if "${SOURCE}" == "picture"
    ${If} $PictureRecord != "-"
  !else
    ${If} ${FileExists} "$Staged\${NAME}"
  !endif
    Push "${FOLDER}\${NAME}"
    Call CountSize
  ${EndIf}
!macroend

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

; The files, in the order of the list: the saver and its picture first, then
; the program folder. The picture setup placed is remembered, so that
; uninstalling removes it only while nobody has put another in its place.
Function InstallFiles
  !insertmacro PlacedFiles PlaceFile
  ${If} $PicturePlan == "bundled"
    Delete "$SaverDir\Velorin-installed.txt" ; install.cmd's note on the zip's picture, now setup's
  ${EndIf}
  ${If} $PicturePlan == "own"
    ${Log} "$(PicturePlaced)"
  ${ElseIf} $PicturePlan == "keep"
    ${Log} "$(PictureKept)"
  ${EndIf}
  ${If} $PicturePlan != "keep"
    Push "$SaverDir\Screensaver.bmp"
    Call Fingerprint
    Pop $PictureRecord
  ${EndIf}
  StrCpy $Size 0
  !insertmacro PlacedFiles CountPlacedSize
FunctionEnd

; A file as it was: the copy kept goes back whole; one that was not there goes.
!macro PutBackFile FOLDER NAME SOURCE
  Delete "${FOLDER}\${NAME}${WRITING_SUFFIX}"
  ${If} ${FileExists} "$Before\${NAME}"
    ${Log} "Putting back ${FOLDER}\${NAME}"
    !insertmacro WriteWhole "$Before\${NAME}" "${FOLDER}\${NAME}"
  ${ElseIf} ${FileExists} "$Staged\${NAME}"
    Delete "${FOLDER}\${NAME}"
  ${EndIf}
!macroend

; A step failed: the files, the folder, the entry and the setting as they were
; before. The record goes with them, unless it was there before this setup.
Function PutBack
  ${Log} "$(PuttingBack)"
  StrCpy $Changing 0
  !insertmacro ChangedFiles PutBackFile
  ; The folders setup made go, from the program folder out, each while it is empty.
  ${If} $MadeTop != ""
    SetOutPath "$TEMP"
    StrCpy $0 $INSTDIR
    ${Do}
      RMDir "$0"
      ${If} $0 == $MadeTop
        ${ExitDo}
      ${EndIf}
      ${GetParent} $0 $0
    ${LoopUntil} $0 == ""
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Push "${ENTRY_BEFORE_KEY}"
  Call KeyExists
  Pop $0
  ${If} $0 == 1
    !insertmacro CopyKey "${ENTRY_BEFORE_KEY}" "${UNINSTALL_KEY}"
  ${EndIf}
  ${If} $MakeTheSaver == 1
  ${AndIf} $SettingFor != "?"
    !insertmacro PutBackSetting "SCRNSAVE.EXE" $SaverBefore
    !insertmacro PutBackSetting "ScreenSaveActive" $ActiveBefore
    StrCpy $0 0
    ${If} $ActiveBefore == 1
      StrCpy $0 1
    ${EndIf}
    ${If} $SettingFor == ""
      System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i r0, p 0, i ${SPIF_UPDATE_AND_SEND})'
    ${EndIf}
  ${EndIf}
  ${If} $Recorded == 1
    DeleteRegKey HKLM "${ENTRY_BEFORE_KEY}"
  ${Else}
    DeleteRegKey HKLM "${RECORD_KEY}"
  ${EndIf}
FunctionEnd

; The entry in Apps & features.
Function InstallEntry
  ${Log} "Writing the entry, ${UNINSTALL_KEY}."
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
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${ENTRY_MADE_FOLDER}" $MadeFolder
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $Size
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} ${Errors}
    !insertmacro StepFailed "$(CannotWriteEntry)"
  ${EndIf}
FunctionEnd

; Velorin becomes the saver on a first install; an upgrade keeps the user's
; choice, and whether the saver is on, as they are.
Function InstallSetting
  ${If} $MakeTheSaver != 1
    ${Log} "$(SettingKept)"
    Return
  ${EndIf}
  ${If} $SettingFor == "?"
    ${Log} "$(SettingNotSet)"
    StrCpy $FinishText "$(SettingNotSet)"
    Return
  ${EndIf}
  ; The setting holds the saver's short path, as the system's own Install writes it.
  GetFullPathName /SHORT $0 "$SaverDir\Velorin.scr"
  ${Log} "Making $0 the screen saver."
  Push $SettingFor
  Call WriteSettingOf
  Pop $0
  ${If} $0 != 1
    !insertmacro StepFailed "$(CannotWriteSetting)"
  ${EndIf}
  ${If} $SettingFor == ""
    ; Tells the running session at once: no need to sign out.
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
  ${Else}
    ; That call would change the setting of the user setup runs as.
    Call SessionUserName
    Pop $0
    ${Log} "$(SettingOfSignedIn)"
    StrCpy $FinishText "$(SettingOfSignedIn)"
  ${EndIf}
FunctionEnd

; What the Finish page says about another user's setting. Its settings would
; open as the user setup runs as: not offered then.
Function FinishPageShow
  ${If} $FinishText != ""
    ${NSD_SetText} $mui.FinishPage.Text $FinishText
  ${EndIf}
  ${If} $SettingFor != ""
    ${NSD_Uncheck} $mui.FinishPage.Run
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

; Programs setup starts work in the system folder, which no standard user can write.
Function OpenSettings
  SetOutPath "$SYSDIR"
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
; The folder goes only when setup made it (an entry of an older setup, without
; the value, made it).
Function un.RemoveEntry
  ClearErrors
  ReadRegDWORD $MadeFolder HKLM "${UNINSTALL_KEY}" "${ENTRY_MADE_FOLDER}"
  ${If} ${Errors}
    StrCpy $MadeFolder 1
  ${EndIf}
  ${Log} "The program folder $INSTDIR was made by setup: $MadeFolder."
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  SetOutPath "$SYSDIR" ; out of the program folder, so that it can go
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${FileExists} "$INSTDIR\uninstall.exe" ; run in place, it is this program
    Call un.StartCleanup
  ${EndIf}
  ${If} $MadeFolder == 1
    RMDir "$INSTDIR"
  ${EndIf}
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
