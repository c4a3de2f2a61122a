// The real file system on Windows, on Win32 calls, relative to one directory
// (the game's directory; "." for the tool itself, a temporary directory in
// tests). Names are UTF-8.
#ifndef KVMEDIC_PLATFORM_WIN32_WIN32_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_WIN32_WIN32_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kv {

// What a call was doing when it failed: decides the number of a Windows
// error code that the table does not name.
enum class Win32Operation { kOpen, kRead, kWrite };

// The tool's error number for the Windows error code `error` (GetLastError)
// failing `operation`.
ErrorNumber ErrorNumberOfWin32(unsigned long error, Win32Operation operation);

class Win32FileSystem : public FileSystem {
 public:
  explicit Win32FileSystem(std::string directory = ".");

  // Files of these names (their last part, in any letter case) are opened
  // for update without letting another program write them while the run
  // holds them: the game's data files, which the run mends from what it
  // read. Other files (the log, which other runs append to) stay shared.
  void KeepOtherWritersFrom(std::vector<std::string> names);

  Lookup Find(const std::string& name) override;
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  Status CheckWrite(const std::string& name) override;
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  Status HardLink(const std::string& from, const std::string& to) override;
  // ReplaceFileW keeps the replaced file's attributes and security: nothing
  // more to copy.
  Status CopyExtendedAttributes(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& name) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string& folder) override;
  Status CreateDirectory(const std::string& name) override;
  Status RemoveDirectory(const std::string& name) override;
  Status ListFolder(const std::string& name, std::vector<std::string>* names) override;
  Status Identity(const std::string& name, FileIdentity* identity) override;
  // Files take the security of their folder: nothing to carry over.
  Status Attributes(const std::string& name, FileAttributes* attributes) override;
  Status SetAttributes(const std::string& name, const FileAttributes& attributes,
                       bool with_time) override;
  Status ResolveLink(const std::string& name, std::string* target) override;
  Status CheckChange(const std::string& name) override;

 private:
  // `name` relative to the directory; an absolute name stays as it is.
  std::string PathOf(const std::string& name) const;
  // Where `name`, no reparse point, leads when the system still follows
  // it elsewhere; `name` itself when it is where its folder says.
  std::string HiddenLinkTarget(const std::string& name) const;
  Status OpenFile(const std::string& name, unsigned long disposition, unsigned long flags,
                  std::unique_ptr<File>* file, unsigned long access,
                  unsigned long share = kShareAll);
  // Whether `name` is one that KeepOtherWritersFrom named.
  bool Unshared(const std::string& name) const;

  static constexpr unsigned long kShareAll = 0x7;  // read, write and delete

  std::string directory_;
  std::vector<std::string> unshared_names_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_WIN32_FILE_SYSTEM_H_
