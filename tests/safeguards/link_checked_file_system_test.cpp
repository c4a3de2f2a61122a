// The link check in front of every call that reaches a name: which part of
// the name each call follows, and that a refused call never reaches the file
// system below.
#include "safeguards/link_checked_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/memory_file_system.h"

namespace kv {
namespace {

// Counts the calls that reach the file system below.
class CountingFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  Lookup Find(const std::string& name) override {
    ++calls;
    return base_.Find(name);
  }
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override {
    ++calls;
    return base_.OpenForUpdate(name, file);
  }
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override {
    ++calls;
    return base_.CreateNew(name, file);
  }
  int Remove(const std::string& name) override {
    ++calls;
    return base_.Remove(name);
  }
  int Rename(const std::string& from, const std::string& to) override {
    ++calls;
    return base_.Rename(from, to);
  }
  int CreateDirectory(const std::string& name) override {
    ++calls;
    return base_.CreateDirectory(name);
  }
  int ListFolder(const std::string& name, std::vector<std::string>* names) override {
    ++calls;
    return base_.ListFolder(name, names);
  }
  int Identity(const std::string& name, FileIdentity* identity) override {
    ++calls;
    return base_.Identity(name, identity);
  }
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override {
    ++calls;
    return base_.SetAttributes(name, attributes, with_time);
  }
  int calls = 0;
};

TEST(LinkCheckedFileSystem, EachCallAsksAboutWhatItFollowsAndARefusalStopsIt) {
  struct Case {
    const char* what;
    std::function<int(FileSystem&)> call;
    std::vector<std::string> asked;  // what the check is asked, in order
  };
  std::unique_ptr<File> file;
  FileIdentity identity;
  std::vector<std::string> names;
  const Case cases[] = {
      // Opened through the name: a link at it is followed too.
      {"open", [&](FileSystem& f) { return f.OpenForUpdate("a/b/KVDATA.DAT", &file); },
       {"a/b/KVDATA.DAT"}},
      {"identity", [&](FileSystem& f) { return f.Identity("KVDATA.DAT", &identity); },
       {"KVDATA.DAT"}},
      {"listing", [&](FileSystem& f) { return f.ListFolder("kvmedic-backup", &names); },
       {"kvmedic-backup"}},
      // Made, removed or renamed at the name itself: only its folders.
      {"create", [&](FileSystem& f) { return f.CreateNew("a/KVDATA.NEW", &file); }, {"a"}},
      {"create here", [&](FileSystem& f) { return f.CreateNew("KVDATA.NEW", &file); }, {}},
      {"remove", [](FileSystem& f) { return f.Remove("a/b/x"); }, {"a/b"}},
      {"rename", [](FileSystem& f) { return f.Rename("a/x", "b/y"); }, {"a"}},
      {"new folder",
       [](FileSystem& f) { return f.CreateDirectory("kvmedic-backup/20261226-031500"); },
       {"kvmedic-backup"}},
      {"attributes", [](FileSystem& f) { return f.SetAttributes("a/x", FileAttributes{}, false); },
       {"a"}},
      {"lookup", [](FileSystem& f) { return f.Find("a/x").error; }, {"a"}},
  };
  for (const Case& c : cases) {
    testing::MemoryFileSystem memory;
    CountingFileSystem below(memory);
    std::vector<std::string> asked;
    LinkCheckedFileSystem refusing(below, [&asked](const std::string& name) {
      asked.push_back(name);
      return name + " is a link of user 1001";
    });
    const int result = c.call(refusing);
    if (c.asked.empty()) {
      EXPECT_EQ(below.calls, 1) << c.what;
      EXPECT_TRUE(asked.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(result, kAccessDenied) << c.what;
    EXPECT_EQ(below.calls, 0) << c.what;
    // The first refusal ends the call: a rename asks about its second name
    // only when the first may be followed.
    EXPECT_EQ(asked, std::vector<std::string>{c.asked.front()}) << c.what;
    EXPECT_EQ(refusing.LastErrorText(), c.asked.front() + " is a link of user 1001") << c.what;

    LinkCheckedFileSystem following(below, [](const std::string&) { return std::string(); });
    c.call(following);
    EXPECT_EQ(below.calls, 1) << c.what;
    EXPECT_EQ(following.LastErrorText(), memory.LastErrorText()) << c.what;
  }
}

TEST(LinkCheckedFileSystem, ARenameAsksAboutTheFoldersOfBothNames) {
  testing::MemoryFileSystem memory;
  std::vector<std::string> asked;
  LinkCheckedFileSystem files(memory, [&asked](const std::string& name) {
    asked.push_back(name);
    return std::string();
  });
  files.Rename("a/x", "b/y");
  files.RenameNoReplace("c/x", "y");
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace kv
