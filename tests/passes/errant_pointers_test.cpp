// -D: port pointers of the 1000 sectors, and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/sector_record.h"
#include "output/separator.h"
#include "support/game_dir.h"
#include "support/pass_journal.h"
#include "support/tool_run.h"

namespace kv::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kRecordSize = kMainFile.record_size;
constexpr std::size_t kPortOffset = SectorRecord::Port_Number.offset;

Lines Framed(const Lines& body) {
  Lines lines = {kSeparator, "Discard errant pointers that cause an EOF condition (error 100)"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("Errant pointer scan complete (->ports)");
  lines.push_back(kSeparator);
  return lines;
}

void SetInt16(Bytes& file, int index, std::size_t offset, std::int16_t value) {
  std::size_t at = static_cast<std::size_t>(index) * kRecordSize + offset;
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

// `records` records of bytes that are never 0 (start-up then leaves record 0
// as it is), every sector pointing at a port of the table. The other fields
// of the sectors hold whatever the pattern gives: this pass must not care.
// The records around the sectors point outside the table, so that reading
// them as sectors would show.
Bytes MainFile(int records = kMainFile.record_count) {
  Bytes file(kRecordSize * static_cast<std::size_t>(records));
  for (std::size_t i = 0; i < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>(1 + (i * 97 + 3) % 255);
  for (int s = 1; s <= kSectorCount && SectorIndex(s) < records; ++s) {
    SetInt16(file, SectorIndex(s), kPortOffset, static_cast<std::int16_t>(s % (kPortCount + 1)));
  }
  return file;
}

TEST(ErrantPointersPass, ClearsPortNumbersOutsideTheTableAndShowsThemSigned) {
  const struct {
    int sector;
    std::int16_t port;
    const char* line;  // nullptr: kept
  } cases[] = {
      {1, 400, nullptr},
      {2, 0, nullptr},
      {17, 401, "Invalid port #401 in sector 17"},
      {18, 1, nullptr},
      {500, -32768, "Invalid port #-32768 in sector 500"},
      {501, 32767, "Invalid port #32767 in sector 501"},
      {1000, -1, "Invalid port #-1 in sector 1000"},
  };
  GameDir dir;
  dir.WriteBlankGame();
  Bytes before = MainFile();
  Lines body;
  for (const auto& c : cases) {
    SetInt16(before, SectorIndex(c.sector), kPortOffset, c.port);
    if (c.line != nullptr) body.push_back(c.line);
  }
  dir.WriteFile(kMainFile.name, before);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-D"}), 0);

  EXPECT_EQ(run.ReportLines(), Framed(body));
  Bytes expected = before;
  for (const auto& c : cases) {
    if (c.line != nullptr) SetInt16(expected, SectorIndex(c.sector), kPortOffset, 0);
  }
  EXPECT_EQ(dir.ReadFile(kMainFile.name), expected);
}

TEST(ErrantPointersPass, SoundFileIsLeftUntouched) {
  GameDir dir;
  dir.WriteBlankGame();
  Bytes before = MainFile();
  SetInt16(before, kLastPlayerIndex, kPortOffset, 999);
  SetInt16(before, kLastSectorIndex + 1, kPortOffset, -1);
  dir.WriteFile(kMainFile.name, before);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-D"}), 0);

  EXPECT_EQ(run.ReportLines(), Framed({}));
  EXPECT_EQ(dir.ReadFile(kMainFile.name), before);
  // None changed: the file is neither made under its temporary name nor put
  // in place.
  EXPECT_EQ(TimesPutInPlace(run.files(), kMainFile), 0);
  EXPECT_EQ(run.files().CountOf(OpType::kCreateNew, kMainFile.temporary_name), 0);
  EXPECT_EQ(run.files().CountOf(OpType::kSync, kMainFile.name), 0);
}

TEST(ErrantPointersPass, SecondRunAfterARepairFindsNothing) {
  GameDir dir;
  dir.WriteBlankGame();
  Bytes file = MainFile();
  SetInt16(file, SectorIndex(1), kPortOffset, 401);
  SetInt16(file, SectorIndex(1000), kPortOffset, -400);
  dir.WriteFile(kMainFile.name, file);
  {
    ToolRun first(dir);
    ASSERT_EQ(first.Run({"-D"}), 0);
    ASSERT_EQ(first.ReportLines(),
              Framed({"Invalid port #401 in sector 1", "Invalid port #-400 in sector 1000"}));
  }
  Bytes repaired = dir.ReadFile(kMainFile.name);

  ToolRun second(dir);
  ASSERT_EQ(second.Run({"-D"}), 0);
  EXPECT_EQ(second.ReportLines(), Framed({}));
  EXPECT_EQ(dir.ReadFile(kMainFile.name), repaired);
}

TEST(ErrantPointersPass, FileEndingAmongTheSectorsStopsWith100AtTheFirstMissingOne) {
  constexpr int kLastSectorHeld = 300;
  GameDir dir;
  dir.WriteBlankGame();
  Bytes before = MainFile(SectorIndex(kLastSectorHeld) + 1);
  SetInt16(before, SectorIndex(10), kPortOffset, 401);
  SetInt16(before, SectorIndex(kLastSectorHeld), kPortOffset, -2);
  dir.WriteFile(kMainFile.name, before);

  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-D"}), 100);

  Lines framed = Framed({"Invalid port #401 in sector 10", "Invalid port #-2 in sector 300"});
  framed.resize(framed.size() - 2);  // the run ends before the closing lines
  EXPECT_EQ(run.ReportLines(), framed);
  Bytes expected = before;
  SetInt16(expected, SectorIndex(10), kPortOffset, 0);
  SetInt16(expected, SectorIndex(kLastSectorHeld), kPortOffset, 0);
  EXPECT_EQ(dir.ReadFile(kMainFile.name), expected);
  // The mended sectors are put in place, once, after the read that fails.
  EXPECT_EQ(TimesPutInPlace(run.files(), kMainFile), 1);
  EXPECT_EQ(run.console().error_lines().back(),
            "While reading KVDATA.DAT: record " + std::to_string(SectorIndex(kLastSectorHeld + 1)) +
                " is past the end of the file");
}

}  // namespace
}  // namespace kv::testing
