#include "safeguards/put_in_place.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "database/data_file_layout.h"
#include "platform/errors.h"
#include "platform/name_parts.h"

namespace kv {

namespace {

// One changed file on its way into place.
struct Placement {
  FileImage* image;
  std::string target;     // the name it replaces, or takes where none was
  std::string temporary;  // beside the target
  bool written = false;   // the temporary file has been made
  bool renamed = false;
};

// The owner, group and mode a file made where none was takes: those of
// KVDATA.DAT, which the game already writes.
FileAttributes MainFileAttributes(FileSystem& files) {
  Lookup main = files.Find(kMainFile.name);
  if (main.result == Lookup::Result::kCouldNotTell) {
    throw RunTimeError(Named(main.status, "looking up", kMainFile.name));
  }
  FileAttributes attributes;
  if (!main.found()) return attributes;
  ThrowIfFailed(files.Attributes(main.name, &attributes), "looking up", main.name);
  return attributes;
}

// Writes the image whole under the temporary name, made afresh: whatever
// stands under the name (a stale file, a link) is removed first, and the
// file is made exclusively without following a link.
void WriteTemporary(FileSystem& files, Placement& placement, const FileAttributes& attributes) {
  const std::string& temporary = placement.temporary;
  Status removed = files.Remove(temporary);
  if (removed.code() != kFileNotFound) ThrowIfFailed(removed, "removing", temporary);
  std::unique_ptr<File> out;
  ThrowIfFailed(files.CreateNew(temporary, &out), "creating", temporary);
  placement.written = true;
  const char* operation = "writing";
  Status error = placement.image->WriteTo(*out);
  if (error.ok()) {
    operation = "flushing";
    error = out->Sync();
  }
  if (error.ok()) {
    operation = "closing";
    error = out->Close();
  }
  ThrowIfFailed(error, operation, temporary);
  out.reset();
  if (!placement.image->made()) {
    ThrowIfFailed(files.CopyExtendedAttributes(placement.target, temporary),
                  "copying the extended attributes of", placement.target + " to " + temporary);
  }
  ThrowIfFailed(files.SetAttributes(temporary, attributes, false),
                "setting the owner and mode of", temporary);
}

// Removes the temporary files that were not renamed; a failure of the
// removal is ignored (the run ends with the first one).
void Discard(FileSystem& files, std::vector<Placement>& placements) {
  for (Placement& placement : placements) {
    if (placement.written && !placement.renamed) files.Remove(placement.temporary).IgnoreError();
    placement.written = placement.renamed;
  }
}

void DropBackups(const PutInPlaceSteps& steps, const std::vector<Placement>& placements) {
  if (steps.backups == nullptr) return;
  for (const Placement& placement : placements) {
    if (!placement.renamed) steps.backups->Drop(placement.image->name());
  }
}

// Flushes each folder that took a new name, once.
Status SyncFolders(FileSystem& files, const std::vector<Placement>& placements,
                   std::string* failed) {
  std::vector<std::string> flushed;
  for (const Placement& placement : placements) {
    if (!placement.renamed) continue;
    const std::string folder = FolderOf(placement.target);
    if (std::find(flushed.begin(), flushed.end(), folder) != flushed.end()) continue;
    flushed.push_back(folder);
    if (Status error = files.SyncDirectory(folder); !error.ok()) {
      *failed = placement.target;
      return error;
    }
  }
  return Status();
}

}  // namespace

void CloseImages(const std::vector<FileImage*>& images) {
  for (FileImage* image : images) {
    ThrowIfFailed(image->CloseSource(), "closing", image->name());
  }
}

void PutInPlace(FileSystem& files, const std::vector<FileImage*>& images,
                const PutInPlaceSteps& steps) {
  std::vector<Placement> placements;
  for (FileImage* image : images) {
    if (!image->Changed()) continue;
    Placement placement{image, image->name(), ""};
    if (!image->made()) {
      ThrowIfFailed(files.ResolveLink(image->name(), &placement.target), "looking up",
                    image->name());
    }
    placement.temporary = InFolder(FolderOf(placement.target), image->layout().temporary_name);
    placements.push_back(std::move(placement));
  }
  try {
    std::optional<FileAttributes> main_file;
    for (Placement& placement : placements) {
      FileAttributes attributes;
      if (placement.image->made()) {
        if (!main_file) main_file = MainFileAttributes(files);
        attributes = *main_file;
      } else {
        ThrowIfFailed(files.Attributes(placement.target, &attributes), "looking up",
                      placement.target);
      }
      WriteTemporary(files, placement, attributes);
    }
    CloseImages(images);
    if (placements.empty()) return;
    if (steps.backups != nullptr) {
      std::vector<BackupSource> sources;
      std::vector<std::string> created;
      for (const Placement& placement : placements) {
        if (placement.image->made()) {
          created.push_back(placement.target);
        } else {
          sources.push_back({placement.image->name(), placement.target});
        }
      }
      steps.backups->WriteBackupFolder(sources, created);
    }
    try {
      steps.log_ahead();
    } catch (const RunTimeError&) {
      DropBackups(steps, placements);
      throw;
    }
  } catch (const RunTimeError&) {
    Discard(files, placements);
    throw;
  }

  for (Placement& placement : placements) {
    Status error = placement.image->made()
                       ? files.RenameNoReplace(placement.temporary, placement.target)
                       : files.Rename(placement.temporary, placement.target);
    if (error.ok()) {
      placement.renamed = true;
      continue;
    }
    // The rename's failure is the one reported; those of the cleanup after
    // it are dropped.
    RunTimeError failure(Named(error, "renaming", placement.temporary + " to " + placement.target));
    Discard(files, placements);
    DropBackups(steps, placements);
    std::string placed;
    for (const Placement& done : placements) {
      if (done.renamed) placed += " " + done.target;
    }
    std::string ignored;
    SyncFolders(files, placements, &ignored).IgnoreError();
    steps.log_line("Put in place before the failure:" +
                   (placed.empty() ? std::string(" none") : placed));
    throw failure;
  }
  std::string failed;
  if (Status error = SyncFolders(files, placements, &failed); !error.ok()) {
    throw RunTimeError(Named(error, "flushing the folder of", failed));
  }
}

}  // namespace kv
