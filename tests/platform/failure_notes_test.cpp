// Which of the file system's notes of failures an error names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace kv {
namespace {

TEST(FileError, NamesTheFirstNotedFailureWithItsNumberElseTheCallersOperation) {
  struct Case {
    const char* name;
    std::vector<FailureNote> notes;
    int code;
    const char* action;
  };
  const Case cases[] = {
      {"no notes", {}, kWriteError, "writing XENOS.DAT"},
      {"a note of this failure",
       {{kWriteError, "writing XENOS.DAT", "No space left on device"}},
       kWriteError,
       "writing XENOS.DAT: No space left on device"},
      // A failure handled below comes first, the clean-up after this one last.
      {"a backup's failure among others",
       {{kReadError, "reading KVDATA.DAT", ""},
        {kAccessDenied, "creating kvmedic-backup", "Permission denied"},
        {kAccessDenied, "removing kvmedic-backup/part", ""}},
       kAccessDenied,
       "creating kvmedic-backup: Permission denied"},
      {"notes of other numbers only",
       {{kReadError, "reading KVDATA.DAT", "Input/output error"}},
       kWriteError,
       "writing XENOS.DAT"},
      // A change that was only foreseen: the caller says which it was.
      {"words without an operation",
       {{kAccessDenied, "", "Permission denied"}},
       kAccessDenied,
       "writing XENOS.DAT: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotedFailures() = c.notes;
    RunTimeError error = FileError(c.code, "writing", "XENOS.DAT");
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.action, c.action);
    EXPECT_TRUE(NotedFailures().empty());  // taken, so that none is named twice
  }
}

TEST(StopCause, IsEmptyForAMissingFileOnly) {
  NotedFailures() = {{kFileNotFound, "opening KVDATA.DAT", "No such file or directory"}};
  EXPECT_EQ(StopCause(kFileNotFound, "opening", "KVDATA.DAT"), "");
  EXPECT_TRUE(NotedFailures().empty());
  NotedFailures() = {{kNoFreeHandle, "opening KVDATA.DAT", "Too many open files"}};
  EXPECT_EQ(StopCause(kNoFreeHandle, "opening", "KVDATA.DAT"),
            "opening KVDATA.DAT: Too many open files");
}

}  // namespace
}  // namespace kv
