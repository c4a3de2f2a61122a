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
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override {
    ++calls;
    return base_.OpenForUpdate(name, file);
  }
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override {
    ++calls;
    return base_.CreateNew(name, file);
  }
  Status Remove(const std::string& name) override {
    ++calls;
    return base_.Remove(name);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    ++calls;
    return base_.Rename(from, to);
  }
  Status CreateDirectory(const std::string& name) override {
    ++calls;
    return base_.CreateDirectory(name);
  }
  Status ListFolder(const std::string& name, std::vector<std::string>* names) override {
    ++calls;
    return base_.ListFolder(name, names);
  }
  Status Identity(const std::string& name, FileIdentity* identity) override {
    ++calls;
    return base_.Identity(name, identity);
  }
  Status SetAttributes(const std::string& name, const FileAttributes& attributes,
                       bool with_time) override {
    ++calls;
    return base_.SetAttributes(name, attributes, with_time);
  }
  int calls = 0;
};

TEST(LinkCheckedFileSystem, EachCallAsksAboutWhatItFollowsAndARefusalStopsIt) {
  struct Case {
    const char* what;
    std::function<Status(FileSystem&)> call;
    std::vector<std::string> asked;  // what the check is asked, in order
    const char* action;              // what a refusal names
  };
  std::unique_ptr<File> file;
  FileIdentity identity;
  std::vector<std::string> names;
  const Case cases[] = {
      // Opened through the name: a link at it is followed too.
      {"open",
       [&](FileSystem& f) { return f.OpenForUpdate("a/b/KVDATA.DAT", &file); },
       {"a/b/KVDATA.DAT"},
       "opening a/b/KVDATA.DAT"},
      {"identity",
       [&](FileSystem& f) { return f.Identity("KVDATA.DAT", &identity); },
       {"KVDATA.DAT"},
       "looking up KVDATA.DAT"},
      {"listing",
       [&](FileSystem& f) { return f.ListFolder("kvmedic-backup", &names); },
       {"kvmedic-backup"},
       "listing kvmedic-backup"},
      // Made, removed or renamed at the name itself: only its folders.
      {"create",
       [&](FileSystem& f) { return f.CreateNew("a/KVDATA.NEW", &file); },
       {"a"},
       "creating a/KVDATA.NEW"},
      {"create here", [&](FileSystem& f) { return f.CreateNew("KVDATA.NEW", &file); }, {}, ""},
      {"remove", [](FileSystem& f) { return f.Remove("a/b/x"); }, {"a/b"}, "removing a/b/x"},
      {"rename",
       [](FileSystem& f) { return f.Rename("a/x", "b/y"); },
       {"a"},
       "renaming a/x to b/y"},
      {"new folder",
       [](FileSystem& f) { return f.CreateDirectory("kvmedic-backup/20261226-031500"); },
       {"kvmedic-backup"},
       "creating kvmedic-backup/20261226-031500"},
      {"attributes",
       [](FileSystem& f) { return f.SetAttributes("a/x", FileAttributes{}, false); },
       {"a"},
       "setting the owner and mode of a/x"},
      {"lookup", [](FileSystem& f) { return f.Find("a/x").status; }, {"a"}, "looking up a/x"},
  };
  for (const Case& c : cases) {
    testing::MemoryFileSystem memory;
    CountingFileSystem below(memory);
    std::vector<std::string> asked;
    LinkCheckedFileSystem refusing(below, [&asked](const std::string& name) {
      asked.push_back(name);
      return name + " is a link of user 1001";
    });
    const Status result = c.call(refusing);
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
    // Named as the call's own failure, with the check's words.
    EXPECT_EQ(result.action(), c.action) << c.what;
    EXPECT_EQ(result.words(), c.asked.front() + " is a link of user 1001") << c.what;

    // Let through, the call's outcome is the base's, with no words added.
    LinkCheckedFileSystem following(below, [](const std::string&) { return std::string(); });
    const Status followed = c.call(following);
    EXPECT_EQ(below.calls, 1) << c.what;
    EXPECT_EQ(followed.words(), "") << c.what;
  }
}

TEST(LinkCheckedFileSystem, ARenameAsksAboutTheFoldersOfBothNames) {
  testing::MemoryFileSystem memory;
  std::vector<std::string> asked;
  LinkCheckedFileSystem files(memory, [&asked](const std::string& name) {
    asked.push_back(name);
    return std::string();
  });
  files.Rename("a/x", "b/y").IgnoreError();
  files.RenameNoReplace("c/x", "y").IgnoreError();
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace kv
