#include "platform/backup_file_system.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "platform/report_only_file_system.h"

namespace kv {

namespace {

// A guarded file: backed up before the first write that changes its bytes.
class BackupFile : public File {
 public:
  BackupFile(std::unique_ptr<File> base, std::string name, BackupFileSystem& files)
      : base_(std::move(base)), name_(std::move(name)), files_(files) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return base_->ReadAt(offset, out);
  }
  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    // Once its backup has failed the file is not written in this run, not
    // even by a write that is made once more after the failure.
    if (backup_error_ != kNoError) return backup_error_;
    if (!backed_up_ && WouldChange(offset, data)) {
      // Not one byte of a guarded file changes before its backup is on disk.
      if (int error = files_.BackUp(name_)) {
        backup_error_ = error;
        return error;
      }
      backed_up_ = true;
    }
    return base_->WriteAt(offset, data);
  }
  int Length(std::uint64_t* length) override { return base_->Length(length); }
  int Truncate(std::uint64_t length) override {
    if (backup_error_ != kNoError) return backup_error_;
    if (!backed_up_) {
      if (int error = files_.BackUp(name_)) {
        backup_error_ = error;
        return error;
      }
      backed_up_ = true;
    }
    return base_->Truncate(length);
  }
  int Sync() override { return base_->Sync(); }
  int Close() override { return base_->Close(); }
  int Identity(FileIdentity* identity) override { return base_->Identity(identity); }

 private:
  bool WouldChange(std::uint64_t offset, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> current(data.size());
    return base_->ReadAt(offset, current) != kNoError ||
           !std::equal(current.begin(), current.end(), data.begin());
  }

  std::unique_ptr<File> base_;
  std::string name_;
  BackupFileSystem& files_;
  bool backed_up_ = false;
  int backup_error_ = kNoError;
};

}  // namespace

BackupFileSystem::BackupFileSystem(FileSystem& base, Clock& clock,
                                   std::vector<std::string> guarded, Reporter report)
    : base_(base), clock_(clock), guarded_(std::move(guarded)), report_(std::move(report)) {}

bool BackupFileSystem::IsGuarded(const std::string& name) const {
  return std::any_of(guarded_.begin(), guarded_.end(),
                     [&](const std::string& g) { return EqualIgnoringCase(g, name); });
}

int BackupFileSystem::MakeFolder() {
  if (!folder_.empty()) return kNoError;
  DateTime now = clock_.Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  Lookup root = base_.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) return root.error;
  if (!root.found()) {
    if (int error = base_.CreateDirectory(kBackupRoot)) return error;
  }
  std::string folder = std::string(kBackupRoot) + "/" + stamp;
  for (int suffix = 2;; ++suffix) {
    Lookup taken = base_.Find(folder);
    if (taken.result == Lookup::Result::kCouldNotTell) return taken.error;
    if (!taken.found()) break;
    folder = std::string(kBackupRoot) + "/" + stamp + "-" + std::to_string(suffix);
  }
  if (int error = base_.CreateDirectory(folder)) return error;
  folder_ = folder;
  return kNoError;
}

int BackupFileSystem::BackUp(const std::string& name) {
  // A file whose backup could not be written stays unchanged for the rest of
  // the run, even when a caller tries the change again.
  if (auto failed = failed_.find(name); failed != failed_.end()) return failed->second;
  if (!IsGuarded(name) || backed_up_.count(name) != 0) return kNoError;
  Lookup there = base_.Find(name);
  if (there.result == Lookup::Result::kCouldNotTell) return there.error;
  if (!there.found() || there.name != name) return kNoError;
  int error = WriteBackup(name);
  if (error != kNoError) failed_[name] = error;
  return error;
}

int BackupFileSystem::WriteBackup(const std::string& name) {
  std::unique_ptr<File> source;
  std::vector<std::uint8_t> bytes;
  if (int error = base_.OpenForUpdate(name, &source)) return error;
  if (int error = ReadWholeFile(*source, &bytes)) return error;
  if (int error = MakeFolder()) return error;
  std::string path = folder_ + "/" + name;
  std::unique_ptr<File> copy;
  if (int error = base_.CreateNew(path, &copy)) return error;
  if (!bytes.empty()) {
    if (int error = copy->WriteAt(0, bytes)) return error;
  }
  if (int error = copy->Sync()) return error;
  if (int error = copy->Close()) return error;
  backed_up_.insert(name);
  report_(path);
  return kNoError;
}

int BackupFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  std::unique_ptr<File> base;
  if (int error = base_.OpenForUpdate(name, &base)) return error;
  if (IsGuarded(name) && backed_up_.count(name) == 0) {
    *file = std::make_unique<BackupFile>(std::move(base), name, *this);
  } else {
    *file = std::move(base);
  }
  return kNoError;
}

int BackupFileSystem::Remove(const std::string& name) {
  if (int error = BackUp(name)) return error;
  return base_.Remove(name);
}

int BackupFileSystem::Rename(const std::string& from, const std::string& to) {
  if (int error = BackUp(to)) return error;
  if (int error = BackUp(from)) return error;
  return base_.Rename(from, to);
}

int BackupFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (int error = BackUp(from)) return error;
  return base_.RenameNoReplace(from, to);
}

}  // namespace kv
