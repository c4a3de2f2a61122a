/*
 * Runs IsRunTemporary over a table of names, each paired with the expected answer.
 */
#include "shell/run_temporaries.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(IsRunTemporary, TheTemporaryNamesOfTheDataFilesAndTheBackupsOnly) {
  // The false rows mark the limits: a .NEW ending counts only after a data file's name, and .part
  // with no folder or stem does not count.
  const std::pair<const char*, bool> cases[] = {
      {"KVDATA.NEW", true},
      {"VSLDATA.NEW", true},
      {"VASHTARI.NEW", true},
      {"XENOS.NEW", true},
      {"../elsewhere/KVDATA.NEW", true},  // beside a link's target
      {"kvmedic-backup/20240307-091502/KVDATA.DAT.part", true},
      {"kvmedic-backup\\20240307-091502\\XENOS.DAT.part", true},
      {"KVDATA.DAT", false},
      {"vslstat.dat", false},
      {"repair.log", false},
      {"kvmedic-backup/20240307-091502/KVDATA.DAT", false},
      {".part", false},
      {"OTHER.NEW", false},
  };
  for (const auto& [name, temporary] : cases) EXPECT_EQ(IsRunTemporary(name), temporary) << name;
}

}  // namespace
}  // namespace kv
