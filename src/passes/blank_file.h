// A trader file that is missing is made afresh, of blank records. It is laid
// down whole under a temporary name and then renamed into place, so that a
// failure part way (a full disk) never leaves a short file behind: a short
// file would stop the game and every later run with error 100.
#ifndef KVMEDIC_PASSES_BLANK_FILE_H_
#define KVMEDIC_PASSES_BLANK_FILE_H_

#include "database/game_files.h"
#include "database/record_file.h"
#include "passes/mend_tally.h"

namespace kv {

// Opens `layout`'s file for update; when its lookup says it is not there,
// first writes `layout.record_count` blank records into a new
// `layout.temporary_name`, flushes it to disk, gives it the owner, group and
// mode of KVDATA.DAT and renames it to `layout.name`, never over a file that
// has taken the name meanwhile; the file made counts as one mend. A failure
// removes the temporary file and throws RunTimeError; a lookup that could not
// tell throws its number.
RecordFile OpenCreatingBlank(GameFiles& files, const DataFileSpec& layout, MendTally& mends);

}  // namespace kv

#endif  // KVMEDIC_PASSES_BLANK_FILE_H_
