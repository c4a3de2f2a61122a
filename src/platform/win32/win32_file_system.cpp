#include "platform/win32/win32_file_system.h"

#include "platform/win32/windows_api.h"

#include <winioctl.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "platform/file_operations.h"
#include "platform/win32/link_target.h"
#include "platform/win32/wide_text.h"

namespace kv {

namespace {

// Windows codes by the tool's number; the codes 2 to 5 are the tool's own.
struct ErrorRow {
  DWORD error;
  ErrorNumber number;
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

// The largest block one write call is given; a larger block goes in
// pieces.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

// Codes by which the system says that a name is not there.
bool IsNotThere(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The cause the error exit's hint tells apart, for a GetLastError code.
FailureCause CauseOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FailureCause::kNameExists;
    case ERROR_FILE_NOT_FOUND:
      return FailureCause::kNameGone;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FailureCause::kSharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FailureCause::kNoRoom;
    default:
      return FailureCause::kOther;
  }
}

// The system's words for a GetLastError code, without the message's full
// stop and line end; none for 0.
std::string WordsOf(DWORD error) {
  if (error == 0) return std::string();
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return std::string();
  std::string words = Utf8Of(std::wstring_view(text, length));
  ::LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  return words;
}

// The failure `number` of `action`, with the system's words for `error` (a
// GetLastError code; 0 where the system gave no cause).
Status SystemFailure(DWORD error, ErrorNumber number, std::string action) {
  return Status(number, std::move(action), WordsOf(error), CauseOf(error));
}

// The failure `error` of `file_operation` on `name` (and `to`), numbered for
// what `operation` was doing.
Status SystemFailure(DWORD error, Win32Operation operation, const FileOperation& file_operation,
                     std::string_view name, std::string_view to = {}) {
  return SystemFailure(error, ErrorNumberOfWin32(error, operation),
                       ActionText(file_operation, name, to));
}

// The failure `error` of a check that only foresees one: its caller names
// the change.
Status ForeseenFailure(DWORD error, Win32Operation operation) {
  return SystemFailure(error, ErrorNumberOfWin32(error, operation), std::string());
}

// The path of the file open on `handle` with every link on the way
// resolved, in the system's long form ("\\?\C:\games\KVDATA.DAT").
bool FinalPathOf(HANDLE handle, std::wstring* path) {
  std::wstring found(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, found.data(),
                                             static_cast<DWORD>(found.size()), 0);
  if (length >= found.size()) {
    found.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle, found.data(), static_cast<DWORD>(found.size()), 0);
  }
  if (length == 0 || length >= found.size()) return false;
  found.resize(length);
  *path = std::move(found);
  return true;
}

// The final path of `path`, following links at it.
bool FinalPathOf(const std::wstring& path, std::wstring* final_path) {
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = FinalPathOf(handle, final_path);
  ::CloseHandle(handle);
  return known;
}

class Win32File : public File {
 public:
  Win32File(HANDLE handle, std::string name)
      : handle_(handle), device_(::GetFileType(handle) == FILE_TYPE_CHAR), name_(std::move(name)) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      DWORD wanted = static_cast<DWORD>(
          std::min<std::size_t>(out.size() - done, std::numeric_limits<DWORD>::max()));
      DWORD read = 0;
      OVERLAPPED at = At(offset + done);
      // At or past the end of the file the read fails (ERROR_HANDLE_EOF) or
      // reads nothing: both a read error.
      if (!::ReadFile(handle_, out.data() + done, wanted, &read, &at)) {
        return Fail(::GetLastError(), kReadError, kReading);
      }
      if (read == 0) return Fail(0, kReadError, kReading);
      done += read;
    }
    return Status();
  }

  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return WriteInPieces(data, [offset](std::size_t done) { return At(offset + done); });
  }

  Status Append(std::span<const std::uint8_t> data) override {
    // Both halves of the offset at their largest: each write goes to the end
    // of the file as it is then, as with FILE_APPEND_DATA.
    return WriteInPieces(data, [](std::size_t) {
      OVERLAPPED at{};
      at.Offset = 0xFFFFFFFF;
      at.OffsetHigh = 0xFFFFFFFF;
      return at;
    });
  }

  Status Length(std::uint64_t* length) override {
    // A device (the null device of "-ONUL") holds nothing to read back.
    if (device_) {
      *length = 0;
      return Status();
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) return Fail(::GetLastError(), kReadError, kReading);
    *length = static_cast<std::uint64_t>(size.QuadPart);
    return Status();
  }

  Status Truncate(std::uint64_t length) override {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_)) {
      const DWORD error = ::GetLastError();
      return Fail(error, ErrorNumberOfWin32(error, Win32Operation::kWrite), kWriting);
    }
    return Status();
  }

  Status Sync() override {
    // A device has nothing to flush to a disk, as on POSIX.
    if (device_) return Status();
    if (::FlushFileBuffers(handle_)) return Status();
    return Fail(::GetLastError(), kWriteError, kFlushing);
  }

  Status Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) {
      return Fail(::GetLastError(), kWriteError, kClosing);
    }
    return Status();
  }

  Status Identity(FileIdentity* identity) override {
    // A device is no file of any volume: its identity is one that no
    // volume's serial number (32 bits) gives.
    if (device_) {
      *identity = {~std::uint64_t{0}, 0};
      return Status();
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle_, &info)) {
      return Fail(::GetLastError(), kReadError, kLookingUp);
    }
    *identity = IdentityOf(info);
    return Status();
  }

 private:
  // The position of a read or write, given with the call itself.
  static OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }

  // Writes `data` one piece of at most kLargestWrite bytes a call, each at
  // the position `at(done)` gives; a short write is a failed write, and the
  // disk is full where its volume has no room left.
  template <typename Position>
  Status WriteInPieces(std::span<const std::uint8_t> data, Position at) {
    std::size_t done = 0;
    do {
      std::size_t size = std::min(data.size() - done, kLargestWrite);
      DWORD written = 0;
      OVERLAPPED where = at(done);
      if (!::WriteFile(handle_, data.data() + done, static_cast<DWORD>(size), &written, &where)) {
        return Fail(::GetLastError(), kWriteError, kWriting);
      }
      // A short write where the disk still has room has no cause in the
      // system's words.
      if (written != size) return Fail(HasNoRoom() ? ERROR_DISK_FULL : 0, kWriteError, kWriting);
      done += size;
    } while (done < data.size());
    return Status();
  }

  // The failure `number` of `operation` on this file, with the words of
  // `error` (a GetLastError code; 0 for none).
  Status Fail(DWORD error, ErrorNumber number, const FileOperation& operation) const {
    return SystemFailure(error, number, ActionText(operation, name_));
  }
  // Whether the volume of the file has no byte left for this user.
  bool HasNoRoom() const {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle_, path.data(),
                                               static_cast<DWORD>(path.size()), 0);
    if (length >= path.size()) {
      path.resize(length + 1);
      length = ::GetFinalPathNameByHandleW(handle_, path.data(),
                                           static_cast<DWORD>(path.size()), 0);
    }
    if (length == 0 || length >= path.size()) return false;
    path.resize(length);
    // The folder of the file: GetDiskFreeSpaceExW takes a folder.
    const std::size_t folder_end = path.find_last_of(L'\\');
    if (folder_end == std::wstring::npos) return false;
    path.resize(folder_end + 1);
    ULARGE_INTEGER free_to_user;
    if (!::GetDiskFreeSpaceExW(path.c_str(), &free_to_user, nullptr, nullptr)) return false;
    return free_to_user.QuadPart == 0;
  }

  HANDLE handle_;
  bool device_;       // a character device, such as NUL
  std::string name_;  // for the failures' action
};

}  // namespace

