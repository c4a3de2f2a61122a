/*
 * Fills each data file with zero bytes at its expected size, replacing old content; a failure
 * stops it, with the files before it already written.
 */
#include "sample/blank_game.h"

#include <fstream>
#include <vector>

#include "database/game_files.h"

namespace kv::sample {

bool WriteBlankGame(const std::string& directory) {
  for (const DataFileLayout* layout : kDataFiles) {
    std::vector<char> bytes(layout->ExpectedSize(), 0);
    std::ofstream out(directory + "/" + layout->name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace kv::sample
