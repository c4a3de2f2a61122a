/*
 * Turns the records of a backup folder into list text, parses such text back, and moves it between
 * memory and disk. The text and parse functions touch no file, while WriteListFile and
 * ReadListFile know nothing of the format. Both parsers split their input with LinesOf and admit
 * only names that IsPlainName accepts, so a parsed name cannot point outside the folder it is
 * joined to. Nothing is kept between calls.
 */
#include "safeguards/backup_lists.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <span>

#include "platform/errors.h"
#include "platform/file_operations.h"
#include "platform/name_parts.h"

namespace kv {

namespace {

// A list is small; a file larger than this is no list of the tool's.
constexpr std::uint64_t kLargestList = 64 * 1024;

// Both separators are refused on every system, so "a/b" and "a\b" fail alike, as do the empty name
// and the two dot names.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

bool IsDigest(std::string_view digest) {
  return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The lines of `text`, each without its line end (LF or CR LF).
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string SumsListText(const std::vector<ListedCopy>& copies) {
  std::string text;
  for (const ListedCopy& copy : copies) {
    // The size line has to come before its entry, because ParseSumsList looks the size up at the
    // moment it meets the entry.
    if (copy.size) text += "# " + std::to_string(*copy.size) + " " + copy.name + "\n";
    text += copy.digest + "  " + copy.name + "\n";
  }
  return text;
}

std::string CreatedListText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

bool ParseSumsList(std::string_view text, std::vector<ListedCopy>* copies, std::string* fault) {
  // Sizes met so far, by name. The transparent comparison lets a string_view be looked up without
  // building a string.
  std::map<std::string, std::uint64_t, std::less<>> sizes;
  copies->clear();
  for (std::string_view line : LinesOf(text)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      // "# <size> <name>"; any other comment is passed over, as sha256sum
      // passes over it.
      std::string_view rest = line.substr(1);
      if (rest.empty() || rest[0] != ' ') continue;
      rest.remove_prefix(1);
      std::uint64_t size = 0;
      auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
      // A number that is missing or overflows, or one with no space after it, makes the line an
      // ordinary comment, not a fault. In "# 4096 a.dat" the number ends at offset 4 of `rest`, so
      // the name starts at offset 5.
      if (error != std::errc() || end == rest.data() + rest.size() || *end != ' ') continue;
      std::string_view name = rest.substr(static_cast<std::size_t>(end - rest.data()) + 1);
      if (IsPlainName(name)) sizes[std::string(name)] = size;
      continue;
    }
    // "<digest>  <name>", or "<digest> *<name>" as sha256sum -b writes it.
    std::string_view name = line.size() > 66 ? line.substr(66) : std::string_view();
    // 64 digits and two separators make 66 characters, so a name needs at least a 67th. The length
    // is tested first, which keeps the indexing within the line. On a fault `copies` still holds
    // the entries before it.
    if (line.size() <= 66 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*') ||
        !IsDigest(line.substr(0, 64)) || !IsPlainName(name)) {
      *fault = std::string(line);
      return false;
    }
    ListedCopy copy{std::string(name), std::string(line.substr(0, 64)), std::nullopt};
    if (auto size = sizes.find(name); size != sizes.end()) copy.size = size->second;
    copies->push_back(std::move(copy));
  }
  return true;
}

// This list has no comment lines: one starting with "#" is taken as a name.
bool ParseCreatedList(std::string_view text, std::vector<std::string>* names, std::string* fault) {
  names->clear();
  for (std::string_view line : LinesOf(text)) {
    if (line.empty()) continue;
    if (!IsPlainName(line)) {
      *fault = std::string(line);
      return false;
    }
    names->emplace_back(line);
  }
  return true;
}

Status WriteListFile(FileSystem& files, const std::string& folder, const std::string& name,
                     std::string_view text, bool replace) {
  const std::string path = InFolder(folder, name);
  const std::string partial = path + kPartialBackupEnding;
  // Whatever stands under the temporary name is removed, never written
  // through.
  Status error = files.Remove(partial);
  if (error.code() == kFileNotFound) error = Status();
  std::unique_ptr<File> file;
  // Cleanup may remove the temporary file only if this call made it.
  bool made = false;
  if (error.ok()) {
    error = files.CreateNew(partial, &file);
    made = error.ok();
  }
  if (error.ok() && !text.empty()) {
    error = file->WriteAt(0, std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // Flushed before the rename, so that the final name is not given to contents still unwritten.
  if (error.ok()) error = file->Sync();
  if (error.ok()) error = file->Close();
  if (error.ok()) {
    error = replace ? files.Rename(partial, path) : files.RenameNoReplace(partial, path);
  }
  if (!error.ok()) {
    file.reset();  // closed first: Windows removes no open file
    if (made) files.Remove(partial).IgnoreError();
  }
  return error;
}

// `text` is assigned only after the whole read succeeded; an earlier failure leaves it as it was,
// but a failing Close returns its error with `text` already filled.
Status ReadListFile(FileSystem& files, const std::string& name, std::string* text) {
  std::unique_ptr<File> file;
  if (Status error = files.OpenForUpdate(name, &file); !error.ok()) return error;
  std::uint64_t length = 0;
  if (Status error = file->Length(&length); !error.ok()) return error;
  // Tested before the buffer is allocated: 65536 bytes are still read, 65537 are a read error.
  if (length > kLargestList) return Status(kReadError, ActionText(kReading, name));
  std::string read(static_cast<std::size_t>(length), '\0');
  if (length > 0) {
    Status error = file->ReadAt(
        0, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(read.data()), read.size()));
    if (!error.ok()) return error;
  }
  *text = std::move(read);
  return file->Close();
}

}  // namespace kv
