#include "shell/root_rights.h"

#include "safeguards/backups.h"
#include "shell/command_line.h"
#include "shell/dispatch.h"

namespace kv {

namespace {

constexpr const char* kStopped = "Stopped before any change: ";

// The names of the logs that the -O loop will open, in its order; a name
// that the loop refuses before opening it is left out.
std::vector<std::string> LogNames(const std::vector<std::string>& parameters) {
  std::vector<std::string> names;
  for (const std::string& parameter : parameters) {
    if (!HoldsSwitch(parameter, 'O')) continue;
    std::string name = LogNameOf(parameter);
    if (!IsGameFilePath(name)) names.push_back(name);
  }
  return names;
}

}  // namespace

std::string KeepToGameUsersRights(Privileges& privileges,
                                  const std::vector<std::string>& parameters,
                                  const RunOptions& options, GameFiles& files, Log& log,
                                  FileSystem& log_files) {
  const Privileges::Runner runner = privileges.Who();
  if (runner == Privileges::Runner::kUser) return std::string();
  const std::vector<std::string> logs = LogNames(parameters);

  if (runner == Privileges::Runner::kRootForOwner) {
    // What root asked for outside the game is opened with root's rights
    // now; a log in the game's directory waits for the owner's, so that a
    // link planted there leads only where the owner may write.
    for (const std::string& name : logs) {
      if (!privileges.OutsideGame(name)) continue;
      std::string refusal = privileges.CheckLinks(name);
      if (!refusal.empty()) return kStopped + refusal;
      std::unique_ptr<File> file;
      bool made = false;
      Status error = Log::OpenFile(log_files, name, &file, &made);
      log.TakeOpened(name, error, std::move(file), made);
    }
    std::string failure = privileges.SwitchToOwner();
  return failure.empty() ? failure : kStopped + failure;
  }

  // Root's own directory, which others may write: every name the run
  // follows, or reads through under -R, leads only through root's links.
  std::vector<std::string> followed;
  for (const DataFileLayout* layout : kDataFiles) {
    Lookup found = files.FindOrThrow(layout->name);
    if (found.found()) followed.push_back(found.name);
  }
  // The backups' folder: where -K writes, and where -U reads from.
  if (options.keep_backups || options.restore) {
    Lookup found = files.FindOrThrow(kBackupRoot);
    if (found.found()) followed.push_back(found.name);
  }
  followed.insert(followed.end(), logs.begin(), logs.end());
  for (const std::string& name : followed) {
    std::string refusal = privileges.CheckLinks(name);
    if (!refusal.empty()) return kStopped + refusal;
  }
  return std::string();
}

}  // namespace kv
