// dorv-cli over a catalog made on Windows (names in Windows-1252) and over
// names that would break fields, all typed in UTF-8, run as the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "CliDataTest.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxTextOrder.h"

using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::TempDir;
using dorv::test::TestMedia;

namespace {

// Writes catalogs byte by byte, without dorv-cli, and then checks what the built program prints,
// finds, sorts and refuses when it is given UTF-8. SetUp makes them anew for each test: Win with
// Windows-1252 names, Sorts with names in mixed order, and one whose own file name and entries
// hold bytes above 7F. The tests reach them through the inherited Cli, which returns exit status,
// output and errors. Tables of arguments and expected parts drive most checks, so a new case is
// usually one more row.
class DorvCliNames : public dorv::test::TCliDataTest {
 protected:
  void SetUp() override {
    dorv::test::WriteCatalog(data / "Catalogs/Win", {dorv::test::Windows1252Media()});
    TestMedia sorts{"Sorts"};
    // Deliberately out of order, so a sorted result cannot come from the stored order. The literal
    // for "Über" is split because "be" would otherwise be read as more digits of the \x escape.
    for (const char* name : {"zeta", "IMG 10", "apt-transport-https",
                             "\xC3\x9C"
                             "ber",
                             "IMG 2", "apt", "uber"})
      sorts.root.push_back(FileLine(name, 1));
    dorv::test::WriteCatalog(data / "Catalogs/Sorts", {sorts});
    // Written on Windows: a catalog file name in Windows-1252, and names
    // starting with the byte that opens block lines ("\xAF" is "¯").
    TestMedia macron{"Disc"};
    // The first name is split after \xAF because "D" is a hexadecimal digit and would join the
    // escape.
    macron.root = {FolderLine("\xAF"
                              "Dir"),
                   FileLine("\xAF"
                            "macron.txt",
                            7),
                   // Decomposed, as macOS writes it: "e" and U+0301.
                   FileLine("cafe\xCC\x81.txt", 9)};
    // The contents of the folder listed in root; the block carries the same name, leading byte
    // included.
    macron.blocks = {
        {"\xAF"
         "Dir",
         {FileLine("\xAF"
                   "inside.txt",
                   8)}}};
    // FA is "ú" in Windows-1252; the tests type this name with the UTF-8 bytes C3 BA.
    dorv::test::WriteCatalog(data / "Catalogs/M\xFAsicas", {macron});
    // Stray files a catalog cannot be named after.
    dorv::test::WriteFile(data / "Catalogs/..dat", "");
    // Without ".dat" the two names are "." and "..", which mean folders in a path.
    dorv::test::WriteFile(data / "Catalogs/...dat", "");
  }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A search ignores case and accents, so CAFE finds "Café.txt". With --exact-accents only case is
// ignored: "éTÉ" still finds "Été.png", but "cafe" finds nothing. A composed "é" also matches "e"
// followed by U+0301. The name of a media has to be typed with its accents: "Fotos Ferias" is not
// found.
TEST_F(DorvCliNames, EightBitNamesAreFoundShownAndTypedInUtf8) {
  struct Case {
    std::vector<std::string> args;
    // 0 when something is shown or found, 1 for a search without hits, 2 for an error.
    int status;
    std::vector<std::string> shows;  // parts of stdout (status 0) or stderr
  } cases[] = {
      {{"props", "Win", "Fotos F\xC3\xA9rias"}, 0, {"Fotos F\xC3\xA9rias\n", "F\xC3\x89RIAS\n"}},
      {{"ls", "Win", "Fotos F\xC3\xA9rias"},
       0,
       {"Caf\xC3\xA9.txt\n",
        "\xC3\x9C"
        "ber.doc\n"}},
      {{"ls", "Win", "Fotos F\xC3\xA9rias", "F\xC3\xA9RIAS"},
       0,
       {"Stra\xC3\x9F"
        "e.jpg\n",
        "\xE2\x82\xAC 5.txt\n", "\xC3\x89t\xC3\xA9.png\n"}},
      {{"medias", "Win"}, 0, {"Fotos F\xC3\xA9rias"}},
      {{"search", "Win", "caf\xC3\xA9"}, 0, {"Caf\xC3\xA9.txt"}},
      {{"search", "Win", "CAFE"}, 0, {"Caf\xC3\xA9.txt"}},
      {{"search", "Win", "--exact-accents", "cafe"}, 1, {"No Match Found."}},
      {{"search", "Win", "--exact-accents", "\xC3\xA9T\xC3\x89"}, 0, {"\xC3\x89t\xC3\xA9.png"}},
      {{"search", "Win",
        "stra\xC3\x9F"
        "e",
        "--tsv"},
       0,
       {"Stra\xC3\x9F"
        "e.jpg\t30\tFotos F\xC3\xA9rias\tF\xC3\xA9rias\\\t"}},
      // Every catalog is searched: the stray "..dat" and "...dat" are no catalogs.
      {{"search", "Catalogs", "\xE2\x82\xAC"}, 0, {"\xE2\x82\xAC 5.txt"}},
      {{"catalogs"}, 0, {"Sorts (1 media)", "Win (1 media)"}},
      {{"props", "Win", "Fotos Ferias"}, 2, {"Media not found"}},
      {{"medias", "M\xC3\xBAsicas"}, 0, {"Disc"}},
      {{"ls", "M\xC3\xBAsicas", "Disc"},
       0,
       {"\xC2\xAF"
        "Dir\n",
        "\xC2\xAF"
        "macron.txt\n"}},
      {{"ls", "M\xC3\xBAsicas", "Disc",
        "\xC2\xAF"
        "Dir"},
       0,
       {"\xC2\xAF"
        "inside.txt\n"}},
      {{"search", "M\xC3\xBAsicas", "inside", "--tsv"},
       0,
       {"\xC2\xAF"
        "inside.txt\t8\tDisc\t\xC2\xAF"
        "Dir\\\t"}},
      {{"search", "M\xC3\xBAsicas", "--exact-accents", "caf\xC3\xA9", "--tsv"},
       0,
       {"cafe\xCC\x81.txt\t9\t"}},
      {{"search", "M\xC3\xBAsicas", "--exact-accents", "cafe.txt"}, 1, {"No Match Found."}},
      {{"search", "M\xC3\xBAsicas", "macron", "--tsv"},
       0,
       {"\xC2\xAF"
        "macron.txt\t7\tDisc\t\t"}},
  };
  for (const Case& c : cases) {
    CliRun run = Cli(c.args);
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& part : c.shows)
      EXPECT_TRUE(Contains(c.status == 0 ? run.out : run.err, part)) << run.out << run.err;
    // Looks at the whole output, so a Windows-1252 byte left undecoded is noticed even outside the
    // expected parts.
    EXPECT_TRUE(dorv::IsValidUtf8(run.out)) << run.out;
  }
}

TEST_F(DorvCliNames, ColumnsAreCountedInCharactersAndNamesSortNaturally) {
  // The word * hits every name here; --files leaves the folders out, so five lines remain.
  CliRun run = Cli({"search", "Win", "--files", "--pos", "ends", "*", "--sort", "name"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Every line's media column starts at the same character.
  std::vector<size_t> ends;
  for (size_t at = 0; at < run.out.size();) {
    const size_t nl = run.out.find('\n', at);
    const std::string line = run.out.substr(at, nl - at);
    const size_t media = line.find("Fotos F\xC3\xA9rias");
    ASSERT_NE(media, std::string::npos) << line;
    // Measured as displayed, not in bytes: "Café.txt" takes 9 bytes but 8 columns, and padding by
    // bytes would shift its line by one.
    ends.push_back(dorv::DisplayWidth(line.substr(0, media)));
    at = nl + 1;
  }
  // Checked first, because the next line reads ends[0].
  ASSERT_EQ(ends.size(), 5u) << run.out;
  EXPECT_EQ(std::count(ends.begin(), ends.end(), ends[0]), 5) << run.out;

  CliRun sorted = Cli({"search", "Sorts", "--pos", "ends", "*", "--tsv", "--sort", "name"});
  ASSERT_EQ(sorted.status, 0) << sorted.err;
  std::string names;
  for (size_t at = 0; at < sorted.out.size();) {
    // With --tsv the name is the first field, up to the first tab.
    names += sorted.out.substr(at, sorted.out.find('\t', at) - at) + ",";
    at = sorted.out.find('\n', at) + 1;
  }
  // Numbers count by value, so "IMG 2" precedes "IMG 10"; a name precedes longer ones that begin
  // with it; "uber" and "Über" stay together, the plain one first.
  EXPECT_EQ(names,
            "apt,apt-transport-https,IMG 2,IMG 10,uber,\xC3\x9C"
            "ber,zeta,");
}

TEST_F(DorvCliNames, NamesThatWouldBreakFieldsAreRefused) {
  // A real folder with a file in it, so the add has nothing but the name to be refused for.
  TempDir volume;
  dorv::test::WriteFile(volume / "f.txt", "x");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"add", "Win", volume.Path(), "--name", "a;b"}, "cannot contain ';', '\\' or ':'"},
      {{"add", "Win", volume.Path(), "--name", " sp"}, "cannot begin or end with a blank"},
      {{"rename", "Win", "Fotos F\xC3\xA9rias", "x:y"}, "cannot contain"},
      {{"rename", "Win", "Fotos F\xC3\xA9rias", "sp "}, "cannot begin or end with a blank"},
      {{"new-catalog", "Work/a;b"}, "A catalog name cannot contain"},
      {{"new-catalog", "Wo:rk/ab"}, "A catalog folder name cannot contain"},
      {{"new-folder", " Work"}, "A catalog folder name cannot begin"},
  };
  for (const Case& c : cases) {
    CliRun run = Cli(c.args);
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    // The same status for add, rename, new-catalog and new-folder; the message tells which rule
    // was broken.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
  }
  // One line per media: Win still has just its first, so the refused adds stored nothing.
  CliRun medias = Cli({"medias", "Win"});
  EXPECT_EQ(std::count(medias.out.begin(), medias.out.end(), '\n'), 1) << medias.out;
}

}  // namespace
