// -E over KVDATA.DAT: the real at the end of every record, 0 to 1701.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/config_record.h"
#include "database/game_files.h"
#include "output/separator.h"
#include "support/game_dir.h"
#include "support/pass_journal.h"
#include "support/tool_run.h"

namespace kv::testing {
namespace {

using Lines = std::vector<std::string>;

// Printed ahead of the cleared lines, and kept apart from kClosing because a run that stops early
// shows this without the closing lines.
const Lines kBanner = {
    kSeparator,
    "Global Reals adjustment in progress, any real amount exceeding",
    "5 billion will be reset.  Negative credit amounts will also be",
    "reset as well.",
};
const Lines kClosing = {"Global Reals reset complete", kSeparator};

constexpr std::size_t kRecordSize = kMainFile.record_size;
constexpr std::size_t kRealOffset = kRealsRegister.offset;

Lines Framed(const Lines& body) {
  Lines lines = kBanner;
  lines.insert(lines.end(), body.begin(), body.end());
  lines.insert(lines.end(), kClosing.begin(), kClosing.end());
  return lines;
}

// One line per index in the order given, so callers pass indexes ascending, the order in which the
// report names the records.
Lines ClearedLines(const std::vector<int>& indexes) {
  Lines lines;
  for (int i : indexes) lines.push_back("Reals register cleared for record#" + std::to_string(i));
  return lines;
}

// With 126-byte records, record 2 starts at byte 252, and the real sits kRealOffset bytes after
// that. The file must already hold the record, since std::copy does not grow it.
void SetReal(Bytes& file, int index, const Real48& value) {
  std::copy(value.bytes.begin(), value.bytes.end(),
            file.begin() + static_cast<std::ptrdiff_t>(index * kRecordSize + kRealOffset));
}

// `records` records whose bytes are never 0 (so start-up finds every setting
// of record 0 set and leaves it alone), each ending in 5000.
Bytes SoundMainFile(int records = kMainFile.record_count) {
  Bytes file(kRecordSize * static_cast<std::size_t>(records));
  // The remainder is 0 to 254, so adding 1 gives 1 to 255: byte 0 becomes 8, byte 1 becomes 139.
  // The pattern repeats only every 255 bytes, so neighbouring records differ.
  for (std::size_t i = 0; i < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>(1 + (i * 131 + 7) % 255);
  // Pattern bytes read as a real could be negative or over the limit, so each real is overwritten
  // with an amount the pass leaves alone; a test then plants its own bad ones.
  for (int r = 0; r < records; ++r) SetReal(file, r, kReal48FiveThousand);
  return file;
}

Bytes RecordOf(const Bytes& file, int index) {
  auto start = file.begin() + static_cast<std::ptrdiff_t>(index * kRecordSize);
  return Bytes(start, start + static_cast<std::ptrdiff_t>(kRecordSize));
}

// `record` with its real cleared, the way the pass must leave it.
Bytes WithRealCleared(Bytes record) {
  // Filling to the record's end relies on the real being the last field; a field added after it
  // would be wiped from the expected bytes too.
  std::fill(record.begin() + kRealOffset, record.end(), 0);
  return record;
}

// The first byte of a value is the exponent, biased by 129, and the top bit of the last byte is
// the sign: 0xA2 with an empty mantissa is 2 to the power 162 - 129 = 33. The sign bit alone gets
// a value cleared, even when exponent 0 makes it zero, while exactly five billion is kept.
TEST(AdjustRealsPass, ClearsNegativeAndOverLargeRealsOfAnyRecordByIndex) {
  const struct {
    int index;
    Real48 value;
    bool cleared;
  } cases[] = {
      {0, {{0x80, 0x00, 0x00, 0x00, 0x00, 0x80}}, true},  // -0.5, the configuration
      {1, {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}}, true},  // negative zero
      {2, kReal48FiveBillion, false},
      {151, {{0xA1, 0x80, 0x00, 0xF9, 0x02, 0x15}}, true},   // 5 000 000 001
      {152, {{0x00, 0x12, 0x34, 0x56, 0x78, 0x12}}, false},  // zero with junk
      {1151, {{0x9E, 0x00, 0x00, 0x28, 0x6B, 0xEE}}, true},  // -1 000 000 000
      {1152, kReal48Zero, false},
      {1551, {{0xA2, 0x00, 0x00, 0x00, 0x00, 0x00}}, true},  // 2^33
      {1552, kReal48OneBillion, false},
      {1701, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}, true},  // the largest value
  };
  GameDir dir;
  dir.WriteBlankGame();
  Bytes before = SoundMainFile();
  std::vector<int> cleared;
  for (const auto& c : cases) {
    SetReal(before, c.index, c.value);
    if (c.cleared) cleared.push_back(c.index);
  }
  dir.WriteFile(kMainFile.name, before);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-E"}), 0);

