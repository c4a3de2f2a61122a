/*
 * Runs the tool with -P over whole game directories and compares the exit status, the report lines
 * and the bytes left on disk with what is expected. A game starts with sound player and ship
 * records in the slots 2 to 151; a test damages copies of them, writes them back and starts the
 * run. The expected records come from putting the mended values into the same damaged copies, so a
 * byte that the pass should have left alone shows up too. One table of 16-bit damage feeds the
 * range tests and the helper that damages a whole player, and another lists single cases with
 * their report lines. The last tests move the clock, because what counts as a valid last-on day
 * depends on the day of the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "database/calendar.h"
#include "database/player_record.h"
#include "database/ship_record.h"
#include "output/log.h"
#include "output/screen.h"
#include "output/separator.h"
#include "passes/passes.h"
#include "support/pass_journal.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::FixedClock;
using testing::GameDir;
using testing::OfType;
using testing::Operation;
using testing::OpType;
using testing::RecordRange;
using testing::RecordsCovered;
using testing::ToolRun;

using Player = PlayerRecord;
using Ship = ShipRecord;

// The expected dates count from this day, so it must be the day a ToolRun sees when its clock is
// left alone. It is computed at start-up of the test program, before the case table further down
// that uses it.
const DayNumber kToday = DayNumberOf(GameDateText(FixedClock().Now()));

// Exponent byte 0 with the sign bit set in the last byte. Its value is zero, yet the credits check
// is expected to replace it and report it, unlike the zero with a dirty fraction below.
constexpr Real48 kNegativeZero{{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}};
// Exponent 0 with the sign clear is zero, whatever the other bytes hold.
constexpr Real48 kDirtyZero{{0x00, 0x12, 0x34, 0x56, 0x78, 0x12}};
// One billion with the lowest mantissa bit added, the nearest value above the limit. A comparison
// that dropped the low byte would take it for the limit itself and keep it.
constexpr Real48 kJustAboveOneBillion{{0x9E, 0x01, 0x00, 0x28, 0x6B, 0x6E}};
// The bytes of one billion with the sign bit added to the last one: 0x6E becomes 0xEE. A check of
// the magnitude alone would keep it.
constexpr Real48 kMinusOneBillion{{0x9E, 0x00, 0x00, 0x28, 0x6B, 0xEE}};

// Sets the length byte to the text's length and the characters after it.
void SetText(std::span<std::uint8_t> field, const std::string& text) {
  // Strictly less, because the length byte takes one place of the field. A failed ASSERT returns
  // from this helper only; the test goes on with the field as it was.
  ASSERT_LT(text.size(), field.size()) << "the text does not fit its field";
  field[0] = static_cast<std::uint8_t>(text.size());
  // The characters behind the new text stay as they were, so an empty text changes the length byte
  // alone.
  std::copy(text.begin(), text.end(), field.begin() + 1);
}

// A clean text of `n` characters, running through the printable codes up to
// '}' (125), the highest clean one.
std::string CleanText(std::size_t n) {
  std::string text;
  // Steps of 7 modulo 94 give codes from 32 to 125, with no repeat among the first 94. The
  // remainder 93, which is '}', first comes at i = 67, so the shorter names used here don't
  // contain it and a test that needs it must add it.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(' ' + (i * 7) % 94);
  return text;
}

// Every field valid, and none at a limit. The bytes that no field names and
// those behind the texts hold codes that no check accepts, so a check that
// looked at them, or a write that lost them, shows.
Player SoundPlayer() {
  Player p;
  p.bytes.fill(0xE7);
  SetText(p.Text(Player::Player_Name), "Vela Quorn");
  SetText(p.Text(Player::BBS_Name), "vquorn");
  // Three days back lies inside the window of 0 to 100 days, but only for a run on kToday. A test
  // that sets another clock has to set this field again for all players.
  p.Set(Player::Last_On, DaysAfter(kToday, -3));
  p.Set(Player::Killed_By, 5);
  p.Set(Player::Turns_Left, 250);
  p.Set(Player::Shields, 1200);
  p.Set(Player::Sector, 444);
  p.Set(Player::Fighters, 3000);
  // The four cargo amounts below add up to 50, which fits in 60 holds. Lowering the holds under 50
  // would make the pass trim the cargo.
  p.Set(Player::Holds, 60);
  p.Set(Player::Cargo_1, 10);
  p.Set(Player::Cargo_2, 20);
  p.Set(Player::Cargo_3, 5);
  p.Set(Player::Cargo_4, 15);
  p.Set(Player::Blownup_Count, 3);
  p.Set(Player::Corp_Number, 7);
  // Any value but 0 puts the upper limit of 3000 on the sector. With 0 here, the rows that expect
  // sector 3001 to be mended would fail.
  p.Set(Player::Sector_Limit_Flag, 1);
  p.Set(Player::Retreat_Pointer, 12);
  p.Set(Player::Alignment, -250);
  p.Set(Player::Experience, 900);
  p.Set(Player::Credits, kReal48FiveThousand);
  return p;
}

// Builds the ship that goes with SoundPlayer. The fill byte differs from the player's, so bytes
// that strayed from one record into the other would show in a comparison.
Ship SoundShip() {
  Ship s;
  s.bytes.fill(0xD3);
  SetText(s.Text(Ship::Ship_Name), "Dawn Strider");
  // A 32-bit field: 123456 does not fit in 16 bits, so the upper half of the count is in use as
  // well.
  s.Set(Ship::Port_Count, 123456);
  s.Set(Ship::Ship_Type, 4);
  s.Set(Ship::Ship_Manufacturer, 9);
  s.Set(Ship::Cloaking_Devices, 3);
  s.Set(Ship::Scanner, 1);
  s.Set(Ship::Genesis_Torps, 4);
  s.Set(Ship::Mines, 50);
  s.Set(Ship::Kill_Count, 11);
  s.Set(Ship::Beacons, 6);
  s.Set(Ship::Photon_Missiles, 8);
  s.Set(Ship::Atomic_Detonators, 2);
  s.Set(Ship::Corbomite_Level, 600);
  s.Set(Ship::Ether_Probes, 5);
  s.Set(Ship::Mine_Disruptors, 9);
  // This field and Planet_Scanner accept just 0 and 1, so a sound value can't avoid being an end
  // of the range.
  s.Set(Ship::Psychic_Probe, 1);
  s.Set(Ship::Planet_Scanner, 0);
  s.Set(Ship::Reset_Flag, 0);
  return s;
}

// A full game whose 150 players and ships are all sound.
void WriteSoundGame(GameDir& dir) {
  // The blank game has to come first: the sound records then replace its blank ones in the slots 2
  // to 151, while the records around them stay blank.
  dir.WriteBlankGame();
  for (int k = kFirstPlayerIndex; k <= kLastPlayerIndex; ++k) {
    dir.Write(kMainFile, k, SoundPlayer());
    dir.Write(kShipFile, k, SoundShip());
  }
}

// The report of the pass around its fix lines.
std::vector<std::string> Framed(const std::vector<std::string>& fixes) {
  // Framed({}) is the four lines of a run that found nothing to mend. A run that stops on an error
  // lacks the closing two.
  std::vector<std::string> lines = {
      kSeparator, "Player reconstruction in process.  Invalid pointers will be dropped"};
  lines.insert(lines.end(), fixes.begin(), fixes.end());
  lines.push_back("End of Player repair");
  lines.push_back(kSeparator);
  return lines;
}

// The texts end where the number belongs, so "Invalid credits for player #" with k = 17 becomes
// "Invalid credits for player #17". The order of the texts is kept.
std::vector<std::string> Numbered(const std::vector<std::string>& texts, int k) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) lines.push_back(text + std::to_string(k));
  return lines;
}

// Everything of the main file that start-up leaves alone: all but record 0.
Bytes AfterConfig(const Bytes& main_file) {
  // Start-up may write record 0 of the main file, so a comparison that included it could fail
  // without any fault of the pass. The ship file needs no such cut and is compared whole.
  return Bytes(main_file.begin() + kMainFile.record_size, main_file.end());
}

// The report lines of a player whose every check fires, in the order the
// checks run (the last-on line is the same text for both directions).
const std::vector<std::string> kEveryFix = {
    "Player name cleaned for player #",
    "Player's BBS name cleaned for player #",
    "Ship name cleaned for player #",
    "Port-count overflow fixed for player #",
    "Kill-count overflow fixed for player #",
    "Wrong Ship Manufacturer fixed for player #",
    "Wrong Ship Type fixed for player #",
    "Last-on date reset for player #",
    "Killed-by pointer invalid for player #",
    "Invalid number of turns left for player #",
    "Invalid number of Atomic Detonators for player #",
    "Invalid sector location for player #",
    "Invalid corbomite level for player #",
    "Invalid number of fighters for player #",
    "Invalid number of Ether Probes for player #",
    "Invalid shield level for player #",
    "Invalid number of Mine disruptors for player #",
    "Invalid number of Genesis torps for player #",
    "Invalid number of Photon Missiles for player #",
    "Invalid number of Mines for player #",
    "Invalid Psychic Probe value for player #",
    "Invalid Beacons value for player #",
    "Invalid Planet scanner for player #",
    "Invalid Scanner for player #",
    "Invalid number of holds for player #",
    "Invalid credits for player #",
    "Invalid retreat pointer for player #",
    "Invalid number of cloaking devices for player #",
    "Invalid Corp number for player #",
    "Invalid Experience level for player #",
    "Invalid alignment for player #",
    "Invalid blownup count for player #",
};

// The 16-bit fields with a value just past each end of their range, and the
// value that replaces either.
struct Int16Damage {
  // The field descriptor has the same type for both records, so this flag decides which of them
  // SetInt16 writes to. A wrong flag would quietly damage some other field.
  bool on_ship;
  Int16Field field;
  std::int16_t above;
  std::int16_t below;
  // One value serves both ends. It is not always 0: a bad ship type, sector or retreat pointer
  // becomes 1, bad holds become 10 and a bad killed-by pointer becomes -98.
  std::int16_t fixed;
};

// Most rows hold the neighbours of the range: 1001 and -1 for Mines mean that 0 to 1000 is kept.
// Kill_Count uses all positive 16-bit values, so its value past the top is -32768, where 32767 + 1
// wraps to. Reset_Flag is the one row without a line in kEveryFix, because the pass mends it
// silently. A new row therefore needs its report line there, at the place where its check runs.
const Int16Damage kInt16Damage[] = {
    {true, Ship::Kill_Count, -32768, -1, 0},
    {true, Ship::Ship_Manufacturer, 27, -1, 0},
    {true, Ship::Ship_Type, 16, -1, 1},
    {false, Player::Killed_By, 152, -3, -98},
    {false, Player::Turns_Left, 1001, -1, 0},
    {true, Ship::Atomic_Detonators, 101, -1, 0},
    {false, Player::Sector, 3001, 0, 1},  // the limit flag is set
    {true, Ship::Corbomite_Level, 1501, -1, 0},
    {false, Player::Fighters, 32001, -1, 0},
    {true, Ship::Ether_Probes, 101, -1, 0},
    {false, Player::Shields, 20001, -1, 0},
    {true, Ship::Mine_Disruptors, 201, -1, 0},
    {true, Ship::Genesis_Torps, 101, -1, 0},
    {true, Ship::Photon_Missiles, 51, -1, 0},
    {true, Ship::Mines, 1001, -1, 0},
    {true, Ship::Psychic_Probe, 2, -1, 0},
    {true, Ship::Beacons, 1001, -1, 0},
    {true, Ship::Planet_Scanner, 2, -1, 0},
    {true, Ship::Scanner, 3, -1, 0},
    {true, Ship::Reset_Flag, 7, -1, 0},
    {false, Player::Holds, 251, -1, 10},
    {false, Player::Retreat_Pointer, 1001, -1, 1},
    {true, Ship::Cloaking_Devices, 101, -1, 0},
    {false, Player::Corp_Number, 51, -1, 0},
    {false, Player::Experience, 32001, -1, 0},
    {false, Player::Alignment, 32001, -32001, 0},
    {false, Player::Blownup_Count, 1001, -1, 0},
};

// Takes the value apart from the row, so that a caller can put in the damage and later the mended
// value through the same row. It changes just the copies in memory; the caller still has to write
// them.
void SetInt16(Player& player, Ship& ship, const Int16Damage& row, std::int16_t value) {
  if (row.on_ship) {
    ship.Set(row.field, value);
  } else {
    player.Set(row.field, value);
  }
}

// Both ends of each range count as valid. The low values go to player 2 and the high ones to
// player 151, the first and last slots, and the run must report nothing and leave both records as
// they are.
TEST(RepairPlayers, EveryFieldAtEitherEndOfItsRangeIsKeptByteForByte) {
  GameDir dir;
  WriteSoundGame(dir);

  Player low = SoundPlayer();
  SetText(low.Text(Player::Player_Name), "");
  SetText(low.Text(Player::BBS_Name), "");
  // The oldest day that is kept; 101 days back is reset.
  low.Set(Player::Last_On, DaysAfter(kToday, -100));
  low.Set(Player::Killed_By, -2);
  // Holds of 0 are sound only while all four cargo amounts are 0, so they are cleared together.
  // The retreat pointer may be 0 as well, although a bad one is replaced by 1.
  for (Int16Field f : {Player::Turns_Left, Player::Shields, Player::Fighters, Player::Holds,
                       Player::Cargo_1, Player::Cargo_2, Player::Cargo_3, Player::Cargo_4,
                       Player::Blownup_Count, Player::Corp_Number, Player::Retreat_Pointer,
                       Player::Experience}) {
    low.Set(f, 0);
  }
  // The lowest sector is 1; 0 would be mended whatever the limit flag says.
  low.Set(Player::Sector, 1);
  low.Set(Player::Alignment, -32000);
  // The fraction bytes must survive: a pass that wrote this value back as a plain zero would
  // change the record and fail the comparison of the file.
  low.Set(Player::Credits, kDirtyZero);
  Ship low_ship = SoundShip();
  SetText(low_ship.Text(Ship::Ship_Name), "");
  low_ship.Set(Ship::Port_Count, 0);
  // 0 is kept in all the ship fields of the table, also in Ship_Type, where the replacement for a
  // bad value is 1.
  for (const Int16Damage& row : kInt16Damage) {
    if (row.on_ship) low_ship.Set(row.field, 0);
  }

  Player high = SoundPlayer();
  // 39 characters and the highest clean code make 40, the longest player name that is kept.
  SetText(high.Text(Player::Player_Name), CleanText(39) + "}");
  SetText(high.Text(Player::BBS_Name), std::string(40, '\x01'));  // control codes are clean
  high.Set(Player::Last_On, kToday);
  high.Set(Player::Killed_By, 151);
  high.Set(Player::Turns_Left, 1000);
  high.Set(Player::Shields, 20000);
  high.Set(Player::Sector, 3000);
  // 5 turns the limit on just as 1 does, so sector 3000 is tested here as the highest one allowed.
  high.Set(Player::Sector_Limit_Flag, 5);
  high.Set(Player::Fighters, 32000);
  high.Set(Player::Holds, 250);
  // 100 + 50 + 60 + 40 is exactly the 250 holds, the most cargo that is left untrimmed.
  high.Set(Player::Cargo_1, 100);
  high.Set(Player::Cargo_2, 50);
  high.Set(Player::Cargo_3, 60);
  high.Set(Player::Cargo_4, 40);
  high.Set(Player::Blownup_Count, 1000);
  high.Set(Player::Corp_Number, 50);
  high.Set(Player::Retreat_Pointer, 1000);
  high.Set(Player::Alignment, 32000);
  high.Set(Player::Experience, 32000);
  high.Set(Player::Credits, kReal48OneBillion);
  Ship high_ship = SoundShip();
  SetText(high_ship.Text(Ship::Ship_Name), CleanText(45));
  // The largest signed 32-bit number. One more sets the sign bit, which the pass takes for an
  // overflow.
  high_ship.Set(Ship::Port_Count, 2147483647);
  // The tops are written out rather than derived from kInt16Damage, since one less than the entry
  // above the range is not the top for Kill_Count: its entry is already -32768. Reset_Flag has no
  // entry and stays 0.
  const std::tuple<Int16Field, std::int16_t> ship_highs[] = {
      {Ship::Kill_Count, 32767},     {Ship::Ship_Manufacturer, 26}, {Ship::Ship_Type, 15},
      {Ship::Atomic_Detonators, 100}, {Ship::Corbomite_Level, 1500}, {Ship::Ether_Probes, 100},
      {Ship::Mine_Disruptors, 200},  {Ship::Genesis_Torps, 100},    {Ship::Photon_Missiles, 50},
      {Ship::Mines, 1000},           {Ship::Psychic_Probe, 1},      {Ship::Beacons, 1000},
      {Ship::Planet_Scanner, 1},     {Ship::Scanner, 2},            {Ship::Cloaking_Devices, 100},
  };
  for (const auto& [field, value] : ship_highs) high_ship.Set(field, value);

  dir.Write(kMainFile, 2, low);
  dir.Write(kShipFile, 2, low_ship);
  dir.Write(kMainFile, 151, high);
  dir.Write(kShipFile, 151, high_ship);
  // Read after the damaged records are in place and before the run, so that the comparison covers
  // all records and not just the two written last.
  Bytes main_before = dir.ReadFile(kMainFile.name);
  Bytes ships_before = dir.ReadFile(kShipFile.name);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-P"}), 0);
  EXPECT_EQ(run.ReportLines(), Framed({}));
  EXPECT_EQ(AfterConfig(dir.ReadFile(kMainFile.name)), AfterConfig(main_before));
  EXPECT_EQ(dir.ReadFile(kShipFile.name), ships_before);
  // No record changed, so the pass wrote none.
  EXPECT_EQ(run.files().CountOf(OpType::kWrite, kShipFile.name), 0);
  // Start-up opens the main file before the pass does and may write to it, so just the operations
  // after the last opening are looked at. The ship file above is counted over the whole run.
  EXPECT_TRUE(OfType(OperationsSinceLastOpen(run.files(), kMainFile.name), OpType::kWrite).empty());
}

// Damages the first and last players in all checked fields at once, so that the report must hold
// all 32 lines for player 2 and then all 32 for player 151. Which check fires must not depend on
// the others, apart from the cargo, which is measured against the mended holds.
TEST(RepairPlayers, EveryCheckMendsItsFieldAndReportsInTheOrderOfTheChecks) {
  GameDir dir;
  WriteSoundGame(dir);

  // Player 2: every field past the top of its range, or invalid in its own way.
  Player above = SoundPlayer();
  Ship above_ship = SoundShip();
  // 41 clean characters are one too many, so the length alone is at fault and the name is cut to
  // 40.
  SetText(above.Text(Player::Player_Name), CleanText(41));
  SetText(above.Text(Player::BBS_Name), CleanText(41));
  // Set after SetText, which would overwrite it with 41. The cut must come out at 40 without
  // trusting the length byte.
  above.bytes[Player::BBS_Name.offset] = 200;  // far beyond the field
  SetText(above_ship.Text(Ship::Ship_Name), CleanText(45));
  // One more than the 45 characters a ship name may have. The 45 characters themselves are clean,
  // so just the length byte changes.
  above_ship.bytes[Ship::Ship_Name.offset] = 46;
  // As a signed number this is -2147483648, the value a counter reaches one step after 2147483647.
  above_ship.Set(Ship::Port_Count, static_cast<std::int32_t>(0x80000000u));
  above.Set(Player::Last_On, DaysAfter(kToday, 5));
  // The amounts add up to 14. The table sets the holds to 251, which the pass replaces by 10
  // before it looks at the cargo, so 4 have to go. Against 251 holds nothing would be trimmed.
  above.Set(Player::Cargo_1, 5);
  above.Set(Player::Cargo_2, 4);
  above.Set(Player::Cargo_3, 3);
  above.Set(Player::Cargo_4, 2);
  above.Set(Player::Credits, kJustAboveOneBillion);

  // Player 151: every field below the bottom of its range, or garbage.
  Player below = SoundPlayer();
  Ship below_ship = SoundShip();
  // The literal is split because a hex escape takes in all hex digits that follow: without the
  // break, "cdef" would belong to \xC8. The third byte is above 125, so two characters remain.
  SetText(below.Text(Player::Player_Name), "Ab\xC8" "cdefg");
  // The tilde is code 126, one above the highest clean one. As the first character it leaves an
  // empty name.
  SetText(below.Text(Player::BBS_Name), "~tilde");
  // Split for the same reason, as 'e' is a hex digit. The bad byte comes eleventh, so the name
  // keeps 10 characters.
  SetText(below_ship.Text(Ship::Ship_Name), "Long Voyag\x7F" "er");
  below_ship.Set(Ship::Port_Count, -1);
  below.Set(Player::Last_On, DaysAfter(kToday, -101));
  // Negative amounts become 0 before the sum is taken. What is left, 3, fits in the 10 holds that
  // replace the bad -1, so the cargo isn't trimmed as well.
  below.Set(Player::Cargo_1, -5);
  below.Set(Player::Cargo_2, 3);
  below.Set(Player::Cargo_3, 0);
  below.Set(Player::Cargo_4, -1);
  below.Set(Player::Credits, kNegativeZero);

  // SoundPlayer leaves the limit flag at 1, which the row with sector 3001 depends on.
  for (const Int16Damage& row : kInt16Damage) {
    SetInt16(above, above_ship, row, row.above);
    SetInt16(below, below_ship, row, row.below);
  }
  dir.Write(kMainFile, 2, above);
  dir.Write(kShipFile, 2, above_ship);
  dir.Write(kMainFile, 151, below);
  dir.Write(kShipFile, 151, below_ship);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-P"}), 0);
  // All lines of one player come before the first line of the next, so the two lists are joined
  // and not interleaved.
  std::vector<std::string> fixes = Numbered(kEveryFix, 2);
  std::vector<std::string> fixes_151 = Numbered(kEveryFix, 151);
  fixes.insert(fixes.end(), fixes_151.begin(), fixes_151.end());
  EXPECT_EQ(run.ReportLines(), Framed(fixes));

  // What the checks leave; every other byte is as it was written.
  for (const Int16Damage& row : kInt16Damage) {
    // The damaged copies now become the expected records. Fields that are not set here, such as
    // the characters behind a cut name, keep their damage, and the file must show the same.
    SetInt16(above, above_ship, row, row.fixed);
    SetInt16(below, below_ship, row, row.fixed);
  }
  above.bytes[Player::Player_Name.offset] = 40;
  above.bytes[Player::BBS_Name.offset] = 40;
  above_ship.bytes[Ship::Ship_Name.offset] = 45;
  above_ship.Set(Ship::Port_Count, 0);
  // A day ahead of today becomes yesterday, whereas one too far back becomes the oldest valid day,
  // 100 days back.
  above.Set(Player::Last_On, DaysAfter(kToday, -1));
  above.Set(Player::Cargo_1, 1);  // 14 in 10 holds: the excess comes off the first
  above.Set(Player::Credits, kReal48Zero);
  below.bytes[Player::Player_Name.offset] = 2;
  below.bytes[Player::BBS_Name.offset] = 0;
  below_ship.bytes[Ship::Ship_Name.offset] = 10;
  below_ship.Set(Ship::Port_Count, 0);
  below.Set(Player::Last_On, DaysAfter(kToday, -100));
  below.Set(Player::Cargo_1, 0);
  below.Set(Player::Cargo_4, 0);
  below.Set(Player::Credits, kReal48Zero);
  EXPECT_EQ(dir.Read<Player>(kMainFile, 2).bytes, above.bytes);
  EXPECT_EQ(dir.Read<Ship>(kShipFile, 2).bytes, above_ship.bytes);
  EXPECT_EQ(dir.Read<Player>(kMainFile, 151).bytes, below.bytes);
  EXPECT_EQ(dir.Read<Ship>(kShipFile, 151).bytes, below_ship.bytes);
}

// One change to the records of a player.
using Edit = std::function<void(Player&, Ship&)>;

// Takes an int so that the table can write sums such as kToday - 101 without casts. The captures
// are copies, because the returned edit is run long after this call has ended.
Edit OnPlayer(Int16Field field, int value) {
  return [=](Player& p, Ship&) { p.Set(field, static_cast<std::int16_t>(value)); };
}
Edit OnShip(Int16Field field, int value) {
  return [=](Player&, Ship& s) { s.Set(field, static_cast<std::int16_t>(value)); };
}
Edit Credits(Real48 value) {
  return [=](Player& p, Ship&) { p.Set(Player::Credits, value); };
}
// Takes raw bytes, lowest first, which lets the table put the sign bit where it wants. 00 00 00 80
// is negative and cleared; 00 00 80 00 is 8388608 and kept.
Edit PortCount(std::array<std::uint8_t, 4> bytes) {
  return [=](Player&, Ship& s) {
    std::copy(bytes.begin(), bytes.end(), s.bytes.begin() + Ship::Port_Count.offset);
  };
}
// Sets all four amounts, so a case does not inherit any cargo from SoundPlayer.
Edit Cargo(int c1, int c2, int c3, int c4) {
  return [=](Player& p, Ship&) {
    const int amounts[] = {c1, c2, c3, c4};
    for (std::size_t i = 0; i < 4; ++i) {
      p.Set(Player::Cargo[i], static_cast<std::int16_t>(amounts[i]));
    }
  };
}
Edit PlayerName(const std::string& text) {
  return [=](Player& p, Ship&) { SetText(p.Text(Player::Player_Name), text); };
}
// Changes the length byte and leaves the characters, which is how the pass shortens a name.
// PlayerName with the shorter text would give the same record only if the characters agreed.
Edit PlayerNameLength(int length) {
  return [=](Player& p, Ship&) {
    p.bytes[Player::Player_Name.offset] = static_cast<std::uint8_t>(length);
  };
}
Edit ShipName(const std::string& text) {
  return [=](Player&, Ship& s) { SetText(s.Text(Ship::Ship_Name), text); };
}

struct PlayerCase {
  // Shown by SCOPED_TRACE when a check fails; nothing else tells the cases apart.
  const char* name;
  std::vector<Edit> damage;
  // Left empty when the damage is in fact valid and the record must stay as it was written.
  std::vector<Edit> mended;  // applied to the damaged records: what the pass leaves
  // Without the player number. May be empty even when something is mended, because the cargo and
  // reset flag fixes are silent.
  std::vector<std::string> lines;
};

const char* const kLastOnLine = "Last-on date reset for player #";
const char* const kKilledByLine = "Killed-by pointer invalid for player #";
const char* const kSectorLine = "Invalid sector location for player #";
const char* const kCreditsLine = "Invalid credits for player #";

// Some cases need arithmetic. With 10 holds and cargo 0 20 0 5, the excess of 15 comes off the
// second amount and leaves 0 5 0 5. Four times 16384 is 65536, which 16 bits would hold as 0;
// summed in full, the excess over 100 holds is 65436, which empties three amounts and takes 16284
// from the fourth, leaving 100. Killed-by keeps -99 and -98 apart from the range that starts at
// -2, so their neighbours -100, -97 and -3 all become -98.
const PlayerCase kPlayerCases[] = {
    {"last on five days ahead", {OnPlayer(Player::Last_On, kToday + 5)},
     {OnPlayer(Player::Last_On, kToday - 1)}, {kLastOnLine}},
    {"last on 101 days back", {OnPlayer(Player::Last_On, kToday - 101)},
     {OnPlayer(Player::Last_On, kToday - 100)}, {kLastOnLine}},
    {"last on 100 days back", {OnPlayer(Player::Last_On, kToday - 100)}, {}, {}},
    {"last on today", {OnPlayer(Player::Last_On, kToday)}, {}, {}},
    // 30000 + today is beyond 16 bits: a 16-bit distance would look recent.
    {"last on -30000", {OnPlayer(Player::Last_On, -30000)},
     {OnPlayer(Player::Last_On, kToday - 100)}, {kLastOnLine}},
    {"last on -32768", {OnPlayer(Player::Last_On, -32768)},
     {OnPlayer(Player::Last_On, kToday - 100)}, {kLastOnLine}},
    {"last on 32767", {OnPlayer(Player::Last_On, 32767)},
     {OnPlayer(Player::Last_On, kToday - 1)}, {kLastOnLine}},

    {"killed by -99", {OnPlayer(Player::Killed_By, -99)}, {}, {}},
    {"killed by -98", {OnPlayer(Player::Killed_By, -98)}, {}, {}},
    {"killed by -2", {OnPlayer(Player::Killed_By, -2)}, {}, {}},
    {"killed by 0", {OnPlayer(Player::Killed_By, 0)}, {}, {}},
    {"killed by 151", {OnPlayer(Player::Killed_By, 151)}, {}, {}},
    {"killed by -3", {OnPlayer(Player::Killed_By, -3)},
     {OnPlayer(Player::Killed_By, -98)}, {kKilledByLine}},
    {"killed by -97", {OnPlayer(Player::Killed_By, -97)},
     {OnPlayer(Player::Killed_By, -98)}, {kKilledByLine}},
    {"killed by -100", {OnPlayer(Player::Killed_By, -100)},
     {OnPlayer(Player::Killed_By, -98)}, {kKilledByLine}},
    {"killed by 152", {OnPlayer(Player::Killed_By, 152)},
     {OnPlayer(Player::Killed_By, -98)}, {kKilledByLine}},

    {"sector 0 without the limit flag",
     {OnPlayer(Player::Sector, 0), OnPlayer(Player::Sector_Limit_Flag, 0)},
     {OnPlayer(Player::Sector, 1)}, {kSectorLine}},
    {"sector 0 with the limit flag",
     {OnPlayer(Player::Sector, 0), OnPlayer(Player::Sector_Limit_Flag, 5)},
     {OnPlayer(Player::Sector, 1)}, {kSectorLine}},
    {"sector 5000 without the limit flag",
     {OnPlayer(Player::Sector, 5000), OnPlayer(Player::Sector_Limit_Flag, 0)}, {}, {}},
    {"sector 32767 without the limit flag",
     {OnPlayer(Player::Sector, 32767), OnPlayer(Player::Sector_Limit_Flag, 0)}, {}, {}},
    {"sector 5000 with the limit flag",
     {OnPlayer(Player::Sector, 5000), OnPlayer(Player::Sector_Limit_Flag, 5)},
     {OnPlayer(Player::Sector, 1)}, {kSectorLine}},
    {"sector 3000 with the limit flag",
     {OnPlayer(Player::Sector, 3000), OnPlayer(Player::Sector_Limit_Flag, -1)}, {}, {}},

    {"holds 300 with cargo 5 4 3 2", {OnPlayer(Player::Holds, 300), Cargo(5, 4, 3, 2)},
     {OnPlayer(Player::Holds, 10), Cargo(1, 4, 3, 2)},
     {"Invalid number of holds for player #"}},
    {"holds 10 with cargo 0 20 0 5", {OnPlayer(Player::Holds, 10), Cargo(0, 20, 0, 5)},
     {Cargo(0, 5, 0, 5)}, {}},
    {"holds 10 with cargo -5 3 0 0", {OnPlayer(Player::Holds, 10), Cargo(-5, 3, 0, 0)},
     {Cargo(0, 3, 0, 0)}, {}},
    {"holds 100 with four amounts of 16384",
     {OnPlayer(Player::Holds, 100), Cargo(16384, 16384, 16384, 16384)},
     {Cargo(0, 0, 0, 100)}, {}},
    {"holds 0 with four amounts of 32767",
     {OnPlayer(Player::Holds, 0), Cargo(32767, 32767, 32767, 32767)}, {Cargo(0, 0, 0, 0)}, {}},

    {"credits of one billion", {Credits(kReal48OneBillion)}, {}, {}},
    {"credits of zero with a dirty fraction", {Credits(kDirtyZero)}, {}, {}},
    {"credits just above one billion", {Credits(kJustAboveOneBillion)},
     {Credits(kReal48Zero)}, {kCreditsLine}},
    {"credits of five billion", {Credits(kReal48FiveBillion)}, {Credits(kReal48Zero)},
     {kCreditsLine}},
    {"credits of minus one billion", {Credits(kMinusOneBillion)}, {Credits(kReal48Zero)},
     {kCreditsLine}},
    {"credits of negative zero", {Credits(kNegativeZero)}, {Credits(kReal48Zero)},
     {kCreditsLine}},

    {"ship type 0", {OnShip(Ship::Ship_Type, 0)}, {}, {}},
    {"ship type 16", {OnShip(Ship::Ship_Type, 16)}, {OnShip(Ship::Ship_Type, 1)},
     {"Wrong Ship Type fixed for player #"}},
    {"ship manufacturer 27", {OnShip(Ship::Ship_Manufacturer, 27)},
     {OnShip(Ship::Ship_Manufacturer, 0)}, {"Wrong Ship Manufacturer fixed for player #"}},
    {"reset flag 7", {OnShip(Ship::Reset_Flag, 7)}, {OnShip(Ship::Reset_Flag, 0)}, {}},
    {"psychic probe 2", {OnShip(Ship::Psychic_Probe, 2)}, {OnShip(Ship::Psychic_Probe, 0)},
     {"Invalid Psychic Probe value for player #"}},
    {"port count 00 00 00 80", {PortCount({0x00, 0x00, 0x00, 0x80})},
     {PortCount({0, 0, 0, 0})}, {"Port-count overflow fixed for player #"}},
    {"port count 00 00 80 00", {PortCount({0x00, 0x00, 0x80, 0x00})}, {}, {}},

    {"player name of 41 clean characters", {PlayerName(CleanText(41))},
     {PlayerNameLength(40)}, {"Player name cleaned for player #"}},
    {"player name of 40 clean characters", {PlayerName(CleanText(40))}, {}, {}},
    {"player name of 41 with a tilde at 40", {PlayerName(CleanText(39) + "~a")},
     {PlayerNameLength(39)}, {"Player name cleaned for player #"}},
    {"ship name of 45 clean characters", {ShipName(CleanText(45))}, {}, {}},
};

TEST(RepairPlayers, MendsEachExampleAsTheGameExpects) {
  constexpr int k = 17;
  for (const PlayerCase& c : kPlayerCases) {
    SCOPED_TRACE(c.name);
    // A fresh game for each case, so that no case sees the records that an earlier one left
    // behind.
    GameDir dir;
    WriteSoundGame(dir);
    Player player = SoundPlayer();
    Ship ship = SoundShip();
    for (const Edit& edit : c.damage) edit(player, ship);
    dir.Write(kMainFile, k, player);
    dir.Write(kShipFile, k, ship);

    ToolRun run(dir);
    ASSERT_EQ(run.Run({"-P"}), 0);
    // Compares the whole report, so a stray line about another field or another player fails the
    // case too.
    EXPECT_EQ(run.ReportLines(), Framed(Numbered(c.lines, k)));
    // Applied on top of the damage, and only after the run. With no edits the record on disk must
    // equal the damaged one.
    for (const Edit& edit : c.mended) edit(player, ship);
    EXPECT_EQ(dir.Read<Player>(kMainFile, k).bytes, player.bytes);
    EXPECT_EQ(dir.Read<Ship>(kShipFile, k).bytes, ship.bytes);
  }
}

// Damages player `k` in many ways at once.
void DamagePlayer(const GameDir& dir, int k) {
  Player player = SoundPlayer();
  Ship ship = SoundShip();
  for (const Int16Damage& row : kInt16Damage) {
    // Even players get the values above their ranges and odd ones those below, so tests can expect
    // different damage in neighbouring slots.
    SetInt16(player, ship, row, (k % 2 == 0) ? row.above : row.below);
  }
  SetText(player.Text(Player::Player_Name), CleanText(41));
  // Claims 45 characters where 41 were written, so both the length and the text are too long for
  // the limit of 40.
  player.bytes[Player::Player_Name.offset] = 45;
  // A different day for each player, far outside the window in every test that calls this.
  player.Set(Player::Last_On, static_cast<std::int16_t>(-30000 + k));
  // Has to follow the loop, which leaves the holds out of range. With 100 valid holds, the cargo
  // of four times 16384 tests the sum that would wrap to 0 in 16 bits.
  player.Set(Player::Holds, 100);
  for (Int16Field amount : Player::Cargo) player.Set(amount, 16384);
  player.Set(Player::Credits, kNegativeZero);
  dir.Write(kMainFile, k, player);
  dir.Write(kShipFile, k, ship);
}

// Whatever the pass writes must itself pass the checks. The day matters: a last-on day set to 100
// days back is valid today but would be 101 days back tomorrow and be reset again.
TEST(RepairPlayers, ASecondRunOnTheSameDayFindsNothing) {
  GameDir dir;
  WriteSoundGame(dir);
  for (int k : {2, 3, 77, 150, 151}) DamagePlayer(dir, k);
  ToolRun first(dir);
  ASSERT_EQ(first.Run({"-P"}), 0);
  // Makes sure the first run had something to mend; otherwise the second would find nothing for
  // the wrong reason.
  ASSERT_GT(first.ReportLines().size(), Framed({}).size());
  Bytes main_file = dir.ReadFile(kMainFile.name);
  Bytes ships = dir.ReadFile(kShipFile.name);

  ToolRun second(dir);
  ASSERT_EQ(second.Run({"-P"}), 0);
  EXPECT_EQ(second.ReportLines(), Framed({}));
  EXPECT_EQ(AfterConfig(dir.ReadFile(kMainFile.name)), AfterConfig(main_file));
  EXPECT_EQ(dir.ReadFile(kShipFile.name), ships);
}

TEST(RepairPlayers, WorksOnePlayerAndShipAfterTheOtherAndTouchesNothingElse) {
  GameDir dir;
  WriteSoundGame(dir);
  // Records no player owns, filled with values that no check would keep.
  const Bytes garbage_ship(kShipFile.record_size, 0xFF);
  // The records 0 and 1 of the ship file and 1 and 152 of the main file lie just outside the
  // players' slots, so a loop that ran one too far would change or report them. Record 0 of the
  // main file is left alone here because start-up uses it.
  const Bytes garbage_record(kMainFile.record_size, 0xFF);
  dir.WriteRecord(kShipFile, 0, garbage_ship);
  dir.WriteRecord(kShipFile, 1, garbage_ship);
  dir.WriteRecord(kMainFile, 1, garbage_record);
  dir.WriteRecord(kMainFile, 152, garbage_record);
  DamagePlayer(dir, 2);
  DamagePlayer(dir, 151);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-P"}), 0);

  // Each file is put in place once, whole, with what the pass left in it.
  EXPECT_EQ(TimesPutInPlace(run.files(), kShipFile), 1);
  EXPECT_EQ(TimesPutInPlace(run.files(), kMainFile), 1);
  EXPECT_EQ(dir.ReadRecord(kShipFile, 0), garbage_ship);
  EXPECT_EQ(dir.ReadRecord(kShipFile, 1), garbage_ship);
  EXPECT_EQ(dir.ReadRecord(kMainFile, 1), garbage_record);
  EXPECT_EQ(dir.ReadRecord(kMainFile, 152), garbage_record);
  // Both ends of the range were mended.
  EXPECT_EQ(dir.Read<Ship>(kShipFile, 2).Get(Ship::Ship_Type), 1);
  // Player 151 is odd, so its turns were -1 and became 0. Player 2 had ship type 16, which became
  // 1.
  EXPECT_EQ(dir.Read<Player>(kMainFile, 151).Get(Player::Turns_Left), 0);
}

TEST(RepairPlayers, AShipFileThatEndsBeforeAPlayerEndsTheRunThereWith100) {
  constexpr int k = 40;
  GameDir dir;
  WriteSoundGame(dir);
  // The player before the break is damaged so that the test can see whether its repair reaches the
  // disk, and player k so that an early write of it would show.
  DamagePlayer(dir, k - 1);
  DamagePlayer(dir, k);
  Player damaged = dir.Read<Player>(kMainFile, k);
  Bytes ships = dir.ReadFile(kShipFile.name);
  // Cuts the file in the middle of record 40: the ships up to 39 are whole, and half a record is
  // left for player 40. Half a record must count as missing.
  ships.resize(k * kShipFile.record_size + kShipFile.record_size / 2);
  dir.WriteFile(kShipFile.name, ships);

  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-P"}), 100);
  std::vector<std::string> lines = run.ReportLines();
  ASSERT_FALSE(lines.empty());
  // The last line of player 39's checks. Neither a line for player 40 nor the closing lines may
  // follow.
  EXPECT_EQ(lines.back(), "Invalid blownup count for player #" + std::to_string(k - 1));
  // The players before k are back on disk, mended; player k is not written.
  EXPECT_EQ(dir.Read<Player>(kMainFile, k - 1).Get(Player::Turns_Left), 0);
  EXPECT_EQ(dir.Read<Ship>(kShipFile, k - 1).Get(Ship::Ship_Type), 1);
  EXPECT_EQ(dir.Read<Player>(kMainFile, k).bytes, damaged.bytes);
  // Each file's mended players are put in place, once, after the read that
  // fails.
  EXPECT_EQ(TimesPutInPlace(run.files(), kShipFile), 1);
  EXPECT_EQ(TimesPutInPlace(run.files(), kMainFile), 1);
}

TEST(RepairPlayers, AMissingShipFileEndsTheRunBeforeTheMainFileIsOpened) {
  GameDir dir;
  WriteSoundGame(dir);
  dir.Remove(kShipFile.name);
  ToolRun run(dir);
  // A missing file gives 2, unlike the 100 of a file that ends too early. The report lacks even
  // its opening lines, so the pass must open the ship file before it prints anything.
  EXPECT_EQ(run.Run({"-P"}), 2);
  EXPECT_TRUE(run.ReportLines().empty());
  EXPECT_EQ(run.files().CountOf(OpType::kOpenForUpdate, kMainFile.name), 1);  // start-up's
}

// The day count wraps on game day 18 September 2089 (system date 18 September
// 2077), day -32768; the day before it is 32767. The window of valid last-on
// days reaches back across the wrap, so that the days the tool itself writes
// there (yesterday, 100 days back) are sound for the next run.
TEST(RepairPlayers, KeepsTheLastOnWindowAcrossTheWrapOfTheDayCount) {
  struct Visit {
    int last_on;  // days after today, negative for days back
    // Equal to last_on when the day is valid, and that equality is what decides below whether a
    // report line is expected.
    int mended;   // the same when the day stays
  };
  struct WrapCase {
    DateTime now;
    std::vector<Visit> visits;  // of players 2, 3, ...; the others visit today
  };
  // On the day of the wrap, today is -32768. 100 days back is 32668 and still in the window; 101
  // days back is 32667, a larger number than today, and becomes yesterday. In the last case today
  // is -32667 and 101 days back is -32768, a smaller number, so that day counts as behind and
  // becomes 100 days back.
  const WrapCase cases[] = {
      // Outside the window a day is ahead or behind by signed comparison, as
      // every day number is compared: 101 days back from the wrap is
      // positive, and so ahead.
      {{2077, 9, 18, 12, 0, 0},  // today is -32768
       {{-1, -1}, {-100, -100}, {-101, -1}, {0, 0}, {5, -1}}},
      {{2077, 9, 20, 12, 0, 0},  // today is -32766: 32767 is three days back
       {{-3, -3}, {-2, -2}, {2, -1}}},
      {{2077, 12, 28, 12, 0, 0},  // 101 days after the wrap
       {{-100, -100}, {-101, -100}, {-20, -20}, {1, -1}}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.now.month) + "/" + std::to_string(c.now.day) + "/2077");
    // Worked out from the clock of the case; kToday does not apply in this test.
    const DayNumber today = DayNumberOf(GameDateText(c.now));
    GameDir dir;
    WriteSoundGame(dir);
    std::vector<std::string> fixes;
    // All 150 players are rewritten, since SoundPlayer dates their visits by kToday, which is far
    // outside the window on these days.
    for (int k = kFirstPlayerIndex; k <= kLastPlayerIndex; ++k) {
      const std::size_t i = static_cast<std::size_t>(k - kFirstPlayerIndex);
      const Visit visit = i < c.visits.size() ? c.visits[i] : Visit{0, 0};
      Player player = SoundPlayer();
      player.Set(Player::Last_On, DaysAfter(today, visit.last_on));
      dir.Write(kMainFile, k, player);
      if (visit.mended != visit.last_on) fixes.push_back(kLastOnLine + std::to_string(k));
    }
    ToolRun run(dir);
    // Must come before Run, which would otherwise judge the visits by the day of the default
    // clock.
    run.clock().Set(c.now);
    ASSERT_EQ(run.Run({"-P"}), 0);
    EXPECT_EQ(run.ReportLines(), Framed(fixes));
    for (std::size_t i = 0; i < c.visits.size(); ++i) {
      const int k = kFirstPlayerIndex + static_cast<int>(i);
      EXPECT_EQ(dir.Read<Player>(kMainFile, k).Get(Player::Last_On),
                DaysAfter(today, c.visits[i].mended))
          << "player " << k;
    }
  }
}

// A clock that shows 23:59:59 of one day for its first `calls` readings and
// the next midnight after that.
class MidnightClock : public Clock {
 public:
  // With calls = 10, the tenth reading still shows the old day and the eleventh is the first to
  // show the new one.
  explicit MidnightClock(int calls) : calls_before_midnight_(calls) {}
  DateTime Now() override {
    // The counter goes up with each reading, whoever asks, so one extra reading anywhere moves
    // midnight forward by one player.
    return calls_++ < calls_before_midnight_ ? DateTime{2024, 3, 7, 23, 59, 59}
                                             : DateTime{2024, 3, 8, 0, 0, 0};
  }

 private:
  int calls_before_midnight_;
  int calls_ = 0;
};

TEST(RepairPlayers, ReadsTheDayAgainForEveryPlayer) {
  GameDir dir;
  WriteSoundGame(dir);
  const DayNumber tomorrow = DaysAfter(kToday, 1);
  for (int k = kFirstPlayerIndex; k <= kLastPlayerIndex; ++k) {
    Player player = SoundPlayer();
    player.Set(Player::Last_On, tomorrow);  // in the future until midnight
    dir.Write(kMainFile, k, player);
  }

  // Equals the number of players judged on the old day only if the pass reads the clock exactly
  // once for each player and nowhere else.
  constexpr int kPlayersBeforeMidnight = 10;
  // The pass is called directly, without a ToolRun, so that it can be given this clock and no
  // start-up uses up readings.
  testing::NativeFileSystem file_system(dir.path());
  MidnightClock clock(kPlayersBeforeMidnight);
  testing::RecordingConsole console;
  Screen screen(console);
  Log log(screen, file_system);
  GameFiles files(file_system);
  GameDay day(clock);
  PassContext context{files, day, log, screen};
  RepairPlayers(context, "-P");
  // The checks below read from the directory, so the changes the pass made must be put in place
  // first. In the other tests this happens within the run.
  testing::PutInPlaceNow(files);

  std::vector<std::string> fixes;
  // Players 2 to 11 are judged on the old day, when their last visit still lies one day ahead.
  for (int k = kFirstPlayerIndex; k < kFirstPlayerIndex + kPlayersBeforeMidnight; ++k) {
    fixes.push_back(kLastOnLine + std::to_string(k));
  }
  EXPECT_EQ(console.ReportLines(), Framed(fixes));
  // Player 11 gets the day before the old day. Player 12 is judged after midnight, when the same
  // date is today, and keeps it.
  EXPECT_EQ(dir.Read<Player>(kMainFile, 11).Get(Player::Last_On), DaysAfter(kToday, -1));
  EXPECT_EQ(dir.Read<Player>(kMainFile, 12).Get(Player::Last_On), tomorrow);
  // The day object must give the new day as well, so it can't hold on to the first one it read.
  EXPECT_EQ(day.Today(), tomorrow);
}

}  // namespace
}  // namespace kv
