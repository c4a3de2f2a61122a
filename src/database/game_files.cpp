/*
 * Gives each data file layout one slot in an array of images and fills it on first use, with the
 * records of the file found or with blank ones. Slots follow the order of kDataFiles. Once a slot
 * is filled, opens and existence checks answer from it without another lookup on disk. The other
 * functions tell the game's files from the rest, by name or by file identity.
 */
#include "database/game_files.h"

#include <algorithm>
#include <iterator>

#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "platform/file_operations.h"
#include "platform/name_parts.h"

namespace kv {

bool IsDataFileName(std::string_view name) {
  return std::any_of(std::begin(kDataFiles), std::end(kDataFiles),
                     [&](const DataFileLayout* layout) { return EqualIgnoringCase(layout->name, name); });
}

bool IsGameFilePath(std::string_view name) {
  // Either separator ends a folder part, so GAME\kvdata.dat is compared as kvdata.dat; a name with
  // neither is compared whole.
  std::size_t slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return std::any_of(std::begin(kDataFiles), std::end(kDataFiles), [&](const DataFileLayout* layout) {
    return EqualIgnoringCase(layout->name, last) || EqualIgnoringCase(layout->temporary_name, last);
  });
}

GameFiles::GameFiles(FileSystem& file_system) : file_system_(file_system) {}

Lookup GameFiles::Find(const DataFileLayout& layout) { return file_system_.Find(layout.name); }

Lookup GameFiles::FindOrThrow(const std::string& name) {
  Lookup found = file_system_.Find(name);
  if (found.result == Lookup::Result::kCouldNotTell) {
    throw RunTimeError(Named(found.status, "looking up", name));
  }
  return found;
}

std::unique_ptr<FileImage>& GameFiles::ImageOf(const DataFileLayout& layout) {
  for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
    // Layouts are matched by address, so a copy with equal fields finds no slot and ends in the
    // throw below.
    if (kDataFiles[i] == &layout) return images_[i];
  }
  throw RunTimeError(Status(kAccessDenied, ActionText(kOpening, layout.name)));
}

RecordFile GameFiles::Open(const DataFileLayout& layout) {
  RecordFile file;
  ThrowIfFailed(TryOpen(layout, &file), "opening", layout.name);
  return file;
}

Status GameFiles::TryOpen(const DataFileLayout& layout, RecordFile* file) {
  std::unique_ptr<FileImage>& image = ImageOf(layout);
  if (!image) {
    Lookup found = Find(layout);
    if (found.result == Lookup::Result::kCouldNotTell) return found.status;
    if (!found.found()) return Status(kFileNotFound, ActionText(kOpening, layout.name));
    std::unique_ptr<File> handle;
    Status error = file_system_.OpenForUpdate(found.name, &handle);
    if (!error.ok()) return error;
    // A failed read of the records throws out of TryOpen instead of returning a status. The slot
    // is then still empty, so a later open starts again from the lookup.
    image = std::make_unique<FileImage>(std::move(handle), found.name, layout);
  }
  *file = RecordFile(*image);
  return Status();
}

bool GameFiles::Exists(const DataFileLayout& layout) {
  // The slot is asked first because a file from MakeBlank may not be on disk yet.
  return ImageOf(layout) != nullptr || FindOrThrow(layout.name).found();
}

void GameFiles::MakeBlank(const DataFileLayout& layout) {
  std::unique_ptr<FileImage>& image = ImageOf(layout);
  // Only the slot is checked, not the disk, so the caller must already know that no file exists.
  // An image already held keeps its changes.
  if (!image) image = std::make_unique<FileImage>(layout.name, layout);
}

std::vector<FileImage*> GameFiles::Images() {
  std::vector<FileImage*> images;
  for (std::unique_ptr<FileImage>& image : images_) {
    // The slots keep ownership; the pointers handed out last no longer than this object.
    if (image) images.push_back(image.get());
  }
  return images;
}

bool GameFiles::HoldsFile(File& file) {
  FileIdentity identity;
  if (!file.Identity(&identity).ok()) return true;  // cannot tell it apart
  for (const DataFileLayout* layout : kDataFiles) {
    for (const char* name : {layout->name, layout->temporary_name}) {
      Lookup found = FindOrThrow(name);
      FileIdentity game;
      // A name that leads nowhere (a link whose target is gone) is no file.
      if (found.found() && file_system_.Identity(found.name, &game).ok() && game == identity) {
        return true;
      }
    }
  }
  return false;
}

void GameFiles::RemoveQuietly(const std::string& name) {
  Lookup found = FindOrThrow(name);
  // Removal uses the name as found, whose letter case may differ from the one asked for.
  if (found.found()) file_system_.Remove(found.name).IgnoreError();
}

}  // namespace kv
