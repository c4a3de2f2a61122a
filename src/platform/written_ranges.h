// The bytes a run wrote into a file, kept as ranges over whatever lies beneath
// them, so that the memory they take is what was written, never the file.
#ifndef KVMEDIC_PLATFORM_WRITTEN_RANGES_H_
#define KVMEDIC_PLATFORM_WRITTEN_RANGES_H_

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace kv {

class WrittenRanges {
 public:
  // Keeps `data` as the bytes at `offset`, over any written before.
  void Write(std::uint64_t offset, std::span<const std::uint8_t> data);
  // Copies the written bytes among those from `offset` on into their places
  // in `out`; a byte never written leaves its place in `out` as it is.
  void Overlay(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // Whether every byte of the `size` bytes from `offset` on was written.
  bool Covers(std::uint64_t offset, std::uint64_t size) const;
  // Forgets every byte at or past `length`.
  void Cut(std::uint64_t length);

  // The bytes held, and in how many ranges.
  std::uint64_t BytesHeld() const;
  std::size_t RangeCount() const { return ranges_.size(); }

 private:
  // By the offset of their first byte; they neither overlap nor touch, so
  // that bytes written in order make one range.
  std::map<std::uint64_t, std::vector<std::uint8_t>> ranges_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WRITTEN_RANGES_H_
