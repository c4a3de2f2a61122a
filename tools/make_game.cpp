// make_game DIRECTORY [--seed N] [--damage PERCENT] [--blank]
//
// Writes a sample game directory for trying the tool: a universe built from
// the seed (1 unless given), its dates counted back from today, with the given
// share of its records damaged (3 percent unless given; 0 for a sound one).
// --blank writes the four files of blank records instead.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "database/calendar.h"
#include "platform/posix/system_clock.h"
#include "sample/blank_game.h"
#include "sample/universe.h"

namespace {

int Usage() {
  std::cerr << "usage: make_game DIRECTORY [--seed N] [--damage PERCENT] [--blank]\n";
  return 2;
}

// A whole number from `low` to `high`, or false.
bool ReadNumber(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && *value >= low && *value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string directory = argv[1];
  long seed = 1;
  long percent = 3;
  bool blank = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--blank") {
      blank = true;
    } else if (option == "--seed" && i + 1 < argc) {
      if (!ReadNumber(argv[++i], 0, 0xFFFFFFFFL, &seed)) return Usage();
    } else if (option == "--damage" && i + 1 < argc) {
      if (!ReadNumber(argv[++i], 0, 100, &percent)) return Usage();
    } else {
      return Usage();
    }
  }

  std::error_code error;
  std::filesystem::create_directories(directory, error);
  bool written = false;
  if (!error && blank) {
    written = kv::sample::WriteBlankGame(directory);
  } else if (!error) {
    kv::SystemClock clock;
    const kv::DayNumber today = kv::DayNumberOf(kv::GameDateText(clock.Now()));
    kv::sample::Universe universe =
        kv::sample::MakeSoundUniverse(static_cast<std::uint32_t>(seed), today);
    kv::sample::DamageOptions damage;
    damage.seed = static_cast<std::uint32_t>(seed);
    damage.percent = static_cast<int>(percent);
    kv::sample::Damage(universe, damage);
    written = kv::sample::WriteUniverse(universe, directory);
  }
  if (!written) {
    std::cerr << "make_game: cannot write the game files into " << directory << "\n";
    return 1;
  }
  return 0;
}
