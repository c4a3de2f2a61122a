// The backups of -K: each data file a run is about to replace is kept in the
// run's backup folder, kvmedic-backup/YYYYMMDD-HHMMSS (a second run in the
// same second takes the next free suffix, -2, -3, ...), under the name it
// was found by, just before it is replaced:
//   - as a second name of the file itself (a hard link) where the file
//     system makes one: no byte copied, its owner, mode and times exactly
//     kept. The rename that follows gives the data file's name to the new
//     file, and the backup keeps the old one alone;
//   - else as a whole copy, written block by block under a temporary name,
//     flushed, given its original's owner, group, mode and time, and put
//     under its name with a rename that never replaces.
// Each backup is listed with its size and SHA-256 in the folder's
// SHA256SUMS, and each data file the run makes where none was in its
// CREATED (backup_lists.h), so that -U can check the folder and undo the
// run. The folders are flushed once, after the last backup and the lists,
// before any file is replaced. A backup must never share its file with a data file once a run
// is over, as the game writes its files in place: a backup whose file is not
// replaced after all is removed, and a backup that a power cut or a kill
// left sharing its file with a data file is made a whole copy by the next
// run, before it changes anything. The folders the run makes get the owner,
// group and mode of the game's directory; a folder left without a backup is
// removed.
#ifndef KVMEDIC_SAFEGUARDS_BACKUPS_H_
#define KVMEDIC_SAFEGUARDS_BACKUPS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "safeguards/backup_lists.h"

namespace kv {

// The name of the folder that holds the backups of all runs.
inline constexpr const char* kBackupRoot = "kvmedic-backup";

// `path` as the operator types it on this system: with "\" on Windows.
std::string ShownPath(std::string path);

// A data file to back up: the name it was found by, and the file that name
// leads to (itself, unless it is a symbolic link).
struct BackupSource {
  std::string name;
  std::string target;
};

class Backups {
 public:
  using Reporter = std::function<void(const std::string& shown_path)>;

  // The size of the blocks a copy is read and written in (and a backup's
  // digest read in): small, as it adds to the run's peak memory beside the
  // files' images, and a few more reads of a small file cost next to nothing.
  static constexpr std::size_t kCopyBlock = std::size_t{16} << 10;

  // `report` is told the path of every backup written, as the operator types
  // it on this system.
  Backups(FileSystem& files, Clock& clock, Reporter report);

  // Writes the run's backup folder: one backup of each of `sources`, each
  // listed in SHA256SUMS, and `created` (data files about to be made where
  // none were) listed in CREATED; then the folders flushed. A failure throws
  // RunTimeError and leaves nothing of this call behind. A later call adds
  // to the same folder; a file kept or listed already is kept once.
  void WriteBackupFolder(const std::vector<BackupSource>& sources,
                         const std::vector<std::string>& created = {});
  // Takes the data file found as `name` off the folder, whose file is not
  // replaced (or made) after all: its backup goes, and the run's folder
  // when that leaves it empty. A failure of the removal is ignored: the run
  // ends in error already.
  void Drop(const std::string& name);

 private:
  // Keeps one file and lists it; the failure of the step that failed.
  Status Keep(const BackupSource& source);
  // Writes the folder's lists as they now are, and removes a list left
  // empty; the failure of the step that failed. The caller flushes the
  // folder after it.
  Status WriteLists();
  // The run's backup folder, made on first use.
  Status MakeFolder();
  // Flushes the run's backup folder and those above it.
  Status SyncFolders();
  // Removes the run's backup folder when it holds no backup (and
  // kvmedic-backup when the run made it and it is empty).
  void RemoveEmptyFolders();

  FileSystem& files_;
  Clock& clock_;
  Reporter report_;
  std::string folder_;              // "" until made
  std::string root_ = kBackupRoot;  // the name kvmedic-backup goes by
  bool made_root_ = false;          // this run made kvmedic-backup
  std::vector<ListedCopy> kept_;    // the backups in folder_, as SHA256SUMS lists them
  std::vector<std::string> created_;  // CREATED
  bool sums_written_ = false;       // each list is on disk
  bool created_written_ = false;
};

// Copies the file `from` into the new file `to` (made exclusively) with its
// owner, group, mode and time, flushed, one block at a time; a block of
// zeros is not written, so that a sparse file stays sparse. Returns the
// failure of the step that failed; a copy that fails is removed.
Status CopyWhole(FileSystem& files, const std::string& from, const std::string& to,
                 std::size_t block = Backups::kCopyBlock);

// Makes each backup that shares its file with one of the data files named
// `data_files` (found by which file it is) a whole copy of its own, so that
// the game's writes in place no longer reach it. Throws RunTimeError on
// failure.
void SeparateSharedBackups(FileSystem& files, const std::vector<std::string>& data_files);

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_BACKUPS_H_
