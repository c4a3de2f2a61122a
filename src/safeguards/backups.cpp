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
Status CopyBlocks(File& source, File& copy, std::size_t block_size) {
  std::uint64_t length = 0;
  if (Status error = source.Length(&length); !error.ok()) return error;
  if (length == 0) return Status();
  if (Status error = copy.Truncate(length); !error.ok()) return error;
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(block_size, length)));
  for (std::uint64_t offset = 0; offset < length;) {
    std::uint64_t data = offset;
    if (Status error = source.NextData(offset, &data); !error.ok()) return error;
    if (data >= length) break;
    offset = std::max(offset, data);
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
    std::span<std::uint8_t> piece(block.data(), size);
    if (Status error = source.ReadAt(offset, piece); !error.ok()) return error;
    const bool zeros =
        std::all_of(piece.begin(), piece.end(), [](std::uint8_t b) { return b == 0; });
    if (!zeros) {
      if (Status error = copy.WriteAt(offset, piece); !error.ok()) return error;
    }
    offset += size;
  }
  return Status();
}

// The size and SHA-256 of the file `name`, read in blocks.
Status Digest(FileSystem& files, const std::string& name, ListedCopy* listed) {
  std::unique_ptr<File> file;
  if (Status error = files.OpenForReading(name, &file); !error.ok()) return error;
  std::uint64_t length = 0;
  if (Status error = file->Length(&length); !error.ok()) return error;
  Sha256 sha;
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(Backups::kCopyBlock, length)));
  for (std::uint64_t offset = 0; offset < length;) {
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
    std::span<std::uint8_t> piece(block.data(), size);
    if (Status error = file->ReadAt(offset, piece); !error.ok()) return error;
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

Status CopyWhole(FileSystem& files, const std::string& from, const std::string& to,
                 std::size_t block) {
  FileAttributes attributes;
  if (Status error = files.Attributes(from, &attributes); !error.ok()) return error;
  // Whatever stands under the name is removed, never written through.
  Lookup stale = files.Find(to);
  if (stale.result == Lookup::Result::kCouldNotTell) return stale.status;
  if (stale.found()) {
    if (Status error = files.Remove(to); !error.ok()) return error;
  }
  std::unique_ptr<File> source;
  if (Status error = files.OpenForReading(from, &source); !error.ok()) return error;
  std::unique_ptr<File> copy;
  if (Status error = files.CreateNew(to, &copy); !error.ok()) return error;
  Status error = CopyBlocks(*source, *copy, std::max<std::size_t>(block, 1));
  if (error.ok()) error = copy->Sync();
  if (error.ok()) error = copy->Close();
  if (error.ok()) error = source->Close();
  // The time last, as every write before it would change it.
  if (error.ok()) error = files.SetAttributes(to, attributes, true);
  if (!error.ok()) {
    copy.reset();  // closed first: Windows removes no open file
    files.Remove(to).IgnoreError();
  }
  return error;
}

Backups::Backups(FileSystem& files, Clock& clock, Reporter report)
    : files_(files), clock_(clock), report_(std::move(report)) {}

Status Backups::MakeFolder() {
  if (!folder_.empty()) return Status();
  // The game's directory ("" to the file system) gives the folders their
  // owner, group and mode, so that whoever may read the game may read its
  // backups, whoever runs the tool.
  FileAttributes game_directory;
  if (Status error = files_.Attributes("", &game_directory); !error.ok()) return error;
  Lookup root = files_.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) return root.status;
  if (!root.found() || root.name != kBackupRoot) {
    if (Status error = files_.CreateDirectory(kBackupRoot); !error.ok()) {
      // Another run may have made it meanwhile; or the disk ignores case
      // and holds it under another case, which is then its name.
      Lookup again = files_.Find(kBackupRoot);
      if (again.result == Lookup::Result::kCouldNotTell) return again.status;
      if (!again.found()) return error;
      root_ = again.name;
    } else {
      made_root_ = true;
      if (Status error = files_.SetAttributes(kBackupRoot, game_directory, false); !error.ok()) {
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
    Status error = files_.CreateDirectory(folder);
    if (error.ok()) {
      folder_ = folder;
      break;
    }
    Lookup taken = files_.Find(folder);
    if (taken.result == Lookup::Result::kFound) continue;
    if (taken.result == Lookup::Result::kCouldNotTell) error = taken.status;
    RemoveEmptyFolders();
    return error;
  }
  if (Status error = files_.SetAttributes(folder_, game_directory, false); !error.ok()) {
    RemoveEmptyFolders();
    return error;
  }
  return Status();
}

void Backups::RemoveEmptyFolders() {
  if (!kept_.empty() || !created_.empty()) return;
  // Each removal is flushed, so that a power cut does not bring back an
  // empty folder as the newest one. A removal that fails leaves the folder;
  // the run ends in error anyway.
  if (!folder_.empty()) {
    if (!files_.RemoveDirectory(folder_).ok()) return;
    files_.SyncDirectory(root_).IgnoreError();
    folder_.clear();
  }
  if (made_root_ && files_.RemoveDirectory(root_).ok()) {
    files_.SyncDirectory("").IgnoreError();
    made_root_ = false;
  }
}

Status Backups::SyncFolders() {
  // The new names in their folder, the folder in kvmedic-backup, and that in
  // the game's directory.
  if (Status error = files_.SyncDirectory(folder_); !error.ok()) return error;
  if (Status error = files_.SyncDirectory(root_); !error.ok()) return error;
  return files_.SyncDirectory("");
}

Status Backups::Keep(const BackupSource& source) {
  const std::string path = InFolder(folder_, source.name);
  // A second name of the file about to be replaced; where the file system
  // makes none (or the file is on another one), a whole copy.
  if (!files_.HardLink(source.target, path).ok()) {
    const std::string partial = path + kPartialBackupEnding;
    if (Status error = CopyWhole(files_, source.target, partial); !error.ok()) return error;
    if (Status error = files_.RenameNoReplace(partial, path); !error.ok()) {
      files_.Remove(partial).IgnoreError();
      return error;
    }
  }
  ListedCopy listed{source.name, std::string(), std::nullopt};
  if (Status error = Digest(files_, path, &listed); !error.ok()) {
    files_.Remove(path).IgnoreError();
    return error;
  }
  kept_.push_back(std::move(listed));
  return Status();
}

Status Backups::WriteLists() {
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
      Status error = WriteListFile(files_, folder_, list.name, list.text, *list.written);
      if (!error.ok()) return error;
      *list.written = true;
    } else if (*list.written) {
      if (Status error = files_.Remove(InFolder(folder_, list.name)); !error.ok()) return error;
      *list.written = false;
    }
  }
  return Status();
}

