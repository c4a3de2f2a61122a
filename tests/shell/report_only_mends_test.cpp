// -R's exit code and closing count: 1 when a run without -R would mend
// something, 0 for a sound game on any day, whatever the upkeep of the date
// reset and the port rebalance writes; the count gives each job's mends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "database/config_record.h"
#include "database/game_files.h"
#include "database/planet_record.h"
#include "database/player_record.h"
#include "database/port_record.h"
#include "database/real48.h"
#include "database/sector_record.h"
#include "database/ship_record.h"
#include "database/trader_records.h"
#include "passes/mend_tally.h"
#include "sample/universe.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::ToolRun;

// The day number of the test clock's date, 7 March 2024, the day the sample's
// dates are counted back from.
constexpr DayNumber kToday = 13215;
constexpr const char* kReportOnlyLine = "Report only: no file was changed.";

// A game as it is played: every field within its limits.
void WriteSoundGame(GameDir& dir) {
  ASSERT_TRUE(sample::WriteUniverse(sample::MakeSoundUniverse(5, kToday), dir.path()));
}

template <typename R>
void Edit(GameDir& dir, const DataFileLayout& layout, int index, const std::function<void(R&)>& change) {
  R record = dir.Read<R>(layout, index);
  change(record);
  dir.Write(layout, index, record);
}

struct RunResult {
  int exit_code;
  std::vector<std::string> lines;
};

// Runs the tool in `dir` on `date` with `arguments`.
RunResult RunOn(GameDir& dir, DateTime date, const std::vector<std::string>& arguments) {
  ToolRun run(dir);
  run.clock().Set(date);
  int exit_code = run.Run(arguments);
  return {exit_code, run.ReportLines()};
}

// The last two report lines of a report-only run.
std::vector<std::string> Closing(const RunResult& result) {
  const auto& lines = result.lines;
  if (lines.size() < 2) return lines;
  return {lines.end() - 2, lines.end()};
}

