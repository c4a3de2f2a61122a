// The end-to-end comparison of two builds of the tool: twenty damaged
// universes, each mended by both with the same parameters, must give the same
// exit code, the same lines on the screen and the same bytes in every file
// they leave. The Windows builds (under Wine) and the builds for other
// processors (under qemu-user) are each held to the amd64 tool by it.
#ifndef KVMEDIC_TESTS_SUPPORT_MENDED_ALIKE_H_
#define KVMEDIC_TESTS_SUPPORT_MENDED_ALIKE_H_

#include <span>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "sample/universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv::testing {

struct MendCase {
  std::uint32_t seed;
  int percent;  // of the records damaged
  sample::FileDamage main, ships, vashtari, xenos;
  // The log named in the parameters, with the lines of an earlier run in it
  // before this one; nullptr when none is named.
  const char* log;
  std::vector<std::string> parameters;
};

// The twenty cases: every job, alone and together, on files grown, short and
// missing, with and without a log.
std::span<const MendCase> MendCases();

// "seed 4: -A -Orepair.log", for the failure messages.
std::string Describe(const MendCase& c);

// Writes the case's damaged universe, its dates counted back from `today`,
// into `dir`.
void WriteMendCase(const MendCase& c, DayNumber today, const GameDir& dir);

// Expects the second run (`other`, in `other_dir`) to have done what the
// reference run did: the same exit code and output, and the same files with
// the same bytes (the log's time of day masked, the one thing in which two
// runs a moment apart may differ). The caller gives `other`'s output with
// the reference's line ends.
void ExpectMendedAlike(const MendCase& c, const ProcessResult& reference,
                       const GameDir& reference_dir, const ProcessResult& other,
                       const GameDir& other_dir);

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_MENDED_ALIKE_H_
