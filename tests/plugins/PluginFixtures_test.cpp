// Every archive of the fixture set (tests/fixtures/archives), listed through the built plug-ins
// and compared with MANIFEST.tsv (what libarchive's own tests assert) and,
// for the exact timestamps the manifest leaves out, with the observations of
// libarchive 3.6.2 recorded beside it.
//
// The manifest gives times as UTC instants. DOS-time archives (RAR 4, most
// ZIP) store wall-clock fields, which equal the UTC rendering only when the
// listing machine runs in UTC, and instants (RAR 5, ZIP "UT" fields) are
// listed in local time; so this process runs under TZ=UTC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

#include "PluginLibrary.h"
#include "TestSupport.h"

namespace dorv::test {
namespace {

std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find(sep, pos);
    parts.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) return parts;
    pos = end + sep.size();
  }
}

std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  std::istringstream in(ReadFile(ArchiveFixture(name)));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (!line.empty()) rows.push_back(Split(line, "\t"));
  }
  return rows;
}

// "2007-05-19T19:50:49Z" -> "19052007195049"; empty when not asserted.
std::string ListedTime(const std::string& iso) {
  if (iso.size() != 20) return {};
  return iso.substr(8, 2) + iso.substr(5, 2) + iso.substr(0, 4) + iso.substr(11, 2) +
         iso.substr(14, 2) + iso.substr(17, 2);
}

// One expected entry "path|type|size|mtime" against one listed line.
void ExpectEntry(const std::string& expected, const std::string& line) {
  const std::vector<std::string> want = Split(expected, "|");
  ASSERT_EQ(want.size(), 4u) << expected;
  const std::vector<std::string> got = Split(line, ";");
  ASSERT_EQ(got.size(), 3u) << line;

  std::string name = want[0];
  for (char& c : name) c = c == '/' ? '\\' : c;
  if (!name.empty() && name.back() == '\\') name.pop_back();
  EXPECT_EQ(got[0], name);

  ASSERT_EQ(got[1].size(), 14u) << line;
  EXPECT_EQ(got[1].find_first_not_of("0123456789"), std::string::npos) << line;
  if (const std::string when = ListedTime(want[3]); !when.empty()) {
    EXPECT_EQ(got[1], when) << line;
  }

  if (want[1] == "d") {
    EXPECT_EQ(got[2], "D") << line;
  } else if (want[1] == "l") {
    EXPECT_EQ(got[2], "0") << line;  // a link is a file of size 0
  } else if (want[2] == "not-asserted") {
    EXPECT_FALSE(got[2].empty()) << line;
    EXPECT_EQ(got[2].find_first_not_of("0123456789"), std::string::npos) << line;
  } else {
    EXPECT_EQ(got[2], want[2]) << line;
  }
}

void ExpectListing(const std::string& entries, const std::string& text) {
  const std::vector<std::string> lines = ListingLines(text);
  if (entries == "none") {
    EXPECT_EQ(text, "");
    return;
  }
  const std::vector<std::string> expected = Split(entries, " ; ");
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    ExpectEntry(expected[i], lines[i]);
  }
}

// dorv::plugin::CleanEntryName, mangled: one of the core's functions.
constexpr const char* kHiddenCoreSymbol =
    "_ZN4dorv6plugin14CleanEntryNameB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE";

class PluginFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

TEST_F(PluginFixtures, EveryManifestArchiveListsAsAsserted) {
  TPluginLibrary tarvik("Tarvik");
  TPluginLibrary zelvik("Zelvik");
  const auto rows = ReadTsv("MANIFEST.tsv");
  ASSERT_GE(rows.size(), 12u);
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 4u);
    SCOPED_TRACE(row[0]);
    // A volume set is listed through its first volume; the plug-in finds the rest.
    const std::string first = Split(row[0], ",").front();
    const TPluginLibrary& plugin = row[1] == "zip" ? zelvik : tarvik;
    const TListing listing = plugin.List(ArchiveFixture(first));
    ExpectListing(row[2], listing.text);
    if (row[3] == "error") {
      EXPECT_EQ(listing.text, "");
    }
  }
}

TEST_F(PluginFixtures, SingleArchivesMatchObservedTimesAndSizes) {
  TPluginLibrary tarvik("Tarvik");
  TPluginLibrary zelvik("Zelvik");
  std::map<std::string, std::string> formats;
  for (const auto& row : ReadTsv("MANIFEST.tsv")) formats[row[0]] = row[1];
  int compared = 0;
  for (const auto& row : ReadTsv("OBSERVED_libarchive-3.6.2.tsv")) {
    ASSERT_GE(row.size(), 4u);
    // Runs over single volumes or incomplete sets show what the plug-in must
    // not do; the volume tests cover those.
    if (row[0] != row[1] || !formats.count(row[0])) continue;
    SCOPED_TRACE(row[0]);
    const TPluginLibrary& plugin = formats[row[0]] == "zip" ? zelvik : tarvik;
    ExpectListing(row[2], plugin.List(ArchiveFixture(row[0])).text);
    ++compared;
  }
  EXPECT_EQ(compared, 11);
}

