// A file system held wholly in memory: one flat directory of named files (a
// name may hold "/" for files in folders the run made). It behaves as the real
// one does where the tool can tell: reads past the end fail, writes past the
// end extend the file, an open handle keeps its file through a rename or
// remove, names are found ignoring case. Runs on it take microseconds, which
// lets a test run the whole tool thousands of times.
#ifndef KVMEDIC_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define KVMEDIC_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/status_testing.h"

namespace kv::testing {

// The files of a directory by name.
using FileMap = std::map<std::string, std::vector<std::uint8_t>>;

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem() = default;
  explicit MemoryFileSystem(FileMap files) { Load(std::move(files)); }

  // Replaces every file (and folder) with `files`, and the folders that
  // hold them.
  void Load(FileMap files);
  // A copy of every file as it is now.
  FileMap Files() const;
  // The bytes of the file `name` as they are now, or null when it is not
  // there; valid until the next call.
  const std::vector<std::uint8_t>* BytesOf(const std::string& name) const;

  Lookup Find(const std::string& name) override;
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) override {
    return OpenForUpdate(name, file);
  }
  // Every file may be written.
  Status CheckWrite(const std::string& name) override;
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  // The second name shares the bytes, as one file.
  Status HardLink(const std::string& from, const std::string& to) override;
  Status CopyExtendedAttributes(const std::string&, const std::string&) override {
    return Status();
  }
  Status Remove(const std::string& name) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string&) override { return Status(); }
  Status CreateDirectory(const std::string& name) override;
  Status RemoveDirectory(const std::string& name) override;
  Status ListFolder(const std::string& name, std::vector<std::string>* names) override;
  // A file is the bytes it holds: one identity per file, whatever its name.
  Status Identity(const std::string& name, FileIdentity* identity) override;
  Status Attributes(const std::string&, FileAttributes* attributes) override {
    *attributes = FileAttributes{};
    return Status();
  }
  Status SetAttributes(const std::string&, const FileAttributes&, bool) override {
    return Status();
  }
  Status ResolveLink(const std::string& name, std::string* target) override {
    *target = name;
    return Status();
  }
  Status CheckChange(const std::string&) override { return Status(); }

 private:
  bool Exists(const std::string& name) const;

  using Contents = std::shared_ptr<std::vector<std::uint8_t>>;
  std::map<std::string, Contents> files_;
  std::set<std::string> folders_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
