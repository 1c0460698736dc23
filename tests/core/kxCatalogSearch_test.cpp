#include "engine/search/kxCatalogSearch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;
using Texts = std::vector<std::string>;

test::TestMedia Media(const std::string& name) {
  test::TestMedia m;
  m.name = name;
  return m;
}

TSearchParametersLists Criteria(std::string_view text, TSearchOptions options = {}) {
  TSearchParametersLists lists;
  NewSearch(lists, text, options);
  return lists;
}

TSearchOptions On(uint8_t field, uint8_t position) {
  TSearchOptions o;
  o.Field = field;
  o.Position = position;
  return o;
}

// "name|folder|media|catalog" of each result line (date and size left out).
Texts Summary(const TMoxLines& lines) {
  Texts out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l(lines[i]);
    out.push_back(NthField(1, l, ';') + "|" + NthField(4, l, ';') + "|" + NthField(5, l, ';') +
                  "|" + NthField(6, l, ';'));
  }
  return out;
}

class CatalogSearch : public ::testing::Test {
 protected:
  // MYDISK holds ten entries: four in the root, two in DATA and one each in DATA\sub, DATABASE,
  // pack.rar and pack.rar\docs. The second media adds another readme.txt, and its name is longer
  // than the eleven bytes a header is padded to. The counts expected below rest on these eleven
  // entries, so adding one here changes several tests.
  void SetUp() override {
    test::TestMedia disk = Media("MYDISK");
    disk.root = {FolderLine("DATA"), FolderLine("DATABASE"), FileLine("readme.txt", 10),
                 FileLine("pack.rar", 500)};
    disk.blocks = {{"DATA", {FileLine("report.doc", 20), FolderLine("sub")}},
                   {"DATA\\sub", {FileLine("deep.txt", 30)}},
                   {"DATABASE", {FileLine("db.txt", 40)}},
                   {"pack.rar", {FolderLine("docs")}},
                   {"pack.rar\\docs", {FileLine("inner.txt", 50)}}};
    test::TestMedia other = Media("Second Media Name");
    other.root = {FileLine("readme.txt", 11)};
    base_ = dir_ / "Catalogs/Work/Backups";
    test::WriteCatalog(base_, {disk, other});
    catalog_ = {"Work\\Backups", base_};
  }

  TMoxLines Run(const TSearchParametersLists& lists) {
    TMoxLines out;
    EXPECT_TRUE(SearchCatalog(lists, catalog_, out));
    return out;
  }

  test::TempDir dir_;
  std::string base_;
  TCatalogRef catalog_;
};

TEST_F(CatalogSearch, ResultLinesCopyTheEntryAndCarryFolderMediaAndCatalog) {
  TMoxLines r = Run(Criteria("inner"));
  ASSERT_EQ(r.size(), 1u);
  // An archive's entries are found with the archive's path as their folder.
  EXPECT_EQ(r[0], FileLine("inner.txt", 50) + ";pack.rar\\docs\\;MYDISK;Work\\Backups");

  // File order, media names trimmed of the header's blanks.
  EXPECT_EQ(
      Summary(Run(Criteria("readme"))),
      (Texts{"readme.txt||MYDISK|Work\\Backups", "readme.txt||Second Media Name|Work\\Backups"}));
  EXPECT_EQ(Summary(Run(Criteria("mydisk", On(sfMedia, poEqualTo)))).size(), 10u);
}

TEST_F(CatalogSearch, PathCriteriaFindFoldersBelowButNotTheFolderEntryItself) {
  TMoxLines r = Run(Criteria("MYDISK:\\DATA", On(sfPath, poStartsWith)));
  EXPECT_EQ(Summary(r),
            (Texts{"report.doc|DATA\\|MYDISK|Work\\Backups", "sub|DATA\\|MYDISK|Work\\Backups",
                   "deep.txt|DATA\\sub\\|MYDISK|Work\\Backups",
                   "db.txt|DATABASE\\|MYDISK|Work\\Backups"}));
  // The root's path is MEDIA:\ .
  EXPECT_EQ(Run(Criteria("mydisk:\\", On(sfPath, poEqualTo))).size(), 4u);
  EXPECT_EQ(Run(Criteria("\\DOCS\\", On(sfPath, poEndsWith))).size(), 1u);
}

