// -A on a damaged universe, killed with SIGKILL at a random moment, a
// hundred times: every data file must still be there with its size, and a
// rerun must leave exactly what an uninterrupted run leaves. The moments are
// spread over the length of an uninterrupted run; whether a kill lands early,
// late or after the end, the same must hold, so nothing here depends on time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "robustness/child_process.h"
#include "robustness/damaged_universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

using testing::DamagedUniverse;
using testing::FileMap;
using testing::GameDir;
using testing::kDamagedDataFiles;
using testing::Output;
using testing::RunProcess;
using testing::ToolBinary;
using Bytes = std::vector<std::uint8_t>;
using DataFiles = std::map<std::string, std::optional<Bytes>>;

void WriteGame(const GameDir& dir, const FileMap& files) {
  for (const auto& [name, bytes] : files) dir.WriteFile(name, bytes);
}

DataFiles DataFilesIn(const GameDir& dir) {
  DataFiles files;
  for (const std::string& name : kDamagedDataFiles) {
    files[name] = dir.Exists(name) ? std::optional<Bytes>(dir.ReadFile(name)) : std::nullopt;
  }
  return files;
}

TEST(InterruptedRun, AKilledRunLosesNothingAndARerunFinishesTheJob) {
  const FileMap universe = DamagedUniverse();

  GameDir reference;
  WriteGame(reference, universe);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProcess(reference.path(), ToolBinary(), {"-A"}, Output::kPipe).exit_code, 0);
  const auto length = std::chrono::steady_clock::now() - start;
  const DataFiles repaired = DataFilesIn(reference);

  constexpr int kRuns = 100;
  constexpr std::uint32_t kSeed = 20240307;
  std::mt19937 random(kSeed);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(length).count();
  int killed = 0;
  int lost = 0;
  int unfinished = 0;
  std::vector<std::string> examples;
  for (int run = 0; run < kRuns; ++run) {
    GameDir dir;
    WriteGame(dir, universe);
    const auto delay = std::chrono::microseconds(random() % (longest + 1));
    pid_t pid = testing::StartChild(dir.path(), ToolBinary(), {"-A"});
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    if (testing::WaitForChild(pid).signal == SIGKILL) ++killed;

    // Every data file that was there is there, at its size before or after.
    const DataFiles left = DataFilesIn(dir);
    for (const auto& [name, now] : left) {
      auto before = universe.find(name);
      if (before == universe.end()) continue;
      if (!now || (now->size() != before->second.size() &&
                   now->size() != repaired.at(name)->size())) {
        ++lost;
        if (examples.size() < 5) {
          examples.push_back("run " + std::to_string(run) + " killed after " +
                             std::to_string(delay.count()) + " us: " + name +
                             (now ? " is " + std::to_string(now->size()) + " bytes" : " is gone"));
        }
      }
    }

    auto rerun = RunProcess(dir.path(), ToolBinary(), {"-A"}, Output::kPipe);
    if (rerun.exit_code != 0 || DataFilesIn(dir) != repaired) {
      ++unfinished;
      if (examples.size() < 5) {
        examples.push_back("run " + std::to_string(run) + " killed after " +
                           std::to_string(delay.count()) + " us: the rerun ended with " +
                           std::to_string(rerun.exit_code) + " " + rerun.err +
                           " and other files than the uninterrupted run");
      }
    }
  }

  std::printf("interrupted runs: %d (seed %u), %d killed before their end; "
              "files lost or cut: %d, reruns that did not finish the job: %d\n",
              kRuns, kSeed, killed, lost, unfinished);
  std::fflush(stdout);
  EXPECT_EQ(lost, 0) << ::testing::PrintToString(examples);
  EXPECT_EQ(unfinished, 0) << ::testing::PrintToString(examples);
}

}  // namespace
}  // namespace kv
