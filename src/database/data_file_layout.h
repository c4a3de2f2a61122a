// The game's data files: their names, the temporary names their new
// content is written under, their record sizes and counts, and the record
// regions of the main file.
#ifndef KVMEDIC_DATABASE_DATA_FILE_LAYOUT_H_
#define KVMEDIC_DATABASE_DATA_FILE_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace kv {

// One of the game's data files: its name, the name of the temporary file in
// which its new content is written whole before it takes the name, its record
// size and the number of records it holds as the game writes it.
struct DataFileLayout {
  const char* name;
  const char* temporary_name;
  std::size_t record_size;
  int record_count;

  std::uint64_t ExpectedSize() const {
    return static_cast<std::uint64_t>(record_size) * record_count;
  }
};

inline constexpr DataFileLayout kMainFile{"KVDATA.DAT", "KVDATA.NEW", 126, 1702};
inline constexpr DataFileLayout kShipFile{"VESSELS.DAT", "VSLDATA.NEW", 115, 152};
inline constexpr DataFileLayout kVashtariFile{"VASHTARI.DAT", "VASHTARI.NEW", 70, 41};
inline constexpr DataFileLayout kXenosFile{"XENOS.DAT", "XENOS.NEW", 76, 51};

// The record regions of KVDATA.DAT: the last index of each bounds the loops of
// the passes and turns an index into a sector, port or planet number.
inline constexpr int kConfigIndex = 0;
inline constexpr int kFirstPlayerIndex = 2;
inline constexpr int kLastPlayerIndex = 151;
inline constexpr int kLastSectorIndex = 1151;
inline constexpr int kLastPortIndex = 1551;
inline constexpr int kLastPlanetIndex = 1701;

inline constexpr int kSectorCount = kLastSectorIndex - kLastPlayerIndex;  // 1000
inline constexpr int kPortCount = kLastPortIndex - kLastSectorIndex;      // 400
inline constexpr int kPlanetCount = kLastPlanetIndex - kLastPortIndex;    // 150

// The game's four data files, in the order above.
inline constexpr const DataFileLayout* kDataFiles[] = {&kMainFile, &kShipFile, &kVashtariFile,
                                                     &kXenosFile};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_DATA_FILE_LAYOUT_H_
