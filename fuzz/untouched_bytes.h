// The bytes of the data files that no repair may change: the ranges that no
// field names, the character bytes of every text (a cut text keeps its
// characters and only gets a shorter length byte), and the records outside
// every pass's range. The port rebalance's fixed names of ports 1 to 4 are
// the one text the tool rewrites.
#ifndef KVMEDIC_FUZZ_UNTOUCHED_BYTES_H_
#define KVMEDIC_FUZZ_UNTOUCHED_BYTES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "database/game_files.h"

namespace kv::fuzz {

// Stops the fuzzer when a byte that no rule names differs between `before`
// and `after` (within the records both hold) of the file of `layout`.
void CheckUntouchedBytes(const DataFileLayout& layout, const std::vector<std::uint8_t>& before,
                         const std::vector<std::uint8_t>& after);

}  // namespace kv::fuzz

#endif  // KVMEDIC_FUZZ_UNTOUCHED_BYTES_H_
