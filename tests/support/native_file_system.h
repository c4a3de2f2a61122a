// The real file system of the system the tests are built for, for the tests
// that run the tool on real files.
#ifndef KVMEDIC_TESTS_SUPPORT_NATIVE_FILE_SYSTEM_H_
#define KVMEDIC_TESTS_SUPPORT_NATIVE_FILE_SYSTEM_H_

#ifdef _WIN32
#include "platform/win32/win32_file_system.h"
#else
#include "platform/posix/posix_file_system.h"
#endif

#include "support/status_testing.h"

namespace kv::testing {

#ifdef _WIN32
using NativeFileSystem = Win32FileSystem;
#else
using NativeFileSystem = PosixFileSystem;
#endif

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_NATIVE_FILE_SYSTEM_H_
