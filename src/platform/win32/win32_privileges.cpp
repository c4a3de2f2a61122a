#include "platform/win32/win32_privileges.h"

#include "platform/win32/windows_api.h"

#include <aclapi.h>
#include <winioctl.h>

#include <vector>

#include "platform/win32/link_target.h"
#include "platform/win32/wide_text.h"

namespace kv {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the part of `name` that names where an absolute name starts
// ("C:\", "\\server\share\", "\"), or 0 for a relative name.
std::size_t RootLength(const std::string& name) {
  if (name.size() >= 2 && name[1] == ':') {
    return name.size() >= 3 && IsSeparator(name[2]) ? 3 : 2;
  }
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    // \\server\share\ (or \\?\ and \\.\ forms): up to the fourth separator.
    std::size_t separators = 2;
    for (std::size_t i = 2; i < name.size(); ++i) {
      if (IsSeparator(name[i]) && ++separators == 4) return i + 1;
    }
    return name.size();
  }
  return !name.empty() && IsSeparator(name[0]) ? 1 : 0;
}

// Whether a part of `name` is "..".
bool HasParentPart(const std::string& name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// The process's own user, as a SID held in `buffer`.
PSID RunnerSid(std::vector<unsigned char>& buffer) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.assign(size, 0);
  bool known = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  ::CloseHandle(token);
  return known ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

// "DOMAIN\name" of a SID, or "an unknown user".
std::string AccountOf(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD name_size = 256;
  DWORD domain_size = 256;
  SID_NAME_USE use;
  if (!::LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
    return "an unknown user";
  }
  std::wstring account = domain_size > 0 ? std::wstring(domain) + L"\\" + name : name;
  return Utf8Of(account);
}

}  // namespace

Win32Privileges::Win32Privileges(std::string directory) : directory_(std::move(directory)) {}

Privileges::Runner Win32Privileges::Who() {
  // An administrator whose rights are held back (not elevated) has the
  // Administrators' group for denying only, which is no membership here.
  unsigned char administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  BOOL member = FALSE;
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) ||
      !::CheckTokenMembership(nullptr, administrators, &member)) {
    return Runner::kRoot;  // as far as the run can tell: its links are checked
  }
  return member ? Runner::kRoot : Runner::kUser;
}

bool Win32Privileges::OutsideGame(const std::string&) { return false; }

std::string Win32Privileges::SwitchToOwner() { return std::string(); }

namespace {

// As many reparse points as the system itself follows on one name.
constexpr int kMostLinks = 63;

// Checks `name` (relative to `directory` or absolute) part by part; a link
// that may be followed is followed to its target here too, and the rest of
// the name is checked from there, so that no link of a chain goes
// unchecked. `asked` is the name first asked about, `links` the links
// followed on the way.
std::string CheckFrom(const std::string& directory, PSID runner, const std::string& name,
                      const std::string& asked, int links) {
  // Each folder part and the name itself, in turn, as the system resolves
  // them: a path up to a part follows the links before it, and the part
  // itself is opened as the link it may be.
  const std::size_t root = RootLength(name);
  std::string path = root > 0 ? name.substr(0, root) : directory;
  std::size_t start = root;
  std::vector<std::uint8_t> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  while (start < name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (!path.empty() && !IsSeparator(path.back())) path += "\\";
    path += part;
    if (part == "." || part == "..") continue;  // no entry that anyone made
    HANDLE handle = ::CreateFileW(WideOf(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                  nullptr);
    // A part that is not there or cannot be opened: the operation that
    // follows fails there by itself.
    if (handle == INVALID_HANDLE_VALUE) return std::string();
    BY_HANDLE_FILE_INFORMATION info;
    bool is_link = ::GetFileInformationByHandle(handle, &info) &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool owner_known =
        is_link && ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                     nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
    DWORD size = 0;
    const bool data_read =
        is_link && ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                     static_cast<DWORD>(data.size()), &size, nullptr);
    ::CloseHandle(handle);
    if (!is_link) continue;
    const bool trusted = owner_known && owner != nullptr &&
                         ((runner != nullptr && ::EqualSid(owner, runner)) ||
                          ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                          ::IsWellKnownSid(owner, WinLocalSystemSid));
    std::string account = owner_known && owner != nullptr ? AccountOf(owner) : "an unknown user";
    if (descriptor != nullptr) ::LocalFree(descriptor);
    if (trusted) {
      // The system goes on from the link's target: so does the check. A
      // reparse point that is no link is the file itself.
      std::string target;
      std::string link = name.substr(0, end);
      for (char& c : link) c = c == '\\' ? '/' : c;
      if (!data_read ||
          LinkTargetOf(std::span<const std::uint8_t>(data.data(), size), link, &target) !=
              LinkData::kLink) {
        continue;
      }
      if (links == kMostLinks) return std::string();  // the system refuses it by itself
      const std::string rest = start < name.size() ? name.substr(start) : std::string();
      // Windows takes ".." off a name by its letters before it follows any
      // link: past a "..", the walk goes on from here, as the system does.
      if (HasParentPart(rest)) continue;
      return CheckFrom(directory, runner, rest.empty() ? target : target + "/" + rest, asked,
                       links + 1);
    }
    const std::string shown = root > 0 ? path : path.substr(directory.size() + 1);
    std::string refusal = shown + " is a link of " + account +
                          ", and a run by an administrator follows only links of its own,"
                          " of the Administrators or of the system";
    if (shown != asked) refusal += " (on the way to " + asked + ")";
    return refusal;
  }
  return std::string();
}

}  // namespace

std::string Win32Privileges::CheckLinks(const std::string& name) {
  std::vector<unsigned char> runner_buffer;
  PSID runner = RunnerSid(runner_buffer);
  return CheckFrom(directory_, runner, name, name, 0);
}

}  // namespace kv
