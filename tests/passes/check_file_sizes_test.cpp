#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "output/separator.h"
#include "platform/console.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::Fault;
using testing::GameDir;
using testing::Operation;
using testing::OpType;
using testing::ToolRun;

const std::uint64_t kShipSize = kShipFile.ExpectedSize();  // 17480
const std::uint64_t kMainSize = kMainFile.ExpectedSize();  // 214452

const std::string kShipCorrect = "VESSELS.DAT file is the correct size.";
const std::string kMainCorrect = "KVDATA.DAT file is the correct size.";

const std::vector<std::string> kShipTruncated = {
    kSeparator,
    "VESSELS.DAT has been truncated.  (some of the file is missing)",
    "Since this is the main ship file, you MUST rerun Cosmogen to",
    "restart the game as data has been permanently lost.",
    "CRITICAL ERROR -=- Game MUST be rerolled",
    kSeparator,
};
const std::vector<std::string> kMainTruncated = {
    kSeparator,
    "KVDATA.DAT has been truncated.  (some of the file is missing)",
    "Since this is the main data file, you MUST rerun Cosmogen to",
    "restart the game as data has been permanently lost.",
    "CRITICAL ERROR -=- Game MUST be rerolled",
    kSeparator,
};
const std::vector<std::string> kShipTooLong = {
    kSeparator,
    "VESSELS.DAT has had additional disk space concatenated to it.",
    "File will be trimmed to normal size.",
    kSeparator,
};
const std::vector<std::string> kMainTooLong = {
    kSeparator,
    "KVDATA.DAT has had additional disk space concatenated to it.",
    "File will be trimmed to normal size.",
    kSeparator,
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& part : parts) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

// `size` bytes in which every record differs from the others and no byte is
// 0, so that start-up finds every setting filled in and leaves record 0 as it
// is.
Bytes Patterned(std::uint64_t size, std::size_t record_size) {
  Bytes bytes(size);
  for (std::uint64_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(1 + (i / record_size * 31 + i % record_size) % 251);
  }
  return bytes;
}

// A game directory whose two main files have the given sizes.
struct SizedGame {
  SizedGame(std::uint64_t ship_size, std::uint64_t main_size)
      : ships(Patterned(ship_size, kShipFile.record_size)),
        main_file(Patterned(main_size, kMainFile.record_size)) {
    dir.WriteFile(kShipFile.name, ships);
    dir.WriteFile(kMainFile.name, main_file);
  }

  GameDir dir;
  const Bytes ships;      // as written
  const Bytes main_file;  // as written
};

