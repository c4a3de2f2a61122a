// -L: mends XENOS.DAT, creating it afresh when it is missing. Each of the 50
// alien traders has its names cut, its numbers held to the game's limits and
// its credits kept between 0 and 5 000 000, one report line per fix, and is
// written back. Record 0 and any record past the last alien are neither read
// nor written.
#include <cstdint>
#include <string>

#include "database/game_files.h"
#include "database/real48.h"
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
constexpr FieldCheck kAlienChecks[] = {
    NameCheck{XenosRecord::Name, kTraderNameLimit, "Alien name cleaned for Alien#"},
    NameCheck{XenosRecord::Ship_Name, kTraderNameLimit, "Alien ship name cleaned for Alien#"},
    RangeCheck{XenosRecord::Location, 0, 1000, 0, "Invalid Alien location cleared for Alien#"},
    RangeCheck{XenosRecord::Ship_Manufacturer, 0, 26, 1, "Invalid Alien ship Manufacturer cleared for Alien#"},
    RangeCheck{XenosRecord::Ship_Type, 0, 15, 1, "Invalid Alien shiptype cleared for Alien#"},
    RangeCheck{XenosRecord::Fighters, 0, 30000, 0, "Invalid Alien fighters cleared for Alien#"},
    RangeCheck{XenosRecord::Shields, 0, 2000, 0, "Invalid Alien shields cleared for Alien#"},
    RangeCheck{XenosRecord::Corbomite_Level, 0, 1000, 0, "Invalid Alien corbomite level cleared for Alien#"},
    RangeCheck{XenosRecord::Holds, 0, 250, 20, "Invalid Alien hold amount cleared for Alien#"},
    AmountCheck{XenosRecord::Credits, kReal48FiveMillion, kReal48FiveThousand,
                "Invalid Alien credits amount cleared for Alien#"},
    RangeCheck{XenosRecord::Alignment, -32000, 32000, 200, "Invalid Alien alignment cleared for Alien#"},
    RangeCheck{XenosRecord::Experience, 0, 32000, 200, "Invalid Alien experience cleared for Alien#"},
};

}  // namespace

void RepairXenos(PassContext& context, std::string_view) {
  RecordFile file = OpenCreatingBlank(context.files, kXenosFile, context.mends);
  context.log.LogLine(kSeparator);
  context.log.LogLine("Xenos regeneration and repair in progress");

  for (int number = 1; number <= kLastAlien; ++number) {
    XenosRecord alien;
    file.Read(number, alien);
    ApplyFieldChecks(kAlienChecks, alien, NumberText(static_cast<std::int16_t>(number)),
                     context.log, context.mends);
    file.Write(number, alien);
  }

  context.log.LogLine("Xenos repairs complete");
  context.log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