ErrorNumber ErrorNumberOfWin32(unsigned long error, Win32Operation operation) {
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
  // "C:", the folder of "C:/KVDATA.DAT", is that drive's root, not the
  // folder the process last used on it.
  if (name.size() == 2 && name[1] == ':') return name + "\\";
  if (IsAbsolute(name)) return name;
  if (name.empty()) return directory_;
  return directory_ + "\\" + name;
}

void Win32FileSystem::KeepOtherWritersFrom(std::vector<std::string> names) {
  unshared_names_ = std::move(names);
}

bool Win32FileSystem::Unshared(const std::string& name) const {
  std::size_t slash = name.find_last_of("/\\");
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  return std::any_of(unshared_names_.begin(), unshared_names_.end(),
                     [&](const std::string& unshared) { return EqualIgnoringCase(unshared, last); });
}

Lookup Win32FileSystem::Find(const std::string& name) {
  auto could_not_tell = [&](DWORD error) {
    return Lookup{Lookup::Result::kCouldNotTell, std::string(),
                  SystemFailure(error, Win32Operation::kOpen, kLookingUp, name)};
  };
  // The name itself, asked of the system; for a name without folders first
  // the directory's own entry, since Windows finds any letter case by itself
  // but the tool keeps to the name as it stands in the directory.
  auto by_itself = [&]() -> Lookup {
    if (::GetFileAttributesW(WideOf(PathOf(name)).c_str()) != INVALID_FILE_ATTRIBUTES) {
      return {Lookup::Result::kFound, name, Status()};
    }
    DWORD error = ::GetLastError();
    if (IsNotThere(error)) return {};
    return could_not_tell(error);
  };
  // The null device is there in every folder, though no folder lists it.
  if (EqualIgnoringCase(name, "NUL")) return {Lookup::Result::kFound, name, Status()};
  if (name.find_first_of("/\\:*?") != std::string::npos) return by_itself();
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileExW(WideOf(directory_ + "\\*").c_str(),
                                     FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (IsNotThere(error)) return {};
    return could_not_tell(error);
  }
  std::vector<std::string> matches;
  do {
    std::string entry_name = Utf8Of(entry.cFileName);
    if (entry_name == name) {
      ::FindClose(search);
      return {Lookup::Result::kFound, name, Status()};
    }
    if (EqualIgnoringCase(entry_name, name)) matches.push_back(entry_name);
  } while (::FindNextFileW(search, &entry));
  DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return could_not_tell(error);
  if (!matches.empty()) {
    return {Lookup::Result::kFound, *std::min_element(matches.begin(), matches.end()), Status()};
  }
  // A name that no entry spells, which the system still finds (a trailing
  // dot or blank, which Windows drops).
  return by_itself();
}

