// The planet records of KVDATA.DAT: planet n (1 to 150) is record index
// kLastPortIndex + n. The words at 106 and 116 are named by no field, so they
// travel untouched.
#ifndef KVMEDIC_DATABASE_PLANET_RECORD_H_
#define KVMEDIC_DATABASE_PLANET_RECORD_H_

#include "database/data_file_layout.h"
#include "database/record.h"

namespace kv {

struct PlanetRecord : Record<kMainFile.record_size> {
  static constexpr TextField Planet_Name{0, 41};
  static constexpr TextField Creator_Name{42, 41};
  static constexpr Int16Field Update_Day{84};
  static constexpr Int16Field Ore_Colonists{86};
  static constexpr Int16Field Org_Colonists{88};
  static constexpr Int16Field Equ_Colonists{90};
  static constexpr Int16Field Ore_Amount{92};
  static constexpr Int16Field Org_Amount{94};
  static constexpr Int16Field Equ_Amount{96};
  static constexpr Int16Field Military_Level{98};
  static constexpr Int16Field Quasar_Atmos_Level{100};
  static constexpr Int16Field Quasar_Sector_Level{102};
  static constexpr Int16Field Planet_Class{104};
  static constexpr Int16Field Fighters{108};
  static constexpr Int16Field Citadel_Level{110};
  static constexpr Int16Field Location{112};
  static constexpr Int16Field Construction_Days{114};
  static constexpr Int16Field Planet_Shields{118};
  static constexpr Real48Field Treasury_Credits{120};
};

// The longest sound text of a planet's 41-character name fields.
inline constexpr std::size_t kPlanetNameLimit = 40;

}  // namespace kv

#endif  // KVMEDIC_DATABASE_PLANET_RECORD_H_
