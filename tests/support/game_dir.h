// A temporary game directory for one test, with helpers to lay down the
// game's files and to read and write their records in place.
#ifndef KVMEDIC_TESTS_SUPPORT_GAME_DIR_H_
#define KVMEDIC_TESTS_SUPPORT_GAME_DIR_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "database/game_files.h"

namespace kv::testing {

using Bytes = std::vector<std::uint8_t>;

class GameDir {
 public:
  GameDir();  // a new, empty directory
  ~GameDir();  // removes it with everything in it
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // All four data files at their standard sizes, of blank records.
  void WriteBlankGame();
  // `layout`'s file with `records` blank records.
  void WriteBlankFile(const DataFileLayout& layout, int records);

  bool Exists(const std::string& name) const;
  void Remove(const std::string& name) const;
  Bytes ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const Bytes& bytes) const;
  // Each file of `files` under its name.
  void WriteFiles(const std::map<std::string, Bytes>& files) const;
  std::uint64_t SizeOf(const std::string& name) const;

  // One record of a data file, read from disk or written to disk in place.
  Bytes ReadRecord(const DataFileLayout& layout, int index) const;
  void WriteRecord(const DataFileLayout& layout, int index, const Bytes& record) const;

  template <typename R>
  R Read(const DataFileLayout& layout, int index) const {
    R record;
    Bytes bytes = ReadRecord(layout, index);
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
  }
  template <typename R>
  void Write(const DataFileLayout& layout, int index, const R& record) const {
    WriteRecord(layout, index, Bytes(record.bytes.begin(), record.bytes.end()));
  }

 private:
  std::string path_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_GAME_DIR_H_
