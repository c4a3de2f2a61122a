// The operations that an error line names after "While ": what the tool was
// doing on which file when the system refused ("While renaming KVDATA.NEW to
// KVDATA.DAT"). The manual lists each of them. A file system names the
// failures of its calls so:
//   opening NAME          OpenForUpdate, OpenForReading
//   creating NAME         CreateNew, CreateDirectory
//   reading NAME          ReadAt, Length, NextData
//   writing NAME          WriteAt, Append, AppendOnALineOfItsOwn, Truncate
//   flushing NAME         Sync, SyncDirectory ("the game directory" for "")
//   closing NAME          Close
//   removing NAME         Remove, RemoveDirectory
//   listing NAME          ListFolder
//   renaming FROM to TO   Rename, RenameNoReplace
//   linking FROM to TO    HardLink
//   copying the extended attributes of FROM to TO   CopyExtendedAttributes
//   looking up NAME       Find, Identity (of a name or of an open file),
//                         Attributes, ResolveLink
//   setting the owner and mode of NAME   SetAttributes
// CheckChange and CheckWrite only foresee a failure of the change the caller
// would make: their failures name no operation, the caller does.
#ifndef KVMEDIC_PLATFORM_FILE_OPERATIONS_H_
#define KVMEDIC_PLATFORM_FILE_OPERATIONS_H_

#include <string>
#include <string_view>

namespace kv {

struct FileOperation {
  const char* verb;
  // Whether it names the file it starts from and the one it makes: "NAME to NAME".
  bool two_names;
};

inline constexpr FileOperation kOpening{"opening", false};
inline constexpr FileOperation kCreating{"creating", false};
inline constexpr FileOperation kReading{"reading", false};
inline constexpr FileOperation kWriting{"writing", false};
inline constexpr FileOperation kFlushing{"flushing", false};
inline constexpr FileOperation kClosing{"closing", false};
inline constexpr FileOperation kRemoving{"removing", false};
inline constexpr FileOperation kListing{"listing", false};
inline constexpr FileOperation kRenaming{"renaming", true};
inline constexpr FileOperation kLinking{"linking", true};
inline constexpr FileOperation kLookingUp{"looking up", false};
inline constexpr FileOperation kSettingOwnerAndMode{"setting the owner and mode of", false};
inline constexpr FileOperation kCopyingExtendedAttributes{"copying the extended attributes of",
                                                          true};

// Every operation above, in the manual's order.
inline constexpr const FileOperation* kFileOperations[] = {
    &kOpening,  &kCreating, &kReading,   &kWriting,   &kFlushing,
    &kClosing,  &kRemoving, &kListing,   &kRenaming,  &kLinking,
    &kLookingUp, &kSettingOwnerAndMode, &kCopyingExtendedAttributes,
};

// The name an error line gives the game's directory itself.
inline constexpr std::string_view kGameDirectoryName = "the game directory";

// How an error line names the folder `folder`: "" is the game's directory.
inline std::string_view FolderName(std::string_view folder) {
  return folder.empty() ? kGameDirectoryName : folder;
}

// "renaming A to B", "reading A": what `operation` was doing on `name` (and
// `to`, for an operation of two names).
inline std::string ActionText(const FileOperation& operation, std::string_view name,
                              std::string_view to = {}) {
  std::string text = std::string(operation.verb) + " " + std::string(name);
  if (operation.two_names) text += " to " + std::string(to);
  return text;
}

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_FILE_OPERATIONS_H_
