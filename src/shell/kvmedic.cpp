#include "shell/kvmedic.h"

#include <optional>

#include "database/game_files.h"
#include "output/log.h"
#include "output/screen.h"
#include "platform/errors.h"
#include "safeguards/backups.h"
#include "safeguards/put_in_place.h"
#include "safeguards/report_only.h"
#include "safeguards/run_alone.h"
#include "shell/command_line.h"
#include "shell/dispatch.h"
#include "shell/error_exit.h"
#include "shell/parameter_check.h"
#include "shell/pass_entries.h"
#include "shell/restore_run.h"
#include "shell/root_rights.h"
#include "shell/run_files.h"
#include "shell/run_options.h"
#include "shell/startup.h"

namespace kv {

namespace {

// Exit code of a report-only run: 1 when a run without -R would mend
// something, so that a sound game gives 0 on any day.
int ReportOnlyExitCode(const MendTally& mends) { return mends.Total() > 0 ? 1 : 0; }

// The names of the game's data files.
std::vector<std::string> DataFileNames() {
  std::vector<std::string> names;
  for (const DataFileLayout* layout : kDataFiles) names.emplace_back(layout->name);
  return names;
}

// The log's last line for a run that did not finish: how it ended, with the
// error number and what failed on which file. The screen's lines stay as
// they are.
std::string EndOfRunLine(const char* how, int code, const std::string& action) {
  std::string line = std::string("KVMedic ") + how + ", the errorcode is " + std::to_string(code);
  if (!action.empty()) line += ", while " + action;
  return line;
}

}  // namespace

int RunKvmedic(const std::vector<std::string>& arguments, Platform& platform,
               PassEntries* passes) {
  std::vector<std::string> parameters = SplitParameters(arguments);
  RunOptions options = ReadRunOptions(parameters);

  Screen screen(platform.console);
  RunFiles run_files(platform, options.report_only);
  FileSystem& system_files = run_files.system();
  FileSystem& tool_files = run_files.game();
  ReportOnlyFileSystem* const report_only = run_files.report_only();
  Log log(screen, system_files);
  GameFiles files(tool_files);
  GameDay day(platform.clock);
  PassContext context{files, day, log, screen};
  GamePassEntries game_passes(context);
  const ParameterCheck check = CheckParameters(arguments);

  // A restore backs up each file it replaces, as -K does, so that the next
  // -U undoes it.
  std::optional<Backups> backups;
  if ((options.keep_backups || options.restore) && !report_only) {
    backups.emplace(system_files, platform.clock,
                    [&log](const std::string& path) { log.LogLine("Backup written: " + path); });
  }
  // Every way out the run controls puts what the passes did in place, once.
  bool put_in_place = false;
  auto put_changes_in_place = [&] {
    put_in_place = true;
    if (report_only) {
      report_only->ForeseePutInPlace(files.Images(), options.keep_backups);
      CloseImages(files.Images());
      return;
    }
    PutInPlace(tool_files, files.Images(),
               {backups ? &*backups : nullptr, [&log] { log.Sync(); },
                [&log](const std::string& line) { log.LogLine(line); }});
  };
  try {
    // What the command line alone answers runs before the start-up load: no
    // file is looked at, so none changes.
    if (check.outcome == ParameterCheck::Outcome::kRefused) {
      for (const std::string& line : check.refusals) platform.console.WriteErrorLine(line);
      return kInvalidParameter;
    }
    if (check.outcome == ParameterCheck::Outcome::kVersion) {
      screen.ShowPlain(VersionLine() + "\r\n");
      screen.Flush();
      return 0;
    }
    if (check.outcome == ParameterCheck::Outcome::kHelp) {
      // No start-up load has set the colours: start from white on black.
      screen.SetWhiteOnBlack();
      ShowUsage(screen);
      screen.Flush();
      return 0;
    }
    std::vector<std::string> notices = check.notices;
    if (platform.lock != nullptr) {
      // Before the first read or write of a game file: a run that is not
      // alone changes nothing at all.
      RunAloneAnswer alone = MakeSureRunsAlone(*platform.lock, system_files, DataFileNames());
      if (alone.code != kNoError) {
        platform.console.WriteErrorLine(alone.line);
        return alone.code;
      }
      if (!alone.line.empty()) notices.push_back(alone.line);
    }
    std::optional<EarlyStop> stopped;
    try {
      if (platform.privileges != nullptr) {
        // Before the first lookup of a game file (the erase below is one).
        std::string stop = KeepToGameUsersRights(*platform.privileges, parameters, options,
                                                 files, log, system_files);
        if (!stop.empty()) {
          platform.console.WriteErrorLine(stop);
          return kAccessDenied;
        }
      }
      // A restore runs without the start-up load: it must work whatever
      // state the game's files are in.
      if (options.restore) {
        return RunRestore(parameters, notices, options, context,
                          passes != nullptr ? *passes : game_passes, tool_files,
                          backups ? &*backups : nullptr);
      }
      // Before anything changes: no backup may go on sharing its file with
      // a data file that the game writes in place.
      if (!report_only) SeparateSharedBackups(tool_files, DataFileNames());
      EraseStatusFile(files);
      StartupLoad(context);
      ProcessCommandLine(parameters, notices, screen, passes != nullptr ? *passes : game_passes);
    } catch (const EarlyStop& stop) {
      stopped = stop;
    }
    put_changes_in_place();
    int exit_code = stopped ? stopped->code : kNoError;
    if (report_only) {
      for (const std::string& line : report_only->Foreseen()) log.LogLine(line);
      // A run that stopped checked only part of the game: it ends as an
      // error exit does, with no count that could read as a result.
      if (exit_code == kNoError) {
        log.LogLine("Report only: no file was changed.");
        log.LogLine(context.mends.Summary());
        exit_code = ReportOnlyExitCode(context.mends);
      }
    }
    if (stopped && stopped->code != kNoError) {
      log.EndWith(EndOfRunLine("has stopped", stopped->code, stopped->action));
    }
    log.Close();
    screen.Flush();
    if (stopped) ShowWhatFailed(stopped->cause, platform.console);
    return exit_code;
  } catch (const RunTimeError& error) {
    // What the passes did stays: it is put in place as at the end, unless
    // the putting in place is what failed. The run ends with the first
    // failure all the same.
    if (!put_in_place) {
      try {
        put_changes_in_place();
      } catch (const RunTimeError&) {
      }
    }
    if (report_only) {
      for (const std::string& line : report_only->Foreseen()) log.LogLine(line);
    }
    // The log gets the lines still waiting for it and a last line that says
    // how the run ended, unless its own write is what failed.
    log.EndWith(EndOfRunLine("has ended in error", error.code(), error.action()));
    platform.console.Flush();
    return ErrorExit(error, platform.console);
  }
}

}  // namespace kv
