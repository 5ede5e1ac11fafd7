; Setup's own switches on its command line, /PICTURE=FILE and /FIT. Included by
; setup.nsi.
;
; A value runs to the end of the line or to the next switch: a space, then "/".
; Within it every character counts as itself: "/" (a valid separator in Windows
; paths), "-", "=", and spaces. Quotes group, and are dropped: /PICTURE="FILE",
; or the switch quoted whole, "/PICTURE=FILE". /D= is the installer's own and
; last on the line: nothing after it is read.

; Whether the value on the stack is a switch rather than a file: "/" and a word
; without a dot or separator, up to an "=" (/FIT, /S, /D=FOLDER). 1 or 0.
Function IsSwitch
  Exch $0
  Push $1
  Push $2
  StrCpy $1 $0 1
  ${If} $1 == "/"
    StrCpy $2 1
    ${Do}
      StrCpy $1 $0 1 $2
      ${If} $1 == ""
      ${OrIf} $1 == "="
        StrCpy $0 1
        ${ExitDo}
      ${ElseIf} $1 == "/"
      ${OrIf} $1 == "\"
      ${OrIf} $1 == "."
      ${OrIf} $1 == " "
      ${OrIf} $1 == ":"
        StrCpy $0 0
        ${ExitDo}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Whether, from the position on the stack in $R9 (the parameters), only
; spaces come before a "/" (a switch, or one quoted whole: "/D=FOLDER") or the
; end: 1 or 0.
Function SwitchFollows
  Exch $0
  Push $1
  ${Do}
    StrCpy $1 $R9 1 $0
    IntOp $0 $0 + 1
  ${LoopWhile} $1 == " "
  ${If} $1 == '"'
    StrCpy $1 $R9 1 $0
  ${EndIf}
  ${If} $1 == "/"
  ${OrIf} $1 == ""
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Reads the parameters on the stack into $Picture and $Fit (1 when /FIT is
; given). $PictureGiven becomes "none", "given", or "refused" for an empty
; value or a switch.
Function PictureOptions
  Exch $R9
  Push $1 ; the position
  Push $2 ; a character
  Push $3 ; the word so far
  Push $4 ; 1 inside quotes
  StrCpy $1 0
  StrCpy $PictureGiven "none"
  StrCpy $Picture ""
  StrCpy $Fit 0
  ${Do}
    StrCpy $2 $R9 1 $1
    ${If} $2 == " "
      IntOp $1 $1 + 1
      ${Continue}
    ${EndIf}
    StrCpy $3 $R9 3 $1
    StrCpy $4 $R9 4 $1
    ${If} $2 == ""
    ${OrIf} $3 == "/D="
    ${OrIf} $4 == '"/D='
      ${ExitDo}
    ${EndIf}
    ; A word ends at a space outside quotes; a value of /PICTURE= only where a
    ; switch or the end follows.
    StrCpy $3 ""
    StrCpy $4 0
    ${Do}
      StrCpy $2 $R9 1 $1
      ${If} $2 == ""
        ${ExitDo}
      ${ElseIf} $2 == '"'
        IntOp $4 1 - $4
      ${Else}
        ${If} $2 == " "
        ${AndIf} $4 == 0
          StrCpy $2 $3 9
          ${If} $2 != "/PICTURE="
            ${ExitDo}
          ${EndIf}
          Push $1
          Call SwitchFollows
          Pop $2
          ${If} $2 == 1
            ${ExitDo}
          ${EndIf}
          StrCpy $2 " "
        ${EndIf}
        StrCpy $3 "$3$2"
      ${EndIf}
      IntOp $1 $1 + 1
    ${Loop}
    StrCpy $2 $3 9
    ${If} $2 == "/PICTURE="
      StrCpy $Picture $3 "" 9
      Push $Picture
      Call IsSwitch
      Pop $2
      StrCpy $PictureGiven "given"
      ${If} $Picture == ""
      ${OrIf} $2 == 1
        StrCpy $PictureGiven "refused"
      ${EndIf}
    ${ElseIf} $3 == "/FIT"
      StrCpy $Fit 1
    ${EndIf}
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $R9
FunctionEnd