void Backups::WriteBackupFolder(const std::vector<BackupSource>& sources,
                                const std::vector<std::string>& created) {
  if (sources.empty() && created.empty()) return;
  const std::size_t kept_before = kept_.size();
  const std::size_t created_before = created_.size();
  // Throws `error`; the failures of the cleanup after it are dropped.
  auto fail = [&](const Status& error, const std::string& operation, const std::string& name) {
    RunTimeError failure(Named(error, operation, name));
    // Nothing of this call stays: its backups, and its entries in the lists.
    while (kept_.size() > kept_before) {
      files_.Remove(InFolder(folder_, kept_.back().name)).IgnoreError();
      kept_.pop_back();
    }
    created_.resize(created_before);
    if (!folder_.empty()) {
      if (kept_.empty() && created_.empty()) {
        // A list may be in place even where its writing failed after the
        // rename.
        files_.Remove(InFolder(folder_, kSumsListName)).IgnoreError();
        files_.Remove(InFolder(folder_, kCreatedListName)).IgnoreError();
        sums_written_ = created_written_ = false;
      } else {
        WriteLists().IgnoreError();
      }
      files_.SyncDirectory(folder_).IgnoreError();
    }
    RemoveEmptyFolders();
    throw failure;
  };
  if (Status error = MakeFolder(); !error.ok()) fail(error, "creating", InFolder(root_, "..."));
  for (const BackupSource& source : sources) {
    // A file is kept once a run: its first backup is the one to undo to.
    const bool kept = std::any_of(kept_.begin(), kept_.end(),
                                  [&](const ListedCopy& listed) { return listed.name == source.name; });
    if (kept) continue;
    if (Status error = Keep(source); !error.ok()) fail(error, "writing the backup of", source.name);
  }
  for (const std::string& name : created) {
    if (std::find(created_.begin(), created_.end(), name) == created_.end()) created_.push_back(name);
  }
  if (Status error = WriteLists(); !error.ok()) fail(error, "writing the lists of", folder_);
  if (Status error = SyncFolders(); !error.ok()) fail(error, "flushing", folder_);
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
    files_.Remove(InFolder(folder_, name)).IgnoreError();
    kept_.erase(kept);
  }
  if (made != created_.end()) created_.erase(made);
  WriteLists().IgnoreError();
  files_.SyncDirectory(folder_).IgnoreError();
  RemoveEmptyFolders();
}

void SeparateSharedBackups(FileSystem& files, const std::vector<std::string>& data_files) {
  Lookup root = files.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) {
    throw RunTimeError(Named(root.status, "looking up", kBackupRoot));
  }
  if (!root.found()) return;
  std::vector<FileIdentity> live;
  for (const std::string& name : data_files) {
    // A data file that is not there (or leads nowhere) shares nothing; one
    // whose lookup could not tell is met again where the run opens it.
    Lookup found = files.Find(name);
    FileIdentity identity;
    if (found.found() && files.Identity(found.name, &identity).ok()) {
      live.push_back(identity);
    }
  }
  if (live.empty()) return;
  std::vector<std::string> folders;
  ThrowIfFailed(files.ListFolder(root.name, &folders), "listing", root.name);
  for (const std::string& stamp : folders) {
    const std::string folder = InFolder(root.name, stamp);
    std::vector<std::string> names;
    // An entry that is no folder holds no backups.
    if (!files.ListFolder(folder, &names).ok()) continue;
    for (const std::string& name : names) {
      const std::string path = InFolder(folder, name);
      FileIdentity identity;
      if (!files.Identity(path, &identity).ok()) continue;
      if (std::find(live.begin(), live.end(), identity) == live.end()) continue;
      const std::string partial = path + kPartialBackupEnding;
      ThrowIfFailed(CopyWhole(files, path, partial), "copying", path);
      ThrowIfFailed(files.Rename(partial, path), "renaming", partial + " to " + path);
      ThrowIfFailed(files.SyncDirectory(folder), "flushing", folder);
    }
  }
}

}  // namespace kv
