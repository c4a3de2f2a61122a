// -F: mends VASHTARI.DAT, creating it afresh when it is missing. Each of the
// 40 Vashtari has its names cut and its numbers held to the game's limits,
// one report line per fix; its four cleared words are zeroed silently, and
// every trader is written back. Record 0 and any record past the last trader
// are neither read nor written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "database/calendar.h"
#include "database/game_files.h"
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
    {VashtariRecord::Name, "Vashtari name cleaned for Vashtari#"},
    {VashtariRecord::Ship_Name, "Vashtari ship name cleaned for Vashtari#"},
};

constexpr RangeCheck kRangeChecks[] = {
    {VashtariRecord::Location, 0, 1000, 0,
     "Invalid Vashtari location cleared for Vashtari #"},
    {VashtariRecord::Fighters, 0, 30000, 0,
     "Invalid Vashtari fighters cleared for Vashtari #"},
    {VashtariRecord::Shields, 0, 2000, 0,
     "Invalid Vashtari shields cleared for Vashtari #"},
    {VashtariRecord::Corbomite_Level, 0, 1000, 0,
     "Invalid Vashtari corbomite level cleared for Vashtari #"},
    {VashtariRecord::Destination, 0, 1000, 0,
     "Invalid Vashtari destination cleared for Vashtari #"},
};

// The file as the game expects it; when it is missing, a new one of blank
// records is laid down and flushed first.
RecordFile OpenOrCreate(GameFiles& files) {
  if (!files.Exists(kVashtariFile)) {
    RecordFile created = files.Create(kVashtariFile.name, kVashtariFile.record_size);
    const VashtariRecord blank;
    for (int index = 0; index < kVashtariFile.record_count; ++index) {
      created.Write(index, blank);
    }
    created.Close();
  }
  return files.Open(kVashtariFile);
}

void RepairVashtariRecord(VashtariRecord& vashtari, int number, Log& log) {
  const std::string suffix = NumberText(static_cast<std::int16_t>(number));
  for (const NameCheck& check : kNameChecks) {
    if (MendTextField(vashtari.Text(check.field), kTraderNameLimit)) {
      log.LogLine(check.message + suffix);
    }
  }
  for (const RangeCheck& check : kRangeChecks) {
    const std::int16_t value = vashtari.Get(check.field);
    if (value < check.low || value > check.high) {
      vashtari.Set(check.field, check.replacement);
      log.LogLine(check.message + suffix);
    }
  }
  for (std::size_t i = 0; i < VashtariRecord::Cleared_Words.count; ++i) {
    vashtari.Set(VashtariRecord::Cleared_Words[i], 0);
  }
}

}  // namespace

void RepairVashtari(PassContext& context) {
  RecordFile file = OpenOrCreate(context.files);
  context.log.LogLine(kSeparator);
  context.log.LogLine("Vashtari regeneration and repair in progress, home base will NOT");
  context.log.LogLine("be reclaimed if its been taken.");

  for (int number = 1; number <= kLastVashtari; ++number) {
    VashtariRecord vashtari;
    file.Read(number, vashtari);
    RepairVashtariRecord(vashtari, number, context.log);
    file.Write(number, vashtari);
  }

  context.log.LogLine("Vashtari repairs complete");
  context.log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
