// A file system that stops the fuzzer at the first access to a data file that
// is not of whole records, and at the first write that grows a data file the
// tool did not create. The whole file may be read at once (a backup copies a
// file whole), and a read from a record's start may end at the file's end
// (what lies past the records is carried over in blocks).
#ifndef KVMEDIC_FUZZ_RECORD_GUARD_H_
#define KVMEDIC_FUZZ_RECORD_GUARD_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/file_system_wrapper.h"

namespace kv::fuzz {

class RecordGuard : public FileSystemWrapper {
 public:
  // `record_sizes`: the data files by the names they have in this directory,
  // with their record sizes; every other file is not looked at.
  RecordGuard(FileSystem& base, std::map<std::string, std::size_t> record_sizes)
      : FileSystemWrapper(base), record_sizes_(std::move(record_sizes)) {}

  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;

 private:
  Status Guard(const std::string& name, bool created, Status error, std::unique_ptr<File>* file);

  std::map<std::string, std::size_t> record_sizes_;
};

// Reports a broken rule and stops the process, so that the fuzzer keeps the
// input that broke it.
[[noreturn]] void Broken(const std::string& rule);

}  // namespace kv::fuzz

#endif  // KVMEDIC_FUZZ_RECORD_GUARD_H_
