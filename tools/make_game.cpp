// make_game DIRECTORY: writes a sample game directory for trying the tool.
#include <filesystem>
#include <iostream>

#include "sample/blank_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_game DIRECTORY\n";
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (error || !kv::sample::WriteBlankGame(argv[1])) {
    std::cerr << "make_game: cannot write the game files into " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
