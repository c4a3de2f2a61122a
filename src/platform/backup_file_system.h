// A file system that keeps a copy of each of the game's data files before the
// run's first change to it. A write that leaves the bytes as they were is no
// change.
//
// A copy goes into the run's backup folder, kvmedic-backup/YYYYMMDD-HHMMSS
// (a second run in the same second takes the next free suffix, -2, -3, ...),
// and reaches its name only when it is whole and on disk:
//   1. it is copied block by block under a temporary name, made afresh,
//   2. flushed, and given its original's owner, group, mode and time,
//   3. put under the original's name with a rename that never replaces,
//   4. its folder and the folders above it, up to the game's directory, are
//      flushed;
// only then is it listed, with its size and SHA-256, in the folder's
// SHA256SUMS (written whole the same way), reported, and may the file it
// guards change. A guarded file that the run makes where none was (a missing
// trader file) is listed in the folder's CREATED before it takes its name,
// and is not copied after that: a restore removes it. A copy that
// fails on the way is removed, and so is a backup folder it leaves without a
// whole copy, so that the newest backup folder is always one to restore
// from. A file whose copy failed is not changed for the rest of the run.
// The folders the run makes get the owner, group and mode of the game's
// directory.
#ifndef KVMEDIC_PLATFORM_BACKUP_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_BACKUP_FILE_SYSTEM_H_

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/file_system_wrapper.h"
#include "safeguards/backup_lists.h"

namespace kv {

// The name of the folder that holds the backups of all runs.
inline constexpr const char* kBackupRoot = "kvmedic-backup";

class BackupFileSystem : public FileSystemWrapper {
 public:
  using Reporter = std::function<void(const std::string& shown_path)>;

  // The size of the blocks a copy is read and written in: the memory a
  // backup takes, whatever the size of the file.
  static constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

  // `guarded` are the names of the files to back up, matched ignoring case;
  // `report` is told the path of every backup written, as the operator types
  // it on this system.
  BackupFileSystem(FileSystem& base, Clock& clock, std::vector<std::string> guarded,
                   Reporter report, std::size_t copy_block = kCopyBlock);

  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;

  // Backs up `name` unless it is not guarded, is not there, or has been
  // backed up already; returns the error of writing the backup.
  int BackUp(const std::string& name);

 private:
  bool IsGuarded(const std::string& name) const;
  // Backs up each guarded file that is a symbolic link to `target`: such a
  // file is replaced where it points (the trim), not under its own name.
  int BackUpLinksTo(const std::string& target);
  // Copies `source`, open on `name`, into the run's folder and gives the
  // copy its name there.
  int WriteBackup(const std::string& name, File& source);
  // Flushes the run's backup folder and those above it.
  int SyncFolders();
  // Lists `to`, a guarded name that a rename is about to make, in CREATED.
  int ListCreated(const std::string& to);
  // Takes `to` off CREATED again after the rename failed.
  void UnlistCreated(const std::string& to);
  // The run's backup folder, made on first use.
  int MakeFolder();
  // After a failed backup: removes the run's backup folder when it holds no
  // whole backup (and kvmedic-backup when the run made it and it is empty).
  void RemoveEmptyFolders();

  Clock& clock_;
  std::vector<std::string> guarded_;
  Reporter report_;
  std::size_t copy_block_;
  std::string folder_;       // "" until made
  std::string root_ = kBackupRoot;  // the name kvmedic-backup goes by
  bool made_root_ = false;   // this run made kvmedic-backup
  int whole_in_folder_ = 0;  // whole backups in folder_
  std::set<std::string> backed_up_;
  std::vector<ListedCopy> listed_copies_;    // the run folder's SHA256SUMS
  std::vector<std::string> listed_created_;  // and its CREATED
  std::map<std::string, int> failed_;  // the error of each backup that failed
};

// The ending of a backup's name while it is being copied.
inline constexpr const char* kPartialBackupEnding = ".part";

// `path` as the operator types it on this system: with "\" on Windows.
std::string ShownPath(std::string path);

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_BACKUP_FILE_SYSTEM_H_
