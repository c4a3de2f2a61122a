// A ship of VESSELS.DAT. Ship k belongs to the player in record k of
// KVDATA.DAT (player_record.h), so only ships kFirstPlayerIndex to
// kLastPlayerIndex are ever decoded. Bytes 46 to 76 and 85 to 86 belong to the
// game; no field names them, so they travel with the record untouched.
#ifndef KVMEDIC_DATABASE_SHIP_RECORD_H_
#define KVMEDIC_DATABASE_SHIP_RECORD_H_

#include <cstddef>

#include "database/data_file_layout.h"
#include "database/record.h"

namespace kv {

struct ShipRecord : Record<kShipFile.record_size> {
  static constexpr TextField Ship_Name{0, 45};
  // Four bytes wide: a negative count is an overflow.
  static constexpr Int32Field Port_Count{77};
  static constexpr Int16Field Ship_Type{81};
  static constexpr Int16Field Ship_Manufacturer{83};
  static constexpr Int16Field Cloaking_Devices{87};
  static constexpr Int16Field Scanner{89};
  static constexpr Int16Field Genesis_Torps{91};
  static constexpr Int16Field Mines{93};
  // A negative count is an overflow.
  static constexpr Int16Field Kill_Count{95};
  static constexpr Int16Field Beacons{97};
  static constexpr Int16Field Photon_Missiles{99};
  static constexpr Int16Field Atomic_Detonators{101};
  static constexpr Int16Field Corbomite_Level{103};
  static constexpr Int16Field Ether_Probes{105};
  static constexpr Int16Field Mine_Disruptors{107};
  static constexpr Int16Field Psychic_Probe{109};
  static constexpr Int16Field Planet_Scanner{111};
  static constexpr Int16Field Reset_Flag{113};
};

// Unlike the names of the main file, a ship name may fill its whole field.
inline constexpr std::size_t kShipNameLimit = 45;

}  // namespace kv

#endif  // KVMEDIC_DATABASE_SHIP_RECORD_H_
