#include <unistd.h>

#include "platform/unplaced_files.h"

namespace kv {

// unlink(2) is one of the calls a signal handler may make.
void RemoveFileNow(const char* path) { ::unlink(path); }

}  // namespace kv