TEST(ReportOnlyMends, ASoundGameHasNoneOnAnyDay) {
  // The day it was made, the next day, and a month on: -C and -T stamp every
  // record anew on each of them, and -F clears the Vashtari words the game
  // fills, which is upkeep, not a mend.
  for (DateTime date : {DateTime{2024, 3, 7, 9, 15, 2}, DateTime{2024, 3, 8, 0, 0, 1},
                        DateTime{2024, 4, 7, 23, 59, 59}}) {
    SCOPED_TRACE(date.day);
    GameDir dir;
    WriteSoundGame(dir);
    RunResult result = RunOn(dir, date, {"-R", "-A"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(Closing(result),
              (std::vector<std::string>{kReportOnlyLine, "Mends found: none"}));
  }
}

// One damaged value, and the count the run must give for it.
struct DamageCase {
  const char* what;
  std::function<void(GameDir&)> damage;
  const char* count;
};

std::vector<DamageCase> DamageCases() {
  return {
      {"a port pointer past the table",
       [](GameDir& d) {
         Edit<SectorRecord>(d, kMainFile, SectorIndex(17),
                            [](auto& s) { s.Set(SectorRecord::Port_Number, 401); });
       },
       "Mends found: 1 (-D 1)"},
      {"a negative real",
       [](GameDir& d) {
         Edit<Record<kMainFile.record_size>>(d, kMainFile, 1, [](auto& r) {
           r.Set(kRealsRegister, Real48{{0x81, 0, 0, 0, 0, 0x80}});
         });
       },
       "Mends found: 1 (-E 1)"},
      {"a port name past its limit",
       [](GameDir& d) {
         Edit<PortRecord>(d, kMainFile, kLastSectorIndex + 10,
                          [](auto& p) { p.Text(PortRecord::Port_Name)[0] = 200; });
       },
       "Mends found: 1 (-T 1)"},
      {"a port class that does not follow from its percentages (silent)",
       [](GameDir& d) {
         Edit<PortRecord>(d, kMainFile, kLastSectorIndex + 11, [](auto& p) {
           p.Set(PortRecord::Port_Class,
                 static_cast<std::int16_t>(p.Get(PortRecord::Port_Class) % 8 + 1));
         });
       },
       "Mends found: 1 (-T 1)"},
      {"a robbery mark (silent)",
       [](GameDir& d) {
         Edit<PortRecord>(d, kMainFile, kLastSectorIndex + 12,
                          [](auto& p) { p.Set(PortRecord::Last_Robbed, 3); });
       },
       "Mends found: 1 (-T 1)"},
      {"a fixed port's name",
       [](GameDir& d) {
         Edit<PortRecord>(d, kMainFile, kLastSectorIndex + 1,
                          [](auto& p) { p.Text(PortRecord::Port_Name)[1] = 'X'; });
       },
       "Mends found: 1 (-T 1)"},
      {"a planet's fighters below 0",
       [](GameDir& d) {
         Edit<PlanetRecord>(d, kMainFile, kLastPortIndex + 17,
                            [](auto& p) { p.Set(PlanetRecord::Fighters, -5); });
       },
       "Mends found: 1 (-N 1)"},
      {"a sector's fighters below 0",
       [](GameDir& d) {
         Edit<SectorRecord>(d, kMainFile, SectorIndex(20),
                            [](auto& s) { s.Set(SectorRecord::Fighters, -3); });
       },
       "Mends found: 1 (-S 1)"},
      {"two warp lanes out of order (silent)",
       [](GameDir& d) {
         Edit<SectorRecord>(d, kMainFile, SectorIndex(30), [](auto& s) {
           s.Set(SectorRecord::Warp_Lanes[0], 9);
           s.Set(SectorRecord::Warp_Lanes[1], 8);
           for (std::size_t i = 2; i < 6; ++i) s.Set(SectorRecord::Warp_Lanes[i], 0);
         });
       },
       "Mends found: 1 (-S 1)"},
      {"a warp lane off the map, and one repeated",
       [](GameDir& d) {
         Edit<SectorRecord>(d, kMainFile, SectorIndex(31), [](auto& s) {
           const std::int16_t lanes[] = {4, 2000, 7, 7, 0, 0};
           for (std::size_t i = 0; i < 6; ++i) s.Set(SectorRecord::Warp_Lanes[i], lanes[i]);
         });
       },
       "Mends found: 2 (-S 2)"},
      {"a player's turns below 0",
       [](GameDir& d) {
         Edit<PlayerRecord>(d, kMainFile, 2, [](auto& p) { p.Set(PlayerRecord::Turns_Left, -1); });
       },
       "Mends found: 1 (-P 1)"},
      {"a ship's reset flag (silent)",
       [](GameDir& d) {
         Edit<ShipRecord>(d, kShipFile, 3, [](auto& s) { s.Set(ShipRecord::Reset_Flag, 1); });
       },
       "Mends found: 1 (-P 1)"},
      {"an alien's location below 0",
       [](GameDir& d) {
         Edit<XenosRecord>(d, kXenosFile, 1, [](auto& a) { a.Set(XenosRecord::Location, -1); });
       },
       "Mends found: 1 (-L 1)"},
      {"a Vashtari's location below 0",
       [](GameDir& d) {
         Edit<VashtariRecord>(d, kVashtariFile, 1,
                              [](auto& v) { v.Set(VashtariRecord::Location, -1); });
       },
       "Mends found: 1 (-F 1)"},
      {"KVDATA.DAT grown by a record",
       [](GameDir& d) {
         Bytes bytes = d.ReadFile(kMainFile.name);
         bytes.resize(bytes.size() + kMainFile.record_size, 0x41);
         d.WriteFile(kMainFile.name, bytes);
       },
       "Mends found: 1 (-B 1)"},
      {"XENOS.DAT missing", [](GameDir& d) { d.Remove(kXenosFile.name); },
       "Mends found: 1 (-L 1)"},
      {"both trader files missing, both game files grown",
       [](GameDir& d) {
         d.Remove(kXenosFile.name);
         d.Remove(kVashtariFile.name);
         for (const DataFileLayout* layout : {&kMainFile, &kShipFile}) {
           Bytes bytes = d.ReadFile(layout->name);
           bytes.resize(bytes.size() + 3 * layout->record_size, 0);
           d.WriteFile(layout->name, bytes);
         }
       },
       "Mends found: 4 (-B 2, -L 1, -F 1)"},
      {"a warp lane behind an empty slot (silent)",
       [](GameDir& d) {
         Edit<SectorRecord>(d, kMainFile, SectorIndex(32), [](auto& s) {
           const std::int16_t lanes[] = {0, 2, 0, 0, 0, 0};
           for (std::size_t i = 0; i < 6; ++i) s.Set(SectorRecord::Warp_Lanes[i], lanes[i]);
         });
       },
       "Mends found: 1 (-S 1)"},
      {"a setting of record 0 missing, which start-up fills in",
       [](GameDir& d) {
         Edit<ConfigRecord>(d, kMainFile, kConfigIndex,
                            [](auto& c) { c.Set(ConfigRecord::Game_Setting_3, 0); });
       },
       "Mends found: 1 (start-up 1)"},
  };
}

TEST(ReportOnlyMends, EachDamagedValueIsOneMendOfTheJobThatMendsIt) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteSoundGame(dir);
    c.damage(dir);
    const Bytes damaged = dir.ReadFile(kMainFile.name);
    RunResult result = RunOn(dir, {2024, 3, 8, 6, 0, 0}, {"-R", "-A"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(Closing(result), (std::vector<std::string>{kReportOnlyLine, c.count}));
    EXPECT_EQ(dir.ReadFile(kMainFile.name), damaged);

    // The real run mends it: after it, nothing is left to find.
    ASSERT_EQ(RunOn(dir, {2024, 3, 8, 6, 0, 0}, {"-A"}).exit_code, 0);
    RunResult again = RunOn(dir, {2024, 3, 9, 6, 0, 0}, {"-R", "-A"});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(Closing(again).back(), "Mends found: none");
  }
}

// -R with -K, in either order, is a report-only run: no file changes and no
// backup folder is made.
TEST(ReportOnlyMends, WithBackupsChangesNothingAndMakesNoBackupFolder) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-R", "-K", "-A"}, std::vector<std::string>{"-K", "-R", "-A"}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    GameDir dir;
    WriteSoundGame(dir);
    Edit<SectorRecord>(dir, kMainFile, SectorIndex(17),
                       [](auto& s) { s.Set(SectorRecord::Port_Number, 401); });
    dir.Remove(kXenosFile.name);
    const Bytes main_file = dir.ReadFile(kMainFile.name);
    RunResult result = RunOn(dir, {2024, 3, 8, 6, 0, 0}, arguments);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(Closing(result).front(), kReportOnlyLine);
    EXPECT_EQ(dir.ReadFile(kMainFile.name), main_file);
    EXPECT_FALSE(dir.Exists(kXenosFile.name));
    EXPECT_FALSE(dir.Exists("kvmedic-backup"));
    EXPECT_FALSE(dir.Exists(kMainFile.temporary_name));
  }
}

