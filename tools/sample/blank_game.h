// Writes a game directory of blank records at the standard sizes.
#ifndef KVMEDIC_TOOLS_SAMPLE_BLANK_GAME_H_
#define KVMEDIC_TOOLS_SAMPLE_BLANK_GAME_H_

#include <string>

namespace kv::sample {

// Writes the four data files, of blank records, into `directory`; returns
// false when a file cannot be written.
bool WriteBlankGame(const std::string& directory);

}  // namespace kv::sample

#endif  // KVMEDIC_TOOLS_SAMPLE_BLANK_GAME_H_
