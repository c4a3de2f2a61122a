#include "platform/backup_file_system.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "safeguards/sha256.h"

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

// Copies `source` into the empty `copy` one block at a time, so that a file
// of any size costs one block of memory and no call larger than a block. The
// copy is given its length first and a block of zeros is not written, so
// that the copy of a sparse file stays sparse. Gives the copy's SHA-256 and
// length.
int CopyBlocks(File& source, File& copy, std::size_t block_size, ListedCopy* listed) {
  std::uint64_t length = 0;
  if (int error = source.Length(&length)) return error;
  Sha256 sha;
  listed->size = length;
  listed->digest = HexDigest(sha.Finish());
  if (length == 0) return kNoError;
  if (int error = copy.Truncate(length)) return error;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(block_size, length)));
  for (std::uint64_t offset = 0; offset < length;) {
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
    std::span<std::uint8_t> piece(block.data(), size);
    if (int error = source.ReadAt(offset, piece)) return error;
    sha.Update(piece);
    const bool zeros = std::all_of(piece.begin(), piece.end(), [](std::uint8_t b) { return b == 0; });
    if (!zeros) {
      if (int error = copy.WriteAt(offset, piece)) return error;
    }
    offset += size;
  }
  listed->digest = HexDigest(sha.Finish());
  return kNoError;
}

}  // namespace

std::string ShownPath(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

BackupFileSystem::BackupFileSystem(FileSystem& base, Clock& clock,
                                   std::vector<std::string> guarded, Reporter report,
                                   std::size_t copy_block)
    : FileSystemWrapper(base),
      clock_(clock),
      guarded_(std::move(guarded)),
      report_(std::move(report)),
      copy_block_(std::max<std::size_t>(copy_block, 1)) {}

bool BackupFileSystem::IsGuarded(const std::string& name) const {
  return std::any_of(guarded_.begin(), guarded_.end(),
                     [&](const std::string& g) { return EqualIgnoringCase(g, name); });
}

int BackupFileSystem::MakeFolder() {
  if (!folder_.empty()) return kNoError;
  // The game's directory ("" to the file system) gives the folders their
  // owner, group and mode, so that whoever may read the game may read its
  // backups, whoever runs the tool.
  FileAttributes game_directory;
  if (int error = base_.Attributes("", &game_directory)) return error;
  Lookup root = base_.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) return root.error;
  if (!root.found() || root.name != kBackupRoot) {
    if (int error = base_.CreateDirectory(kBackupRoot)) {
      // Another run may have made it meanwhile; or the disk ignores case
      // and holds it under another case, which is then its name.
      Lookup again = base_.Find(kBackupRoot);
      if (again.result == Lookup::Result::kCouldNotTell) return again.error;
      if (!again.found()) return error;
      root_ = again.name;
    } else {
      made_root_ = true;
      if (int error = base_.SetAttributes(kBackupRoot, game_directory, false)) {
        RemoveEmptyFolders();
        return error;
      }
    }
  }
  DateTime now = clock_.Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  // Making the folder is what tells whether the name is free: a folder of
  // another run in the same second, made between a look and the making,
  // is never taken.
  for (int suffix = 1;; ++suffix) {
    std::string folder = root_ + "/" + stamp;
    // Appended piece by piece: g++ 12 warns (-Wrestrict, a false alarm) of
    // "-" + std::to_string(...) at -O2 and above.
    if (suffix > 1) {
      folder += '-';
      folder += std::to_string(suffix);
    }
    int error = base_.CreateDirectory(folder);
    if (error == kNoError) {
      folder_ = folder;
      break;
    }
    Lookup taken = base_.Find(folder);
    if (taken.result == Lookup::Result::kFound) continue;
    if (taken.result == Lookup::Result::kCouldNotTell) error = taken.error;
    RemoveEmptyFolders();
    return error;
  }
  if (int error = base_.SetAttributes(folder_, game_directory, false)) {
    RemoveEmptyFolders();
    return error;
  }
  return kNoError;
}

void BackupFileSystem::RemoveEmptyFolders() {
  if (whole_in_folder_ > 0) return;
  // Each removal is flushed, so that a power cut does not bring back an
  // empty folder as the newest one. A removal that fails leaves the folder;
  // the run ends in error anyway.
  if (!folder_.empty()) {
    if (base_.RemoveDirectory(folder_) != kNoError) return;
    base_.SyncDirectory(root_);
    folder_.clear();
  }
  if (made_root_ && base_.RemoveDirectory(root_) == kNoError) {
    base_.SyncDirectory("");
    made_root_ = false;
  }
}

int BackupFileSystem::SyncFolders() {
  // The new name in its folder, the folder in kvmedic-backup, and that in
  // the game's directory.
  if (int error = base_.SyncDirectory(folder_)) return error;
  if (int error = base_.SyncDirectory(root_)) return error;
  return base_.SyncDirectory("");
}

