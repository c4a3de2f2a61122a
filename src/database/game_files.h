// The game's files as the passes see them: which files there are, how each is
// opened, created and replaced, and the run-wide TodayDay. Passes never reach
// the file system themselves; they ask here.
#ifndef KVMEDIC_DATABASE_GAME_FILES_H_
#define KVMEDIC_DATABASE_GAME_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/calendar.h"
#include "database/record_file.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace kv {

// One of the game's data files: its name, the name of the temporary file in
// which a new copy of it (trimmed, or made blank) is written before it takes
// the name, its record size and the number of records it holds as the game
// writes it.
struct DataFileSpec {
  const char* name;
  const char* temporary_name;
  std::size_t record_size;
  int record_count;

  std::uint64_t ExpectedSize() const {
    return static_cast<std::uint64_t>(record_size) * record_count;
  }
};

inline constexpr DataFileSpec kMainFile{"KVDATA.DAT", "KVDATA.NEW", 126, 1702};
inline constexpr DataFileSpec kShipFile{"VESSELS.DAT", "VSLDATA.NEW", 115, 152};
inline constexpr DataFileSpec kVashtariFile{"VASHTARI.DAT", "VASHTARI.NEW", 70, 41};
inline constexpr DataFileSpec kXenosFile{"XENOS.DAT", "XENOS.NEW", 76, 51};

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
inline constexpr const DataFileSpec* kDataFiles[] = {&kMainFile, &kShipFile, &kVashtariFile,
                                                     &kXenosFile};

// Whether `name` is one of the data files, ignoring case.
bool IsDataFileName(std::string_view name);
// Whether the last part of the path `name` is a data file, or a temporary
// file that becomes one: no log may be written into such a file.
bool IsGameFilePath(std::string_view name);

// The separator that frames every report.
inline constexpr const char* kSeparator = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

class GameFiles {
 public:
  GameFiles(FileSystem& file_system, Clock& clock);

  // Opens an existing data file for update, by the name it is found by;
  // throws RunTimeError on failure.
  RecordFile Open(const DataFileSpec& layout);
  // As Open, but returns the error number instead of throwing.
  int TryOpen(const DataFileSpec& layout, RecordFile* file);
  // Creates (or empties) a file of `record_size` records under `name`.
  RecordFile Create(const std::string& name, std::size_t record_size);
  bool Exists(const DataFileSpec& layout);
  // Puts the complete file `from` in the place of `to` in one step and
  // flushes the directory, so that there is never a moment without `to`.
  void Replace(const std::string& from, const std::string& to);

  // Removes `name` in any letter case; a missing file or a failure is ignored.
  void RemoveQuietly(const std::string& name);

  DayNumber TodayDay() const { return today_day_; }
  // Sets TodayDay from the clock, through the game date's text.
  void RefreshTodayDay();
  std::string GameDateText();
  std::string TimeText();

 private:
  FileSystem& file_system_;
  Clock& clock_;
  DayNumber today_day_ = 0;
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_GAME_FILES_H_
