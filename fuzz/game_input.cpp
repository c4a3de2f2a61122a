/*
 * Turns any byte string into a game directory, a clock and parameters in one forward pass through
 * a Reader. The order of the reads is the input format, so moving or skipping one shifts the
 * meaning of the bytes after it. The files start as zeros, and the patches at the end give them
 * content.
 */
#include "game_input.h"

#include <algorithm>

namespace kv::fuzz {

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t Bytes3() {
    std::uint32_t value = Byte();
    value |= static_cast<std::uint32_t>(Byte()) << 8;
    return value | static_cast<std::uint32_t>(Byte()) << 16;
  }
  // Up to `count` bytes, fewer when the input ends.
  std::vector<std::uint8_t> Take(std::size_t count) {
    count = std::min(count, size_ - std::min(at_, size_));
    std::vector<std::uint8_t> taken(data_ + at_, data_ + at_ + count);
    at_ += count;
    return taken;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  // Never passes size_: Byte stops there, and Take adds only the count it has cut to what is left.
  std::size_t at_ = 0;
};

std::string LowerCase(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

GameInput DecodeGameInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  GameInput game;
  const std::uint8_t flags = in.Byte();
  for (std::size_t i = 0; i < 4; ++i) {
    const DataFileLayout& layout = *kDataFiles[i];
    DataFileInput file;
    file.layout = &layout;
    file.present = (flags >> i & 1) != 0;
    file.name = (flags >> (4 + i) & 1) != 0 ? LowerCase(layout.name) : layout.name;
    // Mostly near the standard size: up to three records short or long;
    // else a short file of up to 31 records. Sometimes a part record more.
    const std::uint8_t records = in.Byte();
    // Both bytes are read for an absent file too, so that flipping its flag does not shift the
    // rest of the input.
    const std::uint8_t tail = in.Byte();
    // A size byte of 10 gives 10 % 7 - 3 = 0, the standard count. With 126-byte records a tail of
    // 130 adds 4 bytes and one of 252 adds none.
    const int count = records < 224 ? layout.record_count + records % 7 - 3 : records - 224;
    const std::size_t length = static_cast<std::size_t>(count) * layout.record_size +
                               (tail < 128 ? 0 : tail % layout.record_size);
    if (file.present) file.bytes.assign(length, 0);
    game.files.push_back(file);
  }
  // Braces evaluate left to right, so year, month and day take their bytes in that order. Days
  // stop at 28, which every month has.
  game.now = DateTime{1980 + in.Byte() % 120, 1 + in.Byte() % 12, 1 + in.Byte() % 28, 9, 15, 2};
  const int parameters = in.Byte() % 4;
  for (int i = 0; i < parameters; ++i) {
    std::vector<std::uint8_t> text = in.Take(in.Byte() % 32);
    game.parameters.emplace_back(text.begin(), text.end());
  }
  while (!in.empty()) {
    DataFileInput& file = game.files[in.Byte() % 4];
    const std::uint32_t offset = in.Bytes3();
    std::vector<std::uint8_t> bytes = in.Take(in.Byte() % 64);
    // An absent or zero-length file has nothing to patch, and its size would be a zero divisor
    // below.
    if (file.bytes.empty()) continue;
    std::size_t at = offset % file.bytes.size();
    // Cut at the file's end, so that a patch never changes a file's size.
    std::size_t count = std::min(bytes.size(), file.bytes.size() - at);
    std::copy_n(bytes.begin(), count, file.bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return game;
}

}  // namespace kv::fuzz
