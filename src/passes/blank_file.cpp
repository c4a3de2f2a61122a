#include "passes/blank_file.h"

#include <cstdint>
#include <vector>

#include "platform/errors.h"

namespace kv {

namespace {

// The owner, group and mode a new trader file takes: those of KVDATA.DAT,
// which the game already writes.
FileAttributes MainFileAttributes(GameFiles& files) {
  Lookup main = files.FindOrThrow(kMainFile.name);
  if (!main.found()) return FileAttributes{};
  return files.AttributesOf(main.name);
}

void WriteBlankFile(GameFiles& files, const DataFileSpec& layout) {
  FileAttributes attributes = MainFileAttributes(files);
  RecordFile created = files.MakeTemporary(layout.temporary_name, layout.record_size);
  try {
    const std::vector<std::uint8_t> blank(layout.record_size, 0);
    for (int index = 0; index < layout.record_count; ++index) {
      created.WriteRecord(index, blank);
    }
    created.Close();
    files.GiveAttributes(layout.temporary_name, attributes);
  } catch (const RunTimeError&) {
    created = RecordFile();  // closed before it is removed
    files.Discard(layout.temporary_name);
    throw;
  }
  files.PlaceNew(layout.temporary_name, layout.name);
}

}  // namespace

RecordFile OpenCreatingBlank(GameFiles& files, const DataFileSpec& layout, MendTally& mends) {
  if (!files.Exists(layout)) {
    WriteBlankFile(files, layout);
    mends.Add();
  }
  return files.Open(layout);
}

}  // namespace kv