int BackupFileSystem::BackUp(const std::string& name) {
  // A file whose backup could not be written stays unchanged for the rest of
  // the run, even when a caller tries the change again.
  if (auto failed = failed_.find(name); failed != failed_.end()) return failed->second;
  if (!IsGuarded(name) || backed_up_.count(name) != 0) return kNoError;
  // The open that the copy reads from is what tells whether the name is
  // there: only the system's own "no such file" means nothing to lose, and
  // no lookup that could be wrong lets a change pass without its backup.
  std::unique_ptr<File> source;
  int error = base_.OpenForUpdate(name, &source);
  if (error == kFileNotFound) return kNoError;
  if (error == kNoError) error = WriteBackup(name, *source);
  if (error != kNoError) failed_[name] = error;
  return error;
}

int BackupFileSystem::WriteBackup(const std::string& name, File& source) {
  FileAttributes attributes;
  if (int error = base_.Attributes(name, &attributes)) return error;
  if (int error = MakeFolder()) return error;
  const std::string path = folder_ + "/" + name;
  const std::string partial = path + kPartialBackupEnding;

  // Whatever stands under the temporary name is removed, never written
  // through.
  Lookup stale = base_.Find(partial);
  int error = stale.result == Lookup::Result::kCouldNotTell ? stale.error : kNoError;
  if (error == kNoError && stale.found()) error = base_.Remove(partial);
  std::unique_ptr<File> copy;
  bool made = false;
  if (error == kNoError) {
    error = base_.CreateNew(partial, &copy);
    made = error == kNoError;
  }
  ListedCopy listed{name, std::string(), std::nullopt};
  if (error == kNoError) error = CopyBlocks(source, *copy, copy_block_, &listed);
  if (error == kNoError) error = copy->Sync();
  if (error == kNoError) error = copy->Close();
  // The time last, as every write before it would change it.
  if (error == kNoError) error = base_.SetAttributes(partial, attributes, true);
  if (error == kNoError) error = base_.RenameNoReplace(partial, path);
  if (error != kNoError) {
    copy.reset();  // closed first: Windows removes no open file
    if (made) base_.Remove(partial);
    RemoveEmptyFolders();
    return error;
  }
  // Whole under its name: a flush of the folders that fails leaves it there,
  // a good copy, but the file it guards stays as it is.
  ++whole_in_folder_;
  if (int error = SyncFolders()) return error;
  // Listed before the change it is for; a list that cannot be written
  // leaves the copy unlisted, which a restore passes over, and the file
  // unchanged.
  listed_copies_.push_back(std::move(listed));
  if (int error = WriteListFile(base_, folder_, kSumsListName, SumsListText(listed_copies_),
                                listed_copies_.size() > 1)) {
    listed_copies_.pop_back();
    return error;
  }
  backed_up_.insert(name);
  report_(ShownPath(path));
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
  if (int error = BackUpLinksTo(to)) return error;
  if (int error = BackUp(from)) return error;
  return base_.Rename(from, to);
}

int BackupFileSystem::BackUpLinksTo(const std::string& target) {
  for (const std::string& guarded : guarded_) {
    Lookup found = base_.Find(guarded);
    if (found.result == Lookup::Result::kCouldNotTell) return found.error;
    if (!found.found() || found.name == target) continue;
    // A link that cannot be followed may lead to the target: that is a failed
    // backup, not a file left out of it.
    std::string leads_to;
    if (int error = base_.ResolveLink(found.name, &leads_to)) return error;
    if (leads_to != target) continue;
    if (int error = BackUp(found.name)) return error;
  }
  return kNoError;
}

int BackupFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (int error = BackUp(from)) return error;
  // A rename that never replaces makes `to`: a guarded file that was not
  // there before the run, which is listed rather than copied.
  const bool creates = IsGuarded(to) && backed_up_.count(to) == 0;
  if (creates) {
    if (int error = ListCreated(to)) return error;
  }
  int error = base_.RenameNoReplace(from, to);
  if (error != kNoError && creates) UnlistCreated(to);
  return error;
}

int BackupFileSystem::ListCreated(const std::string& to) {
  if (auto failed = failed_.find(to); failed != failed_.end()) return failed->second;
  int error = MakeFolder();
  if (error == kNoError) {
    listed_created_.push_back(to);
    error = WriteListFile(base_, folder_, kCreatedListName, CreatedListText(listed_created_),
                          listed_created_.size() > 1);
    if (error != kNoError) listed_created_.pop_back();
  }
  if (error == kNoError) {
    ++whole_in_folder_;
    error = SyncFolders();
  }
  if (error != kNoError) {
    RemoveEmptyFolders();
    failed_[to] = error;
    return error;
  }
  // What the run writes into the file it made has nothing to keep.
  backed_up_.insert(to);
  return kNoError;
}

void BackupFileSystem::UnlistCreated(const std::string& to) {
  // Another program made the name first: a restore must not remove its file.
  // A failure here leaves the entry; the run ends in error anyway.
  auto it = std::find(listed_created_.begin(), listed_created_.end(), to);
  if (it == listed_created_.end()) return;
  listed_created_.erase(it);
  backed_up_.erase(to);
  WriteListFile(base_, folder_, kCreatedListName, CreatedListText(listed_created_), true);
}

}  // namespace kv
