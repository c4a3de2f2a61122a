// A report-only run says each cause of a real run's foreseen failure once: a
// file the runner may not write, a folder it may not change names in, the
// backup folder it cannot make.
#include "safeguards/report_only.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace kv {
namespace {

// A failure a real run would meet, and whose cause it is.
struct Failure {
  // Holds an ErrorNumber as a plain int, which the test casts back when it builds the Status.
  // kNoError stands for a check that found nothing wrong.
  int code;
  const char* operation;
  const char* name;
  enum class Cause { kFile, kFolder, kBackups } cause;
};

// Makes the key by which two failures count as one. A file failure is keyed by its own name. For a
// folder failure the cases expect KVDATA.NEW and KVDATA.DAT to give the same key, but
// ships/VSLDATA.NEW another. The backup key takes no name at all.
std::string CauseOf(const Failure& failure) {
  switch (failure.cause) {
    case Failure::Cause::kFile: return ForeseenFailures::FileCause(failure.name);
    case Failure::Cause::kFolder: return ForeseenFailures::FolderCause(failure.name);
    case Failure::Cause::kBackups: return ForeseenFailures::BackupCause();
  }
  // Each enumerator returns inside the switch, so this only gives the function a value on the path
  // after it.
  return "";
}

// The full text is compared, so the wording here must match the reported line to the letter.
std::string Line(int code, const std::string& action) {
  return "Report only: a real run would fail with error " + std::to_string(code) + ", while " +
         action;
}

using Cause = Failure::Cause;

struct DedupCase {
  const char* what;
  // Order matters: the first failure of a cause supplies the line, and later ones with that cause
  // add none.
  std::vector<Failure> failures;
  std::vector<std::string> expected_actions;  // the lines' "while ..." part, in order
};

TEST(ForeseenFailures, SaysEachCauseOnce) {
  const std::vector<DedupCase> cases = {
      {"each read-only file is a cause of its own",
       {{kAccessDenied, "opening", "KVDATA.DAT", Cause::kFile},
        {kAccessDenied, "opening", "VESSELS.DAT", Cause::kFile},
        {kAccessDenied, "opening", "KVDATA.DAT", Cause::kFile}},
       {"opening KVDATA.DAT", "opening VESSELS.DAT"}},
      {"a folder that takes no names is one cause, whatever the names in it",
       {{kAccessDenied, "creating", "KVDATA.NEW", Cause::kFolder},
        {kAccessDenied, "renaming", "KVDATA.DAT", Cause::kFolder},
        {kAccessDenied, "creating", "VSLDATA.NEW", Cause::kFolder},
        {kAccessDenied, "renaming", "VESSELS.DAT", Cause::kFolder}},
       {"creating KVDATA.NEW"}},
      {"two folders are two causes",
       {{kAccessDenied, "creating", "KVDATA.NEW", Cause::kFolder},
        {kAccessDenied, "creating", "ships/VSLDATA.NEW", Cause::kFolder},
        {kAccessDenied, "renaming", "ships/VESSELS.DAT", Cause::kFolder}},
       {"creating KVDATA.NEW", "creating ships/VSLDATA.NEW"}},
      {"files, their folder and the backup folder are apart",
       {{kAccessDenied, "opening", "KVDATA.DAT", Cause::kFile},
        {kAccessDenied, "opening", "XENOS.DAT", Cause::kFile},
        {kAccessDenied, "creating", "KVDATA.NEW", Cause::kFolder},
        {kAccessDenied, "renaming", "KVDATA.DAT", Cause::kFolder},
        {kAccessDenied, "creating", "XENOS.NEW", Cause::kFolder},
        {kAccessDenied, "creating", "kvmedic-backup", Cause::kBackups}},
       {"opening KVDATA.DAT", "opening XENOS.DAT", "creating KVDATA.NEW",
        "creating kvmedic-backup"}},
      {"no error is no cause, and leaves the cause to a later failure",
       {{kNoError, "creating", "KVDATA.NEW", Cause::kFolder},
        {kNoError, "opening", "KVDATA.DAT", Cause::kFile},
        {kAccessDenied, "renaming", "KVDATA.DAT", Cause::kFolder}},
       {"renaming KVDATA.DAT"}},
  };
  for (const DedupCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, so that a cause noted in one case cannot silence the same cause
    // in the next.
    ForeseenFailures foreseen;
    for (const Failure& failure : c.failures) {
      // A foreseeing check's failure names no operation: the caller does.
      const Status status = failure.code == kNoError
                                ? Status()
                                : Status(static_cast<ErrorNumber>(failure.code), std::string());
      // In the one-folder case, creating KVDATA.NEW is noted first and gives the line; the three
      // failures after it share its folder cause and add nothing.
      foreseen.Note(status, failure.operation, failure.name, CauseOf(failure));
    }
    std::vector<std::string> expected;
    for (const std::string& action : c.expected_actions) {
      // Every expected line carries kAccessDenied, so a case that fails with another code would
      // need its code kept beside the action.
      expected.push_back(Line(kAccessDenied, action));
    }
    // Comparing whole vectors also catches a repeated, missing or reordered line.
    EXPECT_EQ(foreseen.lines(), expected);
  }
}

}  // namespace
}  // namespace kv
