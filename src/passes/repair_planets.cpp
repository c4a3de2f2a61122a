// -N: checks every planet against the game's limits. A damaged name is cut,
// a number outside its range and a treasury below 0 or above 5 billion are
// cleared, each with one report line. Update_Day and the two unnamed words
// are never touched.
#include <cstdint>
#include <string>

#include "database/game_files.h"
#include "database/planet_record.h"
#include "database/real48.h"
#include "database/text_field.h"
#include "output/number_text.h"
#include "output/separator.h"
#include "passes/passes.h"
#include "passes/range_check.h"

namespace kv {

namespace {

// The checks, in the order they are applied, each to the record as the
// checks before it left it.
constexpr FieldCheck kPlanetChecks[] = {
    NameCheck{PlanetRecord::Planet_Name, kPlanetNameLimit, "Planet name cleaned for planet#"},
    NameCheck{PlanetRecord::Creator_Name, kPlanetNameLimit, "Creator name cleaned for planet#"},
    RangeCheck{PlanetRecord::Planet_Class, 0, 6, 0, "Cleared invalid planet class for planet #"},
    RangeCheck{PlanetRecord::Location, 0, 1000, 0, "Cleared invalid planet location for planet #"},
    RangeCheck{PlanetRecord::Ore_Amount, 0, 10000, 0, "Cleared invalid Ore Amount on planet #"},
    RangeCheck{PlanetRecord::Org_Amount, 0, 10000, 0, "Cleared invalid Org Amount on planet #"},
    RangeCheck{PlanetRecord::Equ_Amount, 0, 10000, 0, "Cleared invalid Equ Amount on planet #"},
    RangeCheck{PlanetRecord::Fighters, 0, 32000, 0, "Cleared invalid number of Fighters on planet #"},
    RangeCheck{PlanetRecord::Ore_Colonists, 0, 2000, 0, "Cleared invalid Ore Colonists on planet #"},
    RangeCheck{PlanetRecord::Org_Colonists, 0, 2000, 0, "Cleared invalid Org Colonists on planet #"},
    RangeCheck{PlanetRecord::Equ_Colonists, 0, 2000, 0, "Cleared invalid Equ Colonists on planet #"},
    RangeCheck{PlanetRecord::Citadel_Level, 0, 6, 0, "Cleared invalid Citadel level on planet #"},
    RangeCheck{PlanetRecord::Military_Level, 0, 100, 0, "Cleared invalid Military level on planet #"},
    RangeCheck{PlanetRecord::Quasar_Atmos_Level, 0, 100, 0, "Cleared invalid Quasar Atmos level on planet #"},
    RangeCheck{PlanetRecord::Quasar_Sector_Level, 0, 100, 0, "Cleared invalid Quasar Sector level on planet #"},
    RangeCheck{PlanetRecord::Planet_Shields, 0, 1500, 0, "Cleared invalid Planet Shields level on planet #"},
    AmountCheck{PlanetRecord::Treasury_Credits, kReal48FiveBillion, kReal48Zero,
                "Cleared invalid Treasury Credits level on planet #"},
    RangeCheck{PlanetRecord::Construction_Days, 0, 30, 0, "Cleared invalid Construction Days lvl on planet #"},
};

}  // namespace

void RepairPlanets(PassContext& context, std::string_view) {
  RecordFile file = context.files.Open(kMainFile);
  context.log.LogLine(kSeparator);
  context.log.LogLine("Planet reconstruction in process.  Invalid pointers will be dropped");
  context.log.LogLine("Limit restrictions will reset overflows to zero.  Invalid");
  context.log.LogLine("construction will be reset.  Ozone levels will be repaired. :)");

  for (int number = 1; number <= kPlanetCount; ++number) {
    const int index = kLastPortIndex + number;
    PlanetRecord planet;
    file.Read(index, planet);
    ApplyFieldChecks(kPlanetChecks, planet, NumberText(static_cast<std::int16_t>(number)),
                     context.log, context.mends);
    file.Write(index, planet);
  }

  context.log.LogLine("End of Planet repair");
  context.log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
