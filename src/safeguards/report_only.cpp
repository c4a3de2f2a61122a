/*
 * Lets a run go through its motions on a real file system while its own overrides change nothing
 * there. Opening a file for update becomes a read plus a question about write access, removal does
 * nothing and reports success, and the other overridden changes are refused. ForeseePutInPlace
 * asks the base file system about the names a real run would make or replace. The answers to both
 * kinds of question meet in one list of failures, where the first failure of a cause is kept.
 */
#include "safeguards/report_only.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/file_operations.h"
#include "platform/name_parts.h"
#include "safeguards/backups.h"

namespace kv {

// A name without a folder part gives "folder " alone, so names directly in the game's directory
// share one cause.
std::string ForeseenFailures::FolderCause(const std::string& name) {
  return "folder " + FolderOf(name);
}

void ForeseenFailures::Note(const Status& status, const std::string& operation,
                            const std::string& name, const std::string& cause) {
  if (status.ok()) return;
  // The cause alone decides, not the status or the name: a later failure with another error code
  // is dropped if its cause is already there.
  if (std::find(causes_.begin(), causes_.end(), cause) != causes_.end()) return;
  causes_.push_back(cause);
  lines_.push_back("Report only: a real run would fail with error " +
                   std::to_string(status.code()) + ", while " +
                   Named(status, operation, name).What());
}

Status ReportOnlyFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  // A failed read is returned and not noted, as it stops this run too; a refused write below is
  // only noted, and the caller gets its open file.
  if (Status error = base_.OpenForReading(name, file); !error.ok()) return error;
  foreseen_.Note(base_.CheckWrite(name), "opening", name, ForeseenFailures::FileCause(name));
  return Status();
}

Status ReportOnlyFileSystem::Remove(const std::string&) { return Status(); }

namespace {

// The refusal of a change: access denied, named as the system's failure of
// the change would be.
Status Refused(const FileOperation& operation, std::string_view name, std::string_view to = {}) {
  return Status(kAccessDenied, ActionText(operation, name, to));
}

}  // namespace

// The caller's file pointer is left untouched, as in every refusal here that takes no action on
// the base.
Status ReportOnlyFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>*) {
  return Refused(kCreating, name);
}
Status ReportOnlyFileSystem::Rename(const std::string& from, const std::string& to) {
  return Refused(kRenaming, from, to);
}
Status ReportOnlyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return Refused(kRenaming, from, to);
}
Status ReportOnlyFileSystem::HardLink(const std::string& from, const std::string& to) {
  return Refused(kLinking, from, to);
}
Status ReportOnlyFileSystem::CreateDirectory(const std::string& name) {
  return Refused(kCreating, name);
}
Status ReportOnlyFileSystem::RemoveDirectory(const std::string& name) {
  return Refused(kRemoving, name);
}
Status ReportOnlyFileSystem::SetAttributes(const std::string& name, const FileAttributes&, bool) {
  return Refused(kSettingOwnerAndMode, name);
}
Status ReportOnlyFileSystem::CopyExtendedAttributes(const std::string& from,
                                                    const std::string& to) {
  return Refused(kCopyingExtendedAttributes, from, to);
}

void ReportOnlyFileSystem::ForeseePutInPlace(const std::vector<FileImage*>& images,
                                             bool keep_backups) {
  bool replaces = false;
  for (FileImage* image : images) {
    if (!image->Changed()) continue;
    std::string target = image->name();
    // A link that cannot be followed is foreseen under its own name.
    if (!image->made() && !base_.ResolveLink(image->name(), &target).ok()) {
      // Set again so that nothing the failed call may have written to it is used.
      target = image->name();
    }
    const std::string temporary = InFolder(FolderOf(target), image->layout().temporary_name);
    foreseen_.Note(base_.CheckChange(temporary), "creating", temporary,
                   ForeseenFailures::FolderCause(temporary));
    // The temporary name lies in the target's folder, so both checks have the same cause: if
    // making the file was already foreseen to fail, this adds no second line.
    foreseen_.Note(base_.CheckChange(target), "renaming", temporary + " to " + target,
                   ForeseenFailures::FolderCause(target));
    replaces = replaces || !image->made();
  }
  if (!keep_backups || !replaces) return;
  // The run's folder is made in kvmedic-backup, and that in the game's
  // directory where it is not there yet.
  Lookup root = base_.Find(kBackupRoot);
  // Kept apart from "not found", which would wrongly lead to asking whether the folder can be
  // made.
  if (root.result == Lookup::Result::kCouldNotTell) {
    foreseen_.Note(root.status, "looking up", kBackupRoot, ForeseenFailures::BackupCause());
  } else if (root.found()) {
    // "new" only serves to ask about an entry inside the folder; nothing is made under that name.
    foreseen_.Note(base_.CheckChange(InFolder(root.name, "new")), "creating a folder in",
                   root.name, ForeseenFailures::BackupCause());
  } else {
    foreseen_.Note(base_.CheckChange(kBackupRoot), "creating", kBackupRoot,
                   ForeseenFailures::BackupCause());
  }
}

}  // namespace kv
