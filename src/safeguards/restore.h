// -U: puts the copies of a backup folder back in place of the game's files,
// after checking the folder whole, so that a run kept with -K can be undone.
//
// The folder is checked before anything changes: every copy SHA256SUMS lists
// is there with its size and SHA-256 (a folder without the list: every copy
// there, and no copy that a cut-short ".part" stands in for). Then, file by
// file, in the order of the game's data files, each copy that differs from
// the file is written whole under the file's temporary name, flushed, given
// the copy's owner, group, mode and time and renamed over the file, and each
// file that the folder's run created is removed. Run on a file system that
// keeps backups (-K's), each file is backed up before it is replaced or
// removed, so that the next -U undoes the restore.
#ifndef KVMEDIC_SAFEGUARDS_RESTORE_H_
#define KVMEDIC_SAFEGUARDS_RESTORE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kv {

// A backup folder's name, "YYYYMMDD-HHMMSS" with an optional "-N": its time
// stamp and its suffix (1 for none), which order the folders.
struct BackupFolderName {
  std::string stamp;
  std::string suffix;  // the digits without leading zeros; "1" for none

  // Whether this folder was made after `other`: by the time stamp, then by
  // the suffix as a number (-10 after -9).
  bool NewerThan(const BackupFolderName& other) const;
};
std::optional<BackupFolderName> ParseBackupFolderName(std::string_view name);

// One of the game's data files: its name and the temporary name a new copy
// of it is written under.
struct RestorableFile {
  std::string name;
  std::string temporary_name;
};

struct RestoreRequest {
  std::string folder;        // the folder's name in kvmedic-backup; "" for the newest
  bool report_only = false;  // show what would be done, change nothing
  std::vector<RestorableFile> data_files;  // in the order they are restored
  // Called before a file is replaced or removed, to back it up (-K's
  // backup); its error ends the run before the change.
  std::function<Status(const std::string& name)> back_up;
  // Called before a file is made where none is, to list it as one the next
  // restore removes; its error ends the run before the change. `unlist` takes
  // it off again when the name was taken meanwhile and nothing was made.
  std::function<Status(const std::string& name)> list_created;
  std::function<void(const std::string& name)> unlist_created;
};

// What a restore ends with: the exit code, and for a folder it would not
// restore from, the line that says why (nothing was changed then).
struct RestoreOutcome {
  int exit_code = 0;
  std::string refusal;
};

using RestoreReport = std::function<void(const std::string& line)>;

// Restores the folder of `request` on `files`, telling `report` one line per
// file restored or removed and a closing line. A failure of a file
// operation throws RunTimeError; each file is then as it was or as its copy.
RestoreOutcome RestoreBackup(FileSystem& files, const RestoreRequest& request,
                             const RestoreReport& report);

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_RESTORE_H_
