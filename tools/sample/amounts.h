// Money amounts as the game stores them: the six-byte real. The tool itself
// only compares these; the sample universe needs to make them.
#ifndef KVMEDIC_TOOLS_SAMPLE_AMOUNTS_H_
#define KVMEDIC_TOOLS_SAMPLE_AMOUNTS_H_

#include <cstdint>

#include "database/real48.h"

namespace kv::sample {

// The real of a whole amount, exact up to 2^40.
Real48 RealOf(std::uint64_t amount);
// `value` with its sign bit set.
Real48 Negated(Real48 value);

}  // namespace kv::sample

#endif  // KVMEDIC_TOOLS_SAMPLE_AMOUNTS_H_
