#include "database/game_files.h"

#include <algorithm>
#include <iterator>

#include "platform/ascii_case.h"
#include "platform/errors.h"

namespace kv {

bool IsDataFileName(std::string_view name) {
  return std::any_of(std::begin(kDataFiles), std::end(kDataFiles),
                     [&](const DataFileSpec* layout) { return EqualIgnoringCase(layout->name, name); });
}

bool IsGameFilePath(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return std::any_of(std::begin(kDataFiles), std::end(kDataFiles), [&](const DataFileSpec* layout) {
    return EqualIgnoringCase(layout->name, last) || EqualIgnoringCase(layout->temporary_name, last);
  });
}

GameFiles::GameFiles(FileSystem& file_system, Clock& clock)
    : file_system_(file_system), clock_(clock) {}

RecordFile GameFiles::Open(const DataFileSpec& layout) {
  RecordFile file;
  ThrowIfFailed(TryOpen(layout, &file));
  return file;
}

int GameFiles::TryOpen(const DataFileSpec& layout, RecordFile* file) {
  std::string name = file_system_.FindName(layout.name);
  std::unique_ptr<File> handle;
  int error = file_system_.OpenForUpdate(name, &handle);
  if (error != kNoError) return error;
  *file = RecordFile(std::move(handle), name, layout.record_size);
  return kNoError;
}

RecordFile GameFiles::Create(const std::string& name, std::size_t record_size) {
  std::unique_ptr<File> handle;
  ThrowIfFailed(file_system_.Create(name, &handle));
  return RecordFile(std::move(handle), name, record_size);
}

bool GameFiles::Exists(const DataFileSpec& layout) {
  return file_system_.Exists(file_system_.FindName(layout.name));
}

void GameFiles::Replace(const std::string& from, const std::string& to) {
  ThrowIfFailed(file_system_.Rename(from, to));
  ThrowIfFailed(file_system_.SyncDirectory());
}

void GameFiles::RemoveQuietly(const std::string& name) {
  std::string found = file_system_.FindName(name);
  if (file_system_.Exists(found)) file_system_.Remove(found);
}

void GameFiles::RefreshTodayDay() { today_day_ = DayNumberOf(GameDateText()); }

std::string GameFiles::GameDateText() { return kv::GameDateText(clock_.Now()); }

std::string GameFiles::TimeText() { return kv::TimeText(clock_.Now()); }

}  // namespace kv