Bytes FirstBytes(const Bytes& bytes, std::uint64_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(CheckFileSizes, FilesOfExactlyTheirSizeAreReportedAndNotWritten) {
  SizedGame game(kShipSize, kMainSize);
  ToolRun run(game.dir);
  ASSERT_EQ(run.Run({"-B"}), 0);
  EXPECT_EQ(run.ReportLines(), (std::vector<std::string>{kShipCorrect, kMainCorrect}));
  EXPECT_EQ(run.files().CountOf(OpType::kWrite, kShipFile.name), 0);
  EXPECT_EQ(run.files().CountOf(OpType::kWrite, kMainFile.name), 0);
  EXPECT_EQ(run.files().CountOf(OpType::kCreateNew, "VSLDATA.NEW"), 0);
  EXPECT_EQ(run.files().CountOf(OpType::kCreateNew, "KVDATA.NEW"), 0);
  EXPECT_EQ(game.dir.ReadFile(kShipFile.name), game.ships);
  EXPECT_EQ(game.dir.ReadFile(kMainFile.name), game.main_file);
}

struct SizeCase {
  const char* name;
  std::uint64_t ship_size;
  std::uint64_t main_size;
  std::vector<std::string> lines;
  // A trimmed file holds the first records of the old one; any other is
  // left exactly as it was.
  bool ship_trimmed;
  bool main_trimmed;
};

TEST(CheckFileSizes, ReportsEachSizeAndTrimsOnlyAFileThatHasGrown) {
  const SizeCase cases[] = {
      {"main file one record long", kShipSize, kMainSize + 126,
       Join({{kShipCorrect}, kMainTooLong}), false, true},
      {"main file one byte short of a record more", kShipSize, kMainSize + 125,
       {kShipCorrect, kMainCorrect}, false, false},
      {"main file a record short", kShipSize, kMainSize - 126,
       Join({{kShipCorrect}, kMainTruncated}), false, false},
      {"empty ship file", 0, kMainSize, Join({kShipTruncated, {kMainCorrect}}), false, false},
      {"ship file 114 bytes long", kShipSize + 114, kMainSize, {kShipCorrect, kMainCorrect},
       false, false},
      {"ship file 115 bytes long", kShipSize + 115, kMainSize,
       Join({kShipTooLong, {kMainCorrect}}), true, false},
      {"ship file a byte short", kShipSize - 1, kMainSize,
       Join({kShipTruncated, {kMainCorrect}}), false, false},
      {"both grown", kShipSize + 10000, kMainSize + 5 * 126 + 3,
       Join({kShipTooLong, kMainTooLong}), true, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SizedGame game(c.ship_size, c.main_size);
    ToolRun run(game.dir);
    ASSERT_EQ(run.Run({"-B"}), 0);
    EXPECT_EQ(run.ReportLines(), c.lines);
    EXPECT_EQ(game.dir.ReadFile(kShipFile.name),
              c.ship_trimmed ? FirstBytes(game.ships, kShipSize) : game.ships);
    EXPECT_EQ(game.dir.ReadFile(kMainFile.name),
              c.main_trimmed ? FirstBytes(game.main_file, kMainSize) : game.main_file);
    // A trim's copy has become the data file; no copy is left behind.
    EXPECT_FALSE(game.dir.Exists("VSLDATA.NEW"));
    EXPECT_FALSE(game.dir.Exists("KVDATA.NEW"));
  }
}

TEST(CheckFileSizes, EachParameterChecksAgainAndTheSecondFindsBothCorrect) {
  SizedGame game(kShipSize + 3 * 115, kMainSize + 126);
  ToolRun run(game.dir);
  ASSERT_EQ(run.Run({"-B", "-b"}), 0);
  EXPECT_EQ(run.ReportLines(), Join({kShipTooLong, kMainTooLong, {kShipCorrect, kMainCorrect}}));
  EXPECT_EQ(game.dir.SizeOf(kShipFile.name), kShipSize);
  EXPECT_EQ(game.dir.SizeOf(kMainFile.name), kMainSize);
}

TEST(CheckFileSizes, AStaleCopyFromAnEarlierRunIsEmptiedAndReused) {
  SizedGame game(kShipSize + 115, kMainSize);
  game.dir.WriteFile("VSLDATA.NEW", Bytes(30000, 0xEE));
  ToolRun run(game.dir);
  ASSERT_EQ(run.Run({"-B"}), 0);
  EXPECT_EQ(run.ReportLines(), Join({kShipTooLong, {kMainCorrect}}));
  EXPECT_EQ(run.files().CountOf(OpType::kCreateNew, "VSLDATA.NEW"), 1);
  EXPECT_EQ(game.dir.ReadFile(kShipFile.name), FirstBytes(game.ships, kShipSize));
  EXPECT_FALSE(game.dir.Exists("VSLDATA.NEW"));
}

TEST(CheckFileSizes, TrimsAFileUnderTheNameItWasFoundBy) {
  SizedGame game(kShipSize, kMainSize);
  game.dir.Remove(kShipFile.name);
  Bytes grown = Patterned(kShipSize + 2 * 115, kShipFile.record_size);
  game.dir.WriteFile("Vessels.dat", grown);
  ToolRun run(game.dir);
  ASSERT_EQ(run.Run({"-B"}), 0);
  EXPECT_EQ(run.ReportLines(), Join({kShipTooLong, {kMainCorrect}}));
  EXPECT_EQ(game.dir.ReadFile("Vessels.dat"), FirstBytes(grown, kShipSize));
  EXPECT_FALSE(game.dir.Exists(kShipFile.name));
}

TEST(CheckFileSizes, AFileOfFourGibibytesOrMoreIsTooLong) {
  // Its whole records come to 34 bytes past 2^32: wrapped around to 32 bits,
  // the file would look short and stay as it is.
  SizedGame game(kShipSize, kMainSize);
  const std::uint64_t records = (std::uint64_t{1} << 32) / 115 + 1;
  std::filesystem::resize_file(game.dir.PathOf(kShipFile.name), records * 115 + 7);
  ToolRun run(game.dir);
  ASSERT_EQ(run.Run({"-B"}), 0);
  EXPECT_EQ(run.ReportLines(), Join({kShipTooLong, {kMainCorrect}}));
  ASSERT_EQ(game.dir.SizeOf(kShipFile.name), kShipSize);
  EXPECT_EQ(game.dir.ReadFile(kShipFile.name), game.ships);
}

// The lines of the screen as the console shows them; each attention mark
// (code Z) is two full blocks.
std::vector<std::string> Shown(const std::vector<const char*>& texts) {
  std::vector<std::string> lines;
  for (const char* text : texts) lines.push_back(std::string(2, kFullBlock) + text);
  return lines;
}

struct OpenFailureCase {
  const char* name;
  bool ship_file_missing;
  Fault fault;
  std::vector<std::string> report;
  std::vector<std::string> screen;
  // On the error stream: what failed, when the file is there.
  std::vector<std::string> error_lines;
};

TEST(CheckFileSizes, AFileThatCannotBeOpenedStopsTheRunWithItsNumberAndLogsNothing) {
  const OpenFailureCase cases[] = {
      {"ship file missing", true, {},
       {},
       Shown({" The Korvane supplemental Ship file (VESSELS.DAT) could not",
              " be found.  Make sure you attempt to run this utility from the same directory",
              " that the Korvane data files are in."}),
       {}},
      // The second open of the run: start-up's comes first. The main file
      // is held from start-up on, so the check opens only the ship file.
      {"ship file not opened for update", false, {OpType::kOpenForUpdate, 2, 5},
       {},
       Shown({" The Korvane supplemental Ship file (VESSELS.DAT) could not",
              " be found.  Make sure you attempt to run this utility from the same directory",
              " that the Korvane data files are in."}),
       {"While opening VESSELS.DAT"}},
  };
  for (const OpenFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SizedGame game(kShipSize, kMainSize + 126);
    if (c.ship_file_missing) game.dir.Remove(kShipFile.name);
    ToolRun run(game.dir);
    run.files().SetFault(c.fault);
    ASSERT_EQ(run.Run({"-Orun.log", "-B", "-P"}), c.ship_file_missing ? kFileNotFound : c.fault.code);
    EXPECT_EQ(run.console().error_lines(), c.error_lines);
    // Nothing after the check ran: no player pass, no trim.
    EXPECT_EQ(run.ReportLines(), c.report);
    std::vector<std::string> lines = run.console().Lines();
    ASSERT_GE(lines.size(), c.screen.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.screen.size()),
                                       lines.end()),
              c.screen);
    EXPECT_EQ(game.dir.ReadFile(kMainFile.name), game.main_file);
    // The log holds its three header lines, the report lines and the line
    // that says the run stopped, with the number and the file, no more.
    Bytes log = game.dir.ReadFile("run.log");
    std::string text(log.begin(), log.end());
    std::size_t line_count = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
      ++line_count;
    }
    EXPECT_EQ(line_count, 3 + c.report.size() + 1);
    const std::string stopped =
        c.ship_file_missing ? "KVMedic has stopped, the errorcode is 2, while opening VESSELS.DAT"
                            : "KVMedic has stopped, the errorcode is 5, while opening VESSELS.DAT";
    EXPECT_EQ(text.substr(text.rfind("KVMedic has stopped")), stopped + "\r\n");
    EXPECT_EQ(text.find("could not"), std::string::npos);
  }
  // With the ship file missing, the main file is not examined at all.
  SizedGame game(kShipSize, kMainSize);
  game.dir.Remove(kShipFile.name);
  ToolRun run(game.dir);
  ASSERT_EQ(run.Run({"-B"}), kFileNotFound);
  EXPECT_EQ(run.files().CountOf(OpType::kOpenForUpdate, kMainFile.name), 1);  // start-up's
}

