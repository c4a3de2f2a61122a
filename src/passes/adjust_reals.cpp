// -E: clears the real at the end of every record of KVDATA.DAT, whatever the
// record holds, when it is below 0 or above 5 billion; the game stops on such
// a value. Only a record that was mended is written back.
#include "database/config_record.h"
#include "output/number_text.h"
#include "output/separator.h"
#include "passes/passes.h"

namespace kv {

void AdjustReals(PassContext& context, std::string_view) {
  Log& log = context.log;
  RecordFile file = context.files.Open(kMainFile);
  log.LogLine(kSeparator);
  log.LogLine("Global Reals adjustment in progress, any real amount exceeding");
  log.LogLine("5 billion will be reset.  Negative credit amounts will also be");
  log.LogLine("reset as well.");

  // The records are read in file order, each read going on where the last
  // read or write ended; a write of record i leaves the file at record i + 1.
  Record<kMainFile.record_size> record;
  for (int i = 0; i <= kLastPlanetIndex; ++i) {
    file.ReadNextRecord(record.bytes);
    if (!IsOutsideZeroTo(record.Get(kRealsRegister), kReal48FiveBillion)) continue;
    record.Set(kRealsRegister, kReal48Zero);
    context.mends.Add();
    log.LogLine("Reals register cleared for record#" +
                NumberText(static_cast<std::int16_t>(i)));
    file.Write(i, record);
  }

  log.LogLine("Global Reals reset complete");
  log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
