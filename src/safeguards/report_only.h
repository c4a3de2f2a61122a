// A report-only run (-R) is the same run without putting anything in place
// and without backups. It reads only: the game's files are opened for
// reading, so that an account with read access alone can run it, and
// nothing is made, removed or renamed. What it keeps of a real run is the
// foresight of where that run would fail for want of write access: each
// data file it opens that a real run could not open for update, each folder
// that would not take a file put in place, and the backup folder that -K
// could not make. Each cause is said once, as a report line.
#ifndef KVMEDIC_SAFEGUARDS_REPORT_ONLY_H_
#define KVMEDIC_SAFEGUARDS_REPORT_ONLY_H_

#include <memory>
#include <string>
#include <vector>

#include "database/file_image.h"
#include "platform/file_system.h"
#include "platform/file_system_wrapper.h"

namespace kv {

// The failures a report-only run foresees, one report line per cause: a file
// the runner may not write, a folder in which it may not make, rename or
// remove names (however many names in it a run would change), or the backup
// folder it cannot make. Each cause must be fixed on its own; a second
// failure of the same cause says nothing new.
class ForeseenFailures {
 public:
  // The cause of a failure to open `name` for writing: the file itself.
  static std::string FileCause(const std::string& name) { return "file " + name; }
  // The cause of a failure to make, rename or remove `name`: its folder.
  static std::string FolderCause(const std::string& name);
  // The cause of a failure to make the backup folder.
  static std::string BackupCause() { return "backups"; }

  // Notes that a real run would fail with `status` at `operation` on `name`
  // (where the status names no action of its own), for `cause`; nothing
  // where `status` is ok or `cause` is said.
  void Note(const Status& status, const std::string& operation, const std::string& name,
            const std::string& cause);

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> causes_;
  std::vector<std::string> lines_;
};

class ReportOnlyFileSystem : public FileSystemWrapper {
 public:
  explicit ReportOnlyFileSystem(FileSystem& base) : FileSystemWrapper(base) {}

  // Opens for reading, and foresees whether a real run's open for update
  // would fail.
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  // The one removal a run makes on its own, the erase of the ship status
  // file, ignores its failure: nothing to foresee, nothing removed.
  Status Remove(const std::string& name) override;
  // Nothing else a report-only run asks for changes a file or a name; each
  // is refused, so that no change can slip through.
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status HardLink(const std::string& from, const std::string& to) override;
  Status CreateDirectory(const std::string& name) override;
  Status RemoveDirectory(const std::string& name) override;
  Status SetAttributes(const std::string& name, const FileAttributes& attributes,
                       bool with_time) override;
  Status CopyExtendedAttributes(const std::string& from, const std::string& to) override;

  // Foresees the putting in place of each changed one of `images`, and with
  // `keep_backups` the making of the backup folder.
  void ForeseePutInPlace(const std::vector<FileImage*>& images, bool keep_backups);

  // The report lines of the failures foreseen, one per cause.
  const std::vector<std::string>& Foreseen() const { return foreseen_.lines(); }

 private:
  ForeseenFailures foreseen_;
};

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_REPORT_ONLY_H_
