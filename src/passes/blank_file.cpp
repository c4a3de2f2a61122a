#include "passes/blank_file.h"

#include <cstdint>
#include <vector>

namespace kv {

RecordFile OpenCreatingBlank(GameFiles& files, const DataFileSpec& spec,
                             const char* temporary_name) {
  if (!files.Exists(spec)) {
    RecordFile created = files.Create(temporary_name, spec.record_size);
    const std::vector<std::uint8_t> blank(spec.record_size, 0);
    for (int index = 0; index < spec.record_count; ++index) {
      created.WriteRecord(index, blank);
    }
    created.Close();
    files.Replace(temporary_name, spec.name);
  }
  return files.Open(spec);
}

}  // namespace kv
