#include "database/game_files.h"

#include <algorithm>
#include <iterator>

#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "platform/name_parts.h"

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

Lookup GameFiles::Find(const DataFileSpec& layout) { return file_system_.Find(layout.name); }

Lookup GameFiles::FindOrThrow(const std::string& name) {
  Lookup found = file_system_.Find(name);
  if (found.result == Lookup::Result::kCouldNotTell) {
    throw FileError(found.error, "looking up", name);
  }
  return found;
}

RecordFile GameFiles::Open(const DataFileSpec& layout) {
  RecordFile file;
  ThrowIfFailed(TryOpen(layout, &file), "opening", layout.name);
  return file;
}

int GameFiles::TryOpen(const DataFileSpec& layout, RecordFile* file) {
  Lookup found = Find(layout);
  if (found.result == Lookup::Result::kCouldNotTell) return found.error;
  if (!found.found()) return kFileNotFound;
  std::unique_ptr<File> handle;
  int error = file_system_.OpenForUpdate(found.name, &handle);
  if (error != kNoError) return error;
  *file = RecordFile(std::move(handle), found.name, layout.record_size);
  return kNoError;
}

bool GameFiles::Exists(const DataFileSpec& layout) { return FindOrThrow(layout.name).found(); }

RecordFile GameFiles::MakeTemporary(const std::string& name, std::size_t record_size) {
  // Only the name itself: a stale temporary file in another letter case is
  // another name, and the new file does not take its place.
  int removed = file_system_.Remove(name);
  if (removed != kNoError && removed != kFileNotFound) throw FileError(removed, "removing", name);
  std::unique_ptr<File> handle;
  ThrowIfFailed(file_system_.CreateNew(name, &handle), "creating", name);
  return RecordFile(std::move(handle), name, record_size);
}

void GameFiles::Replace(const std::string& from, const std::string& to) {
  Renamed(file_system_.Rename(from, to), from, to);
}

void GameFiles::PlaceNew(const std::string& from, const std::string& to) {
  Renamed(file_system_.RenameNoReplace(from, to), from, to);
}

void GameFiles::Renamed(int error, const std::string& from, const std::string& to) {
  if (error != kNoError) {
    // Named before the removal, which the file system's notes do not outlast.
    RunTimeError failure = FileError(error, "renaming", from + " to " + to);
    Discard(from);
    throw failure;
  }
  ThrowIfFailed(file_system_.SyncDirectory(FolderOf(to)), "flushing the folder of", to);
}

void GameFiles::Discard(const std::string& name) { file_system_.Remove(name); }

FileAttributes GameFiles::AttributesOf(const std::string& name) {
  FileAttributes attributes;
  ThrowIfFailed(file_system_.Attributes(name, &attributes), "looking up", name);
  return attributes;
}

void GameFiles::GiveAttributes(const std::string& name, const FileAttributes& attributes) {
  ThrowIfFailed(file_system_.SetAttributes(name, attributes, false),
                "setting the owner and mode of", name);
}

std::string GameFiles::Target(const std::string& name) {
  std::string target;
  ThrowIfFailed(file_system_.ResolveLink(name, &target), "looking up", name);
  return target;
}

bool GameFiles::HoldsFile(File& file) {
  FileIdentity identity;
  if (file.Identity(&identity) != kNoError) return true;  // cannot tell it apart
  for (const DataFileSpec* layout : kDataFiles) {
    for (const char* name : {layout->name, layout->temporary_name}) {
      Lookup found = FindOrThrow(name);
      FileIdentity game;
      // A name that leads nowhere (a link whose target is gone) is no file.
      if (found.found() && file_system_.Identity(found.name, &game) == kNoError &&
          game == identity) {
        return true;
      }
    }
  }
  return false;
}

void GameFiles::RemoveQuietly(const std::string& name) {
  Lookup found = FindOrThrow(name);
  if (found.found()) file_system_.Remove(found.name);
}

void GameFiles::RefreshTodayDay() { today_day_ = DayNumberOf(GameDateText()); }

std::string GameFiles::GameDateText() { return kv::GameDateText(clock_.Now()); }

std::string GameFiles::TimeText() { return kv::TimeText(clock_.Now()); }

}  // namespace kv
