/*
 * Takes all fields from one GetLocalTime call, so they belong to one moment; milliseconds are
 * dropped.
 */
#include "platform/win32/win32_clock.h"

#include "platform/win32/windows_api.h"

namespace kv {

DateTime Win32Clock::Now() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return DateTime{local.wYear, local.wMonth,  local.wDay,
                  local.wHour, local.wMinute, local.wSecond};
}

}  // namespace kv
