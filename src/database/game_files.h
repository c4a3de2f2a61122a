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
// file that becomes one: no log may be written into such a file, even before
// it exists.
bool IsGameFilePath(std::string_view name);

// The separator that frames every report.
inline constexpr const char* kSeparator = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

class GameFiles {
 public:
  GameFiles(FileSystem& file_system, Clock& clock);

  // Looks up `layout`'s file: found (by the name it is found by), not there,
  // or could not tell.
  Lookup Find(const DataFileSpec& layout);
  // Looks `name` up; a lookup that could not tell throws RunTimeError with
  // its number.
  Lookup FindOrThrow(const std::string& name);
  // Opens an existing data file for update, by the name it is found by;
  // throws RunTimeError on failure.
  RecordFile Open(const DataFileSpec& layout);
  // As Open, but returns the error number instead of throwing. A lookup
  // that could not tell is a failed open with the lookup's number; a file
  // that is not there is kFileNotFound.
  int TryOpen(const DataFileSpec& layout, RecordFile* file);
  // Whether `layout`'s file is there; a lookup that could not tell throws
  // RunTimeError with its number.
  bool Exists(const DataFileSpec& layout);

  // Makes the temporary file `name` afresh, for `record_size` records:
  // whatever stands under the name (a stale file, a hard link, a symbolic
  // link) is removed first, and the file is then made exclusively without
  // following a link, so that nothing is ever written through the name.
  RecordFile MakeTemporary(const std::string& name, std::size_t record_size);
  // Puts the complete file `from` in the place of `to` in one step and
  // flushes their folder, so that there is never a moment without `to`.
  void Replace(const std::string& from, const std::string& to);
  // Gives the complete file `from` the name `to`, which must not be there,
  // and flushes their folder. When `to` has appeared meanwhile, `from` is
  // removed, `to` stays as it is and the run ends with kAccessDenied.
  void PlaceNew(const std::string& from, const std::string& to);
  // Removes the temporary file `name` that a failure left part written;
  // a failure of the removal is ignored (the run ends with the first one).
  void Discard(const std::string& name);

  // The owner, group and mode of `name`, and gives them to `name`.
  FileAttributes AttributesOf(const std::string& name);
  void GiveAttributes(const std::string& name, const FileAttributes& attributes);
  // Where the data file found as `name` is, when `name` is a symbolic link.
  std::string Target(const std::string& name);
  // Whether the open `file` is one of the game's files (a data file or the
  // temporary file of one), whatever name reached it: decided by which file
  // it is, so that other letter cases, dropped trailing dots, hard links and
  // symbolic links are all caught. A lookup that could not tell throws.
  bool HoldsFile(File& file);

  // Removes `name` in any letter case; a missing file or a failure of the
  // removal is ignored. A lookup that could not tell throws RunTimeError.
  void RemoveQuietly(const std::string& name);

  DayNumber TodayDay() const { return today_day_; }
  // Sets TodayDay from the clock, through the game date's text.
  void RefreshTodayDay();
  std::string GameDateText();
  std::string TimeText();

 private:
  // After the rename of `from` to `to` that gave `error`: flushes their
  // folder, or removes `from` and throws.
  void Renamed(int error, const std::string& from, const std::string& to);

  FileSystem& file_system_;
  Clock& clock_;
  DayNumber today_day_ = 0;
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_GAME_FILES_H_
