// A failure as a value: what the error line says of it, and what the callers
// that name a failure themselves add to it.
#include "platform/status.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace kv {
namespace {

TEST(Status, IsOkOrAFailureWithItsNumberActionWordsAndCause) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.code(), kNoError);
  EXPECT_EQ(ok.What(), "");

  const Status full(kWriteError, "writing XENOS.DAT", "No space left on device",
                    FailureCause::kNoRoom);
  Status copy = full;  // a copy holds its own failure
  copy = copy.OrAction("writing KVDATA.DAT");
  EXPECT_FALSE(copy.ok());
  EXPECT_EQ(copy.code(), kWriteError);
  EXPECT_EQ(copy.action(), "writing XENOS.DAT");  // it names its own action
  EXPECT_EQ(copy.words(), "No space left on device");
  EXPECT_EQ(copy.cause(), FailureCause::kNoRoom);
  EXPECT_EQ(full.What(), "writing XENOS.DAT: No space left on device");
}

// The line after "While ": the failing layer's own action where it names
// one, the caller's where it only foresaw the failure; then the system's
// words where there are any.
TEST(ThrowIfFailed, NamesTheFailureByItsOwnActionElseTheCallersOperation) {
  struct Case {
    const char* what;
    Status status;
    const char* action;
  };
  const Case cases[] = {
      {"a failure without words or action", Status(kWriteError, ""), "writing XENOS.DAT"},
      {"the system's words for this failure",
       Status(kWriteError, "writing XENOS.DAT", "No space left on device"),
       "writing XENOS.DAT: No space left on device"},
      // A data file's write that failed because its backup could not be made.
      {"a failure of another file",
       Status(kAccessDenied, "creating kvmedic-backup", "Permission denied"),
       "creating kvmedic-backup: Permission denied"},
      // A change that was only foreseen: the caller says which it was.
      {"words without an operation", Status(kAccessDenied, "", "Permission denied"),
       "writing XENOS.DAT: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ThrowIfFailed(c.status, "writing", "XENOS.DAT");
      ADD_FAILURE() << "nothing thrown";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.code(), c.status.code());
      EXPECT_EQ(error.action(), c.action);
      EXPECT_EQ(error.cause(), c.status.cause());
    }
  }
  ThrowIfFailed(Status(), "writing", "XENOS.DAT");  // ok: nothing thrown
}

TEST(StopCause, IsEmptyForAMissingFileOnly) {
  const Status missing(kFileNotFound, "opening KVDATA.DAT", "No such file or directory");
  EXPECT_EQ(StopCause(missing, "opening", "KVDATA.DAT"), "");
  const Status handles(kNoFreeHandle, "opening KVDATA.DAT", "Too many open files");
  EXPECT_EQ(StopCause(handles, "opening", "KVDATA.DAT"), "opening KVDATA.DAT: Too many open files");

  const EarlyStop stop = OpenStop(missing, "KVDATA.DAT");
  EXPECT_EQ(stop.code, kFileNotFound);
  EXPECT_EQ(stop.cause, "");
  EXPECT_EQ(stop.action, "opening KVDATA.DAT: No such file or directory");
  EXPECT_EQ(OpenStop(Status(kAccessDenied, ""), "VESSELS.DAT").cause, "opening VESSELS.DAT");
}

}  // namespace
}  // namespace kv
