// kvmedic: checks and mends the record files of the game in the current
// directory. Wires the real platform of the system it is built for to the
// shell and returns the exit code.
#include <memory>
#include <string>
#include <vector>

#include "database/data_file_layout.h"
#include "platform/run_lock.h"
#include "platform/standard_descriptors.h"
#include "platform/stream_console.h"
#include "platform/unplaced_files.h"
#include "safeguards/unplaced_file_system.h"
#include "shell/kvmedic.h"
#include "shell/run_temporaries.h"

#ifdef _WIN32
#include "platform/win32/virtual_terminal.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_privileges.h"
#include "platform/win32/windows_process.h"
#else
#include <csignal>

#include "platform/posix/colour_reset.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_privileges.h"
#include "platform/posix/system_clock.h"
#endif

#ifdef _WIN32

int main() {
  kv::TurnOffErrorDialogs();
  kv::OpenClosedStandardDescriptors();
  kv::Win32FileSystem system_files(".");
  std::vector<std::string> data_file_names;
  for (const kv::DataFileLayout* layout : kv::kDataFiles) data_file_names.emplace_back(layout->name);
  system_files.KeepOtherWritersFrom(std::move(data_file_names));
  // The run's temporary files, for Ctrl-C to remove.
  kv::UnplacedFileSystem files(system_files, ".", kv::IsRunTemporary);
  // Declared before the console, so that the console has written its last
  // bytes before the console's own mode comes back.
  kv::VirtualTerminal terminal;
  // Installed after the console's handler, so that it runs first.
  kv::RemoveUnplacedFilesOnBreak();
  kv::StreamConsole console(terminal.mode());
  kv::Win32Clock clock;
  // A run by an administrator follows only links that no other user made.
  kv::Win32Privileges privileges(".");
  std::unique_ptr<kv::RunLock> lock = kv::MakeRunLock(".");
  kv::Platform platform{files, console, clock, &privileges, lock.get()};
  // The arguments as Windows programs read them, split again by the tool.
  std::vector<std::string> arguments = kv::CommandArguments();
  return kv::RunKvmedic(arguments, platform);
}

#else

int main(int argc, char** argv) {
  // First of all: no file of the tool's may take a closed standard number.
  kv::OpenClosedStandardDescriptors();
  // A closed pipe on standard output is a failed write (error 101), not a
  // reason to be killed.
  std::signal(SIGPIPE, SIG_IGN);

  kv::PosixFileSystem system_files(".");
  // The run's temporary files, for Ctrl-C and kill to remove.
  kv::UnplacedFileSystem files(system_files, ".", kv::IsRunTemporary);
  const kv::StreamConsole::Mode mode = kv::StreamConsole::DetectMode();
  // Ctrl-C and kill leave no temporary file, and the terminal in its own
  // colours.
  kv::ResetColoursOnSignals(mode == kv::StreamConsole::Mode::kTerminal);
  kv::StreamConsole console(mode);
  kv::SystemClock clock;
  // A run as root gets no more than the game's own users (see Privileges).
  kv::PosixPrivileges privileges(".");
  std::unique_ptr<kv::RunLock> lock = kv::MakeRunLock(".");
  kv::Platform platform{files, console, clock, &privileges, lock.get()};
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return kv::RunKvmedic(arguments, platform);
}

#endif
