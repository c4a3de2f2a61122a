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
int ErrorNumberOf(int error, Operation operation);

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory = ".");

  Lookup Find(const std::string& name) override;
  int OpenForUpdate(const std::string& name,
                    std::unique_ptr<File>* file) override;
  int OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  int CheckWrite(const std::string& name) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int HardLink(const std::string& from, const std::string& to) override;
  int CopyExtendedAttributes(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& folder) override;
  int CreateDirectory(const std::string& name) override;
  int RemoveDirectory(const std::string& name) override;
  int ListFolder(const std::string& name, std::vector<std::string>* names) override;
  int Identity(const std::string& name, FileIdentity* identity) override;
  int Attributes(const std::string& name, FileAttributes* attributes) override;
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override;
  int ResolveLink(const std::string& name, std::string* target) override;
  int CheckChange(const std::string& name) override;
  std::string LastErrorText() override;
  FailureCause LastErrorCause() override;

 private:
  // `name` relative to the directory; an absolute name stays as it is.
  std::string PathOf(const std::string& name) const;
  // Keeps `error` (an errno value) as the last failure and returns its number.
  int Fail(int error, Operation operation);
  int OpenFile(const std::string& name, int flags, std::unique_ptr<File>* file);

  std::string directory_;
  // The errno of the last failure, shared with the files this one opened.
  std::shared_ptr<int> last_error_ = std::make_shared<int>(0);
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_
