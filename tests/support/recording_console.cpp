/*
 * Keeps what is written as one sequence of characters with their attributes and derives the text
 * views from it on each call: Text drops the attributes, Lines splits the text, ReportLines
 * filters the lines.
 */
#include "support/recording_console.h"

#include "platform/status.h"

namespace kv::testing {

int RecordingConsole::Write(std::string_view text, TextAttribute attribute) {
  if (fail_writes_) return kWriteError;
  for (char c : text) shown_.push_back({c, attribute});
  return kNoError;
}

int RecordingConsole::Clear(TextAttribute) {
  if (fail_writes_) return kWriteError;
  // Only counted: the characters shown before stay in shown_.
  ++clear_count_;
  return kNoError;
}

void RecordingConsole::WriteErrorLine(std::string_view line) {
  error_lines_.emplace_back(line);
}

std::string RecordingConsole::Text() const {
  std::string text;
  for (const ShownChar& s : shown_) text += s.c;
  return text;
}

std::vector<std::string> RecordingConsole::Lines() const {
  std::vector<std::string> lines;
  std::string text = Text();
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // "a\r\nb" leaves start at 3 and adds "b"; "a\r\n" ends with start equal to the size and adds no
  // empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> RecordingConsole::ReportLines() const {
  std::vector<std::string> reports;
  for (const std::string& line : Lines()) {
    // Searching back from position 0 can match only at the start; 6 is the prefix's length.
    if (line.rfind("LOG-> ", 0) == 0) reports.push_back(line.substr(6));
  }
  return reports;
}

}  // namespace kv::testing
