// The same damaged universes mended by this build's tool and by a build for
// another processor under qemu-user, with the same parameters: the same exit
// code, the same lines on the screen and the same bytes in every file they
// leave. Each set of runs is made at one system date: today, past January
// 2038 (where a 32-bit time_t ends), and on both sides of the game's wrap in
// 2077, where the 16-bit day number turns over. The clock of both tools is
// set with faketime: its preloaded library takes in the emulator, whose clock
// the emulated program reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "platform/posix/system_clock.h"
#include "support/game_dir.h"
#include "support/mended_alike.h"
#include "support/process_run.h"

namespace kv {
namespace {

using testing::Describe;
using testing::ExpectMendedAlike;
using testing::GameDir;
using testing::MendCase;
using testing::Output;
using testing::ProcessResult;
using testing::RunProcess;
using testing::ToolBinary;
using testing::WriteMendCase;

struct SystemDate {
  const char* name;
  // The local time both runs start at, as faketime takes it; nullptr for the
  // machine's own clock.
  const char* faked;
  DateTime at;
};

const SystemDate kDates[] = {
    {"Today", nullptr, {}},
    {"PastThe32BitEnd", "2038-01-19 12:00:00", {2038, 1, 19, 12, 0, 0}},
    {"In2041", "2041-05-17 12:00:00", {2041, 5, 17, 12, 0, 0}},
    // Game date 09/17/89 is day 32767, the last before the day number wraps
    // to -32768 on 09/18/89.
    {"LastDayBeforeTheWrap", "2077-09-17 12:00:00", {2077, 9, 17, 12, 0, 0}},
    {"FirstDayAfterTheWrap", "2077-09-18 12:00:00", {2077, 9, 18, 12, 0, 0}},
};

void PrintTo(const SystemDate& date, std::ostream* out) { *out << date.name; }

class Emulated : public ::testing::TestWithParam<SystemDate> {
 protected:
  // Local time is UTC for both tools, so that the faked time is the one the
  // tools read, whatever the machine's zone. faketime's library is preloaded
  // into the emulator, which is a program of this machine; the emulated
  // program is not given it (qemu-user takes QEMU_UNSET_ENV as its -U).
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::setenv("QEMU_UNSET_ENV", "LD_PRELOAD", 1);
  }

  ProcessResult Run(const std::string& directory, const std::string& tool,
                    const std::vector<std::string>& parameters) const {
    const SystemDate& date = GetParam();
    if (date.faked == nullptr) return RunProcess(directory, tool, parameters, Output::kPipe);
    std::vector<std::string> arguments = {date.faked, tool};
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    return RunProcess(directory, KVMEDIC_FAKETIME, arguments, Output::kPipe);
  }

  DayNumber Today() const {
    const SystemDate& date = GetParam();
    DateTime now = date.faked == nullptr ? SystemClock().Now() : date.at;
    return DayNumberOf(GameDateText(now));
  }
};

struct BothRuns {
  ProcessResult native_run, emulated_run;
  GameDir native_dir, emulated_dir;
};

TEST_P(Emulated, DamagedUniversesAreMendedAlikeHereAndUnderEmulation) {
  const SystemDate& date = GetParam();
  for (const MendCase& c : testing::MendCases()) {
    SCOPED_TRACE(Describe(c));
    // A run on the machine's clock that straddles midnight would stamp
    // different days; it is made again.
    std::optional<BothRuns> runs;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const DayNumber today = Today();
      runs.emplace();
      WriteMendCase(c, today, runs->native_dir);
      WriteMendCase(c, today, runs->emulated_dir);
      runs->native_run = Run(runs->native_dir.path(), ToolBinary(), c.parameters);
      runs->emulated_run = Run(runs->emulated_dir.path(), KVMEDIC_EMULATED_TOOL, c.parameters);
      if (Today() == today) break;
    }
    ExpectMendedAlike(c, runs->native_run, runs->native_dir, runs->emulated_run,
                      runs->emulated_dir);
    // The faked date is the one the tools ran at: the log's header gives it.
    if (date.faked != nullptr && c.log != nullptr) {
      const testing::Bytes log = runs->native_dir.ReadFile(c.log);
      const std::string header = "       " + GameDateText(date.at) + " at ";
      EXPECT_NE(std::string(log.begin(), log.end()).find(header), std::string::npos)
          << "no " << header << "in " << c.log;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SystemDates, Emulated, ::testing::ValuesIn(kDates),
                         [](const ::testing::TestParamInfo<SystemDate>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kv
