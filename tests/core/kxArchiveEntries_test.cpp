#include "engine/archives/kxArchiveEntries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"

using namespace dorv;
using dorv::test::BinDir;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Packed DOS date-time of a day and time.
std::string T(int d, int m, int y, int h = 0, int n = 0, int s = 0) {
  return PackNumber(DosDateTimeFromParts(TDateParts{y, m, d, h, n, s}));
}
const std::string T87 = T(1, 1, 1987);
std::string P(int64_t n) { return PackNumber(n); }
std::string Block(const std::string& path) { return "\xAF" + path; }
std::string Line(const std::string& name, const std::string& time, const std::string& size) {
  return name + ";" + time + ";" + size;
}

TStringList Convert(const std::string& listing, int32_t* folders = nullptr,
                    const std::string& prefix = "p.fak") {
  int32_t count = 0;
  TStringList out = ConvertArchiveListing(listing, prefix, count);
  if (folders) *folders = count;
  return out;
}

std::string ErrorOf(const std::string& listing) {
  try {
    Convert(listing);
  } catch (const EkxError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(ArchiveEntries, WorkedExampleThroughAPlugin) {
  TempDir media;
  fs::create_directories(media / "data");
  WriteFile(media / "data/pack.fak",
            "#!count\ndocs\\a.txt;05032004140708;1234\r\nreadme.txt;01022003100000;10");
  TempDir plugins;
  fs::copy_file(BinDir() + "/../tests/fakeplugins/FakeArc.so", plugins / "FakeArc.so");
  TkxPlugins registry(plugins.Path());
  ASSERT_TRUE(registry.Items(0).Enabled);

  int32_t files = 10, folders = 20;
  int64_t bytes = 30;
  TStringList out = ArchiveEntries(registry.Items(0), media / "data/pack.fak", media.Path(), files,
                                   bytes, folders);
  EXPECT_EQ(out, (TStringList{Line("docs", T87, "D"), Line("readme.txt", T(1, 2, 2003, 10), P(10)),
                              Block("data\\pack.fak\\docs"),
                              Line("a.txt", T(5, 3, 2004, 14, 7, 8), P(1234))}));
  // The lines written count, whatever the plug-in added (1, 2 and 3): two
  // files of 1244 bytes and the one folder supplied.
  EXPECT_EQ(files, 12);
  EXPECT_EQ(bytes, 30 + 1244);
  EXPECT_EQ(folders, 21);

  // No text at all, or an empty listing: nothing, not even a block line.
  WriteFile(media / "data/pack.fak", "#!null");
  EXPECT_TRUE(ArchiveEntries(registry.Items(0), media / "data/pack.fak", media.Path(), files, bytes,
                             folders)
                  .empty());
  WriteFile(media / "pack.fak", "\r\n\r\n");
  EXPECT_TRUE(
      ArchiveEntries(registry.Items(0), media / "pack.fak", media.Path(), files, bytes, folders)
          .empty());
  EXPECT_EQ(folders, 21);  // nothing written, nothing counted
  // An archive at the root of the media: its file name alone.
  WriteFile(media / "pack.fak", "x\\y.txt;05032004140708;1");
  EXPECT_EQ(ArchiveEntries(registry.Items(0), media / "pack.fak", media.Path() + "/", files, bytes,
                           folders)[1],
            Block("pack.fak\\x"));
}

TEST(ArchiveEntries, PrefixIsThePathInsideTheMedia) {
  EXPECT_EQ(ArchivePrefix("/m/data/pack.rar", "/m"), "data\\pack.rar");
  EXPECT_EQ(ArchivePrefix("/m/data/./sub/../pack.rar", "/m/"), "data\\pack.rar");
  EXPECT_EQ(ArchivePrefix("/m/pack.rar", "/m"), "pack.rar");
  EXPECT_EQ(ArchivePrefix("/pack.rar", "/"), "pack.rar");
  EXPECT_EQ(ArchivePrefix("/m/a;b/c\\d/x\x01.rar", "/m"), "a,b\\c_d\\x_.rar");
  EXPECT_THROW(ArchivePrefix("/other/pack.rar", "/m"), EkxError);
  EXPECT_THROW(ArchivePrefix("/m", "/m"), EkxError);
}

TEST(ArchiveEntries, MissingFoldersAreSuppliedOnce) {
  int32_t folders = 0;
  EXPECT_EQ(Convert("b\\c\\d.txt;05032004140708;7", &folders),
            (TStringList{Line("b", T87, "D"), Block("p.fak\\b"), Line("c", T87, "D"),
                         Block("p.fak\\b\\c"), Line("d.txt", T(5, 3, 2004, 14, 7, 8), P(7))}));
  EXPECT_EQ(folders, 2);
  // A listed folder keeps its own date and is not supplied again.
  EXPECT_EQ(
      Convert("b;01022003100000;D\r\nb\\x;01022003100000;1\r\nb\\y;01022003100000;2", &folders),
      (TStringList{Line("b", T(1, 2, 2003, 10), "D"), Block("p.fak\\b"),
                   Line("x", T(1, 2, 2003, 10), P(1)), Line("y", T(1, 2, 2003, 10), P(2))}));
  EXPECT_EQ(folders, 0);
}

TEST(ArchiveEntries, NoEntryIsLostOrMergedByCase) {
  int32_t folders = 0;
  // Folder "Docs" listed, file inside "docs": both folders exist and the
  // file is kept (a case-blind known set would drop it).
  TStringList out = Convert("Docs;05032004140708;D\r\ndocs\\a.txt;05032004140708;5", &folders);
  EXPECT_EQ(folders, 1);
  ASSERT_EQ(out.size(), 5u);
  auto at = std::find(out.begin(), out.end(), Block("p.fak\\docs"));
  ASSERT_NE(at, out.end());
  EXPECT_EQ(*(at + 1), Line("a.txt", T(5, 3, 2004, 14, 7, 8), P(5)));
  EXPECT_NE(std::find(out.begin(), out.end(), Block("p.fak\\Docs")), out.end());

  // Names that differ only in case are two entries; identical lines are one.
  EXPECT_EQ(Convert("a.txt;05032004140708;1\r\nA.txt;05032004140708;1\r\na.txt;05032004140708;1"),
            (TStringList{Line("A.txt", T(5, 3, 2004, 14, 7, 8), P(1)),
                         Line("a.txt", T(5, 3, 2004, 14, 7, 8), P(1))}));
  // A folder listed twice with different dates: one line, one block.
  EXPECT_EQ(Convert("x;05032004140708;D\r\nx;06032004140708;D\r\nx\\f;05032004140708;1"),
            (TStringList{Line("x", T(5, 3, 2004, 14, 7, 8), "D"), Block("p.fak\\x"),
                         Line("f", T(5, 3, 2004, 14, 7, 8), P(1))}));
}

TEST(ArchiveEntries, HostileNamesCannotBreakTheCatalog) {
  const std::string t = T(5, 3, 2004, 14, 7, 8);
  struct Case {
    std::string listing;
    TStringList expected;
  } cases[] = {
      {"..\\..\\etc\\passwd;05032004140708;1",
       {Line("etc", T87, "D"), Block("p.fak\\etc"), Line("passwd", t, P(1))}},
      {"\\lead.txt;05032004140708;1", {Line("lead.txt", t, P(1))}},
      {"./a/./b.txt;05032004140708;1",
       {Line("a", T87, "D"), Block("p.fak\\a"), Line("b.txt", t, P(1))}},
      {"a;b.txt;05032004140708;7", {Line("a,b.txt", t, P(7))}},  // ';' in a name
      {"bad\x01\x1e name;05032004140708;1", {Line("bad__ name", t, P(1))}},
      {"\xAFmark;05032004140708;1", {Line("_mark", t, P(1))}},
      {"/;05032004140708;1\r\n..;05032004140708;D", {}},
      {"dir\\;05032004140708;D", {Line("dir", t, "D"), Block("p.fak\\dir")}},
      {"one\rtwo\nthree\r\n\r\n",
       {Line("one", T87, P(0)), Line("three", T87, P(0)), Line("two", T87, P(0))}},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.listing), c.expected) << c.listing;
}

TEST(ArchiveEntries, TimestampsAndSizes) {
  struct Case {
    const char* field;
    std::string packed;
  } times[] = {
      {"05032004140708", T(5, 3, 2004, 14, 7, 8)},
      {"29022000235958", T(29, 2, 2000, 23, 59, 58)},
      {"", T87},
      {"0503200414070", T87},             // not 14 characters: the fixed date
      {"01011970000000", T(1, 1, 1980)},  // before the DOS epoch, as the scanner stores it
      {"01062200120000", T(31, 12, 2107, 23, 59, 58)},  // after its end, the same rule
  };
  for (const auto& c : times) EXPECT_EQ(ConvertArchiveTimestamp(c.field), c.packed) << c.field;
  // From 2044 on the DOS value has its top bit set: still a plain number.
  const std::string late = ConvertArchiveTimestamp("01012050000000");
  EXPECT_EQ(UnpackNumber(late), int64_t(DosDateTimeFromParts(TDateParts{2050, 1, 1, 0, 0, 0})));
  EXPECT_GT(UnpackNumber(late), INT32_MAX);

  EXPECT_EQ(ErrorOf("a;32132004140708;1"), "'32/13/2004 14:07:08' is not a valid date and time");
  EXPECT_EQ(ErrorOf("a;29022001000000;1"), "'29/02/2001 00:00:00' is not a valid date and time");
  EXPECT_EQ(ErrorOf("a;0503200414070x;1"), "'05/03/2004 14:07:0x' is not a valid date and time");
  EXPECT_EQ(ErrorOf("a;05032004240000;1"), "'05/03/2004 24:00:00' is not a valid date and time");

  EXPECT_EQ(ConvertArchiveSize("D"), "D");
  EXPECT_EQ(ConvertArchiveSize("4294967296"), PackDigits("4294967296"));
  for (const char* bad : {"", "12a", "-5", " 1"}) EXPECT_EQ(ConvertArchiveSize(bad), P(0)) << bad;
}

TEST(ArchiveEntries, DeepNestingIsWalkedWithoutRecursion) {
  // Every block line repeats its whole path, so the output would grow with
  // the square of the depth: components past 64 levels stay in the entry's
  // name (joined by '/'), so 2,000 levels cost 63 folders, not 2,000.
  std::string name;
  for (int i = 0; i < 2000; ++i) name += "d\\";
  int32_t folders = 0;
  TStringList out = Convert(name + "f;05032004140708;1", &folders);
  EXPECT_EQ(folders, 63);
  ASSERT_EQ(out.size(), 127u);
  std::string leaf;
  for (int i = 63; i < 2000; ++i) leaf += "d/";
  EXPECT_EQ(out.back(), Line(leaf + "f", T(5, 3, 2004, 14, 7, 8), P(1)));
  size_t text = 0;
  for (const std::string& line : out) text += line.size();
  EXPECT_LT(text, 64u * 4000);  // linear in the name's length
}

TEST(ArchiveEntries, RealPluginsListTheFixtures) {
  TkxPlugins registry(dorv::test::PluginsDir());
  ASSERT_NE(registry.FindByExtension("rar"), nullptr);
  ASSERT_NE(registry.FindByExtension("zip"), nullptr);
  const std::string fixtures = fs::path(dorv::test::ArchiveFixture("x")).parent_path().string();
  auto list = [&](const char* ext, const char* name) {
    const TkxPlugin& plugin = *registry.FindByExtension(ext);
    EXPECT_TRUE(plugin.Enabled);
    int32_t files = 0, folders = 0;
    int64_t bytes = 0;
    TStringList lines =
        ArchiveEntries(plugin, dorv::test::ArchiveFixture(name), fixtures, files, bytes, folders);
    TStringList shown;  // name;size, block lines as "[path]"
    for (const auto& l : lines) {
      shown.push_back(l[0] == '\xAF' ? "[" + l.substr(1) + "]"
                                     : FirstField(l, ';') + ";" + SizeOrDirText(LastField(l, ';')));
    }
    return std::make_pair(shown, lines);
  };

  auto [rar, rarLines] = list("RAR", "test_read_format_rar.rar");
  EXPECT_EQ(rar, (TStringList{"test.txt;20", "testdir;<DIR>", "testemptydir;<DIR>", "testlink;0",
                              "[test_read_format_rar.rar\\testdir]", "test.txt;20",
                              "[test_read_format_rar.rar\\testemptydir]"}));

  auto [zip, zipLines] = list("ZIP", "test_read_format_zip.zip");
  EXPECT_EQ(zip,
            (TStringList{"dir;<DIR>", "file1;18", "file2;18", "[test_read_format_zip.zip\\dir]"}));
  // The entry's time, as the scanner would store a file of that time.
  EXPECT_EQ(NthField(2, zipLines[1], ';'), PackNumber(DosDateTimeFromUnix(1179604289)));
}
