// A sector of KVDATA.DAT: one node of the game's map, with its nebula name,
// beacon, six warp lanes, port, fighters, mines and toll. Sector s (1 to 1000)
// is record kLastPlayerIndex + s. Bytes 98 to 103 and 112 to 117 belong to the
// game; no field names them, so they travel with the record untouched.
#ifndef KVMEDIC_DATABASE_SECTOR_RECORD_H_
#define KVMEDIC_DATABASE_SECTOR_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "database/data_file_layout.h"
#include "database/record.h"

namespace kv {

struct SectorRecord : Record<kMainFile.record_size> {
  static constexpr TextField Nebula_Name{0, 41};
  static constexpr TextField Beacon{42, 41};
  // 0 marks an empty slot; a used slot holds a sector number.
  static constexpr Int16ArrayField Warp_Lanes{84, 6};
  // A port number, 1 to kPortCount; 0 for none.
  static constexpr Int16Field Port_Number{96};
  // Fighters and their owner enclose the mine fields.
  static constexpr Int16Field Fighters{104};
  static constexpr Int16Field Mine_Owner{106};
  static constexpr Int16Field Mines{108};
  static constexpr Int16Field Fighter_Owner{110};
  static constexpr Int16Field Fighter_Mode{118};
  // The real every record of the file ends in (kRealsRegister).
  static constexpr Real48Field Toll_Credits{120};
};

// The longest valid text of either name field: one short of its capacity.
inline constexpr std::size_t kSectorTextLimit = 40;

// The highest fighter mode the game knows; modes run from 0.
inline constexpr std::int16_t kHighestFighterMode = 2;

// The record index of sector `s` and the sector number of record `index`.
constexpr int SectorIndex(int s) { return kLastPlayerIndex + s; }
constexpr int SectorNumber(int index) { return index - kLastPlayerIndex; }

// True for 0 (no port) and for every number of the port table.
constexpr bool IsPortNumberInTable(std::int16_t port) {
  return port >= 0 && port <= kPortCount;
}

// True for 0 (empty) and for every sector number of the map.
constexpr bool IsWarpLaneOnMap(std::int16_t lane) {
  return lane >= 0 && lane <= kSectorCount;
}

// The owner codes the game gives fighters and mines: -75, or -50 to 152.
constexpr bool IsValidOwnerCode(std::int16_t owner) {
  return owner == -75 || (owner >= -50 && owner <= 152);
}

}  // namespace kv

#endif  // KVMEDIC_DATABASE_SECTOR_RECORD_H_
