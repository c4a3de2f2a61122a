// -S: the sector reconstruction over the 1000 sectors.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "database/sector_record.h"
#include "output/separator.h"
#include "support/game_dir.h"
#include "support/pass_journal.h"
#include "support/tool_run.h"

namespace kv::testing {
namespace {

using Lines = std::vector<std::string>;
using Lanes = std::array<std::int16_t, 6>;
using S = SectorRecord;

// Sectors share the main file with the players and ports, so a sector starts at its record index
// times this size, not at its sector number.
constexpr std::size_t kRecordSize = kMainFile.record_size;

const Lines kBanner = {
    kSeparator,
    "Sector reconstruction in process.  Invalid pointers will be dropped",
    "Garbage Nebulae names and beacons will be cleaned. Warp-lanes sorted.",
    "Control fields for mines and fighters repaired. And More.",
};
// Kept apart from the banner, because a run that stops on an error prints the banner without these
// lines.
const Lines kClosing = {"End of Sector cleanup", kSeparator};

// With an empty body this gives the six lines of a run that found nothing.
Lines Framed(const Lines& body) {
  Lines lines = kBanner;
  lines.insert(lines.end(), body.begin(), body.end());
  lines.insert(lines.end(), kClosing.begin(), kClosing.end());
  return lines;
}

// The length is given apart from the characters, so that it can claim more or fewer than there
// are. Nothing checks the size: the characters must fit in the field behind the length byte.
void SetText(SectorRecord& r, TextField field, std::uint8_t length, const Bytes& chars) {
  std::span<std::uint8_t> text = r.Text(field);
  text[0] = length;
  std::copy(chars.begin(), chars.end(), text.begin() + 1);
}

// For texts whose length byte tells the truth. An empty text sets that byte to 0 and leaves the
// old characters behind it.
void SetText(SectorRecord& r, TextField field, const std::string& text) {
  SetText(r, field, static_cast<std::uint8_t>(text.size()), Bytes(text.begin(), text.end()));
}

// Writes all six lanes, zeros included, so nothing of the fill pattern is left in them.
void SetLanes(SectorRecord& r, const Lanes& lanes) {
  for (std::size_t i = 0; i < lanes.size(); ++i) r.Set(S::Warp_Lanes[i], lanes[i]);
}

// A sector that needs no repair. Every byte no field of the pass looks at
// (the game's own ranges, the bytes behind each text) holds a pattern with
// codes above 125 in it, and the toll is sometimes above 5 billion: that is
// for -E to judge, not for this pass.
SectorRecord SoundSector(int s) {
  SectorRecord r;
  for (std::size_t i = 0; i < r.bytes.size(); ++i) {
    // Gives values from 1 to 255. The shift by s * 7 makes neighbouring sectors differ, so a
    // record read from or written to the wrong place would show.
    r.bytes[i] = static_cast<std::uint8_t>(1 + (i * 53 + static_cast<std::size_t>(s) * 7) % 255);
  }
  SetText(r, S::Nebula_Name, "Nebula " + std::to_string(s));
  // Every third sector has an empty beacon, which must count as clean.
  SetText(r, S::Beacon, s % 3 == 0 ? std::string() : "Beacon of sector " + std::to_string(s));
  Lanes lanes{};
  // Between 1 and 900, and the lanes rise in steps of 13, so the highest possible is 965 and stays
  // on the map. Sector 10 gets three lanes: 371, 384 and 397. They are sorted, without repeats and
  // with the zeros last, so the pass has nothing to do.
  auto first = static_cast<std::int16_t>(s * 37 % 900 + 1);
  for (int k = 0; k < s % 7; ++k) lanes[k] = static_cast<std::int16_t>(first + k * 13);
  SetLanes(r, lanes);
  // Each of these is an owner that the pass keeps, the single values -75 and -50 as well as both
  // ends of the range 0 to 152.
  const std::int16_t owners[] = {-75, -50, 0, 1, 77, 152};
  // The remainder runs from 0 to kPortCount, so a sector without a port and the highest port both
  // occur.
  r.Set(S::Port_Number, static_cast<std::int16_t>(s % (kPortCount + 1)));
  // At most 31000 for sector 1000, which still fits in 16 bits. A larger factor could wrap to a
  // negative count, which the pass would clear.
  r.Set(S::Fighters, static_cast<std::int16_t>(s * 31));
  r.Set(S::Fighter_Owner, owners[s % 6]);
  r.Set(S::Mines, static_cast<std::int16_t>(s * 3));
  // One place further in the list than the fighter owner, so mixing up the two fields would show.
  r.Set(S::Mine_Owner, owners[(s + 1) % 6]);
  r.Set(S::Fighter_Mode, static_cast<std::int16_t>(s % 3));
  // None of these has the sign bit set, and that is the one thing this pass checks in a toll.
  const Real48 tolls[] = {kReal48Zero,
                          kReal48FiveThousand,
                          {{0x00, 0x12, 0x34, 0x56, 0x78, 0x12}},
                          {{0xA2, 0x00, 0x00, 0x00, 0x00, 0x00}}};
  r.Set(S::Toll_Credits, tolls[s % 4]);
  return r;
}

// KVDATA.DAT with `records` records: sound sectors, and around them records
// of bytes that are never 0 (start-up leaves record 0 as it is), where the
// last player and the first port look like badly damaged sectors, so reading
// them as sectors would show.
class MainFile {
 public:
  explicit MainFile(int records = kMainFile.record_count)
      : bytes_(kRecordSize * static_cast<std::size_t>(records)) {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      bytes_[i] = static_cast<std::uint8_t>(1 + (i * 97 + 3) % 255);
    }
    // Stops early when the file is made too short for all sectors, so that Put stays within the
    // bytes.
    for (int s = 1; s <= kSectorCount && SectorIndex(s) < records; ++s) Put(s, SoundSector(s));
    // The records right before and right after the sectors. A loop that started or ended one
    // record off would mend and report them.
    for (int index : {kLastPlayerIndex, kLastSectorIndex + 1}) {
      if (index >= records) continue;
      SectorRecord r = At(index);
      r.Set(S::Fighters, -1);
      r.Set(S::Port_Number, -1);
      r.Text(S::Nebula_Name)[0] = 41;
      PutAt(index, r);
    }
  }

