// The files of a run: the layers that every call of the file seam passes, built
// once for the whole run. The log is the one file a report-only run writes, so
// it always reaches the real file system; the game's files reach it through
// the report-only layer under -R; the backups of -K (and of -U) and the run's
// lock sit beside the log.
//
//   a real run                  a report-only run (-R)        a run with backups (-K, -U)
//
//   GameFiles    Log            GameFiles     Log             GameFiles    Log     Backups
//       |         |             report-only    |                  |         |         |
//       +----+----+                  +----+----+                  +---------+---------+
//   [root: link check]          [root: link check]            [root: link check]
//   the system's files          the system's files            the system's files
//
// Root's link check follows no link another user could have planted, for the
// whole run. Each layer that fails a call returns the failure with what it was
// doing on which file; the layers above pass it up as it is.
#ifndef KVMEDIC_SHELL_RUN_FILES_H_
#define KVMEDIC_SHELL_RUN_FILES_H_

#include <optional>

#include "platform/file_system.h"
#include "safeguards/link_checked_file_system.h"
#include "safeguards/report_only.h"
#include "shell/kvmedic.h"

namespace kv {

class RunFiles {
 public:
  RunFiles(Platform& platform, bool report_only);
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // The system's files, through root's link check: for the log, the lock,
  // the backups and root's checks of the log.
  FileSystem& system() { return system_files_; }
  // What the game's files are read and put in place through.
  FileSystem& game() { return report_only_ ? *report_only_ : system_files_; }
  // The report-only layer of a run with -R; null in a real run.
  ReportOnlyFileSystem* report_only() { return report_only_ ? &*report_only_ : nullptr; }

 private:
  LinkCheckedFileSystem link_checked_;
  FileSystem& system_files_;
  std::optional<ReportOnlyFileSystem> report_only_;
};

}  // namespace kv

#endif  // KVMEDIC_SHELL_RUN_FILES_H_