TEST_F(PluginFixtures, CountersGetWhatIsListed) {
  TPluginLibrary tarvik("Tarvik");
  // Running totals of a media: the plug-in adds to them.
  int32_t files = 10;
  int64_t bytes = 1000;
  int32_t folders = 3;
  std::string text = tarvik.RawEntries(ArchiveFixture("test_read_format_rar.rar").c_str(), &files,
                                       &bytes, &folders);
  EXPECT_EQ(ListingLines(text).size(), 5u);
  EXPECT_EQ(files, 10 + 3);  // test.txt, testlink, testdir/test.txt
  EXPECT_EQ(bytes, 1000 + 40);
  EXPECT_EQ(folders, 3 + 2);

  files = 0, bytes = 0, folders = 0;
  tarvik.RawEntries(ArchiveFixture("test_read_format_rar_multivolume.part0001.rar").c_str(), &files,
                    &bytes, &folders);
  EXPECT_EQ(files, 5);
  EXPECT_EQ(bytes, int64_t{241647978} + 20111 + 20 + 20111);
  EXPECT_EQ(folders, 2);

  // Null counters are skipped, not written through.
  text = tarvik.RawEntries(ArchiveFixture("test_read_format_rar.rar").c_str(), nullptr, nullptr,
                           nullptr);
  EXPECT_EQ(ListingLines(text).size(), 5u);
}

TEST_F(PluginFixtures, EachPluginReadsOnlyItsOwnFormat) {
  TPluginLibrary tarvik("Tarvik");
  TPluginLibrary zelvik("Zelvik");
  TListing wrong = zelvik.List(ArchiveFixture("test_read_format_rar.rar"));
  EXPECT_EQ(wrong.text, "");
  EXPECT_EQ(wrong.files + wrong.folders, 0);
  // A ZIP named as a RAR is not a RAR.
  TempDir dir;
  WriteFile(dir / "disguised.rar", ReadFile(ArchiveFixture("test_read_format_zip.zip")));
  wrong = tarvik.List(dir / "disguised.rar");
  EXPECT_EQ(wrong.text, "");
  EXPECT_EQ(wrong.files + wrong.folders, 0);
}

TEST_F(PluginFixtures, UnreadableInputGivesEmptyTextNeverNull) {
  TempDir dir;
  WriteFile(dir / "text.rar", "this is not an archive\n");
  WriteFile(dir / "empty.rar", "");
  std::filesystem::create_directory(dir / "folder.rar");
  // The first bytes of a real RAR: a header cut short.
  WriteFile(dir / "cut.rar", ReadFile(ArchiveFixture("test_read_format_rar.rar")).substr(0, 20));
  for (const char* name : {"Tarvik", "Zelvik"}) {
    TPluginLibrary plugin(name);
    for (const std::string& path : {dir / "missing.rar", dir / "text.rar", dir / "empty.rar",
                                    dir / "folder.rar", dir / "cut.rar", std::string()}) {
      SCOPED_TRACE(std::string(name) + " " + path);
      const TListing listing = plugin.List(path);
      EXPECT_EQ(listing.text, "");
      EXPECT_EQ(listing.files + listing.bytes + listing.folders, 0);
    }
    int32_t f = 0, d = 0;
    int64_t b = 0;
    const char* text = plugin.RawEntries(nullptr, &f, &b, &d);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
}

TEST_F(PluginFixtures, ExportsNameTheirArchiveKind) {
  struct {
    const char* library;
    const char* extension;
    const char* description;
  } const cases[] = {{"Tarvik", "RAR", "RAR Files"}, {"Zelvik", "ZIP", "ZIP Files"}};
  for (const auto& c : cases) {
    TPluginLibrary plugin(c.library);
    EXPECT_STREQ(plugin.Extension(), c.extension);
    EXPECT_STREQ(plugin.Description(), c.description);
    // One reused buffer per export: calling again gives the same text again.
    const char* again = plugin.Extension();
    EXPECT_STREQ(again, c.extension);
    EXPECT_STREQ(plugin.Description(), c.description);
    // The listing core stays hidden inside the library.
    EXPECT_EQ(::dlsym(plugin.Handle(), kHiddenCoreSymbol), nullptr);
  }
}

}  // namespace
}  // namespace dorv::test
