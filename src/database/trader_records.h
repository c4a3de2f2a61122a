// The records of the two trader files beside KVDATA.DAT. Vashtari n (1 to 40)
// is record n of VASHTARI.DAT, alien n (1 to 50) record n of XENOS.DAT; record
// 0 of each file is written when the file is created and never again.
#ifndef KVMEDIC_DATABASE_TRADER_RECORDS_H_
#define KVMEDIC_DATABASE_TRADER_RECORDS_H_

#include <cstddef>

#include "database/data_file_layout.h"
#include "database/record.h"

namespace kv {

struct VashtariRecord : Record<kVashtariFile.record_size> {
  static constexpr TextField Name{0, 25};
  static constexpr TextField Ship_Name{26, 25};
  // Sector numbers, 1 to 1000; 0 for none.
  static constexpr Int16Field Location{52};
  static constexpr Int16Field Fighters{54};
  static constexpr Int16Field Shields{56};
  static constexpr Int16Field Corbomite_Level{58};
  static constexpr Int16Field Destination{60};
  // Set to 0 in every record the repair writes; nothing reads them.
  static constexpr Int16ArrayField Cleared_Words{62, 4};
};

struct XenosRecord : Record<kXenosFile.record_size> {
  static constexpr TextField Name{0, 25};
  static constexpr TextField Ship_Name{26, 25};
  // A sector number, 1 to 1000; 0 for none.
  static constexpr Int16Field Location{52};
  static constexpr Int16Field Ship_Type{54};
  static constexpr Int16Field Ship_Manufacturer{56};
  static constexpr Int16Field Shields{58};
  static constexpr Int16Field Fighters{60};
  static constexpr Int16Field Holds{62};
  static constexpr Int16Field Corbomite_Level{64};
  static constexpr Int16Field Experience{66};
  // Negative alignments are sound.
  static constexpr Int16Field Alignment{68};
  // Not at 120 as in KVDATA.DAT: the reals adjustment never sees it.
  static constexpr Real48Field Credits{70};
};

// A trader's names fill their fields: the limit is the capacity.
inline constexpr std::size_t kTraderNameLimit = 25;

// The traders of each file; record 0 is not a trader.
inline constexpr int kLastVashtari = kVashtariFile.record_count - 1;  // 40
inline constexpr int kLastAlien = kXenosFile.record_count - 1;        // 50

}  // namespace kv

#endif  // KVMEDIC_DATABASE_TRADER_RECORDS_H_
