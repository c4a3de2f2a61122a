#include "platform/report_only_file_system.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/written_ranges.h"

namespace kv {

// What the run wrote, over the real file it began as (or over nothing, for a
// file the run made): a byte the run has not written is the real file's, up
// to `below_length`, and 0 past it. The real file is open while the run has
// the file open, and is asked its length and identity only when the run needs
// them, so that the run makes the opens, reads and closes the real run makes,
// in the same order, and meets the same failures.
struct ReportOnlyFileSystem::Content {
  bool real = false;              // over a real file, below_name
  std::string below_name;
  std::unique_ptr<File> below;    // open while `open_files` is above 0
  int open_files = 0;
  bool sized = false;             // below_length and length are known
  std::uint64_t below_length = 0;
  std::uint64_t length = 0;
  WrittenRanges written;
  bool identified = false;
  FileIdentity identity;
  bool attributes_given = false;  // by SetAttributes, in place of the real ones
  FileAttributes attributes;

  int Size() {
    if (sized) return kNoError;
    if (int error = below->Length(&below_length)) return error;
    length = below_length;
    sized = true;
    return kNoError;
  }

  int Identify(FileIdentity* out) {
    if (!identified) {
      if (int error = below->Identity(&identity)) return error;
      identified = true;
    }
    *out = identity;
    return kNoError;
  }
};

namespace {

using Content = ReportOnlyFileSystem::Content;

// An open file of the run; every handle on one file shares its content, and
// the last one closed closes the real file.
class ReportOnlyFile : public File {
 public:
  explicit ReportOnlyFile(std::shared_ptr<Content> content) : content_(std::move(content)) {
    ++content_->open_files;
  }
  ~ReportOnlyFile() override {
    if (!closed_ && --content_->open_files == 0) content_->below.reset();
  }

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    Content& c = *content_;
    // Until the run changes the file, it reads the real file alone.
    if (!c.sized) return c.below->ReadAt(offset, out);
    if (offset > c.length || c.length - offset < out.size()) return kReadError;
    if (!c.written.Covers(offset, out.size())) {
      std::fill(out.begin(), out.end(), std::uint8_t{0});
      const std::uint64_t real_end = std::min<std::uint64_t>(offset + out.size(), c.below_length);
      if (c.below && offset < real_end) {
        if (int error = c.below->ReadAt(offset, out.first(real_end - offset))) return error;
      }
    }
    c.written.Overlay(offset, out);
    return kNoError;
  }

  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    Content& c = *content_;
    if (int error = c.Size()) return error;
    c.written.Write(offset, data);
    c.length = std::max<std::uint64_t>(c.length, offset + data.size());
    return kNoError;
  }

  int Length(std::uint64_t* length) override {
    if (int error = content_->Size()) return error;
    *length = content_->length;
    return kNoError;
  }

  int Truncate(std::uint64_t length) override {
    Content& c = *content_;
    if (int error = c.Size()) return error;
    c.written.Cut(length);
    c.below_length = std::min(c.below_length, length);
    c.length = length;
    return kNoError;
  }

  int Sync() override { return kNoError; }

  int Close() override {
    if (closed_) return kNoError;
    closed_ = true;
    if (--content_->open_files > 0 || !content_->below) return kNoError;
    int error = content_->below->Close();
    content_->below.reset();
    return error;
  }

  int Identity(FileIdentity* identity) override { return content_->Identify(identity); }

 private:
  std::shared_ptr<Content> content_;
  bool closed_ = false;
};

// A lookup that found `name`.
Lookup FoundAs(const std::string& name) { return {Lookup::Result::kFound, name, kNoError}; }

}  // namespace

std::map<std::string, std::shared_ptr<Content>>::iterator ReportOnlyFileSystem::EntryOf(
    const std::string& name) {
  auto it = names_.find(name);
  if (it != names_.end()) return it;
  // A link the run did not touch leads to its target, which it may have.
  std::string target;
  if (base_.ResolveLink(name, &target) != kNoError || target == name) return names_.end();
  return names_.find(target);
}

