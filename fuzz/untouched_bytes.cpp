/*
 * Compares a data file before and after a run against a table of byte ranges and stops the process
 * through Broken at the first difference. Bytes that no row covers may change freely, so the table
 * has to follow what the repairs write. Rows are matched by the address of their layout, which
 * means a caller must pass one of the shared layout constants and not a copy. Only records that
 * both versions hold whole are compared, which lets a trimmed file pass.
 */
#include "untouched_bytes.h"

#include <algorithm>
#include <cstring>

#include "record_guard.h"

namespace kv::fuzz {

namespace {

// Bytes [first, last] of every record from `first_index` to `last_index`.
struct Untouched {
  const DataFileLayout* layout;
  int first_index;
  int last_index;
  std::size_t first;
  std::size_t last;
  const char* what;
};

// Only has to exceed the record counts in use: the check cuts each range to the records that both
// versions hold.
constexpr int kEnd = 1 << 30;  // to the end of the file

// The gaps are what repairs may write. In record 0 of KVDATA.DAT, bytes 88 to 101 are the seven
// two-byte settings that get defaults, and 120 to 125 the closing real. Text ranges start one byte
// late to leave out the length byte. Port_Name starts at 1156 because the names of ports 1 to 4,
// records 1152 to 1155, are rewritten.
const Untouched kUntouched[] = {
    // KVDATA.DAT
    {&kMainFile, 0, 0, 0, 87, "game settings of the configuration"},
    {&kMainFile, 0, 0, 102, 119, "game settings of the configuration"},
    {&kMainFile, 1, 1, 0, 119, "the second game record"},
    {&kMainFile, 2, 151, 1, 41, "characters of Player_Name"},
    {&kMainFile, 2, 151, 43, 83, "characters of BBS_Name"},
    {&kMainFile, 2, 151, 112, 113, "the player's unnamed word"},
    {&kMainFile, 152, 1151, 1, 41, "characters of Nebula_Name"},
    {&kMainFile, 152, 1151, 43, 83, "characters of Beacon"},
    {&kMainFile, 152, 1151, 98, 103, "the sector's unnamed bytes 98 to 103"},
    {&kMainFile, 152, 1151, 112, 117, "the sector's unnamed bytes 112 to 117"},
    {&kMainFile, 1156, 1551, 1, 41, "characters of Port_Name"},
    {&kMainFile, 1152, 1551, 43, 83, "characters of Last_Docked_Name"},
    {&kMainFile, 1152, 1551, 114, 115, "the port's unnamed word at 114"},
    {&kMainFile, 1152, 1551, 118, 119, "the port's unnamed word at 118"},
    {&kMainFile, 1552, 1701, 1, 41, "characters of Planet_Name"},
    {&kMainFile, 1552, 1701, 43, 83, "characters of Creator_Name"},
    {&kMainFile, 1552, 1701, 106, 107, "the planet's unnamed word at 106"},
    {&kMainFile, 1552, 1701, 116, 117, "the planet's unnamed word at 116"},
    {&kMainFile, 1702, kEnd, 0, 125, "a record past the last planet"},
    // VESSELS.DAT
    {&kShipFile, 0, 1, 0, 114, "ships 0 and 1"},
    {&kShipFile, 2, 151, 1, 45, "characters of Ship_Name"},
    {&kShipFile, 2, 151, 46, 76, "the ship's unnamed bytes 46 to 76"},
    {&kShipFile, 2, 151, 85, 86, "the ship's unnamed word at 85"},
    {&kShipFile, 152, kEnd, 0, 114, "a ship past the last player's"},
    // VASHTARI.DAT
    {&kVashtariFile, 0, 0, 0, 69, "Vashtari record 0"},
    {&kVashtariFile, 1, 40, 1, 25, "characters of the Vashtari Name"},
    {&kVashtariFile, 1, 40, 27, 51, "characters of the Vashtari Ship_Name"},
    {&kVashtariFile, 41, kEnd, 0, 69, "a record past the last Vashtari"},
    // XENOS.DAT
    {&kXenosFile, 0, 0, 0, 75, "Xenos record 0"},
    {&kXenosFile, 1, 50, 1, 25, "characters of the alien Name"},
    {&kXenosFile, 1, 50, 27, 51, "characters of the alien Ship_Name"},
    {&kXenosFile, 51, kEnd, 0, 75, "a record past the last alien"},
};

}  // namespace

void CheckUntouchedBytes(const DataFileLayout& layout, const std::vector<std::uint8_t>& before,
                         const std::vector<std::uint8_t>& after) {
  const std::size_t records = std::min(before.size(), after.size()) / layout.record_size;
  for (const Untouched& range : kUntouched) {
    if (range.layout != &layout) continue;
    // Turns the inclusive last index into an exclusive bound. With 100 ship records, the range 2
    // to 151 gives min(100, 152) = 100 and checks 2 to 99; a range that starts past the end checks
    // nothing.
    const std::size_t last_index =
        std::min(records, static_cast<std::size_t>(range.last_index) + 1);
    for (std::size_t index = static_cast<std::size_t>(range.first_index); index < last_index;
         ++index) {
      const std::size_t start = index * layout.record_size;
      const std::size_t count = range.last + 1 - range.first;
      if (std::memcmp(before.data() + start + range.first, after.data() + start + range.first,
                      count) != 0) {
        Broken(std::string(layout.name) + " record " + std::to_string(index) + " changed " +
               range.what);
      }
    }
  }
  // The bytes of a part record at the end of the file, which no pass reads.
  const std::size_t whole = records * layout.record_size;
  // Compared only at equal sizes, since a trim or growth moves the file's end. A KVDATA.DAT of 254
  // bytes has 2 whole records, so bytes 252 and 253 are checked here.
  if (before.size() == after.size() && before.size() > whole &&
      std::memcmp(before.data() + whole, after.data() + whole, before.size() - whole) != 0) {
    Broken(std::string(layout.name) + ": the part record at its end changed");
  }
}

}  // namespace kv::fuzz
