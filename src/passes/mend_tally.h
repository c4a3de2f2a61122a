// What the jobs of a run mended, counted per job. A mend is a value a job
// replaces by a different one (reported or silent), a name it cuts, or a file
// it trims or creates. The date stamps that the date reset writes, the age
// the port rebalance gives every port and the Vashtari words that nothing
// reads are upkeep, not mends: a sound game gives no mend on any day. A
// report-only run ends with this count, and its exit code says whether there
// was any.
#ifndef KVMEDIC_PASSES_MEND_TALLY_H_
#define KVMEDIC_PASSES_MEND_TALLY_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

class MendTally {
 public:
  // Counts the mends that follow for the job of `job_switch` (such as "-E",
  // or "start-up"); a job that runs again adds to the count it has.
  void StartJob(std::string_view job_switch);
  // Counts `count` mends for the job last started.
  void Add(int count = 1);

  // Sets `field` of `record` to `value`, counting one mend when that changes
  // it: the silent fixes that rewrite a field whether it is sound or not.
  template <typename R, typename F, typename V>
  void Replace(R& record, F field, const V& value) {
    if (record.Get(field) == value) return;
    record.Set(field, value);
    Add();
  }

  int Total() const;
  // "Mends found: none", or "Mends found: " with the total and, in the order
  // the jobs first ran, each job that mended something with its count:
  // "Mends found: 33 (-B 1, -D 4, -E 28)".
  std::string Summary() const;

 private:
  // Each job that has run, in the order it first ran, with its count.
  std::vector<std::pair<std::string, int>> jobs_;
  std::size_t current_ = 0;  // in jobs_; meaningful once a job has started
};

}  // namespace kv

#endif  // KVMEDIC_PASSES_MEND_TALLY_H_
