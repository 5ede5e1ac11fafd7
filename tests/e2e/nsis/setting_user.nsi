; Runs the decision of whose screen-saver setting setup and its uninstaller
; change (release/setting-user.nsh) on given parts, for test_setting_user:
;   makensis -DRELEASE=FOLDER -DOUTFILE=FILE setting_user.nsi
;   FILE sids /OUT=RESULT                      this process's and the session's user
;   FILE decide /OUT=RESULT /OWN=SID /SESSION=SID
;   FILE clear /OUT=RESULT /SID=SID /SAVERDIR=FOLDER   (/SID= empty: HKCU)
;   FILE write /OUT=RESULT /SID=SID /SAVERDIR=FOLDER
;   FILE read /OUT=RESULT /SID=SID /NAME=VALUE           as setup keeps it
;   FILE putback /OUT=RESULT /SID=SID /NAME=VALUE /HELD=TEXT   (/HELD= empty: not set)
; Each writes its result into RESULT, one "name=value" a line.
Unicode true
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!define DESKTOP_KEY "Control Panel\Desktop"
Var SaverDir
!include "${RELEASE}\setting-user.nsh"
!insertmacro IsVelorinPath ""
!insertmacro SettingUser ""
!insertmacro WriteSettingOf ""

!macro Option NAME VAR
  ; Quoted whole, as Wine quotes an argument holding a space, "/NAME=VALUE" is taken
  ; as /NAME="VALUE", as setup takes its /LOG=.
  ${WordReplace} $R0 '"/${NAME}=' '/${NAME}="' "+" $R0
  ClearErrors
  ${GetOptions} $R0 "/${NAME}=" ${VAR}
  ${If} ${Errors}
    StrCpy ${VAR} ""
  ${EndIf}
!macroend

Section
  ${GetParameters} $R0
  !insertmacro Option OUT $R1
  FileOpen $R2 $R1 w
  StrCpy $0 $R0 5
  ${If} $0 == "sids "
    System::Call 'kernel32::GetCurrentProcess() p .r0'
    Push $0
    Call ProcessUserSid
    Pop $1
    Call SessionUserSid
    Pop $2
    Call SettingUser
    Pop $3
    FileWrite $R2 "own=$1$\r$\nsession=$2$\r$\nuser=$3$\r$\n"
  ${ElseIf} $0 == "decid"
    !insertmacro Option OWN $1
    !insertmacro Option SESSION $2
    Push $1
    Push $2
    Call DecideSettingUser
    Pop $3
    FileWrite $R2 "user=$3$\r$\n"
  ${ElseIf} $0 == "clear"
    !insertmacro Option SID $1
    !insertmacro Option SAVERDIR $SaverDir
    Push $1
    Call ClearSettingOf
    Pop $3
    FileWrite $R2 "cleared=$3$\r$\n"
  ${ElseIf} $0 == "write"
    !insertmacro Option SID $1
    !insertmacro Option SAVERDIR $SaverDir
    Push $1
    Call WriteSettingOf
    Pop $3
    FileWrite $R2 "written=$3$\r$\n"
  ${ElseIf} $0 == "read "
    !insertmacro Option SID $1
    !insertmacro Option NAME $2
    Push $1
    Push $2
    Call ReadSettingOf
    Pop $3
    FileWrite $R2 "held=$3$\r$\n"
  ${ElseIf} $0 == "putba"
    !insertmacro Option SID $1
    !insertmacro Option NAME $2
    !insertmacro Option HELD $3
    Push $1
    Push $2
    Push $3
    Call PutBackSettingOf
    FileWrite $R2 "put_back=1$\r$\n"
  ${EndIf}
  FileClose $R2
SectionEnd
