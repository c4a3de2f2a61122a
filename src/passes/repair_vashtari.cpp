// -F: mends VASHTARI.DAT, creating it afresh when it is missing. Each of the
// 40 Vashtari has its names cut and its numbers held to the game's limits,
// one report line per fix; its four cleared words are zeroed silently, and
// every trader is written back. Record 0 and any record past the last trader
// are neither read nor written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "database/game_files.h"
#include "database/text_field.h"
#include "database/trader_records.h"
#include "output/number_text.h"
#include "output/separator.h"
#include "passes/blank_file.h"
#include "passes/passes.h"
#include "passes/range_check.h"

namespace kv {

namespace {

// The checks, in the order they are applied, each to the record as the
// checks before it left it.
constexpr FieldCheck kVashtariChecks[] = {
    NameCheck{VashtariRecord::Name, kTraderNameLimit, "Vashtari name cleaned for Vashtari#"},
    NameCheck{VashtariRecord::Ship_Name, kTraderNameLimit, "Vashtari ship name cleaned for Vashtari#"},
    RangeCheck{VashtariRecord::Location, 0, 1000, 0, "Invalid Vashtari location cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Fighters, 0, 30000, 0, "Invalid Vashtari fighters cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Shields, 0, 2000, 0, "Invalid Vashtari shields cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Corbomite_Level, 0, 1000, 0, "Invalid Vashtari corbomite level cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Destination, 0, 1000, 0, "Invalid Vashtari destination cleared for Vashtari #"},
};

void RepairVashtariRecord(VashtariRecord& vashtari, int number, PassContext& context) {
  ApplyFieldChecks(kVashtariChecks, vashtari, NumberText(static_cast<std::int16_t>(number)),
                   context.log, context.mends);
  // Nothing reads these words; they are cleared without a line. The game
  // leaves values there, so clearing them is upkeep, not a mend.
  for (std::size_t i = 0; i < VashtariRecord::Cleared_Words.count; ++i) {
    vashtari.Set(VashtariRecord::Cleared_Words[i], 0);
  }
}

}  // namespace

void RepairVashtari(PassContext& context, std::string_view) {
  RecordFile file = OpenCreatingBlank(context.files, kVashtariFile, context.mends);
  context.log.LogLine(kSeparator);
  context.log.LogLine("Vashtari regeneration and repair in progress, home base will NOT");
  context.log.LogLine("be reclaimed if its been taken.");

  for (int number = 1; number <= kLastVashtari; ++number) {
    VashtariRecord vashtari;
    file.Read(number, vashtari);
    RepairVashtariRecord(vashtari, number, context);
    file.Write(number, vashtari);
  }

  context.log.LogLine("Vashtari repairs complete");
  context.log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
