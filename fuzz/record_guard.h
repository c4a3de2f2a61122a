// A file system that stops the fuzzer at the first access to a data file that
// is not of whole records, and at the first write that grows a data file the
// tool did not create. The whole file may be read at once (the report-only and
// backup runs copy files whole).
#ifndef KVMEDIC_FUZZ_RECORD_GUARD_H_
#define KVMEDIC_FUZZ_RECORD_GUARD_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kv::fuzz {

class RecordGuard : public FileSystem {
 public:
  // `record_sizes`: the data files by the names they have in this directory,
  // with their record sizes; every other file is not looked at.
  RecordGuard(FileSystem& base, std::map<std::string, std::size_t> record_sizes)
      : base_(base), record_sizes_(std::move(record_sizes)) {}

  Lookup Find(const std::string& name) override { return base_.Find(name); }
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override { return base_.Remove(name); }
  int Rename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return base_.RenameNoReplace(from, to);
  }
  int SyncDirectory(const std::string& folder) override { return base_.SyncDirectory(folder); }
  int CreateDirectory(const std::string& name) override { return base_.CreateDirectory(name); }
  int RemoveDirectory(const std::string& name) override { return base_.RemoveDirectory(name); }
  int Identity(const std::string& name, FileIdentity* identity) override {
    return base_.Identity(name, identity);
  }
  int Attributes(const std::string& name, FileAttributes* attributes) override {
    return base_.Attributes(name, attributes);
  }
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override {
    return base_.SetAttributes(name, attributes, with_time);
  }
  int ResolveLink(const std::string& name, std::string* target) override {
    return base_.ResolveLink(name, target);
  }
  int CheckChange(const std::string& name) override { return base_.CheckChange(name); }

 private:
  int Guard(const std::string& name, bool created, int error, std::unique_ptr<File>* file);

  FileSystem& base_;
  std::map<std::string, std::size_t> record_sizes_;
};

// Reports a broken rule and stops the process, so that the fuzzer keeps the
// input that broke it.
[[noreturn]] void Broken(const std::string& rule);

}  // namespace kv::fuzz

#endif  // KVMEDIC_FUZZ_RECORD_GUARD_H_
