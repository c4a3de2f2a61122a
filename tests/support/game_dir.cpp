/*
 * Makes a new directory under the system's temporary folder, lets a test write and read files in
 * it, and removes it with the object. Records are found by position, at index times record_size.
 * ReadFile, WriteFile and the record helpers report trouble with ADD_FAILURE, which marks the test
 * failed but lets it run on.
 */
#include "support/game_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kv::testing {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has no mkdtemp: fresh random names until one is new.
GameDir::GameDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path path = fs::temp_directory_path() / ("kvmedic-test-" + std::to_string(random()));
    // Gives false when the directory is there already, so only one made by this very call is taken
    // and a used name leads to another try.
    if (fs::create_directory(path)) {
      path_ = path.string();
      return;
    }
  }
  throw std::runtime_error("no new temporary directory");
}
#else
GameDir::GameDir() {
  std::string pattern = (fs::temp_directory_path() / "kvmedic-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
  // null.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}
#endif

GameDir::~GameDir() {
  // With an error code, remove_all does not throw on a file system error; an exception leaving a
  // destructor would end the program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void GameDir::WriteBlankGame() {
  for (const DataFileLayout* layout : kDataFiles) {
    WriteBlankFile(*layout, layout->record_count);
  }
}

void GameDir::WriteBlankFile(const DataFileLayout& layout, int records) {
  WriteFile(layout.name, Bytes(layout.record_size * static_cast<std::size_t>(records), 0));
}

bool GameDir::Exists(const std::string& name) const {
  // symlink_status does not follow links, so a link whose target is gone still exists here.
  return fs::exists(fs::symlink_status(PathOf(name)));
}

void GameDir::Remove(const std::string& name) const { fs::remove(PathOf(name)); }

Bytes GameDir::ReadFile(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void GameDir::WriteFile(const std::string& name, const Bytes& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

void GameDir::WriteFiles(const std::map<std::string, Bytes>& files) const {
  for (const auto& [name, bytes] : files) WriteFile(name, bytes);
}

std::uint64_t GameDir::SizeOf(const std::string& name) const {
  return fs::file_size(PathOf(name));
}

Bytes GameDir::ReadRecord(const DataFileLayout& layout, int index) const {
  Bytes file = ReadFile(layout.name);
  std::size_t start = layout.record_size * static_cast<std::size_t>(index);
  // A cut-off last record counts as missing: with 100-byte records in a 250-byte file, index 1
  // ends at 200 and is read, while index 2 would end at 300 and fails.
  if (start + layout.record_size > file.size()) {
    ADD_FAILURE() << layout.name << " has no record " << index;
    return Bytes(layout.record_size, 0);
  }
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(start),
               file.begin() + static_cast<std::ptrdiff_t>(start + layout.record_size));
}

void GameDir::WriteRecord(const DataFileLayout& layout, int index, const Bytes& record) const {
  // Opening for input as well keeps the other records; output alone would empty the file. The file
  // must already exist.
  std::fstream io(PathOf(layout.name), std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(layout.record_size * static_cast<std::size_t>(index)));
  io.write(reinterpret_cast<const char*>(record.data()),
           static_cast<std::streamsize>(record.size()));
  if (!io) ADD_FAILURE() << "cannot write record " << index << " of " << layout.name;
}

}  // namespace kv::testing
