#include "platform/win32/win32_file_system.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "platform/win32/wide_text.h"

namespace kv {

namespace {

// Windows codes by the tool's number; the codes 2 to 5 are the tool's own.
struct ErrorRow {
  DWORD error;
  int number;
};

constexpr ErrorRow kErrorTable[] = {
    {ERROR_FILE_NOT_FOUND, kFileNotFound},
    {ERROR_PATH_NOT_FOUND, kBadPath},
    {ERROR_INVALID_DRIVE, kBadPath},
    {ERROR_BAD_NETPATH, kBadPath},
    {ERROR_BAD_NET_NAME, kBadPath},
    {ERROR_INVALID_NAME, kBadPath},
    {ERROR_BAD_PATHNAME, kBadPath},
    {ERROR_FILENAME_EXCED_RANGE, kBadPath},
    {ERROR_DIRECTORY, kBadPath},
    {ERROR_TOO_MANY_OPEN_FILES, kNoFreeHandle},
    {ERROR_ACCESS_DENIED, kAccessDenied},
    {ERROR_SHARING_VIOLATION, kAccessDenied},
    {ERROR_LOCK_VIOLATION, kAccessDenied},
    {ERROR_WRITE_PROTECT, kAccessDenied},
    {ERROR_CURRENT_DIRECTORY, kAccessDenied},
    {ERROR_DRIVE_LOCKED, kAccessDenied},
    {ERROR_DELETE_PENDING, kAccessDenied},
    {ERROR_DISK_FULL, kWriteError},
    {ERROR_HANDLE_DISK_FULL, kWriteError},
    {ERROR_FILE_TOO_LARGE, kWriteError},
    {ERROR_CRC, kWriteError},
    {ERROR_WRITE_FAULT, kWriteError},
    {ERROR_READ_FAULT, kWriteError},
    {ERROR_GEN_FAILURE, kWriteError},
    {ERROR_IO_DEVICE, kWriteError},
};

bool IsAbsolute(const std::string& name) {
  return (!name.empty() && (name[0] == '\\' || name[0] == '/')) ||
         (name.size() >= 2 && name[1] == ':');
}

class Win32File : public File {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      DWORD wanted = static_cast<DWORD>(
          std::min<std::size_t>(out.size() - done, std::numeric_limits<DWORD>::max()));
      DWORD read = 0;
      OVERLAPPED at = At(offset + done);
      // At or past the end of the file the read fails (ERROR_HANDLE_EOF) or
      // reads nothing: both a read error.
      if (!::ReadFile(handle_, out.data() + done, wanted, &read, &at) || read == 0) {
        return kReadError;
      }
      done += read;
    }
    return kNoError;
  }

  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override {
    if (data.size() > std::numeric_limits<DWORD>::max()) return kWriteError;
    DWORD written = 0;
    OVERLAPPED at = At(offset);
    // One call for the whole block; a short write is a failed write.
    if (!::WriteFile(handle_, data.data(), static_cast<DWORD>(data.size()),
                     &written, &at)) {
      return kWriteError;
    }
    return written == data.size() ? kNoError : kWriteError;
  }

  int Length(std::uint64_t* length) override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) return kReadError;
    *length = static_cast<std::uint64_t>(size.QuadPart);
    return kNoError;
  }

  int Sync() override {
    return ::FlushFileBuffers(handle_) ? kNoError : kWriteError;
  }

  int Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) return kWriteError;
    return kNoError;
  }

 private:
  // The position of a read or write, given with the call itself.
  static OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }

  HANDLE handle_;
};

int OpenFile(const std::string& path, DWORD disposition,
             std::unique_ptr<File>* file) {
  // A file with the read-only attribute is never written, whoever runs the
  // tool: Windows refuses it by itself, and this also holds where the
  // attribute is only the file's mode bits and the user may override them
  // (Wine run by root).
  DWORD attributes = ::GetFileAttributesW(WideOf(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return kAccessDenied;
  }
  // Other programs may read and write the file meanwhile, as on POSIX.
  HANDLE handle = ::CreateFileW(WideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return ErrorNumberOfWin32(::GetLastError(), Win32Operation::kOpen);
  }
  *file = std::make_unique<Win32File>(handle);
  return kNoError;
}

}  // namespace

int ErrorNumberOfWin32(unsigned long error, Win32Operation operation) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.error == error) return row.number;
  }
  switch (operation) {
    case Win32Operation::kOpen:
      return kAccessDenied;
    case Win32Operation::kRead:
      return kReadError;
    case Win32Operation::kWrite:
      return kWriteError;
  }
  return kAccessDenied;
}

Win32FileSystem::Win32FileSystem(std::string directory)
    : directory_(std::move(directory)) {}

std::string Win32FileSystem::PathOf(const std::string& name) const {
  if (IsAbsolute(name)) return name;
  return directory_ + "\\" + name;
}

std::string Win32FileSystem::FindName(const std::string& name) {
  // Windows finds any letter case by itself, but the tool keeps to the name
  // of the entry as it stands in the directory, as on every other system.
  if (name.find_first_of("/\\:") != std::string::npos) return name;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileExW(WideOf(directory_ + "\\*").c_str(),
                                     FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return name;
  std::vector<std::string> matches;
  do {
    std::string entry_name = Utf8Of(entry.cFileName);
    if (entry_name == name) {
      ::FindClose(search);
      return name;
    }
    if (EqualIgnoringCase(entry_name, name)) matches.push_back(entry_name);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  if (matches.empty()) return name;
  return *std::min_element(matches.begin(), matches.end());
}

bool Win32FileSystem::Exists(const std::string& name) {
  return ::GetFileAttributesW(WideOf(PathOf(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Win32FileSystem::OpenForUpdate(const std::string& name,
                                   std::unique_ptr<File>* file) {
  // A directory fails with ERROR_ACCESS_DENIED.
  return OpenFile(PathOf(name), OPEN_EXISTING, file);
}

int Win32FileSystem::Create(const std::string& name,
                            std::unique_ptr<File>* file) {
  return OpenFile(PathOf(name), CREATE_ALWAYS, file);
}

int Win32FileSystem::Remove(const std::string& name) {
  if (::DeleteFileW(WideOf(PathOf(name)).c_str())) return kNoError;
  return ErrorNumberOfWin32(::GetLastError(), Win32Operation::kOpen);
}

int Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  // One step over the old file, which stays whole until the new one has
  // taken its name; the call returns once the move is on the disk.
  if (::MoveFileExW(WideOf(PathOf(from)).c_str(), WideOf(PathOf(to)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return kNoError;
  }
  return ErrorNumberOfWin32(::GetLastError(), Win32Operation::kOpen);
}

int Win32FileSystem::SyncDirectory() {
  // Windows has no flush of a directory: Rename's MOVEFILE_WRITE_THROUGH has
  // already waited until the move was on the disk.
  return kNoError;
}

int Win32FileSystem::CreateDirectory(const std::string& name) {
  if (::CreateDirectoryW(WideOf(PathOf(name)).c_str(), nullptr)) return kNoError;
  return ErrorNumberOfWin32(::GetLastError(), Win32Operation::kOpen);
}

}  // namespace kv
