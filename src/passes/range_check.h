// The checks of the repair passes as table rows: each row names a field, what
// makes it invalid and what replaces an invalid value, so that a pass is its
// table walked in order by one loop.
#ifndef KVMEDIC_PASSES_RANGE_CHECK_H_
#define KVMEDIC_PASSES_RANGE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "database/real48.h"
#include "database/record.h"
#include "database/text_field.h"
#include "output/log.h"
#include "passes/mend_tally.h"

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

// A text longer than `limit`, or holding a byte above 125, is cut to its clean
// leading part of at most `limit` characters.
struct NameCheck {
  TextField field;
  std::size_t limit;
  const char* message;
};

// An amount below 0 or above `upper` is replaced by `replacement`.
struct AmountCheck {
  Real48Field field;
  Real48 upper;
  Real48 replacement;
  const char* message;
};

// One row of a pass's table.
using FieldCheck = std::variant<RangeCheck, NameCheck, AmountCheck>;

// Applies one row to `record`; returns whether the field was replaced.
template <std::size_t N>
bool ApplyRangeCheck(const RangeCheck& check, Record<N>& record) {
  std::int16_t value = record.Get(check.field);
  if (value >= check.low && value <= check.high) return false;
  record.Set(check.field, check.replacement);
  return true;
}

template <std::size_t N>
bool ApplyFieldCheck(const FieldCheck& check, Record<N>& record) {
  struct Apply {
    Record<N>& record;
    bool operator()(const RangeCheck& row) const { return ApplyRangeCheck(row, record); }
    bool operator()(const NameCheck& row) const {
      return MendTextField(record.Text(row.field), row.limit);
    }
    bool operator()(const AmountCheck& row) const {
      if (!IsOutsideZeroTo(record.Get(row.field), row.upper)) return false;
      record.Set(row.field, row.replacement);
      return true;
    }
  };
  return std::visit(Apply{record}, check);
}

// Reports the fix of a row, unless the row is silent; `number` is the
// record's number as the report prints it.
inline void ReportFix(const FieldCheck& check, const std::string& number, Log& log) {
  const char* message = std::visit([](const auto& row) { return row.message; }, check);
  if (message != nullptr) log.LogLine(message + number);
}

// Walks `checks` in order over `record`, each row seeing the values the rows
// before it left, and reports every fix; each fix, silent or not, is a mend.
template <std::size_t N>
void ApplyFieldChecks(std::span<const FieldCheck> checks, Record<N>& record,
                      const std::string& number, Log& log, MendTally& mends) {
  for (const FieldCheck& check : checks) {
    if (!ApplyFieldCheck(check, record)) continue;
    mends.Add();
    ReportFix(check, number, log);
  }
}

}  // namespace kv

#endif  // KVMEDIC_PASSES_RANGE_CHECK_H_
