/*
 * Cuts the arguments into words and looks for switches inside them by plain text search, so one
 * parameter can hold several: "-C-d" holds both C and D.
 */
#include "shell/command_line.h"

namespace kv {

std::vector<std::string> SplitParameters(const std::vector<std::string>& arguments) {
  std::vector<std::string> parameters;
  for (const std::string& argument : arguments) {
    std::string word;
    for (char c : argument) {
      // Without the cast, bytes above 127 would be negative where char is signed, and would split
      // words.
      if (static_cast<unsigned char>(c) <= 32) {
        if (!word.empty()) parameters.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) parameters.push_back(word);
  }
  return parameters;
}

bool IsLongOption(std::string_view parameter) { return parameter.starts_with("--"); }

bool HoldsSwitch(std::string_view parameter, char letter) {
  if (IsLongOption(parameter)) return false;
  const char upper[] = {'-', letter, '\0'};
  // The arithmetic holds only for an upper-case `letter`: 'C' gives "-c".
  const char lower[] = {'-', static_cast<char>(letter - 'A' + 'a'), '\0'};
  return parameter.find(upper) != std::string_view::npos ||
         parameter.find(lower) != std::string_view::npos;
}

bool HoldsAnySwitch(std::string_view parameter) {
  for (char letter : kSwitchLetters) {
    if (HoldsSwitch(parameter, letter)) return true;
  }
  return false;
}

}  // namespace kv
