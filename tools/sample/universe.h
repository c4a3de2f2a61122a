// A sample Korvane universe: every record of the four data files, built from a
// seed the way a game that has been played for a while would leave them, then
// damaged on purpose and written to a game directory. The tests use it for
// whole runs; make_game uses it for the sample game.
#ifndef KVMEDIC_TOOLS_SAMPLE_UNIVERSE_H_
#define KVMEDIC_TOOLS_SAMPLE_UNIVERSE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "database/config_record.h"
#include "database/planet_record.h"
#include "database/player_record.h"
#include "database/port_record.h"
#include "database/sector_record.h"
#include "database/ship_record.h"
#include "database/trader_records.h"

namespace kv::sample {

// How a file is laid down beyond its records.
struct FileShape {
  bool present = true;
  std::optional<std::size_t> cut_to;    // bytes kept of a file cut short
  std::vector<std::uint8_t> appended;   // bytes concatenated at its end
};

struct Universe {
  // KVDATA.DAT, in file order.
  ConfigRecord config;                  // record 0
  Record<kMainFile.record_size> game;   // record 1
  std::vector<PlayerRecord> players;    // records 2 to 151
  std::vector<SectorRecord> sectors;    // sector s is sectors[s - 1]
  std::vector<PortRecord> ports;        // port p is ports[p - 1]
  std::vector<PlanetRecord> planets;    // planet n is planets[n - 1]
  // VESSELS.DAT: ship k belongs to the player of record k; ships 0 and 1 to
  // no one.
  std::vector<ShipRecord> ships;
  // The trader files, record 0 included: trader n is record n.
  std::vector<VashtariRecord> vashtari;
  std::vector<XenosRecord> xenos;

  FileShape main_shape, ship_shape, vashtari_shape, xenos_shape;
};

// A universe in which every field lies within the game's limits, so that a
// full repair finds nothing to fix. `today` is the game day its dates are
// counted back from. Bytes that no field names hold whatever the game left
// there, which is noise here.
Universe MakeSoundUniverse(std::uint32_t seed, DayNumber today);

// What becomes of a whole file.
enum class FileDamage { kNone, kGrown, kShort, kMissing };

struct DamageOptions {
  std::uint32_t seed = 1;
  // The share of the records of each kind that are damaged, each in one to
  // three of the ways chosen below.
  int percent = 5;
  bool fields = true;  // numbers outside their ranges, cargo above the holds
  bool names = true;   // codes above 125, lengths past the field's limit
  bool reals = true;   // negative and over-large six-byte reals
  bool lanes = true;   // repeated, unsorted and off-map warp lanes
  FileDamage main_file = FileDamage::kNone;
  FileDamage ship_file = FileDamage::kNone;
  FileDamage vashtari_file = FileDamage::kNone;
  FileDamage xenos_file = FileDamage::kNone;
};

void Damage(Universe& universe, const DamageOptions& options);

// Writes the four files into `directory` (a file that is missing in the
// universe is removed); returns false when a file cannot be written.
bool WriteUniverse(const Universe& universe, const std::string& directory);

}  // namespace kv::sample

#endif  // KVMEDIC_TOOLS_SAMPLE_UNIVERSE_H_
