#include "shell/restore_run.h"

#include <algorithm>

#include "platform/errors.h"
#include "safeguards/restore.h"
#include "shell/command_line.h"
#include "shell/dispatch.h"
#include "shell/parameter_check.h"

namespace kv {

int RunRestore(const std::vector<std::string>& parameters,
               const std::vector<std::string>& notices, const RunOptions& options,
               PassContext& context, PassEntries& passes, FileSystem& files,
               Backups* backup) {
  // No start-up load has set the colours: start from white on black.
  context.screen.SetWhiteOnBlack();
  context.screen.ClearScreen();
  context.screen.ShowLine(kTitle);
  context.screen.ShowNewLine();
  for (const std::string& notice : notices) context.screen.ShowPlain(notice + "\r\n");
  auto is_restore = [](const std::string& p) {
    return p.size() >= 2 && p[0] == '-' && (p[1] == 'U' || p[1] == 'u');
  };
  const bool with_job = std::any_of(parameters.begin(), parameters.end(), [&](const std::string& p) {
    return !is_restore(p) && HoldsJobSwitch(p);
  });
  if (with_job || options.restore_parameters > 1) {
    // Refused before the log is opened: such a run makes no file either.
    context.screen.ShowLine(kRestoreAloneLine);
    context.screen.Flush();
    return kInvalidParameter;
  }
  for (const std::string& parameter : parameters) {
    if (!is_restore(parameter) && HoldsSwitch(parameter, 'O')) {
      passes.OpenLog(LogNameOf(parameter));
    }
  }

  RestoreRequest request;
  request.folder = options.restore_folder;
  request.report_only = options.report_only;
  for (const DataFileLayout* layout : kDataFiles) {
    request.data_files.push_back({layout->name, layout->temporary_name});
  }
  if (backup != nullptr) {
    // The backup's failure, as the number the restore ends with and the
    // line that names what failed in the backup (its hint is the number's).
    auto keep = [backup](const std::vector<BackupSource>& sources,
                         const std::vector<std::string>& created) {
      try {
        backup->WriteBackupFolder(sources, created);
      } catch (const RunTimeError& error) {
        return Status(error.code(), error.action());
      }
      return Status();
    };
    request.back_up = [keep, &files](const std::string& name) {
      // A backup of the file a link leads to, never of the link, under the
      // data file's own name (a link's target may lie in another folder).
      std::string target = name;
      if (Status error = files.ResolveLink(name, &target); !error.ok()) return error;
      return keep({{name.substr(name.find_last_of('/') + 1), target}}, {});
    };
    request.list_created = [keep](const std::string& name) { return keep({}, {name}); };
    request.unlist_created = [backup](const std::string& name) { backup->Drop(name); };
  }
  RestoreOutcome outcome = RestoreBackup(files, request, [&context](const std::string& line) {
    context.log.LogLine(line);
    context.log.Sync();
  });
  if (!outcome.refusal.empty()) context.log.LogLine(outcome.refusal);
  context.log.Close();
  context.screen.ShowNewLine();
  context.screen.Flush();
  return outcome.exit_code;
}

}  // namespace kv