  EXPECT_EQ(run.ReportLines(), Framed(ClearedLines(cleared)));
  Bytes after = dir.ReadFile(kMainFile.name);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& c : cases) {
    // Comparing the whole record shows that the bytes before the real survive a clearing.
    Bytes record = RecordOf(before, c.index);
    EXPECT_EQ(RecordOf(after, c.index), c.cleared ? WithRealCleared(record) : record)
        << "record " << c.index;
  }
  // The mended file is put in place once, whole.
  EXPECT_EQ(TimesPutInPlace(run.files(), kMainFile), 1);
}

// Records past 1701 hold bad reals that are not the pass's to mend.
TEST(AdjustRealsPass, SoundFileIsReadToItsLastRecordAndNeverWritten) {
  GameDir dir;
  dir.WriteBlankGame();
  Bytes before = SoundMainFile(kMainFile.record_count + 2);
  SetReal(before, kMainFile.record_count, {{0x80, 0x00, 0x00, 0x00, 0x00, 0x80}});
  SetReal(before, kMainFile.record_count + 1, {{0xA2, 0x00, 0x00, 0x00, 0x00, 0x00}});
  dir.WriteFile(kMainFile.name, before);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-E"}), 0);

  EXPECT_EQ(run.ReportLines(), Framed({}));
  EXPECT_EQ(dir.ReadFile(kMainFile.name), before);
  std::vector<Operation> ops = OperationsSinceLastOpen(run.files(), kMainFile.name);
  EXPECT_TRUE(OfType(ops, OpType::kWrite).empty());
  // Equality rules out both a skipped record and a read of 1702 or 1703, which the unchanged file
  // alone would not show.
  EXPECT_EQ(RecordsCovered(OfType(ops, OpType::kRead), kRecordSize),
            RecordRange(0, kMainFile.record_count - 1));
}

TEST(AdjustRealsPass, SecondRunAfterARepairFindsNothing) {
  GameDir dir;
  dir.WriteBlankGame();
  Bytes file = SoundMainFile();
  SetReal(file, 0, {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}});
  SetReal(file, 700, {{0xA1, 0x80, 0x00, 0xF9, 0x02, 0x15}});
  SetReal(file, 1701, {{0x9E, 0x00, 0x00, 0x28, 0x6B, 0xEE}});
  dir.WriteFile(kMainFile.name, file);
  {
    // The inner scope destroys the first run before the file is read back and a second run starts
    // on the same directory.
    ToolRun first(dir);
    ASSERT_EQ(first.Run({"-E"}), 0);
    ASSERT_EQ(first.ReportLines(), Framed(ClearedLines({0, 700, 1701})));
  }
  Bytes repaired = dir.ReadFile(kMainFile.name);

  ToolRun second(dir);
  ASSERT_EQ(second.Run({"-E"}), 0);
  EXPECT_EQ(second.ReportLines(), Framed({}));
  // No write reaches the file, not even start-up's write-back of record 0.
  EXPECT_EQ(second.files().CountOf(OpType::kWrite, kMainFile.name), 0);
  EXPECT_EQ(dir.ReadFile(kMainFile.name), repaired);
}

TEST(AdjustRealsPass, ShortFileIsMendedUpToItsEndThenStopsWith100) {
  // Fewer than the 1702 the pass expects, so indexes 0 to 999 exist and the read of 1000 fails.
  constexpr int kRecords = 1000;
  GameDir dir;
  dir.WriteBlankGame();
  Bytes before = SoundMainFile(kRecords);
  SetReal(before, 5, {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}});
  // A bad real in the last record present shows that mending reaches the very end before the run
  // stops.
  SetReal(before, kRecords - 1, {{0xA2, 0x00, 0x00, 0x00, 0x00, 0x00}});
  dir.WriteFile(kMainFile.name, before);

  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-E"}), 100);

  Lines expected = kBanner;
  for (const std::string& line : ClearedLines({5, kRecords - 1})) expected.push_back(line);
  EXPECT_EQ(run.ReportLines(), expected);  // no closing lines
  Bytes after = dir.ReadFile(kMainFile.name);
  Bytes mended = before;
  SetReal(mended, 5, kReal48Zero);
  SetReal(mended, kRecords - 1, kReal48Zero);
  // The repairs reach the file although the run fails, and its length stays at 1000 records.
  EXPECT_EQ(after, mended);
  // Every record the file holds is mended, then the first one it lacks
  // ends the run.
  EXPECT_EQ(run.console().error_lines().back(),
            "While reading KVDATA.DAT: record " + std::to_string(kRecords) +
                " is past the end of the file");
}

}  // namespace
}  // namespace kv::testing
