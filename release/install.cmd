@echo off
rem Installs Velorin for the current user.
rem   install.cmd            into the folder for 32-bit screen savers (administrator rights)
rem   install.cmd "FOLDER"   into an existing folder of your own
rem Copies Velorin.scr and Screensaver.bmp there (an existing Screensaver.bmp is
rem kept: it is the user's own picture) and makes Velorin the current screen saver.
rem Paths are used only in quotes and with delayed expansion off, so folder names
rem with spaces, ( ) & ! % or any letters work.
rem The subroutines it shares with uninstall.cmd are appended from subroutines.cmd
rem when the package is made.
setlocal EnableExtensions DisableDelayedExpansion
set "package=%~dp0"
call :system_programs
if errorlevel 1 goto :no_registry_program
set "folder=%~1"
if defined folder (call :full_path) else call :saver_folder
if not exist "%package%Velorin.scr" goto :incomplete_package
if not exist "%package%Screensaver.bmp" goto :incomplete_package
call :folder_kind
if not defined kind goto :no_such_folder
if not "%kind%"=="d" goto :not_a_folder
call :setup_installed
if defined by_setup goto :installed_by_setup

copy /b /y "%package%Velorin.scr" "%folder%\Velorin.scr" >nul
if errorlevel 1 goto :cannot_write
if exist "%folder%\Screensaver.bmp" (
    echo Kept the picture that is already there: "%folder%\Screensaver.bmp".
) else (
    call :place_picture
)
if errorlevel 1 goto :cannot_write

rem The screen-saver setting holds the saver's short path, as the system's own
rem Install writes it (no spaces to quote; where a volume keeps no short names,
rem the long path).
for %%F in ("%folder%\Velorin.scr") do set "saver=%%~sF"
"%reg%" add "HKCU\Control Panel\Desktop" /v SCRNSAVE.EXE /t REG_SZ /d "%saver%" /f >nul
if errorlevel 1 goto :no_registry
"%reg%" add "HKCU\Control Panel\Desktop" /v ScreenSaveActive /t REG_SZ /d 1 /f >nul
if errorlevel 1 goto :no_registry

echo Velorin is installed in "%folder%" and is now your screen saver.
echo Choose the waiting time in the screen-saver settings.
call :pause_if_double_clicked
exit /b 0

:place_picture
copy /b "%package%Screensaver.bmp" "%folder%\Screensaver.bmp" >nul
if errorlevel 1 exit /b 1
rem The note tells uninstall.cmd that the picture came from the package, and
rem which picture it was.
call :picture_fingerprint
> "%folder%\Velorin-installed.txt" echo %picture%
if errorlevel 1 exit /b 1
>> "%folder%\Velorin-installed.txt" echo install.cmd placed this Screensaver.bmp; uninstall.cmd removes it while it is unchanged.
exit /b 0

:not_a_folder
echo Velorin: "%folder%" is a file, not a folder. Nothing was installed. 1>&2
call :pause_if_double_clicked
exit /b 2

:no_such_folder
echo Velorin: there is no folder "%folder%". Create it first, or name another one. Nothing was installed. 1>&2
call :pause_if_double_clicked
exit /b 2

:cannot_write
echo Velorin: could not write into "%folder%": no rights to that folder, or Velorin is running. 1>&2
echo Run install.cmd as administrator, or name a folder of your own: install.cmd "FOLDER". 1>&2
call :pause_if_double_clicked
exit /b 3

:no_registry
echo Velorin: the files are in "%folder%", but the screen-saver setting could not be written. 1>&2
call :pause_if_double_clicked
exit /b 4

:installed_by_setup
echo Velorin: the setup program installed Velorin in "%folder%". Run setup again to change it, or uninstall it in Apps ^& features first. Nothing was installed. 1>&2
call :pause_if_double_clicked
exit /b 6

:no_registry_program
echo Velorin: there is no "%reg%" to write the screen-saver setting with. Nothing was installed. 1>&2
call :pause_if_double_clicked
exit /b 4

:incomplete_package
echo Velorin: Velorin.scr or Screensaver.bmp is missing beside install.cmd. Unpack the whole zip. 1>&2
call :pause_if_double_clicked
exit /b 5