int ReportOnlyFileSystem::IsThere(const std::string& name, bool* there) {
  auto it = names_.find(name);
  if (it != names_.end()) {
    *there = it->second != nullptr;
    return kNoError;
  }
  Lookup real = base_.Find(name);
  if (real.result == Lookup::Result::kCouldNotTell) return real.error;
  *there = real.found() && real.name == name;
  return kNoError;
}

int ReportOnlyFileSystem::OpenReal(const std::string& name, std::shared_ptr<Content>* content) {
  std::unique_ptr<File> real;
  if (int error = base_.OpenForUpdate(name, &real)) return error;
  auto made = std::make_shared<Content>();
  made->real = true;
  made->below = std::move(real);
  // Under the name the file is, so that a link and its target share it.
  std::string target;
  made->below_name = base_.ResolveLink(name, &target) == kNoError ? target : name;
  names_[made->below_name] = made;
  *content = std::move(made);
  return kNoError;
}

Lookup ReportOnlyFileSystem::Find(const std::string& name) {
  auto it = names_.find(name);
  if (it != names_.end() && it->second) return FoundAs(name);
  if (it == names_.end()) {
    Lookup real = base_.Find(name);
    if (real.result == Lookup::Result::kCouldNotTell) return real;
    if (real.found()) {
      auto entry = names_.find(real.name);
      if (entry == names_.end() || entry->second) return real;
    }
  }
  // Not there for real, or removed by the run: a file the run made under
  // another letter case is found as the real system would find it.
  if (name.find('/') == std::string::npos) {
    for (const auto& [made, content] : names_) {
      if (content && made.find('/') == std::string::npos && EqualIgnoringCase(made, name)) {
        return FoundAs(made);
      }
    }
  }
  return Lookup{};
}

int ReportOnlyFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  std::shared_ptr<Content> content;
  auto it = EntryOf(name);
  if (it != names_.end()) {
    if (!it->second) return kFileNotFound;
    content = it->second;
    // Opened again, as the real run opens it again.
    if (content->real && !content->below) {
      if (int error = base_.OpenForUpdate(content->below_name, &content->below)) return error;
    }
  } else if (int error = OpenReal(name, &content)) {
    return error;
  }
  *file = std::make_unique<ReportOnlyFile>(std::move(content));
  return kNoError;
}

int ReportOnlyFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  bool there = false;
  if (int error = IsThere(name, &there)) return error;
  if (there) return kAccessDenied;  // as the real exclusive creation fails
  if (int error = CheckChange(name)) return error;
  auto made = std::make_shared<Content>();
  made->sized = true;
  // No real file has this identity: the device number no system gives.
  made->identified = true;
  made->identity = {std::numeric_limits<std::uint64_t>::max(), next_serial_++};
  names_[name] = made;
  *file = std::make_unique<ReportOnlyFile>(std::move(made));
  return kNoError;
}

int ReportOnlyFileSystem::Remove(const std::string& name) {
  bool there = false;
  if (int error = IsThere(name, &there)) return error;
  if (!there) return kFileNotFound;
  if (int error = CheckChange(name)) return error;
  names_[name] = nullptr;
  return kNoError;
}

int ReportOnlyFileSystem::Rename(const std::string& from, const std::string& to) {
  std::shared_ptr<Content> content;
  auto it = names_.find(from);
  if (it != names_.end()) {
    if (!it->second) return kFileNotFound;
    content = it->second;
  } else {
    bool there = false;
    if (int error = IsThere(from, &there)) return error;
    if (!there) return kFileNotFound;
    if (int error = OpenReal(from, &content)) return error;
    // Open only while the run has it open, as a rename leaves it closed.
    if (int error = content->Size()) return error;
    content->below->Close();
    content->below.reset();
  }
  if (int error = CheckChange(from)) return error;
  if (int error = CheckChange(to)) return error;
  names_[from] = nullptr;
  names_[to] = std::move(content);
  return kNoError;
}

int ReportOnlyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  bool there = false;
  if (int error = IsThere(to, &there)) return error;
  if (there) return kAccessDenied;
  return Rename(from, to);
}

int ReportOnlyFileSystem::CreateDirectory(const std::string& name) {
  if (int error = CheckChange(name)) return error;
  folders_.insert(name);
  return kNoError;
}

int ReportOnlyFileSystem::RemoveDirectory(const std::string& name) {
  // Only a folder the run made goes; one that was there stays, as the run
  // holds nothing of what is in it.
  if (folders_.erase(name) != 0) return kNoError;
  return kAccessDenied;
}

int ReportOnlyFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  // The real folder's names (none in a folder the run made), with the run's
  // own changes in it.
  std::set<std::string> found;
  if (folders_.count(name) == 0) {
    std::vector<std::string> real;
    if (int error = base_.ListFolder(name, &real)) return error;
    found.insert(real.begin(), real.end());
  }
  const std::string inside = name.empty() ? std::string() : name + "/";
  auto last_part_in = [&](const std::string& path, std::string* last) {
    if (path.compare(0, inside.size(), inside) != 0) return false;
    *last = path.substr(inside.size());
    return !last->empty() && last->find('/') == std::string::npos;
  };
  std::string last;
  for (const auto& [path, content] : names_) {
    if (!last_part_in(path, &last)) continue;
    if (content) {
      found.insert(last);
    } else {
      found.erase(last);
    }
  }
  for (const std::string& folder : folders_) {
    if (last_part_in(folder, &last)) found.insert(last);
  }
  names->assign(found.begin(), found.end());
  return kNoError;
}

int ReportOnlyFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  auto it = EntryOf(name);
  if (it == names_.end()) return base_.Identity(name, identity);
  const std::shared_ptr<Content>& content = it->second;
  if (!content) return kFileNotFound;
  // A real file the run has not open is asked by its name.
  if (content->real && !content->identified && !content->below) {
    return base_.Identity(content->below_name, identity);
  }
  return content->Identify(identity);
}

int ReportOnlyFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  auto it = EntryOf(name);
  if (it == names_.end()) return base_.Attributes(name, attributes);
  const std::shared_ptr<Content>& content = it->second;
  if (!content) return kFileNotFound;
  if (content->attributes_given) {
    *attributes = content->attributes;
    return kNoError;
  }
  if (!content->real) {
    *attributes = FileAttributes{};  // the runner's own, as a new file has them
    return kNoError;
  }
  return base_.Attributes(content->below_name, attributes);
}

int ReportOnlyFileSystem::SetAttributes(const std::string& name, const FileAttributes& attributes,
                                        bool) {
  auto it = EntryOf(name);
  if (it == names_.end()) return kNoError;  // a real file keeps its own
  if (!it->second) return kFileNotFound;
  it->second->attributes = attributes;
  it->second->attributes_given = true;
  return kNoError;
}

int ReportOnlyFileSystem::ResolveLink(const std::string& name, std::string* target) {
  auto it = names_.find(name);
  if (it == names_.end()) return base_.ResolveLink(name, target);
  if (!it->second) return kFileNotFound;
  *target = name;  // a name the run made or moved is no link
  return kNoError;
}

int ReportOnlyFileSystem::CheckChange(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos && folders_.count(name.substr(0, slash)) != 0) return kNoError;
  return base_.CheckChange(name);
}

std::uint64_t ReportOnlyFileSystem::BytesHeld() const {
  std::set<const Content*> counted;
  std::uint64_t held = 0;
  for (const auto& [name, content] : names_) {
    if (content && counted.insert(content.get()).second) held += content->written.BytesHeld();
  }
  return held;
}

}  // namespace kv
