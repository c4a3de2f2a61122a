// -Cx: gives every player, port and planet the day stamp of x days before
// today. Records 0 and 1 and the sectors are neither read nor written, and
// only the day field of each record changes.
#include <string>
#include <string_view>

#include "database/calendar.h"
#include "database/game_files.h"
#include "database/planet_record.h"
#include "database/player_record.h"
#include "database/port_record.h"
#include "database/record.h"
#include "output/separator.h"
#include "passes/day_count.h"
#include "passes/passes.h"

namespace kv {

namespace {

// The records that carry a day stamp, in the order they are stamped.
struct DatedRegion {
  int first_index;
  int last_index;
  Int16Field day_field;
};

constexpr DatedRegion kDatedRegions[] = {
    {kFirstPlayerIndex, kLastPlayerIndex, PlayerRecord::Last_On},
    {kLastSectorIndex + 1, kLastPortIndex, PortRecord::Update_Day},
    {kLastPortIndex + 1, kLastPlanetIndex, PlanetRecord::Update_Day},
};

}  // namespace

void ResetDates(PassContext& context, std::string_view parameter) {
  const int days = DayCountOf(parameter);
  context.log.LogLine(kSeparator);
  context.log.LogLine("Date reset in process for " + context.day.DateText() +
                      " (KVST, Korvane Standard Time)");
  context.log.LogLine("Date will be set to " + std::to_string(days) +
                      " day(s) ago for all records.");
  context.log.LogLine("Maintenance date will NOT be reset.");
  context.log.LogLine(kSeparator);

  // Today as start-up set it, so that every record gets the same day.
  const DayNumber stamp = DaysAfter(context.day.Today(), -days);
  RecordFile file = context.files.Open(kMainFile);
  for (const DatedRegion& region : kDatedRegions) {
    for (int index = region.first_index; index <= region.last_index; ++index) {
      Record<kMainFile.record_size> record;
      file.Read(index, record);
      record.Set(region.day_field, stamp);
      file.Write(index, record);
    }
  }
  file.Close();
}

}  // namespace kv
