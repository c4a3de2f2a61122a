// The files of a run: the layers that every call of the file seam passes, built
// once for the whole run. The log is the one file a report-only run writes, so
// it always reaches the real file system; the game's files reach it through
// the report-only layer under -R; the backups of -K (and of -U) sit beside the
// log, on the system's side of the notes.
//
//   a real run                  a report-only run (-R)        a run with backups (-K, -U)
//
//   GameFiles    Log            GameFiles     Log             GameFiles    Log         Backups
//   tool notes   tool notes     tool notes    tool notes      tool notes   tool notes     |
//       |            |          report-only       |               |            |          |
//       +- system notes -+          +- system notes -+            +------ system notes ---+
//       [root: link check]          [root: link check]            [root: link check]
//       the system's files          the system's files            the system's files
//
// The system's notes record each failure with its file and the system's words;
// the tool's notes drop them when a call of the log or the game's files
// succeeds, so that the error line names what failed (NotingFileSystem). Root's
// link check follows no link another user could have planted, for the whole
// run.
#ifndef KVMEDIC_SHELL_RUN_FILES_H_
#define KVMEDIC_SHELL_RUN_FILES_H_

#include <optional>

#include "platform/file_system.h"
#include "platform/noting_file_system.h"
#include "safeguards/link_checked_file_system.h"
#include "safeguards/report_only.h"
#include "shell/kvmedic.h"

namespace kv {

class RunFiles {
 public:
  RunFiles(Platform& platform, bool report_only);
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // The system's side of the notes: for the lock, the backups and root's
  // checks of the log.
  FileSystem& system() { return system_files_; }
  // What the log writes through.
  FileSystem& log() { return log_files_; }
  // What the game's files are read and put in place through.
  FileSystem& game() { return game_files_; }
  // The report-only layer of a run with -R; null in a real run.
  ReportOnlyFileSystem* report_only() { return report_only_ ? &*report_only_ : nullptr; }

 private:
  LinkCheckedFileSystem link_checked_;
  NotingFileSystem system_files_;
  NotingFileSystem log_files_;
  std::optional<ReportOnlyFileSystem> report_only_;
  NotingFileSystem game_files_;
};

}  // namespace kv

#endif  // KVMEDIC_SHELL_RUN_FILES_H_
