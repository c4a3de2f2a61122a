/*
 * Keeps files in memory as a map from path to a shared byte vector, and folders as a set of paths.
 * An open file shares its vector with the map, so a write shows at once under the name, and the
 * file stays usable after that name is renamed, replaced or removed. Hard links are names that
 * share one vector, whose address serves as the file's identity. Nothing is buffered, so Sync and
 * Close have no work to do.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/errors.h"
#include "support/status_testing.h"

namespace kv::testing {

namespace {

FileIdentity IdentityOf(const std::shared_ptr<std::vector<std::uint8_t>>& bytes) {
  // The first field is the same for all files, so the address alone tells them apart. It holds
  // only while the vector lives: after the last name and open file are gone, a new file may get
  // the same one.
  return {1, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bytes.get()))};
}

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<std::vector<std::uint8_t>> bytes, std::string name)
      : bytes_(std::move(bytes)), name_(std::move(name)) {}

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Subtracting after the first test cannot wrap, where offset plus size could. In a 10-byte
    // file, 2 bytes at offset 8 are read, but 3 fail with nothing copied.
    if (offset > bytes_->size() || bytes_->size() - offset < out.size()) {
      return Outcome(kReadError, kReading, name_);
    }
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
                out.begin());
    return Status();
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    // A write past the end fills the gap with zeros: 3 bytes at offset 10 of a 4-byte file make it
    // 13 long, with bytes 4 to 9 zero.
    if (bytes_->size() < offset + data.size()) {
      bytes_->resize(static_cast<std::size_t>(offset + data.size()), 0);
    }
    std::copy(data.begin(), data.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(offset));
    return Status();
  }
  Status Length(std::uint64_t* length) override {
    *length = bytes_->size();
    return Status();
  }
  Status Truncate(std::uint64_t length) override {
    // Works both ways: a length above the present one grows the file with zeros.
    bytes_->resize(static_cast<std::size_t>(length), 0);
    return Status();
  }
  Status Sync() override { return Status(); }
  Status Close() override { return Status(); }
  Status Identity(FileIdentity* identity) override {
    *identity = IdentityOf(bytes_);
    return Status();
  }

 private:
  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
  std::string name_;
};

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // Folds ASCII letters only, whatever the locale.
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// The folder part of `name`: "" for a file of the directory itself.
std::string FolderOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

}  // namespace

void MemoryFileSystem::Load(FileMap files) {
  // Files opened before keep their old vectors, since each loaded name gets a new one.
  files_.clear();
  folders_.clear();
  for (auto& [name, bytes] : files) {
    // The folders that hold a file are there too.
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      // For "a/b/c" this adds "a" and then "a/b".
      folders_.insert(name.substr(0, slash));
    }
    files_[name] = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  }
}

FileMap MemoryFileSystem::Files() const {
  FileMap files;
  // Copies the bytes, so later writes do not change the result. Folders are not part of it, so an
  // empty one is lost when the result is loaded again.
  for (const auto& [name, bytes] : files_) files[name] = *bytes;
  return files;
}

const std::vector<std::uint8_t>* MemoryFileSystem::BytesOf(const std::string& name) const {
  auto it = files_.find(name);
  // Points at the stored bytes themselves: it shows later writes, and is good only while a name or
  // an open file holds the vector.
  return it == files_.end() ? nullptr : it->second.get();
}

Lookup MemoryFileSystem::Find(const std::string& name) {
  // An exact match wins, so where "A" and "a" are both there, each finds itself.
  if (Exists(name)) return {Lookup::Result::kFound, name, Status()};
  // Case is ignored only for names in the top directory; a path with a slash has to match exactly.
  if (name.find('/') != std::string::npos) return {};
  // The map is sorted, so the first match is the first in sorted order.
  for (const auto& [found, bytes] : files_) {
    if (EqualIgnoringCase(found, name)) return {Lookup::Result::kFound, found, Status()};
  }
  for (const std::string& found : folders_) {
    if (EqualIgnoringCase(found, name)) return {Lookup::Result::kFound, found, Status()};
  }
  return {};
}

bool MemoryFileSystem::Exists(const std::string& name) const {
  return files_.count(name) != 0 || folders_.count(name) != 0;
}

Status MemoryFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  if (folders_.count(name) != 0) return Outcome(kAccessDenied, kOpening, name);
  auto it = files_.find(name);
  if (it == files_.end()) return Outcome(kFileNotFound, kOpening, name);
  *file = std::make_unique<MemoryFile>(it->second, name);
  return Status();
}

Status MemoryFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  if (Exists(name)) return Outcome(kAccessDenied, kCreating, name);
  std::string folder = FolderOf(name);
  // Only the direct parent is looked up, "a/b" for "a/b/c". A name without a slash needs none.
  if (name.empty() || (!folder.empty() && folders_.count(folder) == 0)) {
    return Outcome(kFileNotFound, kCreating, name);
  }
  // A reference to the map's slot, so the vector set next is the one the name and the open file
  // share.
  Contents& bytes = files_[name];
  bytes = std::make_shared<std::vector<std::uint8_t>>();
  *file = std::make_unique<MemoryFile>(bytes, name);
  return Status();
}

Status MemoryFileSystem::Remove(const std::string& name) {
  // Folders are not in files_, so removing one here gives kFileNotFound; they go through
  // RemoveDirectory.
  return Outcome(files_.erase(name) != 0 ? kNoError : kFileNotFound, kRemoving, name);
}

Status MemoryFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  // The empty name stands for the top directory, which is there without being in the set.
  if (!name.empty() && folders_.count(name) == 0) {
    return Outcome(files_.count(name) != 0 ? kBadPath : kFileNotFound, kListing, name);
  }
  std::set<std::string> found;
  auto add = [&](const std::string& path) {
    // Takes direct children only: listing "a" turns "a/b" into "b" and skips "a/b/c", whose folder
    // is "a/b".
    if (FolderOf(path) == name) found.insert(name.empty() ? path : path.substr(name.size() + 1));
  };
  for (const auto& [path, bytes] : files_) add(path);
  for (const std::string& folder : folders_) add(folder);
  names->assign(found.begin(), found.end());
  return Status();
}

Status MemoryFileSystem::RemoveDirectory(const std::string& name) {
  if (files_.count(name) != 0) return Outcome(kBadPath, kRemoving, name);  // no folder
  if (folders_.count(name) == 0) return Outcome(kFileNotFound, kRemoving, name);
  // Only an empty folder goes.
  const std::string inside = name + "/";
  auto holds = [&](const std::string& other) { return other.rfind(inside, 0) == 0; };
  // Paths that begin with the prefix sort next to each other, so the first one at or after it
  // settles the matter. The slash keeps "ab" from counting as inside "a".
  auto file = files_.lower_bound(inside);
  auto folder = folders_.lower_bound(inside);
  if ((file != files_.end() && holds(file->first)) ||
      (folder != folders_.end() && holds(*folder))) {
    return Outcome(kAccessDenied, kRemoving, name);
  }
  folders_.erase(name);
  return Status();
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return Outcome(kFileNotFound, kRenaming, from, to);
  if (folders_.count(to) != 0) return Outcome(kAccessDenied, kRenaming, from, to);
  // Held here so that the bytes outlive the erased entry, which also makes a rename to the same
  // name harmless. A file already at `to` is replaced, while files open on it keep its old bytes.
  Contents bytes = it->second;
  files_.erase(it);
  files_[to] = std::move(bytes);
  return Status();
}

Status MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (files_.count(from) == 0) return Outcome(kFileNotFound, kRenaming, from, to);
  // Also refuses a rename of a file to its own name, which Rename accepts.
  if (Exists(to)) return Outcome(kAccessDenied, kRenaming, from, to);
  return Rename(from, to);
}

Status MemoryFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  auto it = files_.find(name);
  if (it == files_.end()) {
    return Outcome(folders_.count(name) != 0 ? kAccessDenied : kFileNotFound, kLookingUp, name);
  }
  *identity = IdentityOf(it->second);
  return Status();
}

Status MemoryFileSystem::CheckWrite(const std::string& name) {
  // The tests and codes match those of OpenForUpdate, but the status names no operation, as
  // nothing was tried.
  if (folders_.count(name) != 0) return Status(kAccessDenied, std::string());
  if (files_.count(name) == 0) return Status(kFileNotFound, std::string());
  return Status();
}

Status MemoryFileSystem::HardLink(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) {
    return Outcome(folders_.count(from) != 0 ? kAccessDenied : kFileNotFound, kLinking, from, to);
  }
  if (Exists(to)) return Outcome(kAccessDenied, kLinking, from, to);
  std::string folder = FolderOf(to);
  if (!folder.empty() && folders_.count(folder) == 0) {
    return Outcome(kFileNotFound, kLinking, from, to);
  }
  // Copies the pointer and not the bytes, so a write through either name shows under both, and
  // removing one leaves the other whole.
  files_[to] = it->second;
  return Status();
}

Status MemoryFileSystem::CreateDirectory(const std::string& name) {
  if (Exists(name)) return Outcome(kAccessDenied, kCreating, name);
  std::string folder = FolderOf(name);
  // Parents are not made along the way: "a/b" needs "a" to be created first.
  if (name.empty() || (!folder.empty() && folders_.count(folder) == 0)) {
    return Outcome(kFileNotFound, kCreating, name);
  }
  folders_.insert(name);
  return Status();
}

}  // namespace kv::testing