TEST(ReportOnlyMends, AShortFileIsReportedButIsNoMend) {
  // Nothing brings lost records back, so nothing is mended; the operator sees
  // the "has been truncated" lines.
  GameDir dir;
  WriteSoundGame(dir);
  Bytes ships = dir.ReadFile(kShipFile.name);
  ships.resize(ships.size() - kShipFile.record_size);
  dir.WriteFile(kShipFile.name, ships);
  RunResult result = RunOn(dir, {2024, 3, 8, 6, 0, 0}, {"-R", "-B", "-E"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(Closing(result), (std::vector<std::string>{kReportOnlyLine, "Mends found: none"}));
  EXPECT_NE(std::find(result.lines.begin(), result.lines.end(),
                      "VESSELS.DAT has been truncated.  (some of the file is missing)"),
            result.lines.end());
}

TEST(ReportOnlyMends, JobsAreCountedInTheOrderTheyRan) {
  GameDir dir;
  WriteSoundGame(dir);
  DamageCases()[7].damage(dir);   // -S
  DamageCases()[1].damage(dir);   // -E
  DamageCases()[10].damage(dir);  // -P
  Edit<SectorRecord>(dir, kMainFile, SectorIndex(40),
                     [](auto& s) { s.Set(SectorRecord::Port_Number, -4); });  // -D
  // The jobs run in their fixed order, whatever the command line's. A switch
  // given twice runs twice: the second run finds what the first mended
  // already mended, in memory. (On the game's own day, so that no player's
  // last visit has left the window.)
  RunResult result = RunOn(dir, {2024, 3, 7, 6, 0, 0}, {"-R", "-S", "-P", "-E", "-D", "-E"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(Closing(result).back(), "Mends found: 4 (-D 1, -E 1, -P 1, -S 1)");
}

// The upkeep a job writes whatever the records hold: bytes that may change in
// a run that mends nothing.
struct Upkeep {
  const char* job;
  const DataFileLayout* layout;
  int first;
  int last;
  std::size_t offset;
  std::size_t width;
};

constexpr Upkeep kUpkeep[] = {
    {"-C", &kMainFile, kFirstPlayerIndex, kLastPlayerIndex, PlayerRecord::Last_On.offset, 2},
    {"-C", &kMainFile, kLastSectorIndex + 1, kLastPortIndex, PortRecord::Update_Day.offset, 2},
    {"-C", &kMainFile, kLastPortIndex + 1, kLastPlanetIndex, PlanetRecord::Update_Day.offset, 2},
    {"-T", &kMainFile, kLastSectorIndex + 1, kLastPortIndex, PortRecord::Update_Day.offset, 2},
    {"-F", &kVashtariFile, 1, kLastVashtari, VashtariRecord::Cleared_Words.offset, 8},
};

bool IsUpkeep(const std::string& job, const DataFileLayout& layout, std::size_t position) {
  const int index = static_cast<int>(position / layout.record_size);
  const std::size_t offset = position % layout.record_size;
  for (const Upkeep& u : kUpkeep) {
    if ((job != "-A" && job != u.job) || u.layout != &layout) continue;
    if (index >= u.first && index <= u.last && offset >= u.offset && offset < u.offset + u.width) {
      return true;
    }
  }
  return false;
}

// Whether a run of `job` changed `before` into `after` beyond its upkeep: a
// file made, trimmed, or a byte changed that is no upkeep.
bool MendedBeyondUpkeep(const std::string& job, const DataFileLayout& layout, const GameDir& before,
                        const GameDir& after) {
  if (before.Exists(layout.name) != after.Exists(layout.name)) return true;
  if (!before.Exists(layout.name)) return false;
  const Bytes old_bytes = before.ReadFile(layout.name);
  const Bytes new_bytes = after.ReadFile(layout.name);
  if (old_bytes.size() != new_bytes.size()) return true;
  for (std::size_t i = 0; i < old_bytes.size(); ++i) {
    if (old_bytes[i] != new_bytes[i] && !IsUpkeep(job, layout, i)) return true;
  }
  return false;
}

std::size_t FixLines(const std::vector<std::string>& lines) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return !l.empty() && l.back() >= '0' && l.back() <= '9' && l.rfind("Mends found", 0) != 0;
  }));
}

