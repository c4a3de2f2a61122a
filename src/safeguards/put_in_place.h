// Puts the run's changes on disk: each data file whose bytes the run changed
// is put in place once, whole, so that a kill or a power cut leaves it
// either as it was or as the run left it, never part of each. In order:
//   1. each changed file is written whole under its temporary name (made
//      afresh, in the folder of the file it replaces: the target, where the
//      data file is a symbolic link), flushed, and given the extended
//      attributes, owner, group and mode of the file it replaces (a file
//      made where none was: those of KVDATA.DAT);
//   2. with -K, each file about to be replaced is kept in the backup folder,
//      and each file about to be made is listed there, and the folder is
//      flushed (Backups);
//   3. the log's lines reach the log file, flushed;
//   4. each file is renamed over the one it replaces (a file made: with a
//      rename that never replaces);
//   5. each folder that took a new file is flushed, once.
// A file whose bytes did not change is neither written nor flushed. Until
// the first rename a failure leaves every data file as it was and removes
// the temporary files and backups made; a rename that fails leaves the
// files renamed before it wholly new and the others as they were, and the
// log says which were put in place.
#ifndef KVMEDIC_SAFEGUARDS_PUT_IN_PLACE_H_
#define KVMEDIC_SAFEGUARDS_PUT_IN_PLACE_H_

#include <functional>
#include <string>
#include <vector>

#include "database/file_image.h"
#include "platform/file_system.h"
#include "safeguards/backups.h"

namespace kv {

struct PutInPlaceSteps {
  // Null without -K.
  Backups* backups = nullptr;
  // Writes and flushes the log; throws RunTimeError when it cannot.
  std::function<void()> log_ahead;
  // Logs one report line.
  std::function<void(const std::string&)> log_line;
};

// Puts each changed one of `images` in place as above, then closes every
// image's file; throws RunTimeError, naming the file, on failure.
void PutInPlace(FileSystem& files, const std::vector<FileImage*>& images,
                const PutInPlaceSteps& steps);

// Closes the files the images were read from, without putting anything in
// place; throws RunTimeError for a close that fails.
void CloseImages(const std::vector<FileImage*>& images);

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_PUT_IN_PLACE_H_