TEST_F(CatalogSearch, ListsAreOredAndAnEntryGivesOneLine) {
  TSearchParametersLists lists = Criteria("txt readme", [] {
    TSearchOptions o;
    o.MultiWords = mwOr;
    return o;
  }());
  // Or makes one list per word. The txt list fits both readme.txt, deep.txt, db.txt and inner.txt,
  // and the readme list adds no further entry, hence the five lines below.
  ASSERT_EQ(lists.size(), 2u);
  // readme.txt matches both lists: still one line per entry.
  EXPECT_EQ(Run(lists).size(), 5u);
  // AND: both words in the same name.
  EXPECT_EQ(Run(Criteria("txt readme")).size(), 2u);
  EXPECT_EQ(Run({}).size(), 0u);  // no lists: nothing found

  TSearchOptions foldersOnly;
  foldersOnly.Files = false;
  foldersOnly.Dont = true;
  // Negated contains with an empty value: every entry of the enabled kind.
  EXPECT_EQ(Summary(Run(Criteria("\"\"", {}))).size(), 0u);
  TSearchParametersLists all;
  // The empty value is set directly on the parameters, since the quoted empty query above finds
  // nothing. Contains with an empty value does not hold, Dont turns that round, and with Files off
  // the four folders remain.
  BuildParameters(AddParameters(AddList(all)), false, "", foldersOnly);
  EXPECT_EQ(Run(all).size(), 4u);  // DATA, DATABASE, sub, docs

  // Wildcards through the whole pass: *.txt and *.* (any name with a dot).
  EXPECT_EQ(Run(Criteria("*.txt")).size(), 5u);
  // Seven of the eleven entries have a dot: two readme.txt, pack.rar, report.doc, deep.txt, db.txt
  // and inner.txt. The four folders have none.
  EXPECT_EQ(Run(Criteria("*.*")).size(), 7u);
}

TEST_F(CatalogSearch, MissingFilesEndTheSearchWithTheCatalogError) {
  std::filesystem::remove(base_ + ".tre");
  TMoxLines previous = TMoxLines::FromList({"old;1;2;;M;C"});
  try {
    previous = SearchCatalogs(Criteria("x"), {catalog_}).Lines;
    FAIL() << "no exception";
  } catch (const EkxError& e) {
    EXPECT_EQ(std::string(e.what()), "Tre file not found: " + base_ + ".tre");
  }
  EXPECT_EQ(previous.size(), 1u);
  std::filesystem::remove(base_ + ".cat");
  EXPECT_THROW(
      {
        TMoxLines out;
        SearchCatalog(Criteria("x"), catalog_, out);
      },
      EkxError);
}

TEST_F(CatalogSearch, SeveralCatalogsInTreeOrderOnTwoThreads) {
  std::vector<TCatalogRef> catalogs;
  for (int i = 0; i < 5; ++i) {
    test::TestMedia m = Media("M" + std::to_string(i));
    // The catalogs shrink from 1500 files to 300, so the work is uneven and a later catalog may be
    // done before an earlier one. The results must still come in list order.
    for (int k = 0; k < 300 * (5 - i); ++k) m.root.push_back(FileLine("f" + std::to_string(k), k));
    std::string base = dir_ / ("Catalogs/C" + std::to_string(i));
    test::WriteCatalog(base, {m});
    catalogs.push_back({"C" + std::to_string(i), base});
  }
  TSearchOptions o;
  o.Position = poStartsWith;
  TMoxLines serial = SearchCatalogs(Criteria("f1", o), catalogs, {}, 1).Lines;
  TMoxLines parallel = SearchCatalogs(Criteria("f1", o), catalogs, {}, 2).Lines;
  // Names that start with f1 number 111 below f1000. C0 adds f1000 to f1499 for 611, C1 adds f1000
  // to f1199 for 311, and the other three have 111 each.
  ASSERT_GT(serial.size(), 100u);
  EXPECT_EQ(serial.ToList(), parallel.ToList());
  EXPECT_EQ(NthField(6, std::string(parallel[0]), ';'), "C0");
  EXPECT_EQ(NthField(6, std::string(parallel[parallel.size() - 1]), ';'), "C4");

  // A missing catalog in the middle: its error, whatever the threads did.
  std::filesystem::remove(catalogs[3].BasePath + ".cat");
  // Two catalogs are now missing, C1 and C3. The error must name C1, the first in list order, even
  // if the other thread meets C3 earlier.
  std::filesystem::remove(catalogs[1].BasePath + ".cat");
  try {
    SearchCatalogs(Criteria("f1"), catalogs, {}, 2);
    FAIL() << "no exception";
  } catch (const EkxError& e) {
    EXPECT_NE(std::string(e.what()).find("Cat file not found: " + catalogs[1].BasePath),
              std::string::npos);
  }
}

