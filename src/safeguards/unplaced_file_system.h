// A file system that keeps the run's temporary files in the list of files
// not yet in place (unplaced_files.h) from just before each is made until it
// takes its name or is removed, so that the handler of Ctrl-C and SIGTERM
// removes those a stopped run leaves. It lies right above the system's file
// system, so that every layer's temporary files pass through it.
#ifndef KVMEDIC_SAFEGUARDS_UNPLACED_FILE_SYSTEM_H_
#define KVMEDIC_SAFEGUARDS_UNPLACED_FILE_SYSTEM_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system_wrapper.h"

namespace kv {

class UnplacedFileSystem : public FileSystemWrapper {
 public:
  // `directory` is the folder the base file system's names are relative to,
  // as the system's calls take it ("."); `is_temporary` tells a temporary
  // name of the run's from the names of files that are in place.
  UnplacedFileSystem(FileSystem& base, std::string directory,
                     std::function<bool(const std::string& name)> is_temporary);

  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  Status Remove(const std::string& name) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;

 private:
  // `name` as the system's calls take it.
  std::string PathOf(const std::string& name) const;
  // Forgets `name` when it is a temporary one and `status` says it is gone.
  Status ForgetWhenGone(Status status, const std::string& name);

  std::string directory_;
  std::function<bool(const std::string&)> is_temporary_;
};

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_UNPLACED_FILE_SYSTEM_H_
