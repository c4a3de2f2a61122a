/*
 * Drives a log against a real directory and compares the file's bytes and the screen's lines with
 * what is expected. Opening a log prepares a header, each report line goes to the screen at once
 * and waits for the file, and a flush, a close or the log's destruction writes what waits. The
 * file system under the log counts operations, so the tests can also tell how many writes, syncs
 * and opens a step took. The later tests replace it with one that breaks an append halfway, to see
 * what the log then cuts off and what it leaves alone.
 */
#include "output/log.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/file_system_wrapper.h"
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

// The date and time here must match those that Open passes, because whole files are compared byte
// for byte with this text.
const std::string kHeader =
    "KVMEDIC, The Korvane Database Medic - Version 0.98  04/05/92\r\n"
    "       03/07/36 at 09:15:02 PM\r\n"
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n";

// The members depend on each other in the order of declaration: the log holds on to the screen and
// the files, and they to the console and the directory. The log is declared last so that it is
// destroyed first, while what it may still write to exists.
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
  // No Flush comes before this, so Close itself has to write the waiting lines.
  log_.Close();
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")), "old\r\n" + kHeader + "LOG-> new\r\n");
}

// The eight bytes "old\r\nLOG" end without a line end. The log has to add "\r\n" before its
// header, or the header would run on from "LOG".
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
  // A log that failed to open still takes lines and shows them on the screen, so callers need not
  // check LogOpen first.
  log_.LogLine("later");
  EXPECT_EQ(console_.ReportLines(),
            (std::vector<std::string>{"Invalid filename for log: no/such/dir/repair.log",
                                      "later"}));
  EXPECT_FALSE(dir_.Exists("no"));
}

// The limit applies to the text alone: with the 6 characters of "LOG-> " and the line end, the
// line in the file is 168 bytes long.
TEST_F(LogTest, ReportLinesAreCutTo160Characters) {
  Open("repair.log");
  log_.LogLine(std::string(200, 'x'));
  log_.Close();
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")),
            kHeader + "LOG-> " + std::string(160, 'x') + "\r\n");
}

TEST_F(LogTest, TheLinesStillWaitingAreWrittenWhenTheLogIsDestroyed) {
  {
    // A log of its own in an inner scope, so that its destructor has run before the file is read.
    Log log(screen_, files_);
    log.OpenLog("repair.log", "03/07/36", "09:15:02 PM");
    log.LogLine("on the way out of an error");
  }
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")), kHeader + "LOG-> on the way out of an error\r\n");
  // Destruction writes the lines but does not sync them, unlike what a caller may expect of an
  // orderly end.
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
    // Starts as the opposite of the expected answer, so an OpenFile that never sets it fails the
    // check below.
    bool found_made = !made;
    ASSERT_EQ(Log::OpenFile(outside_files, made ? name + ".new" : name, &file, &found_made),
              kNoError);
    EXPECT_EQ(found_made, made);
    // Ownership of the open file passes to the log, which keeps it under this name until OpenLog
    // asks for it.
    log_.TakeOpened(made ? name + ".new" : name, Status(), std::move(file), found_made);
  }
  // A refused opening is handed over too, with no file. The later Open must report it from this
  // status without trying the name again.
  log_.TakeOpened("refused.log", Status(kAccessDenied, "opening refused.log"), nullptr, false);

  // Counts the attempts made through the log's own file system. The earlier openings went through
  // outside_files and are not counted, so 0 means that the log used what it was given.
  auto opens_of = [this](const std::string& log_name) {
    return files_.CountOf(OpType::kFind, log_name) +
           files_.CountOf(OpType::kOpenForUpdate, log_name) +
           files_.CountOf(OpType::kCreateNew, log_name);
  };
  Open(name);
  log_.LogLine("one");
  // The first log is still open with "one" waiting; opening another name must write that line to
  // the old file before switching.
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
  // ReportLines gives the lines without the "LOG-> " that the console's Text shows.
  EXPECT_EQ(console_.ReportLines(),
            (std::vector<std::string>{"one", "two", "Invalid filename for log: refused.log"}));

  // Taken once: the next open of the name opens it as any other.
  Open(name);
  log_.Close();
  EXPECT_EQ(files_.CountOf(OpType::kOpenForUpdate, name), 1);
  EXPECT_EQ(AsText(outside.ReadFile("nightly.log")),
            "old\r\n" + kHeader + "LOG-> one\r\n" + kHeader);
}

