@echo off
rem KVNIGHT.CMD [game folder]: the nightly check of a Korvane universe, and its
rem repair when the check finds damage; in the given folder, else in this
rem script's own. It checks with -R first and repairs only when the check ends
rem with 1 (damage found), with backups (-K) and a log (-O), then checks again.
rem The jobs are those of -A but -C, which would stamp every record "last on
rem yesterday". The report is shown and appended to KVNIGHT.LOG beside this
rem script (or to the file KVNIGHT_REPORT names), nothing of it in the game's
rem folder. Settings: KVMEDIC_JOBS, KVMEDIC_LOG, KVMEDIC_KEEP_DAYS,
rem KVMEDIC_RETRIES, KVMEDIC_RETRY_WAIT and KVMEDIC, as in section 8 of
rem KVMEDIC.DOC. Exit code: 0 sound (or mended), 1 still damaged, 33 another
rem run was working, 100 a truncated file, any other: the run did not finish.
setlocal EnableExtensions DisableDelayedExpansion

set "here=%~dp0"
set "tool=%KVMEDIC%"
if defined tool goto have_tool
set "tool=%here%kvmedic.exe"
rem 32-bit Windows runs kvmedic32.exe only.
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" if not defined PROCESSOR_ARCHITEW6432 set "tool=%here%kvmedic32.exe"
:have_tool
if not defined KVMEDIC_JOBS set "KVMEDIC_JOBS=-B -D -E -T -N -S -P -L -F"
if not defined KVMEDIC_LOG set "KVMEDIC_LOG=kvmedic.log"
if not defined KVMEDIC_KEEP_DAYS set "KVMEDIC_KEEP_DAYS=14"
if not defined KVMEDIC_RETRIES set "KVMEDIC_RETRIES=3"
if not defined KVMEDIC_RETRY_WAIT set "KVMEDIC_RETRY_WAIT=600"
if not defined KVNIGHT_REPORT set "KVNIGHT_REPORT=%here%KVNIGHT.LOG"

set "game=%~1"
if not defined game set "game=%here:~0,-1%"
rem The runs' screen goes to a folder of this job's own: md fails on a name
rem that is there, and two jobs started in the same second draw the same
rem %RANDOM% numbers, so the loser draws again.
set "made=0"
:make_folder
set /a made+=1
set "outdir=%TEMP%\KVNIGHT-%RANDOM%%RANDOM%"
md "%outdir%" 2>nul && goto have_folder
if %made% lss 100 goto make_folder
call :complain no folder for the runs' screen could be made in %TEMP% (5)
set "code=5"
set "outdir="
goto end
:have_folder
set "out=%outdir%\SCREEN.TXT"

if exist "%tool%" goto tool_found
call :complain kvmedic was not found (127): not %tool%
set "code=127"
goto end
:tool_found
if exist "%game%\" cd /d "%game%" 2>nul && goto in_game
call :complain the game's folder cannot be entered (3)
set "code=3"
goto end
:in_game

rem 1. Check.
set "step=check"
call :run -R %KVMEDIC_JOBS%
call :finished
if defined code goto end
if not "%status%"=="0" goto damaged
call :say sound, nothing to mend (kvmedic %KVMEDIC_JOBS%)
call :prune
set "code=0"
goto end

rem 2. Repair, with a copy of each file before its first change.
:damaged
call :say damage found (Mends found: %found%)
set "step=repair"
call :run -K "-O%KVMEDIC_LOG%" %KVMEDIC_JOBS%
call :finished
if defined code goto end
call :show

rem 3. Check again: the repair must have left nothing to mend.
set "step=check after the repair"
call :run -R %KVMEDIC_JOBS%
call :finished
if defined code goto end
if "%status%"=="0" goto mended
call :complain still damaged after the repair: %found%
call :show
set "code=1"
goto end
:mended
call :say mended, now sound (backups in %game%\kvmedic-backup, log in %KVMEDIC_LOG%)
call :prune
set "code=0"

:end
if defined outdir rd /s /q "%outdir%" 2>nul
exit /b %code%

rem Runs the tool with the given switches: its screen in %out%, its exit code
rem in %status%, the count of its -R run in %found%. A run that finds another
rem run working in the folder (33) changed nothing and is tried again.
:run
set "tries=0"
:run_again
"%tool%" %* >"%out%" 2>&1
set "status=%errorlevel%"
if not "%status%"=="33" goto ran
if %tries% geq %KVMEDIC_RETRIES% goto ran
set /a tries+=1
call :say another run of kvmedic is working in this folder: trying again in %KVMEDIC_RETRY_WAIT% seconds
timeout /t %KVMEDIC_RETRY_WAIT% /nobreak >nul 2>&1 || ping -n %KVMEDIC_RETRY_WAIT% 127.0.0.1 >nul 2>&1
goto run_again
:ran
set "found="
for /f "tokens=3*" %%a in ('type "%out%" ^| find "LOG-> Mends found: "') do set "found=%%b"
goto :eof

rem Sets %code% when the last run did not end as a finished check or repair
rem does: a truncated file, a held lock, an error or a stop.
:finished
set "code="
type "%out%" | find "has been truncated" >nul
if errorlevel 1 goto not_truncated
call :complain a data file is truncated: keep the game closed, see "When a file is reported truncated" in KVMEDIC.DOC
call :show
set "code=%status%"
if %status% leq 1 set "code=100"
goto :eof
:not_truncated
if "%status%"=="33" goto locked
if "%status%"=="0" goto counted
if "%status%"=="1" goto counted
call :complain the %step% did not finish: kvmedic ended with %status%
call :show
set "code=%status%"
goto :eof
:locked
call :complain another run of kvmedic is working in this folder: nothing was changed, try later (33)
call :show
set "code=33"
goto :eof
:counted
if "%step%"=="repair" goto :eof
if defined found goto :eof
call :complain the %step% ended without its count
call :show
set "code=100"
goto :eof

rem Removes the backup folders older than KVMEDIC_KEEP_DAYS days.
:prune
if not exist kvmedic-backup\ goto :eof
forfiles /p kvmedic-backup /d -%KVMEDIC_KEEP_DAYS% /c "cmd /c if @isdir==TRUE rmdir /s /q @path" >nul 2>&1
goto :eof

rem A line of the report, on the screen and in the report file.
:say
echo KVNIGHT: %game%: %*
>>"%KVNIGHT_REPORT%" echo %date% %time% KVNIGHT: %game%: %*
goto :eof
:complain
echo KVNIGHT: %game%: %*
>>"%KVNIGHT_REPORT%" echo %date% %time% KVNIGHT: %game%: %*
goto :eof

rem The last run's screen, on the screen and in the report file.
:show
type "%out%"
type "%out%" >>"%KVNIGHT_REPORT%"
goto :eof
