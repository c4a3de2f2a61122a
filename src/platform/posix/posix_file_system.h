// The real file system, on POSIX calls, relative to one directory (the game's
// directory; "." for the tool itself, a temporary directory in tests).
#ifndef KVMEDIC_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_

#include <string>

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

  std::string FindName(const std::string& name) override;
  bool Exists(const std::string& name) override;
  int OpenForUpdate(const std::string& name,
                    std::unique_ptr<File>* file) override;
  int Create(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDirectory() override;
  int CreateDirectory(const std::string& name) override;

 private:
  // `name` relative to the directory; an absolute name stays as it is.
  std::string PathOf(const std::string& name) const;

  std::string directory_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_
