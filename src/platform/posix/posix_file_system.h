// The real file system, on POSIX calls, relative to one directory (the game's
// directory; "." for the tool itself, a temporary directory in tests).
#ifndef KVMEDIC_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kv {

// What an operation was doing when errno was set: decides the number of an
// errno that the table does not name.
enum class Operation { kOpen, kRead, kWrite };

// The tool's error number for `error` (an errno value) failing `operation`.
ErrorNumber ErrorNumberOf(int error, Operation operation);

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory = ".");

  Lookup Find(const std::string& name) override;
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  Status CheckWrite(const std::string& name) override;
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  Status HardLink(const std::string& from, const std::string& to) override;
  Status CopyExtendedAttributes(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& name) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string& folder) override;
  Status CreateDirectory(const std::string& name) override;
  Status RemoveDirectory(const std::string& name) override;
  Status ListFolder(const std::string& name, std::vector<std::string>* names) override;
  Status Identity(const std::string& name, FileIdentity* identity) override;
  Status Attributes(const std::string& name, FileAttributes* attributes) override;
  Status SetAttributes(const std::string& name, const FileAttributes& attributes,
                       bool with_time) override;
  Status ResolveLink(const std::string& name, std::string* target) override;
  Status CheckChange(const std::string& name) override;

 private:
  // `name` relative to the directory; an absolute name stays as it is.
  std::string PathOf(const std::string& name) const;
  Status OpenFile(const std::string& name, int flags, std::unique_ptr<File>* file);

  std::string directory_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_