Status Win32FileSystem::OpenFile(const std::string& name, unsigned long disposition,
                                 unsigned long flags, std::unique_ptr<File>* file,
                                 unsigned long access, unsigned long share) {
  std::wstring path = WideOf(PathOf(name));
  HANDLE handle = ::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return SystemFailure(::GetLastError(), Win32Operation::kOpen,
                         disposition == CREATE_NEW ? kCreating : kOpening, name);
  }
  *file = std::make_unique<Win32File>(handle, name);
  return Status();
}

Status Win32FileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  // A file with the read-only attribute is never written, whoever runs the
  // tool: Windows refuses it by itself, and this also holds where the
  // attribute is only the file's mode bits and the user may override them
  // (Wine run by root).
  DWORD attributes = ::GetFileAttributesW(WideOf(PathOf(name)).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return SystemFailure(ERROR_ACCESS_DENIED, Win32Operation::kOpen, kOpening, name);
  }
  // A directory fails with ERROR_ACCESS_DENIED. A data file is held so that
  // no other program writes it while the run mends it from what it read; one
  // that another program has open for writing fails with a sharing
  // violation. Other files may be read and written meanwhile, as on POSIX.
  static_assert(kShareAll == (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  DWORD share = Unshared(name) ? FILE_SHARE_READ | FILE_SHARE_DELETE : kShareAll;
  return OpenFile(name, OPEN_EXISTING, 0, file, GENERIC_READ | GENERIC_WRITE, share);
}

Status Win32FileSystem::OpenForReading(const std::string& name, std::unique_ptr<File>* file) {
  return OpenFile(name, OPEN_EXISTING, 0, file, GENERIC_READ);
}

Status Win32FileSystem::CheckWrite(const std::string& name) {
  // What OpenForUpdate refuses by itself: a folder, or the read-only
  // attribute.
  DWORD attributes = ::GetFileAttributesW(WideOf(PathOf(name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return ForeseenFailure(::GetLastError(), Win32Operation::kOpen);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return ForeseenFailure(ERROR_ACCESS_DENIED, Win32Operation::kOpen);
  }
  return Status();
}

Status Win32FileSystem::HardLink(const std::string& from, const std::string& to) {
  if (::CreateHardLinkW(WideOf(PathOf(to)).c_str(), WideOf(PathOf(from)).c_str(), nullptr)) {
    return Status();
  }
  return SystemFailure(::GetLastError(), Win32Operation::kOpen, kLinking, from, to);
}

Status Win32FileSystem::CopyExtendedAttributes(const std::string&, const std::string&) {
  return Status();
}

Status Win32FileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  // A name that is there as anything, a link included, fails: the link is
  // not followed to make its target.
  return OpenFile(name, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, file,
                  GENERIC_READ | GENERIC_WRITE);
}

Status Win32FileSystem::Remove(const std::string& name) {
  if (::DeleteFileW(WideOf(PathOf(name)).c_str())) return Status();
  return SystemFailure(::GetLastError(), Win32Operation::kOpen, kRemoving, name);
}

Status Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  // Over a file that is there, ReplaceFileW, which gives the new file the
  // old one's attributes (hidden, system, archive) and security, so that an
  // ACL granting the game's account write access survives.
  const std::wstring source = WideOf(PathOf(from));
  const std::wstring target = WideOf(PathOf(to));
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, 0, nullptr, nullptr)) {
      return Status();
    }
    return SystemFailure(::GetLastError(), Win32Operation::kOpen, kRenaming, from, to);
  }
  // Else one step, which takes the name only when the new file is whole.
  if (::MoveFileExW(WideOf(PathOf(from)).c_str(), WideOf(PathOf(to)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Status();
  }
  return SystemFailure(::GetLastError(), Win32Operation::kOpen, kRenaming, from, to);
}

Status Win32FileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::MoveFileExW(WideOf(PathOf(from)).c_str(), WideOf(PathOf(to)).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
    return Status();
  }
  // A name that is there by then (ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS)
  // is access denied, as for any failed open the table does not name.
  return SystemFailure(::GetLastError(), Win32Operation::kOpen, kRenaming, from, to);
}

