#include "platform/unplaced_files.h"

#include <atomic>
#include <cstring>

namespace kv {

namespace {

// A slot is free, being filled, or holds a path. The handler reads only
// slots that hold one, so that a signal that comes while a slot is being
// filled (before its file is made) finds nothing half written.
enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kLongestUnplaced];
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler must not take a lock");

Slot slots[kMostUnplaced];

}  // namespace

void NoteUnplaced(const std::string& path) {
  if (path.size() >= static_cast<std::size_t>(kLongestUnplaced)) return;
  for (Slot& slot : slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kHeld, std::memory_order_release);
    return;
  }
}

void ForgetUnplaced(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kHeld && path == slot.path) {
      slot.state.store(kFree, std::memory_order_release);
      return;
    }
  }
}

void RemoveUnplacedFiles() {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kHeld) continue;
    RemoveFileNow(slot.path);
    slot.state.store(kFree, std::memory_order_release);
  }
}

}  // namespace kv
