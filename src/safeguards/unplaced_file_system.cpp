#include "safeguards/unplaced_file_system.h"

#include "platform/errors.h"
#include "platform/unplaced_files.h"

namespace kv {

UnplacedFileSystem::UnplacedFileSystem(FileSystem& base, std::string directory,
                                       std::function<bool(const std::string& name)> is_temporary)
    : FileSystemWrapper(base),
      directory_(std::move(directory)),
      is_temporary_(std::move(is_temporary)) {}

std::string UnplacedFileSystem::PathOf(const std::string& name) const {
  const bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                        (name.size() > 1 && name[1] == ':');
  return absolute ? name : directory_ + "/" + name;
}

Status UnplacedFileSystem::ForgetWhenGone(Status status, const std::string& name) {
  if (status.ok() && is_temporary_(name)) ForgetUnplaced(PathOf(name));
  return status;
}

Status UnplacedFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  if (!is_temporary_(name)) return base_.CreateNew(name, file);
  // Noted before it is made, so that no moment is left in which the file is
  // there but not noted; a name that could not be made is not the run's.
  const std::string path = PathOf(name);
  NoteUnplaced(path);
  Status status = base_.CreateNew(name, file);
  if (!status.ok()) ForgetUnplaced(path);
  return status;
}

Status UnplacedFileSystem::Remove(const std::string& name) {
  return ForgetWhenGone(base_.Remove(name), name);
}

Status UnplacedFileSystem::Rename(const std::string& from, const std::string& to) {
  return ForgetWhenGone(base_.Rename(from, to), from);
}

Status UnplacedFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return ForgetWhenGone(base_.RenameNoReplace(from, to), from);
}

}  // namespace kv
