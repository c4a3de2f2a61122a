#include "safeguards/report_only.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/name_parts.h"
#include "safeguards/backups.h"

namespace kv {

void ReportOnlyFileSystem::Foresee(int code, const std::string& operation, const std::string& name) {
  if (code == kNoError) return;
  std::string line = "Report only: a real run would fail with error " + std::to_string(code) +
                     ", while " + FileError(code, operation, name).action;
  if (std::find(foreseen_.begin(), foreseen_.end(), line) == foreseen_.end()) {
    foreseen_.push_back(std::move(line));
  }
}

int ReportOnlyFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  if (int error = base_.OpenForReading(name, file)) return error;
  Foresee(base_.CheckWrite(name), "opening", name);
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
    Foresee(base_.CheckChange(temporary), "creating", temporary);
    Foresee(base_.CheckChange(target), "renaming", temporary + " to " + target);
    replaces = replaces || !image->made();
  }
  if (!keep_backups || !replaces) return;
  // The run's folder is made in kvmedic-backup, and that in the game's
  // directory where it is not there yet.
  Lookup root = base_.Find(kBackupRoot);
  if (root.result == Lookup::Result::kCouldNotTell) {
    Foresee(root.error, "looking up", kBackupRoot);
  } else if (root.found()) {
    Foresee(base_.CheckChange(InFolder(root.name, "new")), "creating a folder in", root.name);
  } else {
    Foresee(base_.CheckChange(kBackupRoot), "creating", kBackupRoot);
  }
  NotedFailures().clear();
}

}  // namespace kv
