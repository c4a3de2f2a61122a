// The range checks of the repair passes as table rows: each row names a field,
// its valid range and the value that replaces a value outside it, so that a
// pass is its table walked in order by one loop.
#ifndef KVMEDIC_PASSES_RANGE_CHECK_H_
#define KVMEDIC_PASSES_RANGE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "database/record.h"
#include "output/log.h"

namespace kv {

// A field whose value lies outside `low` to `high` (both limits valid, the
// comparison signed) is set to `replacement` and reported with `message`
// followed by the number of the record. A row without a message is silent.
struct RangeCheck {
  Int16Field field;
  std::int16_t low;
  std::int16_t high;
  std::int16_t replacement;
  const char* message = nullptr;
};

// Applies one row to `record`; returns whether the field was replaced.
template <std::size_t N>
bool ApplyRangeCheck(const RangeCheck& check, Record<N>& record) {
  std::int16_t value = record.Get(check.field);
  if (value >= check.low && value <= check.high) return false;
  record.Set(check.field, check.replacement);
  return true;
}

// Reports the fix of `check`, unless the row is silent; `number` is the
// record's number as the report prints it.
inline void ReportRangeFix(const RangeCheck& check, const std::string& number,
                           Log& log) {
  if (check.message != nullptr) log.LogLine(check.message + number);
}

// Walks `checks` in order over `record`, each row seeing the values the rows
// before it left.
template <std::size_t N>
void ApplyRangeChecks(std::span<const RangeCheck> checks, Record<N>& record,
                      const std::string& number, Log& log) {
  for (const RangeCheck& check : checks) {
    if (ApplyRangeCheck(check, record)) ReportRangeFix(check, number, log);
  }
}

}  // namespace kv

#endif  // KVMEDIC_PASSES_RANGE_CHECK_H_