// Where the operation of `type` on `name` (its `occurrence`-th, counting from
// 1; only at `offset` when that is given) stands among all the operations of
// its type in `journal`: the number that a Fault of that type needs.
int PositionAmongItsType(const std::vector<Operation>& journal, OpType type,
                         const std::string& name, int occurrence, std::int64_t offset) {
  int position = 0;
  int seen = 0;
  for (const Operation& op : journal) {
    if (op.type != type) continue;
    ++position;
    if (op.name != name) continue;
    if (offset >= 0 && op.offset != static_cast<std::uint64_t>(offset)) continue;
    if (++seen == occurrence) return position;
  }
  ADD_FAILURE() << "no such operation on " << name;
  return 0;
}

struct TrimFault {
  const char* step;
  OpType type;
  std::string name;
  int occurrence;
  std::int64_t offset;  // -1 for any
  int code;
  // Whether the trimmed file has taken the old one's place when the run ends.
  bool replaced;
  // Whether the check got to its end: the trim is put in place then.
  bool checked = true;
};

TEST(CheckFileSizes, AFailureAtAnyStepOfATrimLeavesAWholeDataFileUnderItsName) {
  const std::string ships = kShipFile.name;
  const std::string copy = "VSLDATA.NEW";
  const TrimFault faults[] = {
      {"read the records", OpType::kRead, ships, 1, 0, 100, false, false},
      {"create the copy", OpType::kCreateNew, copy, 1, -1, 5, false},
      {"write the copy", OpType::kWrite, copy, 1, 0, 101, false},
      {"flush the copy", OpType::kSync, copy, 1, -1, 101, false},
      {"close the copy", OpType::kClose, copy, 1, -1, 101, false},
      {"give the copy the file's mode", OpType::kSetAttributes, copy, 1, -1, 5, false},
      {"close the data file", OpType::kClose, ships, 1, -1, 101, false},
      {"rename the copy", OpType::kRename, copy, 1, -1, 5, false},
      {"flush the directory", OpType::kSyncDirectory, "", 1, -1, 101, true},
  };

  // The operations of a trim that succeeds, to find each step in.
  std::vector<Operation> journal;
  {
    SizedGame game(kShipSize + 115, kMainSize);
    ToolRun run(game.dir);
    ASSERT_EQ(run.Run({"-B"}), 0);
    journal = run.files().journal();
  }

  for (const TrimFault& f : faults) {
    SCOPED_TRACE(f.step);
    SizedGame game(kShipSize + 115, kMainSize);
    ToolRun run(game.dir);
    bool half_done = f.type == OpType::kRead || f.type == OpType::kWrite;
    run.files().SetFault(
        {f.type, PositionAmongItsType(journal, f.type, f.name, f.occurrence, f.offset), f.code,
         half_done});
    EXPECT_EQ(run.Run({"-B"}), f.code);
    EXPECT_TRUE(run.files().fault_fired());
    EXPECT_EQ(game.dir.ReadFile(ships),
              f.replaced ? FirstBytes(game.ships, kShipSize) : game.ships);
    // Unless its read failed, the check went on to its end, where the trim is
    // put in place; either way no copy is left to fill the disk.
    std::vector<std::string> lines;
    if (f.checked) lines = Join({kShipTooLong, {kMainCorrect}});
    // A failed rename says which files were put in place before it.
    if (f.type == OpType::kRename) lines.push_back("Put in place before the failure: none");
    EXPECT_EQ(run.ReportLines(), lines);
    EXPECT_FALSE(game.dir.Exists(copy));
  }
}

}  // namespace
}  // namespace kv
