/*
 * Checks WrittenRanges against a byte-by-byte model and then on long sequential writes. Each
 * random round starts with empty ranges, applies 40 writes or cuts to both sides, then compares a
 * whole overlay, the held byte count and 50 random probes. The second test pins down merging:
 * touching writes must join, distant ones must stay apart.
 */
#include "platform/written_ranges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kv {
namespace {

// The ranges against a plain copy of every byte, with a mark for the bytes
// written: random writes, cuts and reads must see the same bytes.
TEST(WrittenRanges, AgreesWithAWholeCopyOverRandomWritesAndCuts) {
  constexpr std::size_t kSize = 600;
  std::mt19937 random(1702);
  for (int round = 0; round < 200; ++round) {
    WrittenRanges ranges;
    std::vector<std::uint8_t> model(kSize, 0);
    std::vector<bool> written(kSize, false);
    for (int step = 0; step < 40; ++step) {
      const std::size_t offset = random() % kSize;
      // At most 89 bytes, possibly none, and always ending inside the model: offset 599 gives size
      // 0.
      const std::size_t size = random() % (kSize - offset) % 90;
      if (random() % 10 == 0) {
        ranges.Cut(offset);
        // The model's old bytes can stay, as they are read only where the mark is set.
        for (std::size_t i = offset; i < kSize; ++i) written[i] = false;
        continue;
      }
      std::vector<std::uint8_t> data(size);
      for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
      ranges.Write(offset, data);
      for (std::size_t i = 0; i < size; ++i) {
        model[offset + i] = data[i];
        written[offset + i] = true;
      }
    }
    // Overlay must leave bytes it does not hold alone, so the 0xEE filler has to survive in every
    // gap.
    std::vector<std::uint8_t> seen(kSize, 0xEE);
    ranges.Overlay(0, seen);
    std::uint64_t held = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
      ASSERT_EQ(seen[i], written[i] ? model[i] : 0xEE) << "round " << round << " byte " << i;
      held += written[i] ? 1 : 0;
    }
    EXPECT_EQ(ranges.BytesHeld(), held);
    for (int probe = 0; probe < 50; ++probe) {
      const std::size_t offset = random() % kSize;
      // The + 1 lets a probe reach the very end; an empty probe expects Covers to be true, even in
      // a gap.
      const std::size_t size = random() % (kSize - offset + 1);
      bool all = true;
      for (std::size_t i = offset; i < offset + size; ++i) all = all && written[i];
      ASSERT_EQ(ranges.Covers(offset, size), all) << offset << "+" << size;
      std::vector<std::uint8_t> part(size, 0xEE);
      ranges.Overlay(offset, part);
      for (std::size_t i = 0; i < size; ++i) {
        ASSERT_EQ(part[i], written[offset + i] ? model[offset + i] : 0xEE);
      }
    }
  }
}

TEST(WrittenRanges, RecordsWrittenInOrderMakeOneRange) {
  WrittenRanges ranges;
  const std::vector<std::uint8_t> record(126, 7);
  for (std::uint64_t index = 0; index < 1702; ++index) ranges.Write(index * 126, record);
  EXPECT_EQ(ranges.RangeCount(), 1u);
  EXPECT_EQ(ranges.BytesHeld(), 1702u * 126);
  // Far past them, in a file of a terabyte: a range of its own, of its size.
  ranges.Write(std::uint64_t{1} << 40, record);
  EXPECT_EQ(ranges.RangeCount(), 2u);
  EXPECT_EQ(ranges.BytesHeld(), 1703u * 126);
  EXPECT_TRUE(ranges.Covers(0, 1702 * 126));
  // One byte beyond the 214452 written in order falls in the gap before the far range.
  EXPECT_FALSE(ranges.Covers(0, 1702 * 126 + 1));
}

}  // namespace
}  // namespace kv
