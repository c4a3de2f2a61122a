/*
 * Puts a path check in front of a file system: each method passes its names to Checked, and only
 * when none is refused hands the call unchanged to base_. What differs between the methods is how
 * much of a name is checked. Calls that act on the name itself have only its folder checked, while
 * calls that follow a link at the name, or enter a folder, have the full name checked. A method
 * that takes two names checks both before base_ is called, so a refusal of either changes nothing
 * on disk.
 */
#include "safeguards/link_checked_file_system.h"

#include "platform/name_parts.h"

namespace kv {

// `checked` is the path put to check_; `name` and `to` only word the message, so the second check
// of a rename still reports both names. For "a/b" the path tested is "a" with `folder_only`, else
// "a/b". An empty answer from check_ means allowed, any other text is the reason for the refusal.
Status LinkCheckedFileSystem::Checked(const std::string& checked, bool folder_only,
                                      const FileOperation* operation, std::string_view name,
                                      std::string_view to) {
  const std::string followed = folder_only ? FolderOf(checked) : checked;
  if (followed.empty()) return Status();  // the game's directory itself
  std::string refusal = check_(followed);
  if (refusal.empty()) return Status();
  // With a null `operation` the action text stays empty and the refusal alone explains the
  // failure.
  return Status(kAccessDenied, operation ? ActionText(*operation, name, to) : std::string(),
                std::move(refusal));
}

Lookup LinkCheckedFileSystem::Find(const std::string& name) {
  // A lookup looks at the name itself, not where it leads.
  if (Status error = Checked(name, true, &kLookingUp, name); !error.ok()) {
    // Reported as "could not tell", not as absent: a caller such as Backups::MakeFolder then stops
    // with this status and does not go on to create the name.
    return {Lookup::Result::kCouldNotTell, std::string(), error};
  }
  return base_.Find(name);
}

Status LinkCheckedFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  // Opening follows a link at the name, so the full name is checked and not just its folder.
  if (Status error = Checked(name, false, &kOpening, name); !error.ok()) return error;
  return base_.OpenForUpdate(name, file);
}

Status LinkCheckedFileSystem::OpenForReading(const std::string& name, std::unique_ptr<File>* file) {
  if (Status error = Checked(name, false, &kOpening, name); !error.ok()) return error;
  return base_.OpenForReading(name, file);
}

Status LinkCheckedFileSystem::CheckWrite(const std::string& name) {
  // No operation is given, as this call only asks whether a write would be possible.
  if (Status error = Checked(name, false, nullptr, name); !error.ok()) return error;
  return base_.CheckWrite(name);
}

Status LinkCheckedFileSystem::HardLink(const std::string& from, const std::string& to) {
  // The link's source is reached through its name (a link is not followed
  // at it, but its folders are); the new name through its folders.
  if (Status error = Checked(from, true, &kLinking, from, to); !error.ok()) return error;
  // Backups::Keep takes any failure here as a link that could not be made and turns to CopyWhole,
  // whose calls are checked in their turn when they go through this class.
  if (Status error = Checked(to, true, &kLinking, from, to); !error.ok()) return error;
  return base_.HardLink(from, to);
}

Status LinkCheckedFileSystem::CopyExtendedAttributes(const std::string& from,
                                                     const std::string& to) {
  // Both are read or written by name, following links.
  if (Status error = Checked(from, false, &kCopyingExtendedAttributes, from, to); !error.ok()) {
    return error;
  }
  if (Status error = Checked(to, false, &kCopyingExtendedAttributes, from, to); !error.ok()) {
    return error;
  }
  return base_.CopyExtendedAttributes(from, to);
}

Status LinkCheckedFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  // Made without following a link at the name.
  if (Status error = Checked(name, true, &kCreating, name); !error.ok()) return error;
  return base_.CreateNew(name, file);
}

Status LinkCheckedFileSystem::Remove(const std::string& name) {
  // Only the folder is checked, so a link standing at the name can be removed wherever it leads.
  // CopyWhole and WriteListFile clear a leftover temporary name this way before creating it anew.
  if (Status error = Checked(name, true, &kRemoving, name); !error.ok()) return error;
  return base_.Remove(name);
}

Status LinkCheckedFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Status error = Checked(from, true, &kRenaming, from, to); !error.ok()) return error;
  // A rename moves or replaces the names themselves, so a link at either end is not followed and
  // the folders are enough.
  if (Status error = Checked(to, true, &kRenaming, from, to); !error.ok()) return error;
  return base_.Rename(from, to);
}

Status LinkCheckedFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (Status error = Checked(from, true, &kRenaming, from, to); !error.ok()) return error;
  if (Status error = Checked(to, true, &kRenaming, from, to); !error.ok()) return error;
  return base_.RenameNoReplace(from, to);
}

Status LinkCheckedFileSystem::SyncDirectory(const std::string& folder) {
  // An empty `folder` is the game's directory, which Checked lets through; FolderName supplies the
  // wording for the message.
  if (Status error = Checked(folder, false, &kFlushing, FolderName(folder)); !error.ok()) {
    return error;
  }
  return base_.SyncDirectory(folder);
}

Status LinkCheckedFileSystem::CreateDirectory(const std::string& name) {
  // The new folder's own name has nothing to follow yet, so what matters is where it is made.
  if (Status error = Checked(name, true, &kCreating, name); !error.ok()) return error;
  return base_.CreateDirectory(name);
}

Status LinkCheckedFileSystem::RemoveDirectory(const std::string& name) {
  if (Status error = Checked(name, true, &kRemoving, name); !error.ok()) return error;
  return base_.RemoveDirectory(name);
}

Status LinkCheckedFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  // Listing enters the folder, so its own name is checked as well as those above it.
  if (Status error = Checked(name, false, &kListing, name); !error.ok()) return error;
  return base_.ListFolder(name, names);
}

Status LinkCheckedFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  // Identity tells which file a name leads to, so the full name is checked, unlike in Find.
  if (Status error = Checked(name, false, &kLookingUp, name); !error.ok()) return error;
  return base_.Identity(name, identity);
}

Status LinkCheckedFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  // Reading attributes checks the full name, while SetAttributes checks the folder only; the two
  // are not interchangeable for a name that is a link.
  if (Status error = Checked(name, false, &kLookingUp, name); !error.ok()) return error;
  return base_.Attributes(name, attributes);
}

Status LinkCheckedFileSystem::SetAttributes(const std::string& name,
                                            const FileAttributes& attributes, bool with_time) {
  // Given to the name itself, never to what a link at it points to.
  if (Status error = Checked(name, true, &kSettingOwnerAndMode, name); !error.ok()) return error;
  return base_.SetAttributes(name, attributes, with_time);
}

Status LinkCheckedFileSystem::ResolveLink(const std::string& name, std::string* target) {
  if (Status error = Checked(name, false, &kLookingUp, name); !error.ok()) return error;
  return base_.ResolveLink(name, target);
}

Status LinkCheckedFileSystem::CheckChange(const std::string& name) {
  // The counterpart of CheckWrite for a change to the name itself: folder only, and again without
  // an operation to name.
  if (Status error = Checked(name, true, nullptr, name); !error.ok()) return error;
  return base_.CheckChange(name);
}

}  // namespace kv
