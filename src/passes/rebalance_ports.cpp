// -T: rebuilds all 400 ports. The four fixed ports get their fixed contents;
// every other port gets clean names, an age of 20 days, percentages in the
// game's bands, a class that follows from their signs, limited amounts and
// levels, and a cleared robbery mark. Only a cleaned name is reported, but
// every value that changes is a mend; the age is upkeep, not one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "database/calendar.h"
#include "database/game_files.h"
#include "database/port_record.h"
#include "database/text_field.h"
#include "output/number_text.h"
#include "output/separator.h"
#include "passes/mend_tally.h"
#include "passes/passes.h"

namespace kv {

namespace {

constexpr int kPortAge = 20;  // days

// The three product values of the fixed stock of a port.
struct ProductValues {
  std::int16_t value[3];
};

struct FixedStock {
  ProductValues amount;
  ProductValues level;
  ProductValues percent;
};

constexpr FixedStock kStargateStock{
    {{3000, 3000, 3000}}, {{300, 300, 300}}, {{-80, -50, -35}}};

// Ports 1 to 4, in order. Their names are written without looking at the old
// ones; apart from the age, every field the row does not set stays as read.
struct FixedPort {
  const char* name;
  std::int16_t port_class;
  bool sets_aux_3;           // to kFixedAux3
  const FixedStock* stock;   // nullptr: products stay as read
};

constexpr std::int16_t kFixedAux3 = 3;

constexpr FixedPort kFixedPorts[] = {
    {"Sol", 0, true, nullptr},
    {"Alpha Centauri", 0, true, nullptr},
    {"Rylos", 0, true, nullptr},
    {"Stargate Alpha I", 9, false, &kStargateStock},
};

constexpr int kFixedPortCount = sizeof(kFixedPorts) / sizeof(kFixedPorts[0]);

// The class of a port from the signs of its three percentages.
struct ClassRow {
  bool negative[3];
  std::int16_t port_class;
};

constexpr ClassRow kClassBySigns[] = {
    {{true, true, true}, 8},   {{true, true, false}, 1},
    {{true, false, true}, 2},  {{true, false, false}, 6},
    {{false, true, true}, 3},  {{false, true, false}, 5},
    {{false, false, true}, 4}, {{false, false, false}, 7},
};

// A product quantity: a value below `low` becomes `below_low`, one above
// `high` becomes `high`.
struct ProductLimit {
  Int16ArrayField field;
  std::int16_t low;
  std::int16_t below_low;
  std::int16_t high;
};

constexpr ProductLimit kProductLimits[] = {
    {PortRecord::Product_Amount, 0, 1, 30000},
    {PortRecord::Product_Level, 1, 1, 5000},
};

// A percentage brought into -95..-5 or 5..95, keeping its sign; 0 counts as
// positive.
constexpr std::int16_t kBandInner = 5;
constexpr std::int16_t kBandOuter = 95;

std::int16_t BandPercent(std::int16_t percent) {
  if (percent < 0) {
    if (percent < -kBandOuter) return -kBandOuter;
    if (percent > -kBandInner) return -kBandInner;
    return percent;
  }
  if (percent < kBandInner) return kBandInner;
  if (percent > kBandOuter) return kBandOuter;
  return percent;
}

std::int16_t ClassOf(const PortRecord& port) {
  for (const ClassRow& row : kClassBySigns) {
    bool matches = true;
    for (std::size_t i = 0; i < 3; ++i) {
      matches = matches && (port.Get(PortRecord::Product_Percent[i]) < 0) == row.negative[i];
    }
    if (matches) return row.port_class;
  }
  return 0;  // not reached: the table holds every combination of signs
}

// Stores `text` in a text field: the new length byte and characters; the
// filler behind them keeps its bytes. A text that differs is a mend.
void SetText(std::span<std::uint8_t> field, std::string_view text, MendTally& mends) {
  const bool same = field[0] == text.size() &&
                    std::equal(text.begin(), text.end(), field.begin() + 1,
                               [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
  if (same) return;
  field[0] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    field[1 + i] = static_cast<std::uint8_t>(text[i]);
  }
  mends.Add();
}

void SetProducts(PortRecord& port, Int16ArrayField field, const ProductValues& values,
                 MendTally& mends) {
  for (std::size_t i = 0; i < field.count; ++i) mends.Replace(port, field[i], values.value[i]);
}

void RebuildFixedPort(PortRecord& port, const FixedPort& fixed, DayNumber today,
                      MendTally& mends) {
  SetText(port.Text(PortRecord::Port_Name), fixed.name, mends);
  mends.Replace(port, PortRecord::Port_Class, fixed.port_class);
  port.Set(PortRecord::Update_Day, DaysAfter(today, -kPortAge));
  if (fixed.sets_aux_3) mends.Replace(port, PortRecord::Aux_3, kFixedAux3);
  if (fixed.stock != nullptr) {
    SetProducts(port, PortRecord::Product_Amount, fixed.stock->amount, mends);
    SetProducts(port, PortRecord::Product_Level, fixed.stock->level, mends);
    SetProducts(port, PortRecord::Product_Percent, fixed.stock->percent, mends);
  }
}

// The steps for ports 5 to 400, in order; each cleaned name is reported.
void RebuildPort(PortRecord& port, int number, DayNumber today, Log& log, MendTally& mends) {
  const std::string suffix = NumberText(static_cast<std::int16_t>(number));
  if (MendTextField(port.Text(PortRecord::Port_Name), kPortNameLimit)) {
    mends.Add();
    log.LogLine("Portname cleaned for port#" + suffix);
  }
  if (MendTextField(port.Text(PortRecord::Last_Docked_Name), kPortNameLimit)) {
    mends.Add();
    log.LogLine("Last docked name cleaned for port#" + suffix);
  }
  port.Set(PortRecord::Update_Day, DaysAfter(today, -kPortAge));
  for (std::size_t i = 0; i < PortRecord::Product_Percent.count; ++i) {
    Int16Field percent = PortRecord::Product_Percent[i];
    mends.Replace(port, percent, BandPercent(port.Get(percent)));
  }
  mends.Replace(port, PortRecord::Port_Class, ClassOf(port));
  for (Int16Field game_field : {PortRecord::Aux_1, PortRecord::Aux_2, PortRecord::Aux_4}) {
    mends.Replace(port, game_field, std::int16_t{1});
  }
  for (const ProductLimit& limit : kProductLimits) {
    for (std::size_t i = 0; i < limit.field.count; ++i) {
      std::int16_t value = port.Get(limit.field[i]);
      if (value < limit.low) mends.Replace(port, limit.field[i], limit.below_low);
      if (value > limit.high) mends.Replace(port, limit.field[i], limit.high);
    }
  }
  mends.Replace(port, PortRecord::Last_Robbed, std::int16_t{0});
}

}  // namespace

void RebalancePorts(PassContext& context, std::string_view) {
  RecordFile file = context.files.Open(kMainFile);
  context.log.LogLine(kSeparator);
  context.log.LogLine("Port rebalance in process.  Ports will be 20 days old and all ranges");
  context.log.LogLine("will be reset to regular game tolerances.  Port Classes will be re-");
  context.log.LogLine("constructed as well.  Last_Robbed will be cleared.  Overrun name");
  context.log.LogLine("strings will be truncated to 40 characters.");

  const DayNumber today = context.day.Today();
  for (int number = 1; number <= kPortCount; ++number) {
    const int index = kLastSectorIndex + number;
    PortRecord port;
    file.Read(index, port);
    if (number <= kFixedPortCount) {
      RebuildFixedPort(port, kFixedPorts[number - 1], today, context.mends);
    } else {
      RebuildPort(port, number, today, context.log, context.mends);
    }
    file.Write(index, port);
  }

  context.log.LogLine("Port re-balancing complete");
  context.log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
