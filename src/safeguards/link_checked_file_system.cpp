#include "safeguards/link_checked_file_system.h"

#include "platform/errors.h"
#include "platform/name_parts.h"

namespace kv {

int LinkCheckedFileSystem::Checked(const std::string& name, bool folder_only) {
  refusal_.clear();
  const std::string followed = folder_only ? FolderOf(name) : name;
  if (followed.empty()) return kNoError;  // the game's directory itself
  refusal_ = check_(followed);
  return refusal_.empty() ? kNoError : kAccessDenied;
}

std::string LinkCheckedFileSystem::LastErrorText() {
  return refusal_.empty() ? base_.LastErrorText() : refusal_;
}

Lookup LinkCheckedFileSystem::Find(const std::string& name) {
  // A lookup looks at the name itself, not where it leads.
  if (int error = Checked(name, true)) return {Lookup::Result::kCouldNotTell, std::string(), error};
  return base_.Find(name);
}

int LinkCheckedFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  if (int error = Checked(name, false)) return error;
  return base_.OpenForUpdate(name, file);
}

int LinkCheckedFileSystem::OpenForReading(const std::string& name, std::unique_ptr<File>* file) {
  if (int error = Checked(name, false)) return error;
  return base_.OpenForReading(name, file);
}

int LinkCheckedFileSystem::CheckWrite(const std::string& name) {
  if (int error = Checked(name, false)) return error;
  return base_.CheckWrite(name);
}

int LinkCheckedFileSystem::HardLink(const std::string& from, const std::string& to) {
  // The link's source is reached through its name (a link is not followed
  // at it, but its folders are); the new name through its folders.
  if (int error = Checked(from, true)) return error;
  if (int error = Checked(to, true)) return error;
  return base_.HardLink(from, to);
}

int LinkCheckedFileSystem::CopyExtendedAttributes(const std::string& from, const std::string& to) {
  // Both are read or written by name, following links.
  if (int error = Checked(from, false)) return error;
  if (int error = Checked(to, false)) return error;
  return base_.CopyExtendedAttributes(from, to);
}

int LinkCheckedFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  // Made without following a link at the name.
  if (int error = Checked(name, true)) return error;
  return base_.CreateNew(name, file);
}

int LinkCheckedFileSystem::Remove(const std::string& name) {
  if (int error = Checked(name, true)) return error;
  return base_.Remove(name);
}

int LinkCheckedFileSystem::Rename(const std::string& from, const std::string& to) {
  if (int error = Checked(from, true)) return error;
  if (int error = Checked(to, true)) return error;
  return base_.Rename(from, to);
}

int LinkCheckedFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (int error = Checked(from, true)) return error;
  if (int error = Checked(to, true)) return error;
  return base_.RenameNoReplace(from, to);
}

int LinkCheckedFileSystem::SyncDirectory(const std::string& folder) {
  if (int error = Checked(folder, false)) return error;
  return base_.SyncDirectory(folder);
}

int LinkCheckedFileSystem::CreateDirectory(const std::string& name) {
  if (int error = Checked(name, true)) return error;
  return base_.CreateDirectory(name);
}

int LinkCheckedFileSystem::RemoveDirectory(const std::string& name) {
  if (int error = Checked(name, true)) return error;
  return base_.RemoveDirectory(name);
}

int LinkCheckedFileSystem::ListFolder(const std::string& name,
                                      std::vector<std::string>* names) {
  if (int error = Checked(name, false)) return error;
  return base_.ListFolder(name, names);
}

int LinkCheckedFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  if (int error = Checked(name, false)) return error;
  return base_.Identity(name, identity);
}

int LinkCheckedFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  if (int error = Checked(name, false)) return error;
  return base_.Attributes(name, attributes);
}

int LinkCheckedFileSystem::SetAttributes(const std::string& name,
                                         const FileAttributes& attributes, bool with_time) {
  // Given to the name itself, never to what a link at it points to.
  if (int error = Checked(name, true)) return error;
  return base_.SetAttributes(name, attributes, with_time);
}

int LinkCheckedFileSystem::ResolveLink(const std::string& name, std::string* target) {
  if (int error = Checked(name, false)) return error;
  return base_.ResolveLink(name, target);
}

int LinkCheckedFileSystem::CheckChange(const std::string& name) {
  if (int error = Checked(name, true)) return error;
  return base_.CheckChange(name);
}

}  // namespace kv
