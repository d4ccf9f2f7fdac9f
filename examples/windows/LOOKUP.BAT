@echo off
rem LOOKUP.BAT: runs the station lookup programs for the Task Scheduler or a BBS event.
rem
rem   LOOKUP.BAT          harvests the route lines of new messages (talviren)
rem   LOOKUP.BAT update   harvests, then merges the harvest into HLOOKUP.BB (morskale)
rem
rem Copy it to C:\BBS\LOOKUP.BAT. It expects the programs in C:\BBS\TOOLS (the zip extracted
rem there) and the station's MORSKALE.INI in C:\BBS; change STATION and TOOLS below if yours
rem are elsewhere. What the programs print goes to LOOKUP.LOG in the station folder, with a
rem line naming the time when a run fails or the station folder cannot be entered. The batch file ends with the programs' exit status:
rem 0 after normal runs, 1 after an error report (README.txt tells what each report means).
rem
rem The two scheduled tasks, made once from a command prompt run as administrator. /RU SYSTEM
rem runs them whether anyone is logged on or not:
rem
rem   schtasks /Create /TN "Station lookup harvest" /SC HOURLY /ST 00:15 /RU SYSTEM /TR "C:\BBS\LOOKUP.BAT"
rem   schtasks /Create /TN "Station lookup update" /SC DAILY /ST 03:40 /RU SYSTEM /TR "C:\BBS\LOOKUP.BAT update"
rem
rem From a BBS event, give the event the command  C:\BBS\LOOKUP.BAT update  (or
rem cmd /c C:\BBS\LOOKUP.BAT update  where the BBS starts programs, not batch files).

setlocal
set STATION=C:\BBS
set TOOLS=C:\BBS\TOOLS
rem A trailing backslash in STATION is taken off (C:\BBS\ is C:\BBS), but not from a drive (D:\).
if not "%STATION:~3%"=="" if "%STATION:~-1%"=="\" set STATION=%STATION:~0,-1%
set LOG=%STATION%\LOOKUP.LOG

rem A station folder that cannot be entered is logged in LOOKUP.LOG beside this file.
cd /d "%STATION%" 2>nul
if /i not "%CD%"=="%STATION%" (
  >>"%~dp0LOOKUP.LOG" echo %DATE% %TIME% LOOKUP.BAT cannot enter the station %STATION%
  exit /b 1
)
"%TOOLS%\talviren.exe" <NUL >>"%LOG%" 2>&1
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" (
  >>"%LOG%" echo %DATE% %TIME% talviren ended with exit status %STATUS%
  exit /b %STATUS%
)
if /i not "%~1"=="update" exit /b 0
"%TOOLS%\morskale.exe" <NUL >>"%LOG%" 2>&1
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" (
  >>"%LOG%" echo %DATE% %TIME% morskale ended with exit status %STATUS%
)
exit /b %STATUS%
