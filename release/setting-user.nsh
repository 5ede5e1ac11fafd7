; Whose screen-saver setting setup and its uninstaller change. Included by
; setup.nsi, after DESKTOP_KEY and IsVelorinPath.
;
; Elevated over the shoulder (a standard user types an administrator's
; password), setup runs as that administrator: its HKCU is the administrator's,
; not that of the user at the desktop, the one signed in to its session. While
; they are signed in, their settings are HKU\SID. A process in a session no one
; is signed in to (a deployment tool's SYSTEM account, in the services'
; session) reaches no user's setting.

!define TOKEN_QUERY 8
!define TOKEN_USER_CLASS 1 ; TokenUser
!define WTS_CURRENT_SESSION -1
!define WTS_USER_NAME 5
!define WTS_DOMAIN_NAME 7

; Whether the path on the stack names the Velorin.scr in $SaverDir: 1 or 0.
!macro IsVelorinPath un
  Function ${un}IsVelorinPath
    Exch $0
    Push $1
    GetFullPathName /SHORT $1 "$SaverDir" ; Velorin.scr is a short name itself
    ${If} $0 == "$SaverDir\Velorin.scr"
    ${OrIf} $0 == "$1\Velorin.scr"
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd
!macroend

; Insert with "" for setup, "un." for the uninstaller.
!macro SettingUser un
  ; The SID ("S-1-5-...") of the user a process (its handle on the stack) runs
  ; as, or "" when it cannot be read.
  Function ${un}ProcessUserSid
    Exch $0
    Push $1
    Push $2
    Push $3
    StrCpy $3 ""
    System::Call 'advapi32::OpenProcessToken(p r0, i ${TOKEN_QUERY}, *p .r1) i .r2'
    ${If} $2 != 0
      System::Alloc 512
      Pop $0
      System::Call 'advapi32::GetTokenInformation(p r1, i ${TOKEN_USER_CLASS}, p r0, i 512, *i .r3) i .r2'
      StrCpy $3 ""
      ${If} $2 != 0
        System::Call '*$0(p .r2)' ; TOKEN_USER: the SID's address first
        System::Call 'advapi32::ConvertSidToStringSidW(p r2, *p .r2) i .r3'
        ${If} $3 != 0
          System::Call 'kernel32::lstrcpynW(w .r3, p r2, i ${NSIS_MAX_STRLEN})'
          System::Call 'kernel32::LocalFree(p r2)'
        ${Else}
          StrCpy $3 ""
        ${EndIf}
      ${EndIf}
      System::Free $0
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    StrCpy $0 $3
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; The name ("DOMAIN\user") of the user signed in to this process's session,
  ; the one at its desktop, or "" when there is none (the services' session).
  Function ${un}SessionUserName
    Push $0
    Push $1
    Push $2
    StrCpy $1 ""
    System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i ${WTS_CURRENT_SESSION}, i ${WTS_USER_NAME}, *p .r0, *i .r1) i .r2'
    ${If} $2 != 0
      System::Call 'kernel32::lstrcpynW(w .r1, p r0, i ${NSIS_MAX_STRLEN})'
      System::Call 'wtsapi32::WTSFreeMemory(p r0)'
      System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i ${WTS_CURRENT_SESSION}, i ${WTS_DOMAIN_NAME}, *p .r0, *i .r2) i .r2'
      ${If} $2 != 0
        System::Call 'kernel32::lstrcpynW(w .r2, p r0, i ${NSIS_MAX_STRLEN})'
        System::Call 'wtsapi32::WTSFreeMemory(p r0)'
        ${If} $2 != ""
        ${AndIf} $1 != ""
          StrCpy $1 "$2\$1"
        ${EndIf}
      ${EndIf}
    ${Else}
      StrCpy $1 ""
    ${EndIf}
    StrCpy $0 $1
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; The SID of the user signed in to this process's session, or "" when there
  ; is none.
  Function ${un}SessionUserSid
    Push $0
    Push $1
    Push $2
    Push $3
    StrCpy $3 ""
    Call ${un}SessionUserName
    Pop $1
    ${If} $1 != ""
      System::Alloc 256
      Pop $0
      System::Call 'advapi32::LookupAccountNameW(p 0, w r1, p r0, *i 256, w .r2, *i ${NSIS_MAX_STRLEN}, *i .r1) i .r2'
      ${If} $2 != 0
        System::Call 'advapi32::ConvertSidToStringSidW(p r0, *p .r1) i .r2'
        ${If} $2 != 0
          System::Call 'kernel32::lstrcpynW(w .r3, p r1, i ${NSIS_MAX_STRLEN})'
          System::Call 'kernel32::LocalFree(p r1)'
        ${EndIf}
      ${EndIf}
      System::Free $0
    ${EndIf}
    StrCpy $0 $3
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; The decision, from its parts on the stack (on top the session's user, under
  ; it this process's): "" when they are one (HKCU is the user's), the session's
  ; user's SID when it is another user (HKU\SID is theirs), "?" when there is no
  ; session's user to tell by (no user's setting is reached).
  Function ${un}DecideSettingUser
    Exch $0 ; the session's user
    Exch
    Exch $1 ; this process's
    ${If} $0 == ""
    ${OrIf} $1 == ""
      StrCpy $0 "?"
    ${ElseIf} $0 == $1
      StrCpy $0 ""
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd

  ; Whose setting to change, as DecideSettingUser says, for this process.
  Function ${un}SettingUser
    Push $0
    System::Call 'kernel32::GetCurrentProcess() p .r0'
    Push $0
    Call ${un}ProcessUserSid
    Call ${un}SessionUserSid
    Call ${un}DecideSettingUser
    Exch
    Pop $0
  FunctionEnd

  ; Clears the setting of the user whose SID is on the stack ("" for HKCU) while
  ; it names the Velorin.scr in $SaverDir, as choosing no screen saver does.
  ; 1 when it did, else 0.
  Function ${un}ClearSettingOf
    Exch $0
    Push $1
    ${If} $0 == ""
      ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      ReadRegStr $1 HKU "$0\${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
    Push $1
    Call ${un}IsVelorinPath
    Pop $1
    ${If} $1 == 1
    ${AndIf} $0 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "0"
    ${ElseIf} $1 == 1
      DeleteRegValue HKU "$0\${DESKTOP_KEY}" "SCRNSAVE.EXE"
      WriteRegStr HKU "$0\${DESKTOP_KEY}" "ScreenSaveActive" "0"
    ${EndIf}
    StrCpy $0 $1
    Pop $1
    Exch $0
  FunctionEnd
