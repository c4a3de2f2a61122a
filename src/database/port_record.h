// The port records of KVDATA.DAT: port p (1 to 400) is record index
// kLastSectorIndex + p. Bytes 114-115 and 118-119 belong to the game and are
// named by no field, so they travel untouched.
#ifndef KVMEDIC_DATABASE_PORT_RECORD_H_
#define KVMEDIC_DATABASE_PORT_RECORD_H_

#include "database/data_file_layout.h"
#include "database/record.h"

namespace kv {

struct PortRecord : Record<kMainFile.record_size> {
  static constexpr TextField Port_Name{0, 41};
  static constexpr TextField Last_Docked_Name{42, 41};
  static constexpr Int16Field Port_Class{84};
  static constexpr Int16Field Update_Day{86};
  // One value per product, products 1 to 3 in order.
  static constexpr Int16ArrayField Product_Amount{88, 3};
  static constexpr Int16ArrayField Product_Level{94, 3};
  static constexpr Int16ArrayField Product_Percent{100, 3};
  static constexpr Int16Field Aux_1{106};
  static constexpr Int16Field Aux_2{108};
  static constexpr Int16Field Aux_3{110};
  static constexpr Int16Field Aux_4{112};
  static constexpr Int16Field Last_Robbed{116};
};

// The longest sound text of a port's 41-character name fields.
inline constexpr std::size_t kPortNameLimit = 40;

}  // namespace kv

#endif  // KVMEDIC_DATABASE_PORT_RECORD_H_