  // The file as it stands on disk.
  static MainFile ReadFrom(const GameDir& dir) {
    // With 0 records the constructor writes nothing. The bytes from disk then replace the empty
    // ones, whatever their length.
    MainFile file(0);
    file.bytes_ = dir.ReadFile(kMainFile.name);
    return file;
  }

  // Takes a sector number, which starts at 1, while PutAt and At take the index of a record in the
  // file.
  void Put(int s, const SectorRecord& r) { PutAt(SectorIndex(s), r); }
  SectorRecord Get(int s) const { return At(SectorIndex(s)); }
  const Bytes& bytes() const { return bytes_; }

 private:
  // Returns a copy, so a change has to go back through PutAt. The index must lie within the file;
  // it isn't checked here or in PutAt.
  SectorRecord At(int index) const {
    SectorRecord r;
    auto start =
        bytes_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(index) * kRecordSize);
    std::copy(start, start + static_cast<std::ptrdiff_t>(kRecordSize), r.bytes.begin());
    return r;
  }
  void PutAt(int index, const SectorRecord& r) {
    std::copy(r.bytes.begin(), r.bytes.end(),
              bytes_.begin() +
                  static_cast<std::ptrdiff_t>(static_cast<std::size_t>(index) * kRecordSize));
  }

  Bytes bytes_;
};

// One damaged sector, what the pass must make of it, and its report lines
// without the sector number.
struct SectorCase {
  // Appears in the message when the sector's bytes differ.
  std::string what;
  SectorRecord damaged;
  SectorRecord mended;
  Lines lines;
};

