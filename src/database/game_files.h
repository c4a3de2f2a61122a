// The game's files as the passes see them: which files there are, the image
// of each one the run works on (read once, when the run first opens it, and
// shared by every later open) and the files made where none were. Passes
// never reach the file system themselves; they ask here.
#ifndef KVMEDIC_DATABASE_GAME_FILES_H_
#define KVMEDIC_DATABASE_GAME_FILES_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/data_file_layout.h"
#include "database/file_image.h"
#include "database/record_file.h"
#include "platform/file_system.h"

namespace kv {

// Whether `name` is one of the data files, ignoring case.
bool IsDataFileName(std::string_view name);
// Whether the last part of the path `name` is a data file, or a temporary
// file that becomes one: no log may be written into such a file, even before
// it exists.
bool IsGameFilePath(std::string_view name);

class GameFiles {
 public:
  explicit GameFiles(FileSystem& file_system);

  // Looks up `layout`'s file: found (by the name it is found by), not there,
  // or could not tell.
  Lookup Find(const DataFileLayout& layout);
  // Looks `name` up; a lookup that could not tell throws RunTimeError with
  // its number.
  Lookup FindOrThrow(const std::string& name);
  // Opens an existing data file for update, by the name it is found by, and
  // reads its records; a later open of the same file sees what the run has
  // written to it so far. Throws RunTimeError on failure.
  RecordFile Open(const DataFileLayout& layout);
  // As Open, but an open that fails returns its failure instead of
  // throwing. A lookup that could not tell is a failed open with the
  // lookup's failure; a file that is not there is kFileNotFound.
  Status TryOpen(const DataFileLayout& layout, RecordFile* file);
  // Whether `layout`'s file is there (or has been made by the run); a lookup
  // that could not tell throws RunTimeError with its number.
  bool Exists(const DataFileLayout& layout);
  // Makes `layout`'s file, of blank records, where none is: it is put in
  // place, never over a file, with the run's other changes.
  void MakeBlank(const DataFileLayout& layout);

  // The images the run has read or made, in the order of kDataFiles.
  std::vector<FileImage*> Images();

  // Whether the open `file` is one of the game's files (a data file or the
  // temporary file of one), whatever name reached it: decided by which file
  // it is, so that other letter cases, dropped trailing dots, hard links and
  // symbolic links are all caught. A lookup that could not tell throws.
  bool HoldsFile(File& file);

  // Removes `name` in any letter case; a missing file or a failure of the
  // removal is ignored. A lookup that could not tell throws RunTimeError.
  void RemoveQuietly(const std::string& name);

  FileSystem& file_system() { return file_system_; }

 private:
  std::unique_ptr<FileImage>& ImageOf(const DataFileLayout& layout);

  FileSystem& file_system_;
  std::unique_ptr<FileImage> images_[std::size(kDataFiles)];
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_GAME_FILES_H_