TEST_F(CatalogSearch, ProgressAndStop) {
  std::vector<int> percents;
  TSearchControl control;
  control.Progress = [&](int p, const std::string& name) {
    percents.push_back(p);
    EXPECT_EQ(name, "Work\\Backups");
  };
  TMoxLines out;
  ASSERT_TRUE(SearchCatalog(Criteria("x"), catalog_, out, control));
  EXPECT_EQ(percents, (std::vector<int>{100}));  // under 1000 lines: only the final 100

  // A stop request is no error: the search returns normally with Stopped set.
  control.StopRequested = [] { return true; };
  TSearchOutcome stopped = SearchCatalogs(Criteria("x"), {catalog_, catalog_}, control, 2);
  EXPECT_TRUE(stopped.Stopped);
}

// Damaged contents files, written by hand: the search skips what is not an
// entry line and never hangs or crashes.
TEST(CatalogSearchBadInput, DamagedLinesAreSkipped) {
  test::TempDir dir;
  // A media opens with three lines, header, label and serial, and its entries follow. One
  // semicolon is too few for an entry, while an entry line ahead of the first header still gives a
  // hit, with an empty media name.
  struct Case {
    const char* what;
    std::string cat;
    Texts expected;
  } cases[] = {
      {"empty line", "\x1EMEDIA\r\n-\r\n1a2b-3c4d\r\n\r\nfile.txt;1;2\r\n", {"file.txt||MEDIA|C"}},
      {"line without ';'",
       "\x1EMEDIA\r\n-\r\n1a2b-3c4d\r\nnosemicolon\r\nfile.txt;1;2\r\n",
       {"file.txt||MEDIA|C"}},
      {"line with one ';'", "\x1EMEDIA\r\n-\r\n1a2b-3c4d\r\nfile.txt;D\r\n", {}},
      {"header as the last line",
       "\x1EMEDIA\r\n-\r\n1a2b-3c4d\r\nfile.txt;1;2\r\n\x1E"
       "END",
       {"file.txt||MEDIA|C"}},
      {"header and label only at the end", "\x1EMEDIA\r\n-\r\n", {}},
      {"block line of one byte",
       "\x1EMEDIA\r\n-\r\n1a2b-3c4d\r\n\xAF\r\nfile.txt;1;2\r\n",
       {"file.txt||MEDIA|C"}},
      {"last line without line end",
       "\x1EMEDIA\r\n-\r\n1a2b-3c4d\r\nfile.txt;1;2",
       {"file.txt||MEDIA|C"}},
      {"LF only",
       "\x1EMEDIA\n-\n1a2b-3c4d\n\xAF"
       "dir\nfile.txt;1;D\n",
       {"file.txt|dir\\|MEDIA|C"}},
      {"entries before any header", "file.txt;1;2\r\n", {"file.txt|||C"}},
      {"deleted media",
       "\x1F"
       "GONE\r\n-\r\n1a2b-3c4d\r\nfile.txt;1;2\r\n\x1EKEPT\r\n-\r\n-\r\n"
       "file.txt;1;3\r\n",
       {"file.txt||KEPT|C"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    std::string base = dir / "C";
    test::WriteFile(base + ".cat", c.cat);
    // The .tre file is empty but has to exist, since a search without it throws. No .dat is
    // written, so there are no media records to check the text against.
    test::WriteFile(base + ".tre", "");
    TMoxLines out;
    EXPECT_TRUE(SearchCatalog(Criteria("file"), {"C", base}, out)) << c.what;
    EXPECT_EQ(Summary(out), c.expected) << c.what;
  }
}

// Lines that cannot hold the searched word are passed over unread; the
// results must be exactly those of looking at every line. A list that can
// never match but names no word forces the line-by-line pass.
TEST(CatalogSearchBadInput, PassingOverLinesFindsWhatTheLineByLinePassFinds) {
  test::TempDir dir;
  std::string cat;
  // 40 medias with 30 folders of 40 entries make 48000 entries. Every seventh media from the
  // fourth on is marked deleted, so both passes also have to skip whole sections.
  for (int m = 0; m < 40; ++m) {
    // Labels and serials that hold the word are not entries.
    cat += std::string(m % 7 == 3 ? "\x1F" : "\x1E") + "Disk" + std::to_string(m) +
           "\r\nword label\r\nWORD-1234\r\n";
    for (int b = 0; b < 30; ++b) {
      // Folder 0 is the root and has no block line. Folders 4, 8 and so on up to 28 have the word
      // in their path, where it says nothing about the names of their entries.
      if (b > 0)
        cat += "\xAF" + std::string(b % 4 == 0 ? "Word\\Dir" : "Dir") + std::to_string(b) + "\r\n";
      for (int e = 0; e < 40; ++e) {
        int k = m * 10000 + b * 100 + e;
        std::string name = "n" + std::to_string(k);
        // The order of these steps counts. Marker bytes put after _wOrD keep such a name from
        // ending in the word, and the last step replaces the name altogether, so that equal-to has
        // something to find.
        if (k % 13 == 0) name += "_wOrD";
        if (k % 17 == 0) name += "\xAF\x1E";  // marker bytes inside a name
        if (k % 19 == 0) name = "WORD";
        cat += name + ";" + PackNumber(k) + ";" + (k % 5 ? PackNumber(k) : std::string("D")) +
               (k % 23 ? "\r\n" : "\n");
      }
    }
  }
  cat += "last_word;1;2";  // no line end
  std::string base = dir / "Mixed";
  test::WriteFile(base + ".cat", cat);
  test::WriteFile(base + ".tre", "");
  TSearchOptions o;
  for (uint8_t position : {poContains, poStartsWith, poEndsWith, poEqualTo}) {
    o.Position = position;
    TSearchParametersLists fast = Criteria("word", o);
    TSearchParametersLists slow = fast;
    TSearchParameters& never = AddParameters(AddList(slow));
    never.Field = sfMedia;  // Dirs and Files clear: never holds
    TMoxLines a, b;
    ASSERT_TRUE(SearchCatalog(fast, {"C", base}, a));
    ASSERT_TRUE(SearchCatalog(slow, {"C", base}, b));
    // Two empty results would agree as well, so each position must find something.
    EXPECT_GT(a.size(), 0u);
    EXPECT_EQ(a.ToList(), b.ToList()) << int(position);
  }
}

TEST(CatalogSearchBadInput, LineLongerThanTheReadBlock) {
  test::TempDir dir;
  std::string base = dir / "Long";
  std::string name(3 << 20, 'a');
  // The extension is written .Cat here, and the search must find it as it finds .cat. Only the
  // last a of the 3 MiB name is followed by b, so the query ab is met at the very end of the name,
  // and a reader that cut the line would miss it.
  test::WriteFile(base + ".Cat", "\x1EM\r\n-\r\n-\r\n" + name + "b;1;2\r\nshort;1;2\r\n");
  test::WriteFile(base + ".tre", "");
  TMoxLines out;
  ASSERT_TRUE(SearchCatalog(Criteria("ab"), {"L", base}, out));
  ASSERT_EQ(out.size(), 1u);
  // After the name come b, the four bytes of ;1;2, a semicolon with an empty folder, a semicolon
  // with M and a semicolon with L: 10 bytes in all.
  EXPECT_EQ(out[0].size(), name.size() + 1 + 4 + 1 + 1 + 1 + 1 + 1);
}

TEST(SearchRequest, ChainsOfActionsAndTheResultTable) {
  test::TempDir dir;
  test::TestMedia m = Media("DISK");
  m.root = {FileLine("alpha.txt", 5000000000LL), FileLine("alpha.doc", 7), FolderLine("alpha"),
            FileLine("beta.txt", 3)};
  test::WriteCatalog(dir / "Catalogs/A", {m});
  TSearchRequest request;
  request.Catalogs = {{"A", dir / "Catalogs/A"}};
  TSearchOptions o;
  o.MultiWords = mwOr;
  request.Steps = {{TSearchAction::New, "alpha", o},
                   {TSearchAction::Filter, "*.txt", o},
                   {TSearchAction::Add, "beta", o}};
  TSearchRun run = RunSearchRequest(request);
  // New starts a list for alpha, Filter adds *.txt to that list and Add opens a second list. The
  // filter thus does not bind beta, while alpha.doc and the folder alpha drop out.
  ASSERT_EQ(run.Lists.size(), 2u);
  EXPECT_EQ(run.Lists[0].size(), 2u);
  EXPECT_EQ(Summary(run.Lines), (Texts{"alpha.txt||DISK|A", "beta.txt||DISK|A"}));
  EXPECT_EQ(run.TotalSize, 5000000003LL);
  EXPECT_EQ(ElapsedText(0.25), "0.25");
  EXPECT_EQ(ElapsedText(12.5), "12.50");
  EXPECT_EQ(ElapsedText(0), "0.00");

  TMoxTable table;
  SetupResultTable(table);
  table.SetLines(&run.Lines);
  table.SortBy(ResultColumnByName("size"));
  // Sorting by the same column again turns the order round, which brings the largest size to row
  // 0. The other spelling shows that column names ignore case.
  table.SortBy(ResultColumnByName("SIZE"));
  EXPECT_EQ(table.GetFieldText(1, 0), "5000000000");
  EXPECT_EQ(table.GetFieldText(4, 0), "");
  EXPECT_EQ(table.GetFieldText(3, 0), "DISK");
  EXPECT_EQ(ResultColumnByName("nope"), -1);
}

TEST(SearchRequest, TheTotalSizeOfHugeClaimedSizesStopsAtTheLargestValue) {
  // Sizes as a damaged catalog may hold them: each near 2^63 or longer.
  struct Case {
    // A D marks a folder and adds nothing. INT64_MAX - 1 plus 1 reaches the limit exactly, twice
    // INT64_MAX would pass it, and the long run of nines exceeds it alone; each gives INT64_MAX
    // instead of wrapping round to a negative total.
    std::vector<std::string> sizes;
    int64_t total;
  } cases[] = {
      {{PackNumber(INT64_MAX), PackNumber(INT64_MAX)}, INT64_MAX},
      {{PackNumber(INT64_MAX - 1), PackNumber(1), "D"}, INT64_MAX},
      {{PackDigits("99999999999999999999999"), PackNumber(5)}, INT64_MAX},
      {{PackNumber(5), "D", PackNumber(7)}, 12},
  };
  for (const Case& c : cases) {
    TMoxLines lines;
    for (const std::string& size : c.sizes) lines.Add("n;" + PackNumber(1) + ";" + size + ";;M;C");
    EXPECT_EQ(TotalResultSize(lines), c.total);
  }
}

}  // namespace
}  // namespace dorv

