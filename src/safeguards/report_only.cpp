#include "safeguards/report_only.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/name_parts.h"
#include "safeguards/backups.h"

namespace kv {

std::string ForeseenFailures::FolderCause(const std::string& name) {
  return "folder " + FolderOf(name);
}

void ForeseenFailures::Note(int code, const std::string& operation, const std::string& name,
                            const std::string& cause) {
  if (code == kNoError) return;
  if (std::find(causes_.begin(), causes_.end(), cause) != causes_.end()) return;
  causes_.push_back(cause);
  lines_.push_back("Report only: a real run would fail with error " + std::to_string(code) +
                   ", while " + FileError(code, operation, name).action);
}

int ReportOnlyFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  if (int error = base_.OpenForReading(name, file)) return error;
  foreseen_.Note(base_.CheckWrite(name), "opening", name, ForeseenFailures::FileCause(name));
  return kNoError;
}

int ReportOnlyFileSystem::Remove(const std::string&) { return kNoError; }

int ReportOnlyFileSystem::CreateNew(const std::string&, std::unique_ptr<File>*) {
  return kAccessDenied;
}
int ReportOnlyFileSystem::Rename(const std::string&, const std::string&) { return kAccessDenied; }
int ReportOnlyFileSystem::RenameNoReplace(const std::string&, const std::string&) {
  return kAccessDenied;
}
int ReportOnlyFileSystem::HardLink(const std::string&, const std::string&) { return kAccessDenied; }
int ReportOnlyFileSystem::CreateDirectory(const std::string&) { return kAccessDenied; }
int ReportOnlyFileSystem::RemoveDirectory(const std::string&) { return kAccessDenied; }
int ReportOnlyFileSystem::SetAttributes(const std::string&, const FileAttributes&, bool) {
  return kAccessDenied;
}
int ReportOnlyFileSystem::CopyExtendedAttributes(const std::string&, const std::string&) {
  return kAccessDenied;
}

void ReportOnlyFileSystem::ForeseePutInPlace(const std::vector<FileImage*>& images,
                                             bool keep_backups) {
  bool replaces = false;
  for (FileImage* image : images) {
    if (!image->Changed()) continue;
    std::string target = image->name();
    // A link that cannot be followed is foreseen under its own name.
    if (!image->made() && base_.ResolveLink(image->name(), &target) != kNoError) {
      target = image->name();
    }
    const std::string temporary = InFolder(FolderOf(target), image->layout().temporary_name);
    foreseen_.Note(base_.CheckChange(temporary), "creating", temporary,
                   ForeseenFailures::FolderCause(temporary));
    foreseen_.Note(base_.CheckChange(target), "renaming", temporary + " to " + target,
                   ForeseenFailures::FolderCause(target));
    replaces = replaces || !image->made();
  }
  if (!keep_backups || !replaces) return;
  // The run's folder is made in kvmedic-backup, and that in the game's
  // directory where it is not there yet.
  Lookup root = base_.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) {
    foreseen_.Note(root.error, "looking up", kBackupRoot, ForeseenFailures::BackupCause());
  } else if (root.found()) {
    foreseen_.Note(base_.CheckChange(InFolder(root.name, "new")), "creating a folder in",
                   root.name, ForeseenFailures::BackupCause());
  } else {
    foreseen_.Note(base_.CheckChange(kBackupRoot), "creating", kBackupRoot,
                   ForeseenFailures::BackupCause());
  }
  NotedFailures().clear();
}

}  // namespace kv
