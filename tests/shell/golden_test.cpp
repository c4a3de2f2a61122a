// Whole runs on damaged universes, the way file-system checkers prove
// themselves: each universe is built from a fixed seed, run through -A with a
// log, and the log is compared line by line with the expected one kept in
// tests/golden/<name>.log (the header's date and time line excepted). A second
// -A on the result must find nothing to fix and change nothing, and every byte
// that no rule names must come through unchanged.
//
// To write the expected logs afresh after a deliberate change of the tool's
// reports, run this test with KVMEDIC_UPDATE_GOLDEN=1 in the environment, then
// read the changed logs through before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/game_files.h"
#include "docs/doc_text.h"
#include "sample/universe.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using sample::DamageOptions;
using sample::FileDamage;
using testing::Bytes;
using testing::GameDir;
using testing::SplitLines;
using testing::ToolRun;

// The day number of the test clock's date, 7 March 2024.
constexpr DayNumber kToday = 13215;

constexpr const char* kLogName = "run.log";
constexpr std::size_t kDateTimeLine = 1;  // of the log header

// A universe built from `damage.seed` and damaged by `damage`.
struct GoldenCase {
  const char* name;  // of the expected log, tests/golden/<name>.log
  DamageOptions damage;
  int exit_code;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

const GoldenCase kGoldenCases[] = {
    {"sound", {.seed = 11, .percent = 0}, 0},
    {"scattered", {.seed = 23, .percent = 2}, 0},
    {"wrecked",
     {.seed = 37,
      .percent = 8,
      .main_file = FileDamage::kGrown,
      .ship_file = FileDamage::kGrown,
      .vashtari_file = FileDamage::kMissing,
      .xenos_file = FileDamage::kMissing},
     0},
    // The Vashtari file ends before its last trader: the run ends with 100 in
    // the last pass.
    {"cut_short",
     {.seed = 41,
      .percent = 3,
      .vashtari_file = FileDamage::kShort,
      .xenos_file = FileDamage::kGrown},
     100},
};

// The bytes of some records that a rule may change: [begin, end) offsets in
// each record from `first` to `last`. Every other byte of a data file must
// come through a run as it went in. Of a text only the length byte may change
// (a cut keeps the characters), except the names of the fixed ports, which are
// written afresh.
struct Writable {
  const char* file;
  int first;
  int last;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
};

const std::vector<Writable> kWritable = {
    {"KVDATA.DAT", 0, 0, {{88, 102}, {120, 126}}},           // settings, real
    {"KVDATA.DAT", 1, 1, {{120, 126}}},                      // real
    {"KVDATA.DAT", 2, 151, {{0, 1}, {42, 43}, {84, 112}, {114, 126}}},   // players
    {"KVDATA.DAT", 152, 1151, {{0, 1}, {42, 43}, {84, 98}, {104, 112}, {118, 126}}},  // sectors
    {"KVDATA.DAT", 1152, 1155, {{0, 17}, {84, 112}, {120, 126}}},        // fixed ports
    {"KVDATA.DAT", 1156, 1551, {{0, 1}, {42, 43}, {84, 114}, {116, 118}, {120, 126}}},  // ports
    {"KVDATA.DAT", 1552, 1701, {{0, 1}, {42, 43}, {84, 106}, {108, 116}, {118, 126}}},  // planets
    {"VESSELS.DAT", 2, 151, {{0, 1}, {77, 85}, {87, 115}}},
    {"VASHTARI.DAT", 1, 40, {{0, 1}, {26, 27}, {52, 70}}},
    {"XENOS.DAT", 1, 50, {{0, 1}, {26, 27}, {52, 76}}},
};

bool IsWritable(const DataFileLayout& layout, std::size_t position) {
  const int index = static_cast<int>(position / layout.record_size);
  const std::size_t offset = position % layout.record_size;
  for (const Writable& w : kWritable) {
    if (layout.name != std::string(w.file) || index < w.first || index > w.last) continue;
    for (const auto& [begin, end] : w.ranges) {
      if (offset >= begin && offset < end) return true;
    }
  }
  return false;
}

// Every fix line ends in the number of what it mended; no banner, closing or
// size-check line ends in a digit.
bool IsFixLine(const std::string& line) {
  return !line.empty() && line.back() >= '0' && line.back() <= '9';
}

std::string GoldenPath(const std::string& name) {
  return std::string(KVMEDIC_SOURCE_DIR) + "/tests/golden/" + name + ".log";
}

bool UpdatingGolden() {
  const char* flag = std::getenv("KVMEDIC_UPDATE_GOLDEN");
  return flag != nullptr && std::string(flag) == "1";
}

// Compares `log` line by line with the expected log `name`, the header's
// date and time line excepted; writes it as the expected log instead when
// KVMEDIC_UPDATE_GOLDEN=1.
void CompareWithGolden(const std::string& name, const std::string& log) {
  if (UpdatingGolden()) {
    std::ofstream out(GoldenPath(name), std::ios::binary | std::ios::trunc);
    out << log;
    EXPECT_TRUE(out.good()) << "cannot write " << GoldenPath(name);
    return;
  }
  std::ifstream in(GoldenPath(name), std::ios::binary);
  if (!in.good()) {
    ADD_FAILURE() << "no expected log " << GoldenPath(name)
                  << "; write it with KVMEDIC_UPDATE_GOLDEN=1";
    return;
  }
  const std::string expected_text((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const std::vector<std::string> expected = SplitLines(expected_text);
  const std::vector<std::string> actual = SplitLines(log);
  EXPECT_EQ(actual.size(), expected.size()) << name << ".log";
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (i == kDateTimeLine || actual[i] == expected[i]) continue;
    ADD_FAILURE() << name << ".log line " << i + 1 << ": expected \"" << expected[i]
                  << "\", got \"" << actual[i] << "\"";
    return;  // the lines after the first difference say little more
  }
}

using Snapshot = std::map<std::string, Bytes>;

Snapshot TakeSnapshot(const GameDir& dir) {
  Snapshot snapshot;
  for (const DataFileLayout* layout : kDataFiles) {
    if (dir.Exists(layout->name)) snapshot[layout->name] = dir.ReadFile(layout->name);
  }
  return snapshot;
}

// The size a file must have after a full run: a missing trader file is made
// at its full size, a main or ship file holding extra whole records is cut
// back to its size, and every other file keeps its length.
std::size_t SizeAfterRun(const DataFileLayout& layout, const Snapshot& before) {
  auto found = before.find(layout.name);
  if (found == before.end()) return layout.ExpectedSize();
  const std::size_t size = found->second.size();
  const bool trimmed = &layout == &kMainFile || &layout == &kShipFile;
  if (trimmed && size / layout.record_size > static_cast<std::size_t>(layout.record_count)) {
    return layout.ExpectedSize();
  }
  return size;
}

class GoldenRun : public ::testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override {
    const GoldenCase& c = GetParam();
    sample::Universe universe = sample::MakeSoundUniverse(c.damage.seed, kToday);
    sample::Damage(universe, c.damage);
    ASSERT_TRUE(sample::WriteUniverse(universe, dir_.path()));
  }

  GameDir dir_;
};

TEST_P(GoldenRun, LogMatchesTheExpectedOneAndUnnamedBytesAreKept) {
  const GoldenCase& c = GetParam();
  const Snapshot before = TakeSnapshot(dir_);
  ToolRun run(dir_);
  EXPECT_EQ(run.Run({"-A", std::string("-O") + kLogName}), c.exit_code);
  const Bytes log_bytes = dir_.ReadFile(kLogName);
  const std::string log(log_bytes.begin(), log_bytes.end());

  CompareWithGolden(c.name, log);

  const Snapshot after = TakeSnapshot(dir_);
  for (const DataFileLayout* layout : kDataFiles) {
    auto done = after.find(layout->name);
    ASSERT_NE(done, after.end()) << layout->name;
    const Bytes& now = done->second;
    EXPECT_EQ(now.size(), SizeAfterRun(*layout, before)) << layout->name;
    auto found = before.find(layout->name);
    if (found == before.end()) {
      EXPECT_EQ(now, Bytes(layout->ExpectedSize(), 0)) << layout->name << " is not blank";
      continue;
    }
    const Bytes& was = found->second;
    int changed = 0;
    for (std::size_t i = 0; i < std::min(was.size(), now.size()); ++i) {
      if (was[i] != now[i] && !IsWritable(*layout, i) && ++changed <= 5) {
        ADD_FAILURE() << layout->name << ": record " << i / layout->record_size << ", byte "
                      << i % layout->record_size << " changed, though no rule names it";
      }
    }
  }
}

TEST_P(GoldenRun, ASecondRunFindsNothingToFixAndChangesNothing) {
  const GoldenCase& c = GetParam();
  ToolRun first(dir_);
  EXPECT_EQ(first.Run({"-A"}), c.exit_code);
  const Snapshot mended = TakeSnapshot(dir_);

  ToolRun second(dir_);
  EXPECT_EQ(second.Run({"-A"}), c.exit_code);
  const std::vector<std::string> lines = second.ReportLines();
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_FALSE(IsFixLine(line)) << "second run: " << line;
  }
  EXPECT_TRUE(TakeSnapshot(dir_) == mended) << "the second run changed a data file";
}

INSTANTIATE_TEST_SUITE_P(Universes, GoldenRun, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(WholeRun, CreatesBothTraderFilesWhenTheyAreMissing) {
  GameDir dir;
  sample::Universe universe = sample::MakeSoundUniverse(5, kToday);
  sample::Damage(universe, {.seed = 5,
                            .percent = 0,
                            .vashtari_file = FileDamage::kMissing,
                            .xenos_file = FileDamage::kMissing});
  ASSERT_TRUE(sample::WriteUniverse(universe, dir.path()));
  ASSERT_FALSE(dir.Exists(kVashtariFile.name));
  ASSERT_FALSE(dir.Exists(kXenosFile.name));

  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-A"}), 0);
  EXPECT_EQ(dir.ReadFile(kVashtariFile.name), Bytes(2870, 0));
  EXPECT_EQ(dir.ReadFile(kXenosFile.name), Bytes(3876, 0));
  for (const std::string& line : run.ReportLines()) EXPECT_FALSE(IsFixLine(line)) << line;
}

}  // namespace
}  // namespace kv
