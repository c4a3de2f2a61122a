// <windows.h> as the win32/ sources use it: without the rarely used parts and
// without the min and max macros that would break <algorithm>.
#ifndef KVMEDIC_PLATFORM_WIN32_WINDOWS_API_H_
#define KVMEDIC_PLATFORM_WIN32_WINDOWS_API_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// <windows.h> names its A and W calls by macros; these would rename the
// FileSystem interface's own members.
#undef CreateDirectory
#undef RemoveDirectory

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

#endif  // KVMEDIC_PLATFORM_WIN32_WINDOWS_API_H_
