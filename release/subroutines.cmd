rem --- The subroutines install.cmd and uninstall.cmd share: one source,
rem appended to each script when the package is made.

:system_programs
rem The system's programs are named by their full path: by a bare name, cmd
rem would first run a reg.bat or reg.exe lying in the folder it runs in (the
rem unpacked zip, say). 1 when reg.exe is missing.
set "reg=%SystemRoot%\System32\reg.exe"
if not exist "%reg%" exit /b 1
exit /b 0

:setup_installed
rem "by_setup" is set when the setup program installed Velorin into this folder:
rem its entry in Apps & features (in the registry's 32-bit view, as setup is a
rem 32-bit program) names it. Setup's files are setup's to replace or remove.
set "by_setup="
set "setup_folder="
for /f "tokens=1,2,*" %%A in ('call "%reg%" query "HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velorin" /v SaverFolder /reg:32 2^>nul') do (
    if /i "%%A"=="SaverFolder" set "setup_folder=%%C"
)
if not defined setup_folder exit /b 0
for %%F in ("%setup_folder%") do set "setup_folder=%%~fF"
if /i "%setup_folder%"=="%folder%" set "by_setup=1"
exit /b 0

:folder_kind
rem "d" for a folder, another letter for a file, nothing when neither exists.
set "kind="
for %%F in ("%folder%") do set "kind=%%~aF"
if defined kind set "kind=%kind:~0,1%"
exit /b 0

:full_path
for %%F in ("%folder%") do set "folder=%%~fF"
if "%folder:~-1%"=="\" set "folder=%folder:~0,-1%"
rem A 32-bit cmd on 64-bit Windows sees SysWOW64 under the name System32: name
rem the folder the files really go to, so that the setting holds their real path.
if not defined PROCESSOR_ARCHITEW6432 exit /b 0
if /i not "%folder%"=="%SystemRoot%\System32" exit /b 0
if not exist "%SystemRoot%\SysWOW64\" exit /b 0
set "folder=%SystemRoot%\SysWOW64"
echo This is a 32-bit Command Prompt on 64-bit Windows: its System32 is "%folder%", the folder of 32-bit screen savers.
exit /b 0

:saver_folder
rem 32-bit screen savers belong in SysWOW64 on 64-bit Windows, in System32 on
rem 32-bit Windows, whether this cmd is 32-bit or 64-bit. A 32-bit cmd on 64-bit
rem Windows reports x86 with PROCESSOR_ARCHITEW6432 set and sees System32
rem redirected to SysWOW64: the folder is named outright, so that the setting
rem holds its real path.
set "folder=%SystemRoot%\System32"
set "wow64="
if /i not "%PROCESSOR_ARCHITECTURE%"=="x86" set "wow64=1"
if defined PROCESSOR_ARCHITEW6432 set "wow64=1"
if defined wow64 if exist "%SystemRoot%\SysWOW64\" set "folder=%SystemRoot%\SysWOW64"
exit /b 0

:picture_fingerprint
rem The picture's name, size and date in "picture", nothing when there is none:
rem install.cmd writes it into its note, uninstall.cmd compares it with the note.
rem Another picture put in its place changes its size or date.
set "picture="
if exist "%folder%\Screensaver.bmp" (
    for %%F in ("%folder%\Screensaver.bmp") do set "picture=Screensaver.bmp %%~zF %%~tF"
)
exit /b 0

:pause_if_double_clicked
rem A double click runs cmd /c ""...\install.cmd" " (or uninstall.cmd): keep that
rem window open to show the outcome.
set "tail=%cmdcmdline:~-3%"
set "tail=%tail:"=#%"
if "%tail%"=="# #" pause
exit /b 0
