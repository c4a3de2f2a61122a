/*
 * Checks how GameFiles finds, opens and shares the data files, using a disk held in memory. An
 * open by layout gives a RecordFile over an image that GameFiles keeps for the run, so changes
 * pass from one open to the next while the disk stays as it was. A FaultyFileSystem is put between
 * the two where a test has to count operations or make one fail.
 */
#include "database/game_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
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

// A ship file of whole records, record i all i.
Bytes ShipFile() {
  Bytes bytes;
  // The fill value is the low 8 bits of i, so neighbouring records differ and a read from the
  // wrong place next to the right one shows up.
  for (int i = 0; i < kShipFile.record_count; ++i) {
    bytes.insert(bytes.end(), kShipFile.record_size, static_cast<std::uint8_t>(i));
  }
  return bytes;
}

// IsDataFileName takes a bare data file name. IsGameFilePath also takes the temporary names and a
// folder in front, with either slash. Both compare the whole last component, so KVDATA.DAT.log is
// neither.
TEST(GameFileNames, DataFilesAndTheirTemporaryNamesInAnyLetterCase) {
  struct Case {
    const char* name;
    bool data_file;
    bool game_file_path;
  };
  const Case cases[] = {
      {"KVDATA.DAT", true, true},        {"kvdata.dat", true, true},
      {"Vessels.Dat", true, true},       {"XENOS.DAT", true, true},
      {"VASHTARI.DAT", true, true},      {"KVDATA.NEW", false, true},
      {"vsldata.new", false, true},      {"sub/XENOS.NEW", false, true},
      {"sub\\kvdata.dat", false, true},  {"logs/repair.log", false, false},
      {"KVDATA.DAT.log", false, false},  {"KVDATA", false, false},
      {"VSLSTAT.DAT", false, false},     {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDataFileName(c.name), c.data_file) << c.name;
    EXPECT_EQ(IsGameFilePath(c.name), c.game_file_path) << c.name;
  }
}

// The file is stored in lower case to show that the lookup ignores case and that the RecordFile
// reports the name on disk, not the layout's.
TEST(GameFiles, EveryOpenOfAFileSharesOneImageReadOnce) {
  MemoryFileSystem memory({{"vessels.dat", ShipFile()}});
  FaultyFileSystem journalled(memory);
  GameFiles files(journalled);
  RecordFile first = files.Open(kShipFile);
  EXPECT_EQ(first.name(), "vessels.dat");  // the name it is found by
  const Bytes changed(kShipFile.record_size, 0xAB);
  first.WriteRecord(3, changed);
  // Closing this RecordFile neither writes to the disk nor drops the image, which is why the
  // second open still sees record 3 changed.
  first.Close();

  RecordFile second = files.Open(kShipFile);
  Bytes read(kShipFile.record_size);
  second.ReadRecord(3, read);
  EXPECT_EQ(read, changed);
  EXPECT_EQ(journalled.CountOf(OpType::kOpenForUpdate, "vessels.dat"), 1);
  // The change waits in the image: the file on disk is as it was.
  EXPECT_EQ(*memory.BytesOf("vessels.dat"), ShipFile());
}

// TryOpen returns the error and leaves the RecordFile closed, while Open throws a RunTimeError
// with the same code.
TEST(GameFiles, AnOpenThatFailsGivesItsNumberAndALaterOpenTriesAgain) {
  MemoryFileSystem memory({{"VESSELS.DAT", ShipFile()}});
  FaultyFileSystem faulty(memory);
  GameFiles files(faulty);
  RecordFile file;
  EXPECT_EQ(files.TryOpen(kXenosFile, &file), kFileNotFound);
  EXPECT_FALSE(file.IsOpen());

  // The fault strikes the next open for update and is then spent, so the last TryOpen in this test
  // can succeed.
  faulty.SetFault({OpType::kOpenForUpdate, 1, kAccessDenied});
  EXPECT_EQ(files.TryOpen(kShipFile, &file), kAccessDenied);
  EXPECT_FALSE(file.IsOpen());
  // A failed open must leave no image behind, or a later open would be given that one instead of
  // trying the disk again.
  EXPECT_TRUE(files.Images().empty());
  try {
    files.Open(kXenosFile);
    ADD_FAILURE() << "opened a file that is not there";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
  }

  EXPECT_EQ(files.TryOpen(kShipFile, &file), kNoError);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Length(), ShipFile().size());
}

// XENOS.DAT is made first and the ship file opened second, yet the ship file's image comes first
// in the list.
TEST(GameFiles, AFileMadeBlankIsThereForTheRunAndImagesComeInTheOrderOfTheDataFiles) {
  MemoryFileSystem memory({{"VESSELS.DAT", ShipFile()}});
  GameFiles files(memory);
  EXPECT_FALSE(files.Exists(kXenosFile));
  files.MakeBlank(kXenosFile);
  EXPECT_TRUE(files.Exists(kXenosFile));
  EXPECT_EQ(memory.BytesOf("XENOS.DAT"), nullptr);  // made on disk only when put in place
  files.Open(kShipFile);
  const std::vector<FileImage*> images = files.Images();
  ASSERT_EQ(images.size(), 2u);
  // The addresses are compared: an image refers to the shared layout object itself, not to a copy.
  EXPECT_EQ(&images[0]->layout(), &kShipFile);
  EXPECT_EQ(&images[1]->layout(), &kXenosFile);
}

// The hard link gives the ship file a second name that looks like a log. HoldsFile must still know
// it, so that a file reached under a harmless name is not taken for something other than game
// data.
TEST(GameFiles, HoldsAFileByWhichFileItIsNotByItsName) {
  MemoryFileSystem memory({{"VESSELS.DAT", ShipFile()}, {"repair.log", Bytes{1}}});
  ASSERT_EQ(memory.HardLink("VESSELS.DAT", "other.log"), kNoError);
  GameFiles files(memory);
  // Nothing has been opened through `files` at this point, so the answer cannot depend on an image
  // being loaded.
  for (const char* name : {"VESSELS.DAT", "other.log"}) {
    std::unique_ptr<File> file;
    ASSERT_EQ(memory.OpenForUpdate(name, &file), kNoError) << name;
    EXPECT_TRUE(files.HoldsFile(*file)) << name;
  }
  std::unique_ptr<File> log;
  ASSERT_EQ(memory.OpenForUpdate("repair.log", &log), kNoError);
  EXPECT_FALSE(files.HoldsFile(*log));
}

TEST(GameFiles, RemovesQuietlyInAnyLetterCase) {
  MemoryFileSystem memory({{"vslstat.dat", Bytes{1, 2}}});
  GameFiles files(memory);
  files.RemoveQuietly("VSLSTAT.DAT");
  EXPECT_EQ(memory.BytesOf("vslstat.dat"), nullptr);
  files.RemoveQuietly("VSLSTAT.DAT");  // not there: nothing to do
  EXPECT_TRUE(memory.Files().empty());
}

}  // namespace
}  // namespace kv
