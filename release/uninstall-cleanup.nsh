; The uninstaller's own file, once it has ended. Included by setup.nsi.
;
; Both commands of the entry run the uninstaller in place (_?=), so that they
; wait for it and get its result; but a running program cannot delete its own
; file. So it leaves a copy of itself, the clean-up, in a folder of its own that
; only administrators and the system may write, and starts it by its full path,
; with the system folder as its working folder, handing it its own process. The clean-up waits for the
; uninstaller to end, then deletes uninstall.exe (only while it is the same
; file as itself, and no Velorin is installed again) and the program folder
; once it is empty; Windows deletes the clean-up's folder at the next start. No
; command line passes through a program that reads it (no cmd), and no program
; is named by a bare name.

!define CLEANUP_SWITCH "/CLEANUP="
!define KEEP_FOLDER_SWITCH "/KEEPFOLDER" ; the program folder was there before setup
!define CLEANUP_LIMIT 300000 ; ms the clean-up waits for the uninstaller to end
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
!define SYNCHRONIZE 0x00100000
!define CREATE_NO_WINDOW 0x08000000
; SYSTEM and the Administrators full control; nothing inherited from the
; temporary folder (where every user may add files, as in C:\Windows\Temp).
!define ADMINS_ONLY "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"

; Leaves the clean-up and starts it. When that cannot be done, uninstall.exe
; stays, and the details say so.
Function un.StartCleanup
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'kernel32::GetCurrentProcessId() i .r0'
  System::Call 'kernel32::GetTickCount() i .r1'
  StrCpy $3 "$TEMP\Velorin-cleanup-$0-$1"
  StrCpy $4 0
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${ADMINS_ONLY}", i 1, *p .r1, p 0) i .r0'
  ${If} $0 != 0
    System::Call '*(i 12, p r1, i 0) p .r2'
    ; Fails when the name is taken: a folder someone made there beforehand.
    System::Call 'kernel32::CreateDirectoryW(w "$3", p r2) i .r0'
    System::Free $2
    System::Call 'kernel32::LocalFree(p r1)'
    ${If} $0 != 0
      System::Call 'kernel32::CopyFileW(w "$EXEPATH", w "$3\cleanup.exe", i 1) i .r0'
      ${If} $0 != 0
        ; The clean-up gets a handle of this process, to wait on, by inheritance.
        System::Call 'kernel32::GetCurrentProcess() p .r1'
        System::Call 'kernel32::DuplicateHandle(p r1, p r1, p r1, *p .r2, i ${SYNCHRONIZE}, i 1, i 0) i .r0'
        ${If} $0 != 0
          ${If} $MadeFolder == 1
            Push '"$3\cleanup.exe" ${CLEANUP_SWITCH}$2 _?=$INSTDIR'
          ${Else}
            Push '"$3\cleanup.exe" ${CLEANUP_SWITCH}$2 ${KEEP_FOLDER_SWITCH} _?=$INSTDIR'
          ${EndIf}
          Push $3
          Call un.StartProgram
          Pop $4
          System::Call 'kernel32::CloseHandle(p r2)'
        ${EndIf}
      ${EndIf}
      ${If} $4 != 1
        Delete "$3\cleanup.exe"
        RMDir "$3"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $4 != 1
    DetailPrint "$(UninstallerStays)"
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Starts the command line on the stack (under it: the folder of its program),
; in the system folder, handing it this process's inheritable handles: 1 when it
; started, else 0.
Function un.StartProgram
  Exch $0 ; the folder
  Exch
  Exch $1 ; the command line
  Push $2
  Push $3
  System::Call '*(i 68, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, &i2 0, &i2 0, i 0, i 0, i 0, i 0) p .r2'
  System::Call '*(p 0, p 0, i 0, i 0) p .r3'
  System::Call 'kernel32::CreateProcessW(w "$0\cleanup.exe", w r1, p 0, p 0, i 1, i ${CREATE_NO_WINDOW}, p 0, w "$SYSDIR", p r2, p r3) i .r0'
  ${If} $0 != 0
    System::Call '*$3(p .r1, p .r0)'
    System::Call 'kernel32::CloseHandle(p r1)'
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 1
  ${EndIf}
  System::Free $2
  System::Free $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; In un.onInit: when this is the clean-up (its switch on the command line), it
; does its work and ends here.
Function un.CleanupIfAsked
  Push $0
  Push $1
  ClearErrors
  ${GetOptions} $CMDLINE "${CLEANUP_SWITCH}" $0
  ${IfNot} ${Errors}
  ${AndIf} $EXEFILE == "cleanup.exe" ; never the uninstaller in the program folder
    SetSilent silent
    IntOp $0 $0 + 0 ; the handle, before " _?=FOLDER"
    System::Call 'kernel32::WaitForSingleObject(p r0, i ${CLEANUP_LIMIT}) i .r1'
    System::Call 'kernel32::CloseHandle(p r0)'
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == 0 ; WAIT_OBJECT_0: the uninstaller has ended
    ${AndIf} $0 == "" ; and no setup has installed Velorin again since
      Push "$INSTDIR\uninstall.exe"
      Push "$EXEPATH"
      Call un.SameBytes
      Pop $0
      ${If} $0 == 1
        Delete "$INSTDIR\uninstall.exe"
        ClearErrors
        ${GetOptions} $CMDLINE "${KEEP_FOLDER_SWITCH}" $1
        ${If} ${Errors}
          RMDir "$INSTDIR"
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT})'
    System::Call 'kernel32::MoveFileExW(w "$EXEDIR", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT})'
    SetErrorLevel 0
    Quit
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
