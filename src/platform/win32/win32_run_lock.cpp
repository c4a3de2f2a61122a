// The run's lock on Windows: a named mutex that belongs to the game's
// directory, found by the directory's volume serial number and file index,
// so that every path to the directory finds the same one. Windows removes
// the mutex when the last handle of it goes, at the latest when the process
// ends.
#include <string>

#include "platform/run_lock.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace kv {

namespace {

std::string WordsOf(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length > 0 ? Utf8Of(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                            words.back() == ' ')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(error) : words;
}

LockAnswer CannotTell(DWORD error) {
  return LockAnswer{LockAnswer::State::kCannotTell, WordsOf(error)};
}

class Win32RunLock : public RunLock {
 public:
  explicit Win32RunLock(std::string directory) : directory_(std::move(directory)) {}
  ~Win32RunLock() override {
    if (mutex_ != nullptr) ::CloseHandle(mutex_);
  }

  LockAnswer LockDirectory() override {
    if (mutex_ != nullptr) return LockAnswer{};
    HANDLE directory = ::CreateFileW(WideOf(directory_).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return CannotTell(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    BOOL known = ::GetFileInformationByHandle(directory, &info);
    DWORD error = ::GetLastError();
    ::CloseHandle(directory);
    if (!known) return CannotTell(error);
    // In the global namespace, so that runs in other sessions (a service, a
    // second user logged on) find it too.
    std::wstring name = L"Global\\KVMEDIC-run-" + std::to_wstring(info.dwVolumeSerialNumber) +
                        L"-" + std::to_wstring(info.nFileIndexHigh) + L"-" +
                        std::to_wstring(info.nFileIndexLow);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    error = ::GetLastError();
    // Only a run of the tool makes the mutex, and only while it works: one
    // that is there already, or that another user's run made and this one
    // may not open, is held.
    if (mutex == nullptr && error == ERROR_ACCESS_DENIED) return LockAnswer{LockAnswer::State::kHeld, {}};
    if (mutex == nullptr) return CannotTell(error);
    if (error == ERROR_ALREADY_EXISTS) {
      ::CloseHandle(mutex);
      return LockAnswer{LockAnswer::State::kHeld, {}};
    }
    mutex_ = mutex;
    return LockAnswer{};
  }

  LockAnswer CheckFile(const std::string& name) override {
    const bool absolute = (!name.empty() && (name[0] == '\\' || name[0] == '/')) ||
                          (name.size() >= 2 && name[1] == ':');
    const std::string path = absolute ? name : directory_ + "\\" + name;
    // Opened for reading while others may only read it too: a program that
    // has it open for writing makes this fail with a sharing violation.
    HANDLE file = ::CreateFileW(WideOf(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return LockAnswer{LockAnswer::State::kHeld, {}};
      }
      return LockAnswer{};
    }
    // A program that locked a range of it: a lock of the whole file that
    // fails at once says so.
    OVERLAPPED whole{};
    BOOL locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                               MAXDWORD, MAXDWORD, &whole);
    DWORD error = ::GetLastError();
    if (locked) ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(file);
    if (!locked && error == ERROR_LOCK_VIOLATION) return LockAnswer{LockAnswer::State::kHeld, {}};
    if (!locked) return CannotTell(error);
    return LockAnswer{};
  }

 private:
  std::string directory_;
  HANDLE mutex_ = nullptr;
};

}  // namespace

std::unique_ptr<RunLock> MakeRunLock(const std::string& directory) {
  return std::make_unique<Win32RunLock>(directory);
}

}  // namespace kv