// Files whose next append writes only the first `written` bytes of its
// block, then lets another program append `after`, and fails.
class MeddledFiles : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // Must not exceed the size of the block being appended, since it is used to take the front part
  // of that block.
  std::size_t written = 0;
  std::string after;
  bool armed = false;

  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override {
    // The base call is an argument, so it has finished and filled *file before Wrap looks at it.
    return Wrap(base_.OpenForUpdate(name, file), file);
  }
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override {
    return Wrap(base_.CreateNew(name, file), file);
  }

 private:
  // Passes everything on to the real file except an armed Append. It refers back to its
  // MeddledFiles for the settings, so it must not outlive it.
  class MeddledFile : public File {
   public:
    MeddledFile(std::unique_ptr<File> base, MeddledFiles& files)
        : base_(std::move(base)), files_(files) {}
    Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
      return base_->ReadAt(offset, out);
    }
    Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      return base_->WriteAt(offset, data);
    }
    Status Append(std::span<const std::uint8_t> data) override {
      if (!files_.armed) return base_->Append(data);
      // Disarmed before anything is written, so one append fails and later ones go through.
      files_.armed = false;
      if (files_.written > 0) base_->Append(data.first(files_.written)).IgnoreError();
      const std::string& after = files_.after;
      base_
          ->Append(std::span<const std::uint8_t>(
              reinterpret_cast<const std::uint8_t*>(after.data()), after.size()))
          .IgnoreError();
      // The error does not say how many bytes went down; the log can learn that only from the file
      // itself.
      return Status(kWriteError, "writing the log");
    }
    Status Length(std::uint64_t* length) override { return base_->Length(length); }
    Status Truncate(std::uint64_t length) override { return base_->Truncate(length); }
    Status Sync() override { return base_->Sync(); }
    Status Close() override { return base_->Close(); }
    Status Identity(FileIdentity* identity) override { return base_->Identity(identity); }

   private:
    std::unique_ptr<File> base_;
    MeddledFiles& files_;
  };

  // On an error *file is left as the base call left it, and the error goes back unchanged.
  Status Wrap(Status error, std::unique_ptr<File>* file) {
    if (error.ok()) *file = std::make_unique<MeddledFile>(std::move(*file), *this);
    return error;
  }
};

TEST(LogAppend, AFailedWriteCutsOnlyTheToolsOwnPartLineAndOnlyWhenNothingFollows) {
  const std::string old = "old\r\n";
  const std::string lines = kHeader + "LOG-> first\r\nLOG-> second\r\n";
  // "LOG-> second\r\n" is 14 bytes, so stopping 5 short leaves the 9 bytes "LOG-> sec" as the part
  // line.
  const std::size_t in_second = lines.size() - 5;  // part of "LOG-> second"
  struct Case {
    const char* what;
    std::string before;  // the file's bytes before the run
    std::size_t written;
    std::string after;   // what another program appends after the failed write
    std::string left;    // the file as the run leaves it
  };
  // Where the old text ends in a whole line, the block starts with the header, so `written` counts
  // from the header's first byte. The first case loses the 9 bytes of its part line; once other
  // bytes follow that part line, cutting would destroy them or need a hole in the file, so it
  // stays.
  const Case cases[] = {
      {"the run's part line, nothing after it: cut off", old, in_second, "",
       old + lines.substr(0, lines.size() - std::string("LOG-> second\r\n").size())},
      {"whole lines only: nothing to cut", old, kHeader.size(), "", old + kHeader},
      {"another program's line after the part line: all kept", old, in_second,
       "other\r\n", old + lines.substr(0, in_second) + "other\r\n"},
      {"another program's part line after it: all kept", old, in_second, "oth",
       old + lines.substr(0, in_second) + "oth"},
      // Nothing written: the part line at the end is another program's.
      {"nothing written, another's part line at the end", old + "LOG-> fir", 0, "",
       old + "LOG-> fir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    dir.WriteFile("shared.log", Bytes(c.before.begin(), c.before.end()));
    testing::NativeFileSystem real_files(dir.path());
    MeddledFiles files(real_files);
    RecordingConsole console;
    Screen screen(console);
    Log log(screen, files);
    log.OpenLog("shared.log", "03/07/36", "09:15:02 PM");
    log.LogLine("first");
    log.LogLine("second");
    files.written = c.written;
    files.after = c.after;
    // Armed after the lines are logged, so the failure strikes the single block that holds the
    // header and both lines.
    files.armed = true;
    EXPECT_EQ(log.WriteWaiting(), kWriteError);
    // Read while the log is still alive: the cut has to be made by WriteWaiting, not left to the
    // destructor.
    EXPECT_EQ(AsText(dir.ReadFile("shared.log")), c.left);
  }
}

TEST_F(LogTest, LinesAppendedMeanwhileByOthersAreKept) {
  dir_.WriteFile("shared.log", Bytes{'o', 'l', 'd', '\r', '\n'});
  Open("shared.log");
  log_.LogLine("first");
  log_.Flush();
  // Another run appends to the same file meanwhile.
  const std::string other = "LOG-> another game's line\r\n";
  Bytes bytes = dir_.ReadFile("shared.log");
  bytes.insert(bytes.end(), other.begin(), other.end());
  dir_.WriteFile("shared.log", bytes);
  // This line must go to the file's present end. Written at the length remembered from the Flush,
  // it would overwrite the other run's line.
  log_.LogLine("second");
  log_.Close();
  EXPECT_EQ(AsText(dir_.ReadFile("shared.log")),
            "old\r\n" + kHeader + "LOG-> first\r\n" + other + "LOG-> second\r\n");
}

TEST_F(LogTest, ARunThatEndsInErrorSaysSoOnTheLogsLastLine) {
  Open("repair.log");
  log_.LogLine("a mend");
  // The closing text goes into the file as given, without "LOG-> ", and after the lines still
  // waiting.
  log_.EndWith("KVMedic has ended in error, the errorcode is 101, while writing XENOS.DAT");
  log_.Close();
  EXPECT_EQ(AsText(dir_.ReadFile("repair.log")),
            kHeader + "LOG-> a mend\r\n" +
                "KVMedic has ended in error, the errorcode is 101, while writing XENOS.DAT\r\n");
  EXPECT_EQ(console_.Text(), "LOG-> a mend\r\n");  // the screen's lines stay as they are
}

}  // namespace
}  // namespace kv
