// -F: mends VASHTARI.DAT, creating it afresh when it is missing. Each of the
// 40 Vashtari has its names cut and its numbers held to the game's limits,
// one report line per fix; its four cleared words are zeroed silently, and
// every trader is written back. Record 0 and any record past the last trader
// are neither read nor written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "database/calendar.h"
#include "database/game_files.h"
#include "database/text_field.h"
#include "database/trader_records.h"
#include "passes/blank_file.h"
#include "passes/passes.h"
#include "passes/range_check.h"

namespace kv {

namespace {

// A name that is longer than the limit or holds a byte above 125 is cut.
struct NameCheck {
  TextField field;
  const char* message;
};

using VashtariCheck = std::variant<NameCheck, RangeCheck>;

// The checks, in the order they are applied, each to the record as the
// checks before it left it.
constexpr VashtariCheck kVashtariChecks[] = {
    NameCheck{VashtariRecord::Name, "Vashtari name cleaned for Vashtari#"},
    NameCheck{VashtariRecord::Ship_Name, "Vashtari ship name cleaned for Vashtari#"},
    RangeCheck{VashtariRecord::Location, 0, 1000, 0, "Invalid Vashtari location cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Fighters, 0, 30000, 0, "Invalid Vashtari fighters cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Shields, 0, 2000, 0, "Invalid Vashtari shields cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Corbomite_Level, 0, 1000, 0, "Invalid Vashtari corbomite level cleared for Vashtari #"},
    RangeCheck{VashtariRecord::Destination, 0, 1000, 0, "Invalid Vashtari destination cleared for Vashtari #"},
};

// Applies one check to `vashtari`; returns whether it mended a field.
struct ApplyCheck {
  VashtariRecord& vashtari;

  bool operator()(const NameCheck& check) const {
    return MendTextField(vashtari.Text(check.field), kTraderNameLimit);
  }
  bool operator()(const RangeCheck& check) const { return ApplyRangeCheck(check, vashtari); }
};

const char* MessageOf(const VashtariCheck& check) {
  return std::visit([](const auto& row) { return row.message; }, check);
}

// Where a missing file is made before it takes its name.
constexpr const char* kTemporaryName = "VASHTARI.NEW";

void RepairVashtariRecord(VashtariRecord& vashtari, int number, Log& log) {
  for (const VashtariCheck& check : kVashtariChecks) {
    if (std::visit(ApplyCheck{vashtari}, check)) {
      log.LogLine(MessageOf(check) + NumberText(static_cast<std::int16_t>(number)));
    }
  }
  // Nothing reads these words; they are cleared without a line.
  for (std::size_t i = 0; i < VashtariRecord::Cleared_Words.count; ++i) {
    vashtari.Set(VashtariRecord::Cleared_Words[i], 0);
  }
}

}  // namespace

void RepairVashtari(PassContext& context) {
  RecordFile file = OpenCreatingBlank(context.files, kVashtariFile, kTemporaryName);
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
