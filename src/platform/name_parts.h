// The folder part of a file system's name, and a name in a folder: names
// hold folders with "/" on every system ("kvmedic-backup/20261223-132956").
#ifndef KVMEDIC_PLATFORM_NAME_PARTS_H_
#define KVMEDIC_PLATFORM_NAME_PARTS_H_

#include <string>

namespace kv {

// The folder part of `name`: "" for a name of the game's directory, "/" for
// a name in the root folder.
inline std::string FolderOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : name.substr(0, slash);
}

// `name` in `folder`, as FolderOf gives a folder.
inline std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_NAME_PARTS_H_
