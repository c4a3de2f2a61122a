/*
 * Drives a MendTally through jobs and mends and checks its total and its one-line summary.
 * StartJob sets the job that later Add and Replace calls count for, so the order of calls decides
 * where a mend lands.
 */
#include "passes/mend_tally.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "database/port_record.h"

namespace kv {
namespace {

TEST(MendTally, CountsEachJobWhereItFirstRan) {
  MendTally tally;
  EXPECT_EQ(tally.Summary(), "Mends found: none");
  tally.StartJob("-B");
  tally.Add();
  tally.StartJob("-C");  // upkeep only: never shown
  tally.StartJob("-E");
  tally.Add(28);
  tally.StartJob("-B");  // runs again: adds to its own count
  tally.Add();
  tally.StartJob("-D");
  tally.Add(4);
  // 1 + 28 + 1 + 4 = 34. -B keeps its first place, with 2, although it ran again after -E.
  EXPECT_EQ(tally.Total(), 34);
  EXPECT_EQ(tally.Summary(), "Mends found: 34 (-B 2, -E 28, -D 4)");
}

TEST(MendTally, CountsAReplacedFieldOnlyWhenItChanges) {
  MendTally tally;
  tally.StartJob("-T");
  PortRecord port;
  port.Set(PortRecord::Aux_1, 1);
  tally.Replace(port, PortRecord::Aux_1, std::int16_t{1});
  EXPECT_EQ(tally.Total(), 0);
  tally.Replace(port, PortRecord::Aux_1, std::int16_t{2});
  EXPECT_EQ(port.Get(PortRecord::Aux_1), 2);
  EXPECT_EQ(tally.Summary(), "Mends found: 1 (-T 1)");
}

TEST(MendTally, AMendBeforeAnyJobStillCounts) {
  MendTally tally;
  tally.Add(2);
  EXPECT_EQ(tally.Total(), 2);
  EXPECT_EQ(tally.Summary(), "Mends found: 2 (? 2)");
}

}  // namespace
}  // namespace kv