// The rule against what real runs do: over damaged universes, for each job
// alone and for -A, -R gives 1 exactly when the same run without -R changes
// more than its upkeep, and counts at least one mend per fix it reports.
TEST(ReportOnlyMends, ExitCodeIsOneExactlyWhenARealRunChangesMoreThanUpkeep) {
  const std::vector<std::string> jobs = {"-B", "-C5", "-D", "-E", "-T", "-N",
                                         "-S", "-P", "-L", "-F", "-A"};
  int ones = 0;
  int zeros = 0;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    sample::Universe universe = sample::MakeSoundUniverse(seed, kToday);
    sample::DamageOptions damage{.seed = seed, .percent = seed == 1 ? 0 : static_cast<int>(seed / 2)};
    if (seed == 4) damage.main_file = sample::FileDamage::kGrown;
    if (seed == 5) damage.xenos_file = sample::FileDamage::kMissing;
    sample::Damage(universe, damage);
    for (const std::string& job : jobs) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " " + job);
      GameDir before;
      ASSERT_TRUE(sample::WriteUniverse(universe, before.path()));
      GameDir after;
      ASSERT_TRUE(sample::WriteUniverse(universe, after.path()));
      const DateTime next_day{2024, 3, 8, 6, 0, 0};
      RunResult report = RunOn(before, next_day, {"-R", job});
      RunResult real = RunOn(after, next_day, {job});
      ASSERT_EQ(real.exit_code, 0);
      bool changed = false;
      for (const DataFileLayout* layout : kDataFiles) {
        changed = changed || MendedBeyondUpkeep(job.substr(0, 2), *layout, before, after);
      }
      EXPECT_EQ(report.exit_code, changed ? 1 : 0);
      (changed ? ones : zeros)++;
      // Every fix line is one mend; silent mends come on top.
      const std::string count = Closing(report).back();
      const std::size_t found =
          count == "Mends found: none" ? 0 : std::stoul(count.substr(std::string("Mends found: ").size()));
      EXPECT_GE(found, FixLines(real.lines)) << count;
      EXPECT_EQ(found > 0, report.exit_code == 1) << count;
    }
  }
  // Both answers were put to the test.
  EXPECT_GT(ones, 10);
  EXPECT_GT(zeros, 10);
}

