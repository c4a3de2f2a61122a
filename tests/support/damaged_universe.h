// The damaged game directories of the robustness tests, made by the sample
// universe maker from fixed seeds, so that every run sees the same bytes.
#ifndef KVMEDIC_TESTS_SUPPORT_DAMAGED_UNIVERSE_H_
#define KVMEDIC_TESTS_SUPPORT_DAMAGED_UNIVERSE_H_

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "sample/universe.h"
#include "support/game_dir.h"
#include "support/memory_file_system.h"

namespace kv::testing {

// The day number of the tests' fixed clock, 7 March 2024: the day the sample
// universe's dates are counted back from.
inline constexpr DayNumber kSampleToday = 13215;

// The files of the sample universe of `damage`, and a stale ship status file
// for start-up to erase.
inline FileMap SampleFiles(const sample::DamageOptions& damage) {
  sample::Universe universe = sample::MakeSoundUniverse(damage.seed, kSampleToday);
  sample::Damage(universe, damage);
  GameDir dir;
  if (!sample::WriteUniverse(universe, dir.path())) {
    throw std::runtime_error("cannot write the sample universe");
  }
  FileMap files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.ReadFile(name);
  }
  files["vslstat.dat"] = {'s', 't', 'a', 'l', 'e'};
  return files;
}

// The four data files at their standard sizes, a tenth of the records of
// every kind damaged in every way.
inline FileMap DamagedFiles() { return SampleFiles({.seed = 1702, .percent = 10}); }

// The ship file's name in DamagedUniverse.
inline constexpr const char* kDamagedShipFileName = "vessels.dat";

// DamagedFiles with the ship file grown (so that -B trims it) and found only
// ignoring case, and XENOS.DAT missing (so that -L creates it).
inline FileMap DamagedUniverse() {
  FileMap files = SampleFiles({.seed = 1702,
                               .percent = 10,
                               .ship_file = sample::FileDamage::kGrown,
                               .xenos_file = sample::FileDamage::kMissing});
  files[kDamagedShipFileName] = files.at(kShipFile.name);
  files.erase(kShipFile.name);
  return files;
}

// DamagedFiles with KVDATA.DAT and VESSELS.DAT grown, so that -B trims both.
inline FileMap GrownFiles() {
  return SampleFiles({.seed = 1702,
                      .percent = 10,
                      .main_file = sample::FileDamage::kGrown,
                      .ship_file = sample::FileDamage::kGrown});
}

// `files` without the two trader files, so that -F and -L create them.
inline FileMap WithoutTraderFiles(FileMap files) {
  files.erase(kVashtariFile.name);
  files.erase(kXenosFile.name);
  return files;
}

// The four data files of DamagedUniverse, by the names the tool finds them
// under (XENOS.DAT by the name it creates it under).
inline const std::vector<std::string> kDamagedDataFiles = {
    kMainFile.name, kDamagedShipFileName, kVashtariFile.name, kXenosFile.name};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_DAMAGED_UNIVERSE_H_
