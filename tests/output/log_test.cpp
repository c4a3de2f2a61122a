#include "output/log.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/faulty_file_system.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"
#include "support/recording_console.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::GameDir;
using testing::OpType;
using testing::RecordingConsole;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::string kHeader =
    "KVMEDIC, The Korvane Database Medic - Version 0.98  04/05/92\r\n"
    "       03/07/36 at 09:15:02 PM\r\n"
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n";

class LogTest : public ::testing::Test {
 protected:
  void Open(const std::string& name) { log_.OpenLog(name, "03/07/36", "09:15:02 PM"); }

  GameDir dir_;
  testing::NativeFileSystem real_files_{dir_.path()};
  FaultyFileSystem files_{real_files_};
  RecordingConsole console_;
  Screen screen_{console_};
  Log log_{screen_, files_};
};

TEST_F(LogTest, NewFileGetsTheHeaderThenEveryReportLineWithCrLf) {
  Open("repair.log");
  EXPECT_TRUE(console_.Text().empty());  // the header is for the file only
  log_.LogLine("first");
  log_.LogLine("~1 shown literally");
  EXPECT_EQ(console_.Text(), "LOG-> first\r\nLOG-> ~1 shown literally\r\n");
  // The lines wait, then go down together with one write.
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")), "");
  log_.Flush();
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")),
            kHeader + "LOG-> first\r\nLOG-> ~1 shown literally\r\n");
  EXPECT_EQ(files_.CountOf(OpType::kWrite, "repair.log"), 1);
  log_.Flush();  // nothing waits: no write
  EXPECT_EQ(files_.CountOf(OpType::kWrite, "repair.log"), 1);
  log_.Close();
}

TEST_F(LogTest, ExistingFileIsAppendedTo) {
  dir_.WriteFile("repair.log", Bytes{'o', 'l', 'd', '\r', '\n'});
  Open("repair.log");
  log_.LogLine("new");
  log_.Close();
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")), "old\r\n" + kHeader + "LOG-> new\r\n");
}

TEST_F(LogTest, AHeaderAfterATornLastLineStartsALineOfItsOwn) {
  // What a run killed in the middle of its log write can leave.
  dir_.WriteFile("repair.log", Bytes{'o', 'l', 'd', '\r', '\n', 'L', 'O', 'G'});
  Open("repair.log");
  log_.LogLine("new");
  log_.Close();
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")), "old\r\nLOG\r\n" + kHeader + "LOG-> new\r\n");
}

TEST_F(LogTest, NameInAMissingDirectoryIsReportedOnTheScreenOnly) {
  Open("no/such/dir/repair.log");
  EXPECT_FALSE(log_.LogOpen());
  log_.LogLine("later");
  EXPECT_EQ(console_.ReportLines(),
            (std::vector<std::string>{"Invalid filename for log: no/such/dir/repair.log",
                                      "later"}));
  EXPECT_FALSE(dir_.Exists("no"));
}

TEST_F(LogTest, ReportLinesAreCutTo160Characters) {
  Open("repair.log");
  log_.LogLine(std::string(200, 'x'));
  log_.Close();
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")),
            kHeader + "LOG-> " + std::string(160, 'x') + "\r\n");
}

TEST_F(LogTest, TheLinesStillWaitingAreWrittenWhenTheLogIsDestroyed) {
  {
    Log log(screen_, files_);
    log.OpenLog("repair.log", "03/07/36", "09:15:02 PM");
    log.LogLine("on the way out of an error");
  }
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")), kHeader + "LOG-> on the way out of an error\r\n");
  EXPECT_EQ(files_.CountOf(OpType::kSync, "repair.log"), 0);
}

// A log opened before the run gave up root's rights is taken by the OpenLog of
// its name, as it stands: the name is not opened again (it may be one the
// runner can no longer reach), and a second OpenLog of the name opens it anew.
TEST_F(LogTest, AFileOpenedEarlierIsTakenByTheOpenOfItsName) {
  GameDir outside;
  outside.WriteFile("nightly.log", Bytes{'o', 'l', 'd', '\r', '\n'});
  testing::NativeFileSystem outside_files(outside.path());
  const std::string name = outside.PathOf("nightly.log");
  for (bool made : {false, true}) {
    std::unique_ptr<File> file;
    bool found_made = !made;
    ASSERT_EQ(Log::OpenFile(outside_files, made ? name + ".new" : name, &file, &found_made),
              kNoError);
    EXPECT_EQ(found_made, made);
    log_.TakeOpened(made ? name + ".new" : name, kNoError, std::move(file), found_made);
  }
  log_.TakeOpened("refused.log", kAccessDenied, nullptr, false);

  auto opens_of = [this](const std::string& log_name) {
    return files_.CountOf(OpType::kFind, log_name) +
           files_.CountOf(OpType::kOpenForUpdate, log_name) +
           files_.CountOf(OpType::kCreateNew, log_name);
  };
  Open(name);
  log_.LogLine("one");
  Open(name + ".new");
  log_.LogLine("two");
  Open("refused.log");
  EXPECT_FALSE(log_.LogOpen());
  log_.Close();
  EXPECT_EQ(opens_of(name), 0);
  EXPECT_EQ(opens_of(name + ".new"), 0);
  EXPECT_EQ(opens_of("refused.log"), 0);
  EXPECT_EQ(AsText(outside.ReadFile("nightly.log")), "old\r\n" + kHeader + "LOG-> one\r\n");
  EXPECT_EQ(AsText(outside.ReadFile("nightly.log.new")), kHeader + "LOG-> two\r\n");
  EXPECT_EQ(console_.ReportLines(),
            (std::vector<std::string>{"one", "two", "Invalid filename for log: refused.log"}));

  // Taken once: the next open of the name opens it as any other.
  Open(name);
  log_.Close();
  EXPECT_EQ(files_.CountOf(OpType::kOpenForUpdate, name), 1);
  EXPECT_EQ(AsText(outside.ReadFile("nightly.log")),
            "old\r\n" + kHeader + "LOG-> one\r\n" + kHeader);
}

}  // namespace
}  // namespace kv