// Puts case k in sector k + 1 of an otherwise sound file, runs -S, and checks
// the lines and the whole file.
void ExpectRepairs(const std::vector<SectorCase>& cases) {
  // The file to be mended and the expected one start out equal, down to the misleading records
  // around the sectors, and differ just in the sectors of the cases.
  GameDir dir;
  dir.WriteBlankGame();
  MainFile file;
  MainFile expected;
  Lines body;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    int s = static_cast<int>(k) + 1;
    file.Put(s, cases[k].damaged);
    expected.Put(s, cases[k].mended);
    // The pass goes through the sectors in rising order, so the lines are gathered in the order of
    // the cases.
    for (const std::string& line : cases[k].lines) body.push_back(line + std::to_string(s));
  }
  dir.WriteFile(kMainFile.name, file.bytes());

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-S"}), 0);

  EXPECT_EQ(run.ReportLines(), Framed(body));
  MainFile after = MainFile::ReadFrom(dir);
  // The check for each sector comes first to name the case that failed. The comparison of the
  // whole file then covers all that no case touched, record 0 included.
  for (std::size_t k = 0; k < cases.size(); ++k) {
    int s = static_cast<int>(k) + 1;
    EXPECT_EQ(after.Get(s).bytes, expected.Get(s).bytes)
        << cases[k].what << " (sector " << s << ")";
  }
  EXPECT_EQ(after.bytes(), expected.bytes());
}

TEST(SectorPass, WarpLanesAreSortedWithRepeatsDroppedAndLanesOffTheMapEmptied) {
  const struct {
    Lanes in, out;
    // How many report lines the row gives. Lanes off the map are emptied without a line, and
    // emptied lanes don't count as repeats of each other: six times 1001 gives no line. In 5 0 3 5
    // 1001 3, the second 5 and the second 3 give two lines, and 3 5 remain in front of the zeros.
    int repeats;
  } rows[] = {
      {{5, 0, 3, 5, 1001, 3}, {3, 5, 0, 0, 0, 0}, 2},
      {{0, 0, 0, 0, 0, 7}, {7, 0, 0, 0, 0, 0}, 0},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 0},
      {{6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}, 0},
      {{-1, 1000, 0, 0, 0, 0}, {1000, 0, 0, 0, 0, 0}, 0},
      {{9, 9, 9, 0, 0, 0}, {9, 0, 0, 0, 0, 0}, 2},
      {{4, 4, 2, 2, 0, 4}, {2, 4, 0, 0, 0, 0}, 3},
      {{-32768, 32767, 1001, -1, 0, 0}, {0, 0, 0, 0, 0, 0}, 0},
      {{1001, 1001, 1001, 1001, 1001, 1001}, {0, 0, 0, 0, 0, 0}, 0},
  };
  std::vector<SectorCase> cases;
  for (const auto& row : rows) {
    // The same number that ExpectRepairs will give this case, so the sector keeps the contents
    // belonging to its place.
    int s = static_cast<int>(cases.size()) + 1;
    SectorCase c{"lanes", SoundSector(s), SoundSector(s), {}};
    SetLanes(c.damaged, row.in);
    SetLanes(c.mended, row.out);
    c.lines.assign(static_cast<std::size_t>(row.repeats), "Duplicate warp-lane removed in sector ");
    cases.push_back(c);
  }
  ExpectRepairs(cases);
}

