// The names of the run's own temporary files, for the list of files not yet
// in place that Ctrl-C and SIGTERM remove (platform/unplaced_files.h).
#ifndef KVMEDIC_SHELL_RUN_TEMPORARIES_H_
#define KVMEDIC_SHELL_RUN_TEMPORARIES_H_

#include <string>

namespace kv {

// Whether `name` is one of the run's temporary files: a data file's
// temporary name (KVDATA.NEW, VSLDATA.NEW, VASHTARI.NEW, XENOS.NEW, beside
// the file or beside a link's target), or a backup copy being made (its name
// ending in ".part").
bool IsRunTemporary(const std::string& name);

}  // namespace kv

#endif  // KVMEDIC_SHELL_RUN_TEMPORARIES_H_