Status Win32FileSystem::SyncDirectory(const std::string& folder) {
  // MOVEFILE_WRITE_THROUGH promises only that a move done as a copy and a
  // delete (to another volume) is flushed; a rename in one folder is a
  // change of the folder's metadata. The strongest flush Windows documents
  // for it short of flushing the whole volume (which takes an
  // administrator) is FlushFileBuffers on a handle to the folder, opened
  // with backup semantics and write access. Where the system refuses that
  // handle or its flush, nothing more can be done: the rename stands as the
  // file system's journal keeps it.
  HANDLE handle = ::CreateFileW(WideOf(PathOf(folder)).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (IsNotThere(error)) {
      return SystemFailure(error, Win32Operation::kOpen, kFlushing, FolderName(folder));
    }
    return Status();  // refused: no stronger means is left
  }
  Status result;
  if (!::FlushFileBuffers(handle)) {
    DWORD error = ::GetLastError();
    // Refusals of the flush itself; a failing disk is a failed flush.
    bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
                   error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                   error == ERROR_INVALID_HANDLE;
    if (!refused) {
      result = SystemFailure(error, kWriteError, ActionText(kFlushing, FolderName(folder)));
    }
  }
  ::CloseHandle(handle);
  return result;
}

Status Win32FileSystem::CreateDirectory(const std::string& name) {
  if (::CreateDirectoryW(WideOf(PathOf(name)).c_str(), nullptr)) return Status();
  return SystemFailure(::GetLastError(), Win32Operation::kOpen, kCreating, name);
}

Status Win32FileSystem::RemoveDirectory(const std::string& name) {
  if (::RemoveDirectoryW(WideOf(PathOf(name)).c_str())) return Status();
  return SystemFailure(::GetLastError(), Win32Operation::kOpen, kRemoving, name);
}

