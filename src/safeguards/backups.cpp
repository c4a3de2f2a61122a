#include "safeguards/backups.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>

#include "platform/errors.h"
#include "platform/name_parts.h"
#include "safeguards/sha256.h"

namespace kv {

namespace {

// Copies `source` into the empty `copy`: its length first, then every block
// that is not all zeros.
int CopyBlocks(File& source, File& copy, std::size_t block_size) {
  std::uint64_t length = 0;
  if (int error = source.Length(&length)) return error;
  if (length == 0) return kNoError;
  if (int error = copy.Truncate(length)) return error;
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(block_size, length)));
  for (std::uint64_t offset = 0; offset < length;) {
    std::uint64_t data = offset;
    if (int error = source.NextData(offset, &data)) return error;
    if (data >= length) break;
    offset = std::max(offset, data);
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
    std::span<std::uint8_t> piece(block.data(), size);
    if (int error = source.ReadAt(offset, piece)) return error;
    const bool zeros =
        std::all_of(piece.begin(), piece.end(), [](std::uint8_t b) { return b == 0; });
    if (!zeros) {
      if (int error = copy.WriteAt(offset, piece)) return error;
    }
    offset += size;
  }
  return kNoError;
}

// The size and SHA-256 of the file `name`, read in blocks.
int Digest(FileSystem& files, const std::string& name, ListedCopy* listed) {
  std::unique_ptr<File> file;
  if (int error = files.OpenForReading(name, &file)) return error;
  std::uint64_t length = 0;
  if (int error = file->Length(&length)) return error;
  Sha256 sha;
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(Backups::kCopyBlock, length)));
  for (std::uint64_t offset = 0; offset < length;) {
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
    std::span<std::uint8_t> piece(block.data(), size);
    if (int error = file->ReadAt(offset, piece)) return error;
    sha.Update(piece);
    offset += size;
  }
  listed->size = length;
  listed->digest = HexDigest(sha.Finish());
  return file->Close();
}

}  // namespace

