#include "passes/blank_file.h"

namespace kv {

RecordFile OpenCreatingBlank(GameFiles& files, const DataFileSpec& layout, MendTally& mends) {
  if (!files.Exists(layout)) {
    files.MakeBlank(layout);
    mends.Add();
  }
  return files.Open(layout);
}

}  // namespace kv