TEST(SectorPass, PortFighterAndMineFieldsAreCheckedEachOnWhatTheStepBeforeLeft) {
  using Values = std::vector<std::pair<Int16Field, std::int16_t>>;
  struct Row {
    const char* what;
    Values damage;
    // Applied on top of the damage; empty when the values are valid and must be kept.
    Values mend;
    Lines lines;
  };
  const char* kNegativeFighters = "Cleared negative number of Fighters in sector ";
  const char* kFighterOwner = "Cleared invalid Fighter Owner pointer, sector ";
  const char* kMode = "Cleared invalid Fighter mode pointer in sector ";
  const char* kNegativeMines = "Cleared negative number of mines from sector ";
  const char* kMineOwner = "Cleared invalid Mine Owner pointer, sector ";
  // Fighters and mines differ. A negative number of fighters clears the owner too, even a valid
  // one such as 7, and the owner check then finds 0 and prints nothing. A negative number of mines
  // clears just the number: owner 7 stays, and owner 999 is cleared by its own check with its own
  // line.
  std::vector<Row> rows = {
      {"port -3",
       {{S::Port_Number, -3}},
       {{S::Port_Number, 0}},
       {"Cleared invalid port #-3 in sector "}},
      {"port 401",
       {{S::Port_Number, 401}},
       {{S::Port_Number, 0}},
       {"Cleared invalid port #401 in sector "}},
      {"port 400", {{S::Port_Number, 400}}, {}, {}},
      {"fighters -5, owner 999",
       {{S::Fighters, -5}, {S::Fighter_Owner, 999}},
       {{S::Fighters, 0}, {S::Fighter_Owner, 0}},
       {kNegativeFighters}},
      {"fighters -1, owner 7",
       {{S::Fighters, -1}, {S::Fighter_Owner, 7}},
       {{S::Fighters, 0}, {S::Fighter_Owner, 0}},
       {kNegativeFighters}},
      {"mines -5, owner 999",
       {{S::Mines, -5}, {S::Mine_Owner, 999}},
       {{S::Mines, 0}, {S::Mine_Owner, 0}},
       {kNegativeMines, kMineOwner}},
      {"mines -5, owner 7",
       {{S::Mines, -5}, {S::Mine_Owner, 7}},
       {{S::Mines, 0}},
       {kNegativeMines}},
      {"mode 3", {{S::Fighter_Mode, 3}}, {{S::Fighter_Mode, 0}}, {kMode}},
      {"mode -1", {{S::Fighter_Mode, -1}}, {{S::Fighter_Mode, 0}}, {kMode}},
  };
  for (std::int16_t mode : {0, 1, 2})
    rows.push_back({"mode kept", {{S::Fighter_Mode, mode}}, {}, {}});
  // -75 and -50 are valid as single values, not as the ends of a range, which the next loop shows
  // with -74 and -51.
  for (std::int16_t owner : {-75, -50, 0, 152}) {
    rows.push_back({"owner kept", {{S::Fighter_Owner, owner}, {S::Mine_Owner, owner}}, {}, {}});
  }
  for (std::int16_t owner : {-32768, -76, -74, -51, 153, 32767}) {
    rows.push_back({"owner cleared",
                    {{S::Fighter_Owner, owner}, {S::Mine_Owner, owner}},
                    {{S::Fighter_Owner, 0}, {S::Mine_Owner, 0}},
                    {kFighterOwner, kMineOwner}});
  }
  std::vector<SectorCase> cases;
  for (const Row& row : rows) {
    int s = static_cast<int>(cases.size()) + 1;
    SectorCase c{row.what, SoundSector(s), {}, row.lines};
    for (const auto& [field, value] : row.damage) c.damaged.Set(field, value);
    // Copied after the damage and before the mending, so whatever the row does not mend is
    // expected to stay damaged.
    c.mended = c.damaged;
    for (const auto& [field, value] : row.mend) c.mended.Set(field, value);
    cases.push_back(c);
  }
  ExpectRepairs(cases);
}

TEST(SectorPass, TollIsClearedWhenItsSignBitIsSet) {
  // The sign is the top bit of the last byte, so 0x80 and 0xFF there are cleared and 0x7F is kept,
  // whatever the value as a whole. Negative zero is cleared although it isn't below zero.
  const struct {
    Real48 toll;
    bool cleared;
  } rows[] = {
      {{{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}}, true},  // negative zero
      {{{0x80, 0x00, 0x00, 0x00, 0x00, 0x80}}, true},  // -0.5
      {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, true},  {kReal48Zero, false},
      {{{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}, false},  // zero with junk
      {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}, false},  // above 5 billion: not this pass's
  };
  std::vector<SectorCase> cases;
  for (const auto& row : rows) {
    int s = static_cast<int>(cases.size()) + 1;
    SectorCase c{"toll", SoundSector(s), {}, {}};
    c.damaged.Set(S::Toll_Credits, row.toll);
    c.mended = c.damaged;
    if (row.cleared) {
      c.mended.Set(S::Toll_Credits, kReal48Zero);
      c.lines = {"Negative Toll Credits cleaned from sector "};
    }
    cases.push_back(c);
  }
  ExpectRepairs(cases);
}

