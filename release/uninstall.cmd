@echo off
rem Removes what install.cmd placed.
rem   uninstall.cmd            from the folder for 32-bit screen savers
rem   uninstall.cmd "FOLDER"   from the folder named to install.cmd
rem Velorin.scr goes; Screensaver.bmp goes only if install.cmd placed it and it
rem is unchanged since. The screen-saver setting is cleared only while it names
rem this Velorin.scr.
rem The subroutines it shares with install.cmd are appended from subroutines.cmd
rem when the package is made.
setlocal EnableExtensions DisableDelayedExpansion
call :system_programs
if errorlevel 1 goto :no_registry_program
set "folder=%~1"
if defined folder (call :full_path) else call :saver_folder
call :folder_kind
if not defined kind goto :no_such_folder
if not "%kind%"=="d" goto :not_a_folder
call :setup_installed
if defined by_setup goto :installed_by_setup

rem The saver's names are read off the file itself, while it is still there; the
rem setting changes only once the files are gone, so that a failure changes nothing.
call :saver_names
if exist "%folder%\Velorin.scr" del /f /q "%folder%\Velorin.scr" >nul 2>&1
if exist "%folder%\Velorin.scr" goto :cannot_write
if exist "%folder%\Velorin-installed.txt" call :remove_picture
if exist "%folder%\Velorin-installed.txt" goto :cannot_write

call :clear_setting
if errorlevel 1 goto :no_registry

echo Velorin is removed from "%folder%".
call :pause_if_double_clicked
exit /b 0

:saver_names
for %%F in ("%folder%\Velorin.scr") do (
    set "long=%%~fF"
    set "short=%%~sF"
)
exit /b 0

:clear_setting
set "current="
for /f "tokens=1,2,*" %%A in ('call "%reg%" query "HKCU\Control Panel\Desktop" /v SCRNSAVE.EXE 2^>nul') do (
    if /i "%%A"=="SCRNSAVE.EXE" set "current=%%C"
)
if not defined current exit /b 0
if /i "%current%"=="%long%" goto :clear_this
if /i "%current%"=="%short%" goto :clear_this
echo The screen saver is "%current%", not this Velorin: the setting stays.
exit /b 0
:clear_this
rem As choosing no screen saver in the settings does.
"%reg%" delete "HKCU\Control Panel\Desktop" /v SCRNSAVE.EXE /f >nul
if errorlevel 1 exit /b 1
"%reg%" add "HKCU\Control Panel\Desktop" /v ScreenSaveActive /t REG_SZ /d 0 /f >nul
exit /b

:remove_picture
rem The note's first line holds the placed picture's fingerprint; another
rem picture put in its place since then is the user's and stays.
set "placed="
for /f "usebackq delims=" %%L in ("%folder%\Velorin-installed.txt") do (
    if not defined placed set "placed=%%L"
)
call :picture_fingerprint
if not defined picture goto :remove_note
if not "%picture%"=="%placed%" (
    echo Kept "%folder%\Screensaver.bmp": it has changed since install, so it is your own picture.
    goto :remove_note
)
del /f /q "%folder%\Screensaver.bmp" >nul 2>&1
if exist "%folder%\Screensaver.bmp" exit /b 1
:remove_note
del /f /q "%folder%\Velorin-installed.txt" >nul 2>&1
exit /b 0

:not_a_folder
echo Velorin: "%folder%" is a file, not a folder. Nothing was removed. 1>&2
call :pause_if_double_clicked
exit /b 2

:no_such_folder
echo Velorin: there is no folder "%folder%". Nothing was removed. 1>&2
call :pause_if_double_clicked
exit /b 2

:cannot_write
echo Velorin: could not remove Velorin's files from "%folder%": no rights to that folder, or Velorin is running. 1>&2
echo Run uninstall.cmd as administrator, or end Velorin and try again. The screen-saver setting is unchanged. 1>&2
call :pause_if_double_clicked
exit /b 3

:no_registry
echo Velorin: the files are removed from "%folder%", but the screen-saver setting could not be changed. 1>&2
call :pause_if_double_clicked
exit /b 4

:installed_by_setup
echo Velorin: the setup program installed Velorin in "%folder%": uninstall it in Apps ^& features. Nothing was removed. 1>&2
call :pause_if_double_clicked
exit /b 6

:no_registry_program
echo Velorin: there is no "%reg%" to read the screen-saver setting with. Nothing was removed. 1>&2
call :pause_if_double_clicked
exit /b 4
