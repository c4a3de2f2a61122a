// The text of a documentation file, whole or as lines, for the docs tests.
#ifndef KVMEDIC_TESTS_DOCS_DOC_TEXT_H_
#define KVMEDIC_TESTS_DOCS_DOC_TEXT_H_

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kv::testing {

// The file's bytes as they are; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text`, each without its LF or CR LF line end.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_DOCS_DOC_TEXT_H_
