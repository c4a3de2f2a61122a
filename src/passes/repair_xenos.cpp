// -L: mends XENOS.DAT, creating it afresh when it is missing. Each of the 50
// alien traders has its names cut, its numbers held to the game's limits and
// its credits kept between 0 and 5 000 000, one report line per fix, and is
// written back. Record 0 and any record past the last alien are neither read
// nor written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "database/calendar.h"
#include "database/game_files.h"
#include "database/real48.h"
#include "database/trader_records.h"
#include "database/text_field.h"
#include "passes/passes.h"

namespace kv {

namespace {

// A name whose length is above the limit, or that holds a code above 125, is
// cut and reported.
struct NameCheck {
  TextField field;
  const char* message;
};

// A number outside low..high (both valid) is replaced and reported.
struct RangeCheck {
  Int16Field field;
  std::int16_t low;
  std::int16_t high;
  std::int16_t replacement;
  const char* message;
};

constexpr NameCheck kNameChecks[] = {
    {XenosRecord::Name, "Alien name cleaned for Alien#"},
    {XenosRecord::Ship_Name, "Alien ship name cleaned for Alien#"},
};

// The checks before the credits, in order.
constexpr RangeCheck kChecksBeforeCredits[] = {
    {XenosRecord::Location, 0, 1000, 0, "Invalid Alien location cleared for Alien#"},
    {XenosRecord::Ship_Manufacturer, 0, 26, 1,
     "Invalid Alien ship Manufacturer cleared for Alien#"},
    {XenosRecord::Ship_Type, 0, 15, 1, "Invalid Alien shiptype cleared for Alien#"},
    {XenosRecord::Fighters, 0, 30000, 0, "Invalid Alien fighters cleared for Alien#"},
    {XenosRecord::Shields, 0, 2000, 0, "Invalid Alien shields cleared for Alien#"},
    {XenosRecord::Corbomite_Level, 0, 1000, 0,
     "Invalid Alien corbomite level cleared for Alien#"},
    {XenosRecord::Holds, 0, 250, 20, "Invalid Alien hold amount cleared for Alien#"},
};

// Credits below 0 or above 5 000 000 become 5000.
constexpr const char* kCreditsMessage = "Invalid Alien credits amount cleared for Alien#";

// The checks after the credits, in order.
constexpr RangeCheck kChecksAfterCredits[] = {
    {XenosRecord::Alignment, -32000, 32000, 200,
     "Invalid Alien alignment cleared for Alien#"},
    {XenosRecord::Experience, 0, 32000, 200, "Invalid Alien experience cleared for Alien#"},
};

// The file as the game expects it; when it is missing, a new one of blank
// records is laid down and flushed first.
RecordFile OpenOrCreate(GameFiles& files) {
  if (!files.Exists(kXenosFile)) {
    RecordFile created = files.Create(kXenosFile.name, kXenosFile.record_size);
    const XenosRecord blank;
    for (int index = 0; index < kXenosFile.record_count; ++index) {
      created.Write(index, blank);
    }
    created.Close();
  }
  return files.Open(kXenosFile);
}

template <std::size_t N>
void ApplyRangeChecks(const RangeCheck (&checks)[N], XenosRecord& alien,
                      const std::string& suffix, Log& log) {
  for (const RangeCheck& check : checks) {
    const std::int16_t value = alien.Get(check.field);
    if (value < check.low || value > check.high) {
      alien.Set(check.field, check.replacement);
      log.LogLine(check.message + suffix);
    }
  }
}

void RepairAlien(XenosRecord& alien, int number, Log& log) {
  const std::string suffix = NumberText(static_cast<std::int16_t>(number));
  for (const NameCheck& check : kNameChecks) {
    if (MendTextField(alien.Text(check.field), kTraderNameLimit)) {
      log.LogLine(check.message + suffix);
    }
  }
  ApplyRangeChecks(kChecksBeforeCredits, alien, suffix, log);
  if (IsOutsideZeroTo(alien.Get(XenosRecord::Credits), kReal48FiveMillion)) {
    alien.Set(XenosRecord::Credits, kReal48FiveThousand);
    log.LogLine(kCreditsMessage + suffix);
  }
  ApplyRangeChecks(kChecksAfterCredits, alien, suffix, log);
}

}  // namespace

void RepairXenos(PassContext& context) {
  RecordFile file = OpenOrCreate(context.files);
  context.log.LogLine(kSeparator);
  context.log.LogLine("Xenos regeneration and repair in progress");

  for (int number = 1; number <= kLastAlien; ++number) {
    XenosRecord alien;
    file.Read(number, alien);
    RepairAlien(alien, number, context.log);
    file.Write(number, alien);
  }

  context.log.LogLine("Xenos repairs complete");
  context.log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