TEST(SectorPass, NamesAreCutAtTheFirstByteAbove125OrAt40) {
  // One character more than the 40 that are kept, so that a length of 41 has a clean byte to
  // cover.
  Bytes clean(41, 'k');
  // Positions count from 1, as the length does: a bad byte at position 3 leaves a length of 2.
  auto with = [&](std::size_t position, std::uint8_t code) {
    Bytes chars = clean;
    chars[position - 1] = code;
    return chars;
  };
  // The lower of the two cuts wins. A bad byte at 41 gives 40 by either rule, and a length of 255
  // is cut to 40 although all 41 characters written are clean.
  const struct {
    TextField field;
    std::uint8_t length;
    Bytes chars;
    std::uint8_t kept;  // the length after the pass
  } rows[] = {
      {S::Nebula_Name, 10, with(1, 200), 0},
      {S::Nebula_Name, 10, with(3, 200), 2},
      {S::Nebula_Name, 41, with(41, 126), 40},
      {S::Nebula_Name, 255, clean, 40},
      {S::Nebula_Name, 5, with(6, 255), 5},  // only the bytes within the length count
      {S::Beacon, 41, clean, 40},
      {S::Beacon, 40, clean, 40},
      {S::Beacon, 12, with(12, 127), 11},
  };
  std::vector<SectorCase> cases;
  for (const auto& row : rows) {
    int s = static_cast<int>(cases.size()) + 1;
    SectorCase c{"text", SoundSector(s), {}, {}};
    SetText(c.damaged, row.field, row.length, row.chars);
    c.mended = c.damaged;
    // Just the length byte changes; the characters that were cut off stay in the record.
    c.mended.Text(row.field)[0] = row.kept;
    if (row.kept != row.length) {
      // The fields are told apart by their offsets. A line is expected only when the length
      // changes.
      c.lines = {row.field.offset == S::Beacon.offset ? "Beacon cleaned in sector "
                                                      : "Nebulae name cleaned in sector "};
    }
    cases.push_back(c);
  }
  ExpectRepairs(cases);
}

// Every step that can fire in one sector, in the pass's order; the next
// sector's line follows them.
SectorCase EverythingWrong(int s) {
  SectorCase c{"everything wrong", SoundSector(s), SoundSector(s), {}};
  SetText(c.damaged, S::Nebula_Name, 3, {'a', 200, 'b'});
  SetText(c.damaged, S::Beacon, 200, Bytes(41, 'c'));
  // 1001 and -4 are emptied silently, then the second 8 and the second 2 are dropped with a line
  // each, which leaves 2 8.
  SetLanes(c.damaged, {8, 1001, 2, 8, -4, 2});
  c.damaged.Set(S::Port_Number, 999);
  // Positive on purpose: a negative number would clear the owner and so suppress the owner's own
  // line. That step is tested in the sector that follows.
  c.damaged.Set(S::Fighters, 10);
  c.damaged.Set(S::Fighter_Owner, -60);
  c.damaged.Set(S::Fighter_Mode, 7);
  c.damaged.Set(S::Toll_Credits, {{0x8D, 0x00, 0x00, 0x00, 0x40, 0x9C}});
  c.damaged.Set(S::Mines, -9);
  c.damaged.Set(S::Mine_Owner, 200);

  c.mended = c.damaged;
  c.mended.Text(S::Nebula_Name)[0] = 1;
  c.mended.Text(S::Beacon)[0] = 40;
  SetLanes(c.mended, {2, 8, 0, 0, 0, 0});
  c.mended.Set(S::Port_Number, 0);
  c.mended.Set(S::Fighter_Owner, 0);
  c.mended.Set(S::Fighter_Mode, 0);
  c.mended.Set(S::Toll_Credits, kReal48Zero);
  c.mended.Set(S::Mines, 0);
  c.mended.Set(S::Mine_Owner, 0);

  // The order is that of the steps, and the toll comes between the fighters and the mines. Moving
  // a step in the pass means moving its line here.
  c.lines = {"Nebulae name cleaned in sector ",
             "Beacon cleaned in sector ",
             "Duplicate warp-lane removed in sector ",
             "Duplicate warp-lane removed in sector ",
             "Cleared invalid port #999 in sector ",
             "Cleared invalid Fighter Owner pointer, sector ",
             "Cleared invalid Fighter mode pointer in sector ",
             "Negative Toll Credits cleaned from sector ",
             "Cleared negative number of mines from sector ",
             "Cleared invalid Mine Owner pointer, sector "};
  return c;
}