// The same, one damaged record at a time under -A, so that a mend no line
// reports (a silent one) is the only change the real run makes: a silent mend
// the tally missed gives 0 where the real run changes the record.
TEST(ReportOnlyMends, ExitCodeAgreesWithARealRunForEachDamagedRecordAlone) {
  constexpr std::uint32_t kSeed = 9;
  GameDir sound;
  GameDir damaged;
  sample::Universe universe = sample::MakeSoundUniverse(kSeed, kToday);
  ASSERT_TRUE(sample::WriteUniverse(universe, sound.path()));
  sample::Damage(universe, {.seed = kSeed, .percent = 12});
  ASSERT_TRUE(sample::WriteUniverse(universe, damaged.path()));

  int runs = 0;
  for (const DataFileLayout* layout : kDataFiles) {
    const Bytes sound_bytes = sound.ReadFile(layout->name);
    const Bytes damaged_bytes = damaged.ReadFile(layout->name);
    for (int index = 0, damaged_seen = 0; index < layout->record_count; ++index) {
      const auto begin = static_cast<std::ptrdiff_t>(index * layout->record_size);
      const auto end = begin + static_cast<std::ptrdiff_t>(layout->record_size);
      if (std::equal(sound_bytes.begin() + begin, sound_bytes.begin() + end,
                     damaged_bytes.begin() + begin) ||
          damaged_seen++ % 4 != 0) {
        continue;
      }
      SCOPED_TRACE(std::string(layout->name) + " record " + std::to_string(index));
      Bytes one_damaged = sound_bytes;
      std::copy(damaged_bytes.begin() + begin, damaged_bytes.begin() + end, one_damaged.begin() + begin);
      GameDir before;
      GameDir after;
      for (GameDir* dir : {&before, &after}) {
        for (const DataFileLayout* file : kDataFiles) {
          dir->WriteFile(file->name, file == layout ? one_damaged : sound.ReadFile(file->name));
        }
      }
      const DateTime next_day{2024, 3, 8, 6, 0, 0};
      RunResult report = RunOn(before, next_day, {"-R", "-A"});
      ASSERT_EQ(RunOn(after, next_day, {"-A"}).exit_code, 0);
      bool changed = false;
      for (const DataFileLayout* file : kDataFiles) {
        changed = changed || MendedBeyondUpkeep("-A", *file, before, after);
      }
      EXPECT_EQ(report.exit_code, changed ? 1 : 0) << Closing(report).back();
      ++runs;
    }
  }
  EXPECT_GT(runs, 40) << runs;
}

}  // namespace
}  // namespace kv
