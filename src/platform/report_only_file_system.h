// A file system for a run that may change nothing: the passes run on it as on
// the real one and cannot tell. Every byte the run writes is kept in memory,
// as ranges over the real file it falls on (whatever the run has not written
// is read from the real file), so a run costs the memory of what it wrote and
// never that of a file. Where the run would make, remove or rename a name,
// the real folder is asked whether it would take that change, and a change
// it would refuse fails with the number the real run would get.
#ifndef KVMEDIC_PLATFORM_REPORT_ONLY_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_REPORT_ONLY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/errors.h"
#include "platform/file_system.h"

namespace kv {

class ReportOnlyFileSystem : public FileSystem {
 public:
  explicit ReportOnlyFileSystem(FileSystem& base) : base_(base) {}

  Lookup Find(const std::string& name) override;
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string&) override { return kNoError; }
  int CreateDirectory(const std::string& name) override;
  int RemoveDirectory(const std::string& name) override;
  int ListFolder(const std::string& name, std::vector<std::string>* names) override;
  int Identity(const std::string& name, FileIdentity* identity) override;
  int Attributes(const std::string& name, FileAttributes* attributes) override;
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override;
  int ResolveLink(const std::string& name, std::string* target) override;
  int CheckChange(const std::string& name) override;
  std::string LastErrorText() override { return base_.LastErrorText(); }

  // The bytes the run's writes hold in memory, over all its files.
  std::uint64_t BytesHeld() const;

  // A file as the run sees it.
  struct Content;

 private:
  // The entry of `name` as the run changed it, following a link to its
  // target: names_.end() when the run left the name as it really is.
  std::map<std::string, std::shared_ptr<Content>>::iterator EntryOf(const std::string& name);
  // Whether `name` is there as the run sees it; the error of a lookup that
  // could not tell.
  int IsThere(const std::string& name, bool* there);
  // The content of the real file `name`, opened for update as the real run
  // would open it.
  int OpenReal(const std::string& name, std::shared_ptr<Content>* content);

  FileSystem& base_;
  // The names the run has opened, made, renamed or removed (null content),
  // by the name the real run would reach the file under.
  std::map<std::string, std::shared_ptr<Content>> names_;
  std::set<std::string> folders_;  // the folders the run made
  std::uint64_t next_serial_ = 1;  // for the identities of files the run made
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_REPORT_ONLY_FILE_SYSTEM_H_
