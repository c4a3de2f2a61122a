// Record 0 of KVDATA.DAT: the game's configuration. The tool interprets only
// seven settings, and only to give a setting of 0 its default.
#ifndef KVMEDIC_DATABASE_CONFIG_RECORD_H_
#define KVMEDIC_DATABASE_CONFIG_RECORD_H_

#include <cstdint>

#include "database/data_file_layout.h"
#include "database/record.h"

namespace kv {

struct ConfigRecord : Record<kMainFile.record_size> {
  static constexpr Int16Field Game_Setting_1{88};
  static constexpr Int16Field Game_Setting_2{90};
  static constexpr Int16Field Game_Setting_3{92};
  static constexpr Int16Field Game_Setting_4{94};
  static constexpr Int16Field Game_Setting_5{96};
  static constexpr Int16Field Game_Setting_6{98};
  static constexpr Int16Field Game_Setting_7{100};
  static constexpr Real48Field Reals_Register{120};
};

// Every record of KVDATA.DAT, whatever its kind, ends in this real.
inline constexpr Real48Field kRealsRegister{120};

struct SettingDefault {
  Int16Field field;
  std::int16_t value;
};

// The settings that start-up fills in when they hold 0, in offset order.
inline constexpr SettingDefault kSettingDefaults[] = {
    {ConfigRecord::Game_Setting_1, 85},  {ConfigRecord::Game_Setting_2, 200},
    {ConfigRecord::Game_Setting_3, 689}, {ConfigRecord::Game_Setting_4, 754},
    {ConfigRecord::Game_Setting_5, 30},  {ConfigRecord::Game_Setting_6, 30},
    {ConfigRecord::Game_Setting_7, 10},
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_CONFIG_RECORD_H_
