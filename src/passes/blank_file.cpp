#include "passes/blank_file.h"

#include <cstdint>
#include <vector>

namespace kv {

RecordFile OpenCreatingBlank(GameFiles& files, const DataFileSpec& layout, MendTally& mends) {
  if (!files.Exists(layout)) {
    RecordFile created = files.Create(layout.temporary_name, layout.record_size);
    const std::vector<std::uint8_t> blank(layout.record_size, 0);
    for (int index = 0; index < layout.record_count; ++index) {
      created.WriteRecord(index, blank);
    }
    created.Close();
    files.Replace(layout.temporary_name, layout.name);
    mends.Add();
  }
  return files.Open(layout);
}

}  // namespace kv