TEST(SectorPass, LinesOfOneSectorComeInStepOrder) {
  SectorCase next{"negative fighters",
                  SoundSector(2),
                  SoundSector(2),
                  {"Cleared negative number of Fighters in sector "}};
  next.damaged.Set(S::Fighters, -3);
  next.mended.Set(S::Fighters, 0);
  // Sound sector 2 already has owner 0, so this spells out the rule for negative fighters without
  // changing the record.
  next.mended.Set(S::Fighter_Owner, 0);
  ExpectRepairs({EverythingWrong(1), next});
}

TEST(SectorPass, SoundFileGivesOnlyTheFrameAndIsLeftUntouched) {
  GameDir dir;
  dir.WriteBlankGame();
  MainFile file;
  dir.WriteFile(kMainFile.name, file.bytes());

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-S"}), 0);

  EXPECT_EQ(run.ReportLines(), Framed({}));
  // Includes record 0, which start-up must leave as it is for this comparison to hold.
  EXPECT_EQ(dir.ReadFile(kMainFile.name), file.bytes());
  // None changed: the file is neither made under its temporary name nor put
  // in place.
  EXPECT_EQ(TimesPutInPlace(run.files(), kMainFile), 0);
  EXPECT_EQ(run.files().CountOf(OpType::kCreateNew, kMainFile.temporary_name), 0);
  EXPECT_EQ(run.files().CountOf(OpType::kSync, kMainFile.name), 0);
}

TEST(SectorPass, SecondRunAfterARepairFindsNothing) {
  GameDir dir;
  dir.WriteBlankGame();
  MainFile file;
  // The first, a middle and the last sector, so both ends of the loop are covered.
  for (int s : {1, 500, 1000}) file.Put(s, EverythingWrong(s).damaged);
  dir.WriteFile(kMainFile.name, file.bytes());
  {
    // The block ends the first run's ToolRun before the file is read and the second one starts.
    ToolRun first(dir);
    ASSERT_EQ(first.Run({"-S"}), 0);
    // 6 lines of frame and 3 times 10 of repairs make 36. This proves that the first run did mend
    // something.
    ASSERT_EQ(first.ReportLines().size(), Framed({}).size() + 3 * EverythingWrong(1).lines.size());
  }
  Bytes repaired = dir.ReadFile(kMainFile.name);

  ToolRun second(dir);
  ASSERT_EQ(second.Run({"-S"}), 0);
  EXPECT_EQ(second.ReportLines(), Framed({}));
  EXPECT_EQ(dir.ReadFile(kMainFile.name), repaired);
}

TEST(SectorPass, FileEndingAmongTheSectorsStopsWith100AtTheFirstMissingOne) {
  constexpr int kLastSectorHeld = 400;
  GameDir dir;
  dir.WriteBlankGame();
  // The file ends exactly behind sector 400, so that sector is whole and the read of sector 401 is
  // the first to fail.
  MainFile file(SectorIndex(kLastSectorHeld) + 1);
  // Copied before the damage, so both have the same short length and the comparison at the end
  // also shows that the file has not grown.
  MainFile expected = file;
  SectorCase broken = EverythingWrong(kLastSectorHeld);
  file.Put(kLastSectorHeld, broken.damaged);
  expected.Put(kLastSectorHeld, broken.mended);
  dir.WriteFile(kMainFile.name, file.bytes());

  ToolRun run(dir);
  // The run fails, but the repair made before the failing read must still reach the disk.
  EXPECT_EQ(run.Run({"-S"}), 100);

  Lines lines = kBanner;  // and no closing lines
  for (const std::string& line : broken.lines)
    lines.push_back(line + std::to_string(kLastSectorHeld));
  EXPECT_EQ(run.ReportLines(), lines);
  EXPECT_EQ(dir.ReadFile(kMainFile.name), expected.bytes());
  // The mended sector is put in place, once, after the read that fails.
  EXPECT_EQ(TimesPutInPlace(run.files(), kMainFile), 1);
  // The message gives the index of the record in the file, not the number of the sector.
  EXPECT_EQ(run.console().error_lines().back(),
            "While reading KVDATA.DAT: record " + std::to_string(SectorIndex(kLastSectorHeld + 1)) +
                " is past the end of the file");
}

}  // namespace
}  // namespace kv::testing