Status Win32FileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileExW(WideOf(PathOf(name) + "\\*").c_str(), FindExInfoBasic,
                                     &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // Windows says "path not found" both for a folder that is not there and
    // for a file in its place: the first is "not there", as on POSIX, the
    // second no folder (a bad path).
    if (IsNotThere(error)) {
      const bool there = ::GetFileAttributesW(WideOf(PathOf(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
      error = there ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    }
    return SystemFailure(error, Win32Operation::kOpen, kListing, name);
  }
  std::vector<std::string> found;
  do {
    std::string entry_name = Utf8Of(entry.cFileName);
    if (entry_name != "." && entry_name != "..") found.push_back(std::move(entry_name));
  } while (::FindNextFileW(search, &entry));
  DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    return SystemFailure(error, Win32Operation::kRead, kListing, name);
  }
  std::sort(found.begin(), found.end());
  *names = std::move(found);
  return Status();
}

Status Win32FileSystem::Identity(const std::string& name, FileIdentity* identity) {
  // No access to the data is needed to ask which file a name is; a link is
  // followed to its target.
  HANDLE handle = ::CreateFileW(WideOf(PathOf(name)).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return SystemFailure(::GetLastError(), Win32Operation::kOpen, kLookingUp, name);
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool known = ::GetFileInformationByHandle(handle, &info);
  DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (!known) return SystemFailure(error, Win32Operation::kRead, kLookingUp, name);
  *identity = IdentityOf(info);
  return Status();
}

Status Win32FileSystem::Attributes(const std::string&, FileAttributes* attributes) {
  *attributes = FileAttributes{};
  return Status();
}

Status Win32FileSystem::SetAttributes(const std::string&, const FileAttributes&, bool) {
  return Status();
}

std::string Win32FileSystem::HiddenLinkTarget(const std::string& name) const {
  std::wstring file_path;
  std::wstring folder_path;
  const std::size_t leaf = name.find_last_of("/\\");
  const std::string folder = leaf == std::string::npos ? std::string() : name.substr(0, leaf);
  if (!FinalPathOf(WideOf(PathOf(name)), &file_path) ||
      !FinalPathOf(WideOf(PathOf(folder.empty() && leaf == 0 ? "\\" : folder)), &folder_path)) {
    return name;
  }
  if (folder_path.empty() || folder_path.back() != L'\\') folder_path += L'\\';
  const std::string own = Utf8Of(folder_path) + name.substr(leaf == std::string::npos ? 0 : leaf + 1);
  if (EqualIgnoringCase(own, Utf8Of(file_path))) return name;
  return ToolNameOfSystemPath(file_path);
}

Status Win32FileSystem::ResolveLink(const std::string& name, std::string* target) {
  // As many reparse points as the system itself follows on one name.
  constexpr int kMostLinks = 63;
  std::string current = name;
  std::vector<std::uint8_t> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  for (int links = 0;; ++links) {
    // The name itself, not where it leads.
    HANDLE handle = ::CreateFileW(WideOf(PathOf(current)).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      // The end of a chain whose last target is gone is where it leads.
      if (IsNotThere(error) && links > 0) break;
      return SystemFailure(error, Win32Operation::kOpen, kLookingUp, name);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
      DWORD error = ::GetLastError();
      ::CloseHandle(handle);
      return SystemFailure(error, Win32Operation::kOpen, kLookingUp, name);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      ::CloseHandle(handle);
      // A link that the system follows without showing a reparse point (a
      // host's symbolic link under Wine): the file's final path is then not
      // its folder's final path with its own name.
      if (links == 0) current = HiddenLinkTarget(current);
      break;
    }
    DWORD size = 0;
    const bool read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                        static_cast<DWORD>(data.size()), &size, nullptr);
    DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!read) return SystemFailure(error, Win32Operation::kOpen, kLookingUp, name);
    std::string next;
    LinkData kind = LinkTargetOf(std::span<const std::uint8_t>(data.data(), size), current, &next);
    if (kind == LinkData::kNoLink) break;  // a file the system keeps another way
    if (kind == LinkData::kMalformed) {
      return SystemFailure(ERROR_INVALID_REPARSE_DATA, Win32Operation::kOpen, kLookingUp, name);
    }
    if (links == kMostLinks) {
      return SystemFailure(ERROR_CANT_RESOLVE_FILENAME, Win32Operation::kOpen, kLookingUp, name);
    }
    current = std::move(next);
  }
  *target = current;
  return Status();
}

Status Win32FileSystem::CheckChange(const std::string& name) {
  // A name that is there is never removed or replaced when it is a folder or
  // has the read-only attribute: Windows refuses both.
  DWORD attributes = ::GetFileAttributesW(WideOf(PathOf(name)).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return ForeseenFailure(ERROR_ACCESS_DENIED, Win32Operation::kOpen);
  }
  return Status();
}

}  // namespace kv
