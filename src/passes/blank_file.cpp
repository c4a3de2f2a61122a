/*
 * Makes an absent file blank and tallies it, then opens either kind alike.
 */
#include "passes/blank_file.h"

namespace kv {

RecordFile OpenCreatingBlank(GameFiles& files, const DataFileLayout& layout, MendTally& mends) {
  if (!files.Exists(layout)) {
    files.MakeBlank(layout);
    mends.Add();
  }
  return files.Open(layout);
}

}  // namespace kv
