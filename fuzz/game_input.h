// The game directory and command line that one fuzz input stands for. Any
// bytes make a valid input: a reader that runs out gives zeros.
//
// Layout: a byte of flags (bit i: data file i is there; bit 4 + i: it is
// named in lower case); per data file a size byte and a tail byte; three
// bytes of the clock's date; a parameter count and the parameters, each a
// length byte and its characters; then patches to the files' bytes, each a
// file byte, a three-byte offset, a length byte and the bytes.
#ifndef KVMEDIC_FUZZ_GAME_INPUT_H_
#define KVMEDIC_FUZZ_GAME_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "platform/clock.h"

namespace kv::fuzz {

struct DataFileInput {
  const DataFileLayout* layout;
  bool present = false;
  std::string name;  // as it lies in the directory
  std::vector<std::uint8_t> bytes;
};

struct GameInput {
  std::vector<DataFileInput> files;  // one per data file, in kDataFiles order
  DateTime now;
  std::vector<std::string> parameters;
};

GameInput DecodeGameInput(const std::uint8_t* data, std::size_t size);

}  // namespace kv::fuzz

#endif  // KVMEDIC_FUZZ_GAME_INPUT_H_
