/*
 * Keeps one running count per job switch: StartJob picks the entry that Add raises, and Total and
 * Summary read the entries without changing them.
 */
#include "passes/mend_tally.h"

#include <algorithm>

namespace kv {

void MendTally::StartJob(std::string_view job_switch) {
  auto it = std::find_if(jobs_.begin(), jobs_.end(),
                         [&](const auto& job) { return job.first == job_switch; });
  if (it == jobs_.end()) it = jobs_.emplace(jobs_.end(), std::string(job_switch), 0);
  // Kept as an index, since a later emplace may move the vector's storage and leave an iterator
  // dangling.
  current_ = static_cast<std::size_t>(it - jobs_.begin());
}

void MendTally::Add(int count) {
  // A mend outside any job is still a mend: it must reach the exit code.
  if (jobs_.empty()) StartJob("?");
  jobs_[current_].second += count;
}

int MendTally::Total() const {
  int total = 0;
  for (const auto& job : jobs_) total += job.second;
  return total;
}

std::string MendTally::Summary() const {
  const int total = Total();
  if (total == 0) return "Mends found: none";
  std::string text = "Mends found: " + std::to_string(total) + " (";
  bool first = true;
  for (const auto& [job_switch, count] : jobs_) {
    // Skipped before the comma is placed: counts -B 0, -D 4, -E 1 give "(-D 4, -E 1)".
    if (count == 0) continue;
    if (!first) text += ", ";
    text += job_switch + " " + std::to_string(count);
    first = false;
  }
  return text + ")";
}

}  // namespace kv
