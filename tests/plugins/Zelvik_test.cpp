// The ZIP plug-in on archives built here byte by byte (ZipBuilder.h), so each
// header holds exactly the case under test; plus memory over many calls and
// listings on several threads at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "PluginLibrary.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__; the soak
// test looks at both. The check nests in an #if of its own because a compiler without
// __has_feature could not parse the call, even behind &&.
#define DORV_ASAN_CLANG 1
#endif
#endif

namespace dorv::test {
namespace {

// GoogleTest builds a fresh fixture for each test, so no test sees another's files, and the
// plug-in is opened anew before SetUp sets the zone.
class Zelvik : public ::testing::Test {
 protected:
  // DOS times are wall-clock fields and come back unchanged in any zone; UTC
  // only keeps the odd zone with a gap at midnight out of the 1980 case.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // Each call writes to the same built.zip; the returned listing owns a copy of its text, so it
  // outlives the next call.
  TListing ListZip(const std::vector<TZipEntry>& entries) {
    TZipBuilder zip;
    for (const TZipEntry& e : entries) zip.Add(e);
    WriteFile(dir_ / "built.zip", zip.Bytes());
    return plugin_.List(dir_ / "built.zip");
  }
  TempDir dir_;
  TPluginLibrary plugin_{"Zelvik"};
};

// The defaults explain the expected lines: 5 March 2004, 14:07:08 is listed as 05032004140708, and
// "hello" gives size 5. The seconds are even because DOS time counts in steps of two.
TZipEntry File(const std::string& name, const std::string& data = "hello") {
  TZipEntry e;
  e.name = name;
  e.data = data;
  e.dosDate = DosDate(2004, 3, 5);
  e.dosTime = DosTime(14, 7, 8);
  return e;
}

TZipEntry Folder(const std::string& name) {
  TZipEntry e = File(name, "");
  e.folder = true;
  return e;
}

TEST_F(Zelvik, EntriesBecomeCatalogSafeLines) {
  TZipEntry huge = File("huge.bin");
  huge.claimedSize = 4294967297ull;  // 4 GiB + 1: needs all 64 bits
  TZipEntry epoch = File("old.txt", "");
  epoch.dosDate = DosDate(1980, 1, 1);
  epoch.dosTime = DosTime(0, 0, 0);
  TZipEntry utf8 = File("Ünïcødé €/naïve.txt", "abc");
  utf8.utf8 = true;

  // Expected lines are the plug-in's own text, with full paths, before the host splits them into
  // folders. Each control byte becomes one underscore and ';' a comma. A ".." is dropped, not
  // resolved: a/./b/../c.txt gives a\b\c.txt, not a\c.txt. A name with nothing left gives no line.
  struct {
    const char* what;
    std::vector<TZipEntry> entries;
    std::vector<std::string> lines;
  } const cases[] = {
      {"file", {File("readme.txt", std::string(1234, 'x'))}, {"readme.txt;05032004140708;1234"}},
      {"folder entry and a file in it",
       {Folder("docs/"), File("docs/a.txt")},
       {"docs;05032004140708;D", "docs\\a.txt;05032004140708;5"}},
      {"file in a folder without its own entry",
       {File("docs/b.txt")},
       {"docs\\b.txt;05032004140708;5"}},
      {"';' in a name", {File("a;b.txt")}, {"a,b.txt;05032004140708;5"}},
      {"line breaks and control bytes",
       {File("bad\nna\rme\x01\x7f.txt")},
       {"bad_na_me__.txt;05032004140708;5"}},
      {"empty archive", {}, {}},
      {"1 January 1980", {epoch}, {"old.txt;01011980000000;0"}},
      {"4 GiB + 1 bytes",
       {huge, File("after.txt")},
       {"huge.bin;05032004140708;4294967297", "after.txt;05032004140708;5"}},
      {"non-ASCII UTF-8", {utf8}, {"Ünïcødé €\\naïve.txt;05032004140708;3"}},
      {"Windows separators", {File("win\\dir\\f.txt")}, {"win\\dir\\f.txt;05032004140708;5"}},
      // Hostile names: nothing may start with a separator or climb out.
      {"absolute path", {File("/etc/passwd")}, {"etc\\passwd;05032004140708;5"}},
      {"climbing out",
       {File("../../evil.txt"), File("a/./b/../c.txt")},
       {"evil.txt;05032004140708;5", "a\\b\\c.txt;05032004140708;5"}},
      {"nothing left of the name", {File("../"), File("/"), File("ok")}, {"ok;05032004140708;5"}},
      {"block marker at a component start",
       {File("x/\xAF"
             "y")},
       {"x\\_y;05032004140708;5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TListing listing = ListZip(c.entries);
    EXPECT_EQ(ListingLines(listing.text), c.lines);
    // CR LF stands between lines, not after the last, so neither a doubled pair nor a final line
    // feed may appear.
    EXPECT_EQ(listing.text.find("\r\n\r\n"), std::string::npos);
    if (!listing.text.empty()) {
      EXPECT_NE(listing.text.back(), '\n');
    }
  }
}

TEST_F(Zelvik, CountersAddFilesBytesAndFolders) {
  TZipEntry huge = File("huge.bin");
  huge.claimedSize = 4294967297ull;
  // The claimed size counts, not the five bytes stored: 4294967297 + 5 = 4294967302, a total that
  // 32 bits cannot hold.
  const TListing listing = ListZip({Folder("d/"), File("d/x", "12345"), huge, Folder("e/")});
  EXPECT_EQ(listing.files, 2);
  EXPECT_EQ(listing.bytes, 4294967297ll + 5);
  EXPECT_EQ(listing.folders, 2);
}

TEST_F(Zelvik, TruncatedArchiveListsNoMoreThanTheWhole) {
  TZipBuilder zip;
  for (int i = 0; i < 20; ++i) zip.Add(File("f" + std::to_string(i), std::string(100, 'z')));
  const std::string whole = zip.Bytes();
  WriteFile(dir_ / "whole.zip", whole);
  const std::vector<std::string> all = ListingLines(plugin_.List(dir_ / "whole.zip").text);
  ASSERT_EQ(all.size(), 20u);
  // The cuts fall inside the first local header, halfway, and inside the end record. How many
  // entries survive is left open; those that do must be the first ones, unchanged.
  for (size_t cut : {size_t{10}, whole.size() / 2, whole.size() - 10}) {
    SCOPED_TRACE(cut);
    WriteFile(dir_ / "cut.zip", whole.substr(0, cut));
    const std::vector<std::string> lines = ListingLines(plugin_.List(dir_ / "cut.zip").text);
    ASSERT_LE(lines.size(), all.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], all[i]);
  }
}

// The second field of statm counts resident pages, hence the multiplication by the page size.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

TEST_F(Zelvik, SoakMemoryStaysFlatOverManyListings) {
#if defined(__SANITIZE_ADDRESS__) || defined(DORV_ASAN_CLANG)
  // The sanitizer holds freed memory back on purpose; its leak check covers this.
  GTEST_SKIP() << "resident memory is not meaningful under AddressSanitizer";
#endif
  // The host never frees a returned text; the plug-in reuses its buffers.
  // This checks for leaks, not speed: 100,000 listings, resident memory
  // measured after a warm-up and at the end.
  const std::string path = ArchiveFixture("test_read_format_zip.zip");
  const std::string expected = plugin_.List(path).text;
  int32_t files = 0, folders = 0;
  int64_t bytes = 0;
  // The warm-up lets buffers and the allocator settle, so that first-use growth is not taken for a
  // leak.
  for (int i = 0; i < 1000; ++i) plugin_.RawEntries(path.c_str(), &files, &bytes, &folders);
  const long before = ResidentBytes();
  for (int i = 0; i < 100000; ++i) {
    const char* text = plugin_.RawEntries(path.c_str(), &files, &bytes, &folders);
    if (i % 10000 == 0) {
      ASSERT_EQ(expected, text);
    }
  }
  const long after = ResidentBytes();
  // 2 MiB over 100,000 listings is about 21 bytes each, so even a small block lost per call
  // exceeds it.
  EXPECT_LT(after - before, 2L << 20) << "resident memory grew from " << before << " to " << after;
  // The counters are never reset: 1,000 + 100,000 calls add two files each. The first List call
  // counts into its own.
  EXPECT_EQ(files, 101000 * 2);
}

TEST_F(Zelvik, ThreadsListAtTheSameTimeEachWithItsOwnText) {
  const std::string zipPath = ArchiveFixture("test_read_format_zip.zip");
  const std::string otherPath = ArchiveFixture("test_read_format_zip_filename_utf8_jp.zip");
  const std::string zipText = plugin_.List(zipPath).text;
  const std::string otherText = plugin_.List(otherPath).text;
  std::vector<std::thread> threads;
  // One slot per thread, so counting needs no lock; the slots are read only after the joins.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Even threads list one archive and odd threads the other, so a text buffer shared between
      // threads would show up as a mismatch.
      const std::string& path = t % 2 ? otherPath : zipPath;
      const std::string& want = t % 2 ? otherText : zipText;
      for (int i = 0; i < 300; ++i) {
        // The text is compared at once, before this thread's next call can reuse the buffer. Null
        // counters leave the threads no totals to share.
        if (want != plugin_.RawEntries(path.c_str(), nullptr, nullptr, nullptr)) ++mismatches[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace dorv::test
