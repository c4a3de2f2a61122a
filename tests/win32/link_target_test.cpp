// Links read from their reparse data, as the system gives it: built here
// byte by byte, since Wine makes no reparse points of its own.
#include "platform/win32/link_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv {
namespace {

constexpr std::uint32_t kSymbolicLink = 0xA000000C;
constexpr std::uint32_t kJunction = 0xA0000003;
constexpr std::uint32_t kDeduplicated = 0x80000013;

void Put(std::vector<std::uint8_t>& data, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reparse data of `tag` whose print name comes first and the substitute
// name second, as the system lays them out.
std::vector<std::uint8_t> ReparseData(std::uint32_t tag, const std::wstring& substitute,
                                      bool relative, const std::wstring& print = L"shown") {
  std::vector<std::uint8_t> names;
  for (wchar_t c : print + substitute) Put(names, static_cast<std::uint32_t>(c), 2);
  std::vector<std::uint8_t> data;
  const bool link = tag == kSymbolicLink;
  Put(data, tag, 4);
  Put(data, static_cast<std::uint32_t>(names.size() + (link ? 12 : 8)), 2);
  Put(data, 0, 2);
  Put(data, static_cast<std::uint32_t>(2 * print.size()), 2);      // substitute offset
  Put(data, static_cast<std::uint32_t>(2 * substitute.size()), 2);  // substitute length
  Put(data, 0, 2);                                                   // print offset
  Put(data, static_cast<std::uint32_t>(2 * print.size()), 2);       // print length
  if (link) Put(data, relative ? 1 : 0, 4);
  data.insert(data.end(), names.begin(), names.end());
  return data;
}

TEST(LinkTargetOf, GivesWhereALinkLeadsInTheToolsForm) {
  struct Case {
    std::uint32_t tag;
    std::wstring substitute;
    bool relative;
    std::string link;
    std::string target;
  };
  const Case cases[] = {
      {kSymbolicLink, L"\\??\\C:\\games\\KVDATA.DAT", false, "KVDATA.DAT", "C:/games/KVDATA.DAT"},
      {kSymbolicLink, L"\\??\\UNC\\board\\share\\KVDATA.DAT", false, "KVDATA.DAT",
       "//board/share/KVDATA.DAT"},
      // Relative: from the folder that holds the link, not the game's.
      {kSymbolicLink, L"..\\data\\KVDATA.DAT", true, "sub/KVDATA.DAT", "sub/../data/KVDATA.DAT"},
      {kSymbolicLink, L"KVDATA.OLD", true, "KVDATA.DAT", "KVDATA.OLD"},
      {kSymbolicLink, L"KVDATA.OLD", true, "C:/games/KVDATA.DAT", "C:/games/KVDATA.OLD"},
      {kSymbolicLink, L"\\data\\KVDATA.DAT", true, "sub/KVDATA.DAT", "/data/KVDATA.DAT"},
      {kSymbolicLink, L"\\??\\D:\\\x00e9t\x00e9\\KVDATA.DAT", false, "KVDATA.DAT",
       "D:/\xc3\xa9t\xc3\xa9/KVDATA.DAT"},
      {kJunction, L"\\??\\C:\\games\\data", false, "data", "C:/games/data"},
  };
  for (const Case& c : cases) {
    std::string target = "unset";
    EXPECT_EQ(LinkTargetOf(ReparseData(c.tag, c.substitute, c.relative), c.link, &target),
              LinkData::kLink)
        << c.target;
    EXPECT_EQ(target, c.target);
  }
}

TEST(LinkTargetOf, TellsOtherReparsePointsAndBrokenDataApart) {
  std::string target = "unset";
  EXPECT_EQ(LinkTargetOf(ReparseData(kDeduplicated, L"\\??\\C:\\x", false), "KVDATA.DAT", &target),
            LinkData::kNoLink);
  std::vector<std::uint8_t> whole = ReparseData(kSymbolicLink, L"\\??\\C:\\x", false);
  // Cut anywhere, the names no longer fit: never read past the data.
  for (std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{19}, whole.size() - 1}) {
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    EXPECT_EQ(LinkTargetOf(cut, "KVDATA.DAT", &target), LinkData::kMalformed) << size;
  }
  EXPECT_EQ(LinkTargetOf(ReparseData(kSymbolicLink, L"", true), "KVDATA.DAT", &target),
            LinkData::kMalformed);
  EXPECT_EQ(target, "unset");
}

TEST(ToolNameOfSystemPath, DropsTheSystemsPrefixes) {
  const std::pair<std::wstring, std::string> cases[] = {
      {L"\\??\\C:\\games\\KVDATA.DAT", "C:/games/KVDATA.DAT"},
      {L"\\\\?\\C:\\games\\KVDATA.DAT", "C:/games/KVDATA.DAT"},
      {L"\\\\?\\UNC\\board\\share\\KVDATA.DAT", "//board/share/KVDATA.DAT"},
      {L"C:\\games\\KVDATA.DAT", "C:/games/KVDATA.DAT"},
      {L"\\\\board\\share\\KVDATA.DAT", "//board/share/KVDATA.DAT"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(ToolNameOfSystemPath(path), name);
}

}  // namespace
}  // namespace kv