namespace dorv {
namespace {

// A catalog made on Windows (names in Windows-1252) and one made on Linux
// (UTF-8, one name decomposed) searched with queries typed in UTF-8. Each
// query runs with the fast pass (one word required of every list) and line by
// line; both must agree.
TEST(CatalogSearchNames, QueriesInUtf8FindEightBitAndUtf8Names) {
  test::TempDir dir;
  const std::string win = dir / "Win", lin = dir / "Lin";
  test::WriteCatalog(win, {test::Windows1252Media()});
  test::TestMedia linux = Media("Disk \xC3\xA9t\xC3\xA9");  // Disk été
  linux.root = {FileLine("caf\xC3\xA9.txt", 1),
                FileLine("cafe\xCC\x81-nfd.txt", 2),
                FileLine("CAFE.TXT", 3),
                FileLine("\xC3\xA9t\xC3\xA9.png", 4),
                FileLine("stra\xC3\x9F"
                         "e.jpg",
                         5),
                FileLine("strasse.txt", 6),
                FileLine("\xE2\x82\xAC.txt", 7)};
  test::WriteCatalog(lin, {linux});
  struct Case {
    const char* query;
    bool matchAccents;
    uint8_t field;
    Texts found;  // names, as stored, of both catalogs (in any order)
  } cases[] = {
      {"caf\xC3\xA9",
       false,
       sfName,
       {"Caf\xE9.txt", "caf\xC3\xA9.txt", "cafe\xCC\x81-nfd.txt", "CAFE.TXT"}},
      {"cafe",
       false,
       sfName,
       {"Caf\xE9.txt", "caf\xC3\xA9.txt", "cafe\xCC\x81-nfd.txt", "CAFE.TXT"}},
      // With accents, a decomposed name is compared composed (NFC).
      {"CAF\xC3\x89", true, sfName, {"Caf\xE9.txt", "caf\xC3\xA9.txt", "cafe\xCC\x81-nfd.txt"}},
      {"cafe", true, sfName, {"CAFE.TXT"}},
      {"ferias", false, sfName, {"F\xE9rias"}},  // found by its 'F', accented further on
      {"Stra\xC3\x9F"
       "e",
       false,
       sfName,
       {"Stra\xDF"
        "e.jpg",
        "stra\xC3\x9F"
        "e.jpg",
        "strasse.txt"}},
      {"\xE2\x82\xAC", false, sfName, {"\x80 5.txt", "\xE2\x82\xAC.txt"}},
      {"\xC3\xA9t\xC3\xA9", true, sfName, {"\xC9t\xE9.png", "\xC3\xA9t\xC3\xA9.png"}},
      {"ETE", false, sfName, {"\xC9t\xE9.png", "\xC3\xA9t\xC3\xA9.png"}},
      {"\xC3\xBC"
       "ber",
       true,
       sfName,
       {"\xDC"
        "ber.doc"}},
      {"FOTOS F\xC3\xA9RIAS",
       true,
       sfMedia,
       {"F\xE9rias", "Caf\xE9.txt",
        "\xDC"
        "ber.doc",
        "Stra\xDF"
        "e.jpg",
        "\x80 5.txt", "\xC9t\xE9.png"}},
      {"fotos ferias:\\ferias\\",
       false,
       sfPath,
       {"Stra\xDF"
        "e.jpg",
        "\x80 5.txt", "\xC9t\xE9.png"}},
      {"disk ete",
       false,
       sfMedia,
       {"caf\xC3\xA9.txt", "cafe\xCC\x81-nfd.txt", "CAFE.TXT", "\xC3\xA9t\xC3\xA9.png",
        "stra\xC3\x9F"
        "e.jpg",
        "strasse.txt", "\xE2\x82\xAC.txt"}},
  };
  for (const Case& c : cases) {
    TSearchOptions o;
    o.MultiWords = mwNormal;
    o.MatchAccents = c.matchAccents;
    o.Field = c.field;
    if (c.field != sfName) o.Position = poEqualTo;
    if (c.field == sfPath) o.Position = poStartsWith;
    TSearchParametersLists fast = Criteria(c.query, o);
    TSearchParametersLists slow = fast;
    AddParameters(AddList(slow)).Field = sfMedia;  // never holds: every line is looked at
    for (const auto* lists : {&fast, &slow}) {
      TSearchOutcome out = SearchCatalogs(*lists, {{"Win", win}, {"Lin", lin}}, {}, 1);
      Texts names;
      for (const std::string& l : out.Lines.ToList()) names.push_back(FirstField(l, ';'));
      Texts expected = c.found;
      std::sort(names.begin(), names.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names, expected) << c.query << (lists == &fast ? " (fast)" : " (line by line)");
    }
  }
}

}  // namespace

// Catalogs are written with lower-case extensions, so their files are found
// by name; only a name that is missing (the media folders file of a catalog
// without folder medias) needs the folder's listing, which is read once for
// all the catalogs of a settled folder, not once per file and catalog.
TEST_F(CatalogSearch, ManyCatalogsOfOneFolderListItOnce) {
  const std::string folder = dir_ / "Many";
  std::vector<TCatalogRef> catalogs;
  for (int i = 0; i < 40; ++i) {
    const std::string base = folder + "/c" + std::to_string(i);
    test::TestMedia m = Media("M" + std::to_string(i));
    m.root.push_back(FileLine("hit" + std::to_string(i), 1));
    test::WriteCatalog(base, {m});
    catalogs.push_back({"c" + std::to_string(i), base});
  }
  // Settled: last changed an hour ago.
  struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), old, 0), 0);
  const auto readsFor = [&](size_t count) {
    const uint64_t before = FolderListingsRead();
    std::vector<TCatalogRef> some(catalogs.begin(), catalogs.begin() + std::ptrdiff_t(count));
    EXPECT_EQ(SearchCatalogs(Criteria("hit"), some, {}, 1).Lines.size(), count);
    return FolderListingsRead() - before;
  };
  EXPECT_LE(readsFor(40), 1u);
  EXPECT_EQ(readsFor(10), 0u);
  // A change in the folder is seen at once.
  test::WriteFile(folder + "/c0.FOLDERS", "");
  EXPECT_EQ(ExistingFileIgnoringCase(folder + "/c0.folders"), folder + "/c0.FOLDERS");
}

}  // namespace dorv
