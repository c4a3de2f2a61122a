// A player of KVDATA.DAT, records kFirstPlayerIndex to kLastPlayerIndex. The
// player in record k flies the ship in record k of VESSELS.DAT
// (ship_record.h); the record index is the only player number there is.
// Bytes 112 and 113 belong to the game; no field names them, so they travel
// with the record untouched.
#ifndef KVMEDIC_DATABASE_PLAYER_RECORD_H_
#define KVMEDIC_DATABASE_PLAYER_RECORD_H_

#include <array>
#include <cstddef>

#include "database/data_file_layout.h"
#include "database/record.h"

namespace kv {

struct PlayerRecord : Record<kMainFile.record_size> {
  static constexpr TextField Player_Name{0, 41};
  static constexpr TextField BBS_Name{42, 41};
  // The DayNumber of the player's last visit.
  static constexpr Int16Field Last_On{84};
  static constexpr Int16Field Killed_By{86};
  static constexpr Int16Field Turns_Left{88};
  static constexpr Int16Field Shields{90};
  static constexpr Int16Field Sector{92};
  static constexpr Int16Field Fighters{94};
  static constexpr Int16Field Holds{96};
  // The four amounts in the holds are not side by side: the blownup count
  // and the corp number lie between the third and the fourth.
  static constexpr Int16Field Cargo_1{98};
  static constexpr Int16Field Cargo_2{100};
  static constexpr Int16Field Cargo_3{102};
  static constexpr Int16Field Blownup_Count{104};
  static constexpr Int16Field Corp_Number{106};
  static constexpr Int16Field Cargo_4{108};
  // Read only as a switch: when it is not 0, Sector is bounded.
  static constexpr Int16Field Sector_Limit_Flag{110};
  static constexpr Int16Field Retreat_Pointer{114};
  static constexpr Int16Field Alignment{116};
  static constexpr Int16Field Experience{118};
  // The real every record of the file ends in (kRealsRegister).
  static constexpr Real48Field Credits{120};

  static constexpr std::array<Int16Field, 4> Cargo{Cargo_1, Cargo_2, Cargo_3,
                                                   Cargo_4};
};

// The longest valid text of either name field: one short of its capacity.
inline constexpr std::size_t kPlayerNameLimit = 40;

}  // namespace kv

#endif  // KVMEDIC_DATABASE_PLAYER_RECORD_H_