std::string ShownPath(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

int CopyWhole(FileSystem& files, const std::string& from, const std::string& to,
              std::size_t block) {
  FileAttributes attributes;
  if (int error = files.Attributes(from, &attributes)) return error;
  // Whatever stands under the name is removed, never written through.
  Lookup stale = files.Find(to);
  if (stale.result == Lookup::Result::kCouldNotTell) return stale.error;
  if (stale.found()) {
    if (int error = files.Remove(to)) return error;
  }
  std::unique_ptr<File> source;
  if (int error = files.OpenForReading(from, &source)) return error;
  std::unique_ptr<File> copy;
  if (int error = files.CreateNew(to, &copy)) return error;
  int error = CopyBlocks(*source, *copy, std::max<std::size_t>(block, 1));
  if (error == kNoError) error = copy->Sync();
  if (error == kNoError) error = copy->Close();
  if (error == kNoError) error = source->Close();
  // The time last, as every write before it would change it.
  if (error == kNoError) error = files.SetAttributes(to, attributes, true);
  if (error != kNoError) {
    copy.reset();  // closed first: Windows removes no open file
    files.Remove(to);
  }
  return error;
}

Backups::Backups(FileSystem& files, Clock& clock, Reporter report)
    : files_(files), clock_(clock), report_(std::move(report)) {}

int Backups::MakeFolder() {
  if (!folder_.empty()) return kNoError;
  // The game's directory ("" to the file system) gives the folders their
  // owner, group and mode, so that whoever may read the game may read its
  // backups, whoever runs the tool.
  FileAttributes game_directory;
  if (int error = files_.Attributes("", &game_directory)) return error;
  Lookup root = files_.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) return root.error;
  if (!root.found() || root.name != kBackupRoot) {
    if (int error = files_.CreateDirectory(kBackupRoot)) {
      // Another run may have made it meanwhile; or the disk ignores case
      // and holds it under another case, which is then its name.
      Lookup again = files_.Find(kBackupRoot);
      if (again.result == Lookup::Result::kCouldNotTell) return again.error;
      if (!again.found()) return error;
      root_ = again.name;
    } else {
      made_root_ = true;
      if (int error = files_.SetAttributes(kBackupRoot, game_directory, false)) {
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
    int error = files_.CreateDirectory(folder);
    if (error == kNoError) {
      folder_ = folder;
      break;
    }
    Lookup taken = files_.Find(folder);
    if (taken.result == Lookup::Result::kFound) continue;
    if (taken.result == Lookup::Result::kCouldNotTell) error = taken.error;
    RemoveEmptyFolders();
    return error;
  }
  if (int error = files_.SetAttributes(folder_, game_directory, false)) {
    RemoveEmptyFolders();
    return error;
  }
  return kNoError;
}

void Backups::RemoveEmptyFolders() {
  if (!kept_.empty() || !created_.empty()) return;
  // Each removal is flushed, so that a power cut does not bring back an
  // empty folder as the newest one. A removal that fails leaves the folder;
  // the run ends in error anyway.
  if (!folder_.empty()) {
    if (files_.RemoveDirectory(folder_) != kNoError) return;
    files_.SyncDirectory(root_);
    folder_.clear();
  }
  if (made_root_ && files_.RemoveDirectory(root_) == kNoError) {
    files_.SyncDirectory("");
    made_root_ = false;
  }
}

int Backups::SyncFolders() {
  // The new names in their folder, the folder in kvmedic-backup, and that in
  // the game's directory.
  if (int error = files_.SyncDirectory(folder_)) return error;
  if (int error = files_.SyncDirectory(root_)) return error;
  return files_.SyncDirectory("");
}

int Backups::Keep(const BackupSource& source) {
  const std::string path = InFolder(folder_, source.name);
  // A second name of the file about to be replaced; where the file system
  // makes none (or the file is on another one), a whole copy.
  if (files_.HardLink(source.target, path) != kNoError) {
    NotedFailures().clear();
    const std::string partial = path + kPartialBackupEnding;
    if (int error = CopyWhole(files_, source.target, partial)) return error;
    if (int error = files_.RenameNoReplace(partial, path)) {
      files_.Remove(partial);
      return error;
    }
  }
  ListedCopy listed{source.name, std::string(), std::nullopt};
  if (int error = Digest(files_, path, &listed)) {
    files_.Remove(path);
    return error;
  }
  kept_.push_back(std::move(listed));
  return kNoError;
}

int Backups::WriteLists() {
  struct List {
    const char* name;
    std::string text;
    bool wanted;
    bool* written;
  };
  List lists[] = {{kSumsListName, SumsListText(kept_), !kept_.empty(), &sums_written_},
                  {kCreatedListName, CreatedListText(created_), !created_.empty(),
                   &created_written_}};
  for (List& list : lists) {
    if (list.wanted) {
      if (int error = WriteListFile(files_, folder_, list.name, list.text, *list.written)) {
        return error;
      }
      *list.written = true;
    } else if (*list.written) {
      if (int error = files_.Remove(InFolder(folder_, list.name))) return error;
      *list.written = false;
    }
  }
  return kNoError;
}

void Backups::WriteBackupFolder(const std::vector<BackupSource>& sources,
                                const std::vector<std::string>& created) {
  if (sources.empty() && created.empty()) return;
  const std::size_t kept_before = kept_.size();
  const std::size_t created_before = created_.size();
  auto fail = [&](int error, const std::string& operation, const std::string& name) {
    RunTimeError failure = FileError(error, operation, name);
    // Nothing of this call stays: its backups, and its entries in the lists.
    while (kept_.size() > kept_before) {
      files_.Remove(InFolder(folder_, kept_.back().name));
      kept_.pop_back();
    }
    created_.resize(created_before);
    if (!folder_.empty()) {
      if (kept_.empty() && created_.empty()) {
        // A list may be in place even where its writing failed after the
        // rename.
        files_.Remove(InFolder(folder_, kSumsListName));
        files_.Remove(InFolder(folder_, kCreatedListName));
        sums_written_ = created_written_ = false;
      } else {
        WriteLists();
      }
      files_.SyncDirectory(folder_);
    }
    RemoveEmptyFolders();
    throw failure;
  };
  if (int error = MakeFolder()) fail(error, "creating", InFolder(root_, "..."));
  for (const BackupSource& source : sources) {
    // A file is kept once a run: its first backup is the one to undo to.
    const bool kept = std::any_of(kept_.begin(), kept_.end(),
                                  [&](const ListedCopy& listed) { return listed.name == source.name; });
    if (kept) continue;
    if (int error = Keep(source)) fail(error, "writing the backup of", source.name);
  }
  for (const std::string& name : created) {
    if (std::find(created_.begin(), created_.end(), name) == created_.end()) created_.push_back(name);
  }
  if (int error = WriteLists()) fail(error, "writing the lists of", folder_);
  if (int error = SyncFolders()) fail(error, "flushing", folder_);
  for (std::size_t i = kept_before; i < kept_.size(); ++i) {
    report_(ShownPath(InFolder(folder_, kept_[i].name)));
  }
}

void Backups::Drop(const std::string& name) {
  auto kept = std::find_if(kept_.begin(), kept_.end(),
                           [&](const ListedCopy& listed) { return listed.name == name; });
  auto made = std::find(created_.begin(), created_.end(), name);
  if (kept == kept_.end() && made == created_.end()) return;
  if (kept != kept_.end()) {
    files_.Remove(InFolder(folder_, name));
    kept_.erase(kept);
  }
  if (made != created_.end()) created_.erase(made);
  WriteLists();
  files_.SyncDirectory(folder_);
  RemoveEmptyFolders();
}

void SeparateSharedBackups(FileSystem& files, const std::vector<std::string>& data_files) {
  Lookup root = files.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) {
    throw FileError(root.error, "looking up", kBackupRoot);
  }
  if (!root.found()) return;
  std::vector<FileIdentity> live;
  for (const std::string& name : data_files) {
    // A data file that is not there (or leads nowhere) shares nothing; one
    // whose lookup could not tell is met again where the run opens it.
    Lookup found = files.Find(name);
    FileIdentity identity;
    if (found.found() && files.Identity(found.name, &identity) == kNoError) {
      live.push_back(identity);
    }
  }
  NotedFailures().clear();
  if (live.empty()) return;
  std::vector<std::string> folders;
  ThrowIfFailed(files.ListFolder(root.name, &folders), "listing", root.name);
  for (const std::string& stamp : folders) {
    const std::string folder = InFolder(root.name, stamp);
    std::vector<std::string> names;
    // An entry that is no folder holds no backups.
    if (files.ListFolder(folder, &names) != kNoError) continue;
    for (const std::string& name : names) {
      const std::string path = InFolder(folder, name);
      FileIdentity identity;
      if (files.Identity(path, &identity) != kNoError) continue;
      if (std::find(live.begin(), live.end(), identity) == live.end()) continue;
      const std::string partial = path + kPartialBackupEnding;
      ThrowIfFailed(CopyWhole(files, path, partial), "copying", path);
      ThrowIfFailed(files.Rename(partial, path), "renaming", partial + " to " + path);
      ThrowIfFailed(files.SyncDirectory(folder), "flushing", folder);
    }
    NotedFailures().clear();
  }
}

}  // namespace kv
