// -D: drops every sector-to-port pointer that leads outside the port table
// (below 0 or past its last port), which the game would follow outside the
// file. No other field is changed.
#include "database/sector_record.h"
#include "output/number_text.h"
#include "output/separator.h"
#include "passes/passes.h"

namespace kv {

void DiscardErrantPointers(PassContext& context, std::string_view) {
  Log& log = context.log;
  RecordFile file = context.files.Open(kMainFile);
  log.LogLine(kSeparator);
  log.LogLine("Discard errant pointers that cause an EOF condition (error 100)");

  SectorRecord sector;
  for (int s = 1; s <= kSectorCount; ++s) {
    file.Read(SectorIndex(s), sector);
    std::int16_t port = sector.Get(SectorRecord::Port_Number);
    if (!IsPortNumberInTable(port)) {
      log.LogLine("Invalid port #" + NumberText(port) + " in sector " +
                  NumberText(static_cast<std::int16_t>(s)));
      sector.Set(SectorRecord::Port_Number, 0);
      context.mends.Add();
    }
    file.Write(SectorIndex(s), sector);  // every sector, changed or not
  }

  log.LogLine("Errant pointer scan complete (->ports)");
  log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
