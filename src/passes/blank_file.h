// A trader file that is missing is made afresh, of blank records. The run
// puts it in place whole with its other changes, under a temporary name
// first and then with a rename that never replaces, so that a failure part
// way (a full disk) never leaves a short file behind: a short file would
// stop the game and every later run with error 100.
#ifndef KVMEDIC_PASSES_BLANK_FILE_H_
#define KVMEDIC_PASSES_BLANK_FILE_H_

#include "database/game_files.h"
#include "database/record_file.h"
#include "passes/mend_tally.h"

namespace kv {

// Opens `layout`'s file for update; when its lookup says it is not there,
// first makes it of `layout.record_count` blank records (it takes the owner,
// group and mode of KVDATA.DAT when it is put in place); the file made
// counts as one mend. A lookup that could not tell throws its number.
RecordFile OpenCreatingBlank(GameFiles& files, const DataFileLayout& layout, MendTally& mends);

}  // namespace kv

#endif  // KVMEDIC_PASSES_BLANK_FILE_H_
