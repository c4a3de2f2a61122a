/*
 * Joins the raw bytes of a universe's records into one in-memory image per data file, then writes
 * each image out as its shape says. Nothing is padded or checked, so record positions follow from
 * the vector sizes alone.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sample/universe.h"

namespace kv::sample {

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename R>
void Append(Bytes& bytes, const R& record) {
  bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
}

template <typename R>
void AppendAll(Bytes& bytes, const std::vector<R>& records) {
  for (const R& record : records) Append(bytes, record);
}

// Lays down one file: its records, cut or grown as its shape says, or no file
// at all.
bool WriteFile(const std::string& path, Bytes bytes, const FileShape& shape) {
  if (!shape.present) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return true;
  }
  // Only ever shortens, since resizing to a larger cut_to would pad with zeros.
  if (shape.cut_to && *shape.cut_to < bytes.size()) bytes.resize(*shape.cut_to);
  // Comes after the cut: 1000 bytes cut to 100 with 5 appended give 105.
  bytes.insert(bytes.end(), shape.appended.begin(), shape.appended.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write failure still shows in the result.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool WriteUniverse(const Universe& u, const std::string& directory) {
  // Append order sets the record numbers: 150 players after config and game put sector 1 at record
  // 152.
  Bytes main;
  Append(main, u.config);
  Append(main, u.game);
  AppendAll(main, u.players);
  AppendAll(main, u.sectors);
  AppendAll(main, u.ports);
  AppendAll(main, u.planets);
  Bytes ships;
  AppendAll(ships, u.ships);
  Bytes vashtari;
  AppendAll(vashtari, u.vashtari);
  Bytes xenos;
  AppendAll(xenos, u.xenos);

  const std::string prefix = directory + "/";
  // The first failure stops the chain and leaves later files untouched.
  return WriteFile(prefix + kMainFile.name, std::move(main), u.main_shape) &&
         WriteFile(prefix + kShipFile.name, std::move(ships), u.ship_shape) &&
         WriteFile(prefix + kVashtariFile.name, std::move(vashtari), u.vashtari_shape) &&
         WriteFile(prefix + kXenosFile.name, std::move(xenos), u.xenos_shape);
}

}  // namespace kv::sample
