/*
 * These tests check that a gate function is asked once before each change to the disk, and that
 * nothing else asks it. Calls go through the gated file system to a journalling layer and on to a
 * memory disk, so a test can compare the number of gate calls with the operations that got
 * through. One table of changes is run against a refusing gate and an agreeing one; a second test
 * makes the remaining calls with the gate refusing.
 */
#include "platform/gated_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace kv {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::OpType;
using Bytes = std::vector<std::uint8_t>;

// A gated file system over a journalled memory disk holding "F" (4 bytes)
// and the folder "D", with a gate that counts its calls and returns `answer`,
// and "F" open through it.
struct GatedDisk {
  // The gate agrees while "F" is opened. The tests later expect exact counts without resetting
  // `calls`, so this open must not ask the gate.
  GatedDisk() {
    memory.Load({{"F", Bytes{1, 2, 3, 4}}});
    memory.CreateDirectory("D");
    EXPECT_EQ(gated.OpenForUpdate("F", &file), kNoError);
  }

  // The operations the disk below saw of `type`.
  int Seen(OpType type) const {
    int count = 0;
    for (const auto& op : files.journal()) count += op.type == type ? 1 : 0;
    return count;
  }

  // The order of these members matters: each layer refers to the one above it, and `file`,
  // declared last, is destroyed first, while the layers it came from still exist.
  MemoryFileSystem memory;
  FaultyFileSystem files{memory};
  int calls = 0;
  int answer = kNoError;
  // The gate reads `answer` at each call, so a test can change it after construction. It holds
  // `this`, so a GatedDisk must stay where it was built.
  GatedFileSystem gated{files, [this] {
                           ++calls;
                           return answer;
                         }};
  std::unique_ptr<File> file;
};

// One change, the operation the disk sees for it, and the call that makes it.
struct Change {
  const char* name;
  OpType type;
  // Gets both the file system and the open file, as some changes are made through a handle and
  // others by name.
  std::function<int(GatedFileSystem&, File&)> make;
};

// Every entry must succeed on a fresh GatedDisk: F and D are there to be changed, while NEW, G and
// E are free.
const Change kChanges[] = {
    {"write", OpType::kWrite,
     [](GatedFileSystem&, File& f) {
       const std::uint8_t byte = 9;
       return f.WriteAt(0, {&byte, 1});
     }},
    {"cut", OpType::kTruncate, [](GatedFileSystem&, File& f) { return f.Truncate(2); }},
    {"create", OpType::kCreateNew,
     [](GatedFileSystem& fs, File&) {
       std::unique_ptr<File> made;
       return fs.CreateNew("NEW", &made);
     }},
    {"remove", OpType::kRemove, [](GatedFileSystem& fs, File&) { return fs.Remove("F"); }},
    {"rename", OpType::kRename,
     [](GatedFileSystem& fs, File&) { return fs.Rename("F", "G"); }},
    {"rename without replacing", OpType::kRenameNoReplace,
     [](GatedFileSystem& fs, File&) { return fs.RenameNoReplace("F", "G"); }},
    {"new folder", OpType::kCreateDirectory,
     [](GatedFileSystem& fs, File&) { return fs.CreateDirectory("E"); }},
    {"folder removal", OpType::kRemoveDirectory,
     [](GatedFileSystem& fs, File&) { return fs.RemoveDirectory("D"); }},
    {"attributes", OpType::kSetAttributes,
     [](GatedFileSystem& fs, File&) { return fs.SetAttributes("F", FileAttributes{}, false); }},
};

TEST(GatedFileSystem, EveryChangeAsksTheGateFirstAndIsNotMadeWhenItRefuses) {
  // Each change gets two new disks, since removing or renaming "F" would spoil the entries after
  // it.
  for (const Change& change : kChanges) {
    GatedDisk fresh;
    fresh.answer = kWriteError;
    EXPECT_EQ(change.make(fresh.gated, *fresh.file), kWriteError) << change.name;
    EXPECT_EQ(fresh.calls, 1) << change.name;
    // The returned error alone would not prove that the change was held back; the journal shows
    // that it never reached the disk.
    EXPECT_EQ(fresh.Seen(change.type), 0) << change.name << " was made";

    GatedDisk open;
    EXPECT_EQ(change.make(open.gated, *open.file), kNoError) << change.name;
    EXPECT_EQ(open.calls, 1) << change.name;
    EXPECT_EQ(open.Seen(change.type), 1) << change.name << " was not made";
  }
}

TEST(GatedFileSystem, WhatChangesNothingPassesWithoutTheGate) {
  GatedDisk disk;
  // With a refusing gate, a call that wrongly asked it would fail as well as raise the count.
  disk.answer = kWriteError;
  Bytes out(4);
  std::uint64_t length = 0;
  FileIdentity identity;
  FileAttributes attributes;
  std::string target;
  EXPECT_EQ(disk.file->ReadAt(0, out), kNoError);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(disk.file->Length(&length), kNoError);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(disk.file->Sync(), kNoError);
  EXPECT_TRUE(disk.gated.Find("f").found());
  EXPECT_EQ(disk.gated.SyncDirectory(""), kNoError);
  // The results of these four are not checked; they count only towards `calls` staying 0.
  disk.gated.Identity("F", &identity);
  disk.gated.Attributes("F", &attributes);
  disk.gated.ResolveLink("F", &target);
  disk.gated.CheckChange("F");
  std::unique_ptr<File> again;
  EXPECT_EQ(disk.gated.OpenForUpdate("F", &again), kNoError);
  EXPECT_EQ(disk.file->Close(), kNoError);
  EXPECT_EQ(disk.calls, 0);
}

}  // namespace
}  // namespace kv
