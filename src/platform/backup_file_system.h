// A file system that keeps a copy of each of the game's data files before the
// run's first change to it: the whole file goes into a backup folder of this
// run, is flushed to disk, and is reported, before the change reaches the file.
// A write that leaves the bytes as they were is no change.
#ifndef KVMEDIC_PLATFORM_BACKUP_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_BACKUP_FILE_SYSTEM_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace kv {

class BackupFileSystem : public FileSystem {
 public:
  using Reporter = std::function<void(const std::string& backup_path)>;

  // `guarded` are the names of the files to back up, matched ignoring case;
  // `report` is told the path of every backup written.
  BackupFileSystem(FileSystem& base, Clock& clock, std::vector<std::string> guarded,
                   Reporter report);

  Lookup Find(const std::string& name) override { return base_.Find(name); }
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override {
    return base_.CreateNew(name, file);
  }
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& folder) override { return base_.SyncDirectory(folder); }
  int CreateDirectory(const std::string& name) override {
    return base_.CreateDirectory(name);
  }
  int Identity(const std::string& name, FileIdentity* identity) override {
    return base_.Identity(name, identity);
  }
  int Attributes(const std::string& name, FileAttributes* attributes) override {
    return base_.Attributes(name, attributes);
  }
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override {
    return base_.SetAttributes(name, attributes, with_time);
  }
  int ResolveLink(const std::string& name, std::string* target) override {
    return base_.ResolveLink(name, target);
  }
  int CheckChange(const std::string& name) override { return base_.CheckChange(name); }
  std::string LastErrorText() override { return base_.LastErrorText(); }

  // Backs up `name` unless it is not guarded, does not exist, or has been
  // backed up already; returns the error of writing the backup.
  int BackUp(const std::string& name);

 private:
  bool IsGuarded(const std::string& name) const;
  int WriteBackup(const std::string& name);
  // The run's backup folder, made on first use: kvmedic-backup/YYYYMMDD-HHMMSS,
  // with a suffix when a folder of that name exists already.
  int MakeFolder();

  FileSystem& base_;
  Clock& clock_;
  std::vector<std::string> guarded_;
  Reporter report_;
  std::string folder_;
  std::set<std::string> backed_up_;
  std::map<std::string, int> failed_;  // the error of each backup that failed
};

// The name of the folder that holds the backups of all runs.
inline constexpr const char* kBackupRoot = "kvmedic-backup";

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_BACKUP_FILE_SYSTEM_H_
