; Whether two files hold the same bytes. Included by setup.nsi.

; Whether the two files on the stack hold the same bytes: 1 or 0.
!macro SameBytes un
  Function ${un}SameBytes
    Exch $0
    Exch
    Exch $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    StrCpy $2 0
    ClearErrors
    FileOpen $3 "$0" r
    FileOpen $4 "$1" r
    ${IfNot} ${Errors}
      FileSeek $3 0 END $5
      FileSeek $4 0 END $6
      ${If} $5 == $6
      ${AndIf} $5 > 0
        FileSeek $3 0 SET
        FileSeek $4 0 SET
        System::Alloc $5
        Pop $6
        System::Alloc $5
        Pop $7
        System::Call 'kernel32::ReadFile(p r3, p r6, i r5, *i .r0, p 0)'
        System::Call 'kernel32::ReadFile(p r4, p r7, i r5, *i .r1, p 0)'
        ${If} $0 == $5
        ${AndIf} $1 == $5
          System::Call 'ntdll::RtlCompareMemory(p r6, p r7, p r5) p .r0'
          ${If} $0 == $5
            StrCpy $2 1
          ${EndIf}
        ${EndIf}
        System::Free $6
        System::Free $7
      ${EndIf}
    ${EndIf}
    FileClose $3
    FileClose $4
    StrCpy $0 $2
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro SameBytes ""
!insertmacro SameBytes "un."