!macroend

; For setup: makes Velorin the screen saver of the user whose SID is on the stack
; ("" for HKCU), with the saver's short path, as the system's own Install writes
; it. 1 when both values were written, else 0. Setup tells the running session
; itself (SystemParametersInfo) only for HKCU: that call changes the setting of
; the user it runs as. ReadSettingOf and PutBackSettingOf keep what it replaces
; and put it back when a later step fails.
!macro WriteSettingOf un
  Function ${un}WriteSettingOf
    Exch $0
    Push $1
    GetFullPathName /SHORT $1 "$SaverDir\Velorin.scr"
    ${If} $1 == "" ; a volume without short names
      StrCpy $1 "$SaverDir\Velorin.scr"
    ${EndIf}
    ClearErrors
    ${If} $0 == ""
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$1"
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
    ${Else}
      WriteRegStr HKU "$0\${DESKTOP_KEY}" "SCRNSAVE.EXE" "$1"
      WriteRegStr HKU "$0\${DESKTOP_KEY}" "ScreenSaveActive" "1"
    ${EndIf}
    StrCpy $0 1
    ${If} ${Errors}
      StrCpy $0 0
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd

  ; A value of a user's setting, kept before setup writes it: push the user's
  ; SID ("" for HKCU), then the value's name. "" when it is not set.
  Function ${un}ReadSettingOf
    Exch $0 ; the value's name
    Exch
    Exch $1 ; the SID
    ${If} $1 == ""
      ReadRegStr $0 HKCU "${DESKTOP_KEY}" $0
    ${Else}
      ReadRegStr $0 HKU "$1\${DESKTOP_KEY}" $0
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd

  ; Puts a value of a user's setting back as it was: push the user's SID ("" for
  ; HKCU), the value's name, then what it held ("": it was not set, and goes).
  Function ${un}PutBackSettingOf
    Exch $0 ; what it held
    Exch
    Exch $1 ; the value's name
    Exch 2
    Exch $2 ; the SID
    ${If} $2 == ""
    ${AndIf} $0 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" $1
    ${ElseIf} $2 == ""
      WriteRegStr HKCU "${DESKTOP_KEY}" $1 $0
    ${ElseIf} $0 == ""
      DeleteRegValue HKU "$2\${DESKTOP_KEY}" $1
    ${Else}
      WriteRegStr HKU "$2\${DESKTOP_KEY}" $1 $0
    ${EndIf}
    Pop $2
    Pop $0
    Pop $1
  FunctionEnd
!macroend
