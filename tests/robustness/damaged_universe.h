// Damaged game directories for the robustness tests, the same on every run:
// records of every kind blank, wholly random or blank with a few random
// words.
#ifndef KVMEDIC_TESTS_ROBUSTNESS_DAMAGED_UNIVERSE_H_
#define KVMEDIC_TESTS_ROBUSTNESS_DAMAGED_UNIVERSE_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "database/config_record.h"
#include "database/game_files.h"
#include "support/memory_file_system.h"

namespace kv::testing {

// The ship file's name in DamagedUniverse.
inline constexpr const char* kDamagedShipFileName = "vessels.dat";

inline std::vector<std::uint8_t> DamagedRecords(std::mt19937& random, std::size_t size,
                                                int count) {
  std::vector<std::uint8_t> bytes(size * static_cast<std::size_t>(count), 0);
  for (int index = 0; index < count; ++index) {
    std::uint8_t* record = bytes.data() + size * static_cast<std::size_t>(index);
    switch (random() % 4) {
      case 0:  // blank
        break;
      case 1:  // every byte random
        for (std::size_t i = 0; i < size; ++i) record[i] = static_cast<std::uint8_t>(random());
        break;
      default:  // blank but for three random words
        for (int word = 0; word < 3; ++word) {
          std::size_t at = random() % (size - 1);
          record[at] = static_cast<std::uint8_t>(random());
          record[at + 1] = static_cast<std::uint8_t>(random());
        }
        break;
    }
  }
  return bytes;
}

// The four data files at their standard sizes, every kind of record damaged,
// and a stale ship status file.
inline FileMap DamagedFiles(std::uint32_t seed = 1702) {
  // mt19937's output is fixed by the standard, so every platform gets the
  // same bytes.
  std::mt19937 random(seed);
  FileMap files;
  std::vector<std::uint8_t> main = DamagedRecords(random, kMainFile.record_size,
                                                  kMainFile.record_count);
  // Three settings left at 0, for start-up to fill in.
  for (Int16Field field : {ConfigRecord::Game_Setting_1, ConfigRecord::Game_Setting_4,
                           ConfigRecord::Game_Setting_7}) {
    main[field.offset] = 0;
    main[field.offset + 1] = 0;
  }
  files[kMainFile.name] = main;
  for (const DataFileSpec* spec : {&kShipFile, &kVashtariFile, &kXenosFile}) {
    files[spec->name] = DamagedRecords(random, spec->record_size, spec->record_count);
  }
  files["vslstat.dat"] = {'s', 't', 'a', 'l', 'e'};
  return files;
}

// DamagedFiles with the ship file one record too long (so that -B trims it)
// and named in lower case, and XENOS.DAT missing (so that -L creates it).
inline FileMap DamagedUniverse(std::uint32_t seed = 1702) {
  FileMap files = DamagedFiles(seed);
  std::vector<std::uint8_t> ships = files[kShipFile.name];
  ships.resize(ships.size() + kShipFile.record_size, 0x5A);
  files.erase(kShipFile.name);
  files[kDamagedShipFileName] = ships;
  files.erase(kXenosFile.name);
  return files;
}

// The four data files of DamagedUniverse, by the names the tool finds them
// under (XENOS.DAT by the name it creates it under).
inline const std::vector<std::string> kDamagedDataFiles = {
    kMainFile.name, kDamagedShipFileName, kVashtariFile.name, kXenosFile.name};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_ROBUSTNESS_DAMAGED_UNIVERSE_H_
