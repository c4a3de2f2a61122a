/*
 * Builds damaged universes from a fixed table of cases and compares what two runs of the tool left
 * of them. A caller takes a case from MendCases, has WriteMendCase fill one directory per run with
 * the same case and day, runs the tool in each, and hands both results to ExpectMendedAlike. That
 * function reads both directories whole through FilesOf, so each run needs a directory of its own.
 */
#include "support/mended_alike.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

namespace kv::testing {

namespace {

using sample::FileDamage;

constexpr FileDamage kWhole = FileDamage::kNone;
constexpr FileDamage kGrown = FileDamage::kGrown;
constexpr FileDamage kShort = FileDamage::kShort;
constexpr FileDamage kMissing = FileDamage::kMissing;

// The columns follow the fields of MendCase. Row 4, for one, uses seed 4, damages 12 percent of
// the records, grows the main and ship files, and starts with lines in repair.log. The log column
// must repeat the name given after -O, since writing and masking the log go by that column and not
// by the parameters.
const MendCase kCases[] = {
    {1, 5, kWhole, kWhole, kWhole, kWhole, nullptr, {"-A"}},
    {2, 10, kGrown, kWhole, kWhole, kWhole, nullptr, {"-B"}},
    {3, 8, kWhole, kGrown, kWhole, kWhole, nullptr, {"-B"}},
    {4, 12, kGrown, kGrown, kWhole, kWhole, "repair.log", {"-A", "-Orepair.log"}},
    {5, 5, kWhole, kWhole, kMissing, kMissing, nullptr, {"-F", "-L"}},
    {6, 15, kWhole, kWhole, kMissing, kWhole, "repair.log", {"-A", "-Orepair.log"}},
    {7, 20, kWhole, kWhole, kWhole, kMissing, "KVMEDIC.LOG", {"-OKVMEDIC.LOG", "-L"}},
    {8, 5, kWhole, kWhole, kWhole, kWhole, nullptr, {"-C7", "-D", "-E"}},
    {9, 25, kWhole, kWhole, kWhole, kWhole, nullptr, {"-T", "-N"}},
    {10, 30, kWhole, kWhole, kWhole, kWhole, nullptr, {"-S", "-P"}},
    {11, 10, kGrown, kWhole, kWhole, kWhole, nullptr, {"-A", "-B"}},
    {12, 10, kWhole, kShort, kWhole, kWhole, nullptr, {"-A"}},
    {13, 5, kShort, kWhole, kWhole, kWhole, "short.log", {"-B", "-Oshort.log"}},
    {14, 40, kWhole, kWhole, kWhole, kWhole, "LOG.TXT", {"-OLOG.TXT", "-A"}},
    {15, 10, kWhole, kWhole, kMissing, kMissing, nullptr, {"-A"}},
    {16, 50, kGrown, kWhole, kMissing, kWhole, nullptr, {"-R", "-A"}},
    {17, 10, kGrown, kGrown, kMissing, kMissing, "repair.log", {"-Orepair.log", "-A"}},
    {18, 3, kWhole, kWhole, kWhole, kWhole, nullptr, {"-c30", "-p", "-s"}},
    {19, 60, kWhole, kGrown, kWhole, kWhole, "log-T.txt", {"-N", "-Olog-T.txt", "-B"}},
    {20, 100, kWhole, kWhole, kWhole, kWhole, "all.log", {"-Oall.log", "-A", "-A"}},
};

// Every file in the directory by name, the log's time of day masked.
std::map<std::string, std::string> FilesOf(const GameDir& dir, const char* log) {
  // Matches up to the line end, so " at 11:05:09 PM\r\n" is masked but the same text in mid-line
  // is not.
  static const std::regex kTimeOfDay(" at \\d\\d:\\d\\d:\\d\\d [AP]M\r\n");
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    Bytes bytes = dir.ReadFile(name);
    std::string text(bytes.begin(), bytes.end());
    if (log != nullptr && name == log) {
      text = std::regex_replace(text, kTimeOfDay, " at hh:mm:ss XM\r\n");
    }
    files[name] = text;
  }
  return files;
}

}  // namespace

std::span<const MendCase> MendCases() { return kCases; }

std::string Describe(const MendCase& c) {
  std::string text = "seed " + std::to_string(c.seed) + ":";
  for (const std::string& parameter : c.parameters) text += " " + parameter;
  return text;
}

void WriteMendCase(const MendCase& c, DayNumber today, const GameDir& dir) {
  sample::Universe universe = sample::MakeSoundUniverse(c.seed, today);
  sample::DamageOptions damage;
  damage.seed = c.seed;
  damage.percent = c.percent;
  damage.main_file = c.main;
  damage.ship_file = c.ships;
  damage.vashtari_file = c.vashtari;
  damage.xenos_file = c.xenos;
  sample::Damage(universe, damage);
  // A failed ASSERT leaves only this function, so the caller runs on unless it checks for a fatal
  // failure itself.
  ASSERT_TRUE(sample::WriteUniverse(universe, dir.path()));
  if (c.log != nullptr) {
    const std::string earlier = "LOG-> Line of an earlier run\r\n";
    dir.WriteFile(c.log, Bytes(earlier.begin(), earlier.end()));
  }
}

void ExpectMendedAlike(const MendCase& c, const ProcessResult& reference,
                       const GameDir& reference_dir, const ProcessResult& other,
                       const GameDir& other_dir) {
  EXPECT_EQ(other.exit_code, reference.exit_code);
  EXPECT_EQ(other.out, reference.out);
  EXPECT_EQ(other.err, reference.err);
  // Two runs that both printed nothing would otherwise count as alike.
  EXPECT_NE(reference.out.find("LOG-> "), std::string::npos) << "no report line";

  const auto reference_files = FilesOf(reference_dir, c.log);
  const auto other_files = FilesOf(other_dir, c.log);
  // The names are compared first and as whole lists, so a file that only one run left fails here
  // by name. The loop below then compares just the files both have.
  std::vector<std::string> reference_names, other_names;
  for (const auto& [name, bytes] : reference_files) reference_names.push_back(name);
  for (const auto& [name, bytes] : other_files) other_names.push_back(name);
  EXPECT_EQ(other_names, reference_names);
  for (const auto& [name, bytes] : reference_files) {
    auto found = other_files.find(name);
    if (found != other_files.end()) {
      // Comparing inside EXPECT_TRUE keeps the contents of the file out of the failure message,
      // which shows its name instead.
      EXPECT_TRUE(found->second == bytes) << name;
    }
  }
}

}  // namespace kv::testing
