// The real file system on Windows, on Win32 calls, relative to one directory
// (the game's directory; "." for the tool itself, a temporary directory in
// tests). Names are UTF-8.
#ifndef KVMEDIC_PLATFORM_WIN32_WIN32_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_WIN32_WIN32_FILE_SYSTEM_H_

#include <string>

#include "platform/file_system.h"

namespace kv {

// What a call was doing when it failed: decides the number of a Windows
// error code that the table does not name.
enum class Win32Operation { kOpen, kRead, kWrite };

// The tool's error number for the Windows error code `error` (GetLastError)
// failing `operation`.
int ErrorNumberOfWin32(unsigned long error, Win32Operation operation);

class Win32FileSystem : public FileSystem {
 public:
  explicit Win32FileSystem(std::string directory = ".");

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

#endif  // KVMEDIC_PLATFORM_WIN32_WIN32_FILE_SYSTEM_H_
