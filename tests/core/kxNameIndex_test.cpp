/*
 * Builds catalogs on disk, indexes them and compares what the index answers with the sequential
 * search. The fixture writes a catalog without an index, so a test calls RebuildNameIndex or
 * queues a background rebuild before it expects the state Ready. Whether indexes are used is one
 * switch the tests share: Sequential turns it off for the reference answer, then on again. Other
 * tests alter, cut or move files under a built index, then look at the state, the answers and the
 * files left. Queued rebuilds must be waited for before the files tell anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "CatalogWriter.h"
#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/program/kxProgram.h"
#include "engine/search/kxCrc32.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/search/kxIndexedSearch.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/search/kxSearchCriteria.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;
using test::TestMedia;
using Texts = std::vector<std::string>;

// Name parts: ASCII, UTF-8 with accents (composed and decomposed), 'ß', and
// letters every name is likely to share, so that words hit many names.
const char* const kParts[] = {"report",
                              "Caf\xC3\xA9",
                              "cafe",
                              "CAF",
                              "e\xCC\x81t\xC3\xA9",
                              ("Stra\xC3\x9F"
                               "e"),
                              "strasse",
                              "_",
                              " ",
                              ".jpg",
                              ".JPG",
                              "ab",
                              "abc",
                              "2024",
                              "x",
                              "\xC3\x89T\xC3\x89",
                              "photo",
                              "ph"};
// Windows-1252 names (not valid UTF-8): Café, Straße, Été.
const char* const kCp1252[] = {"Caf\xE9",
                               ("Stra\xDF"
                                "e"),
                               "\xC9t\xE9", "caf\xC9"};

// Joins one to four parts. About one part in eight comes from the Windows-1252 list, so a single
// name may mix valid UTF-8 with bytes that are not.
std::string RandomName(std::mt19937& rng) {
  std::string name;
  const int parts = 1 + int(rng() % 4);
  for (int i = 0; i < parts; ++i) {
    if (rng() % 8 == 0) {
      name += kCp1252[rng() % std::size(kCp1252)];
    } else {
      name += kParts[rng() % std::size(kParts)];
    }
  }
  return name;
}

std::vector<std::string> RandomLines(std::mt19937& rng, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const std::string name = RandomName(rng) + std::to_string(i);
    lines.push_back(rng() % 4 == 0 ? FolderLine(name) : FileLine(name, int64_t(rng() % 5000)));
  }
  return lines;
}

// Three live medias (one with an archive's entries) and a deleted one.
std::vector<TestMedia> RandomMedias(unsigned seed) {
  // The same seed gives the same medias each time. StaleIndexIsNotUsed counts on this when it asks
  // for seed 7 again to get what SetUp wrote.
  std::mt19937 rng(seed);
  std::vector<TestMedia> medias;
  for (int m = 0; m < 4; ++m) {
    TestMedia media(m == 1 ? "Caf\xC3\xA9 disc" : "Disk" + std::to_string(m));
    media.deleted = m == 2;
    media.root = RandomLines(rng, 30);
    // With the 30 lines of the root, each media has 30 + 30 + 20 + 15 + 10 = 105 lines, in nested
    // folders and inside an archive as well.
    media.blocks = {{"Photos", RandomLines(rng, 30)},
                    {"Photos\\Caf\xC3\xA9", RandomLines(rng, 20)},
                    {"pack.zip", RandomLines(rng, 15)},
                    {"pack.zip\\inner", RandomLines(rng, 10)}};
    medias.push_back(std::move(media));
  }
  return medias;
}

// The reference answer. SearchCatalog may use an index while the switch is on, so it is off for
// this one call. The switch is on at return whatever it was before: a test that needs it off must
// turn it off again after calling this.
TMoxLines Sequential(const TSearchParametersLists& lists, const TCatalogRef& catalog) {
  SetNameIndexesEnabled(false);
  TMoxLines out;
  SearchCatalog(lists, catalog, out);
  SetNameIndexesEnabled(true);
  return out;
}

// Each test gets a fixture of its own, hence a fresh folder with the four medias of seed 7 and no
// index yet.
class NameIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNameIndexesEnabled(true);
    test::WriteCatalog(base, RandomMedias(7));
  }
  // Runs after a failed assertion too, so a test that ends with the switch off does not change the
  // next one.
  void TearDown() override { SetNameIndexesEnabled(true); }

  // The answer through the index, which must be the one it gives.
  TMoxLines Indexed(const TSearchParametersLists& lists, TIndexAnswer expected) {
    TMoxLines out;
    bool truncated = false;
    EXPECT_EQ(
        SearchByNameIndex(lists, catalog.Name, catalog.BasePath, out, {}, SIZE_MAX, truncated),
        expected);
    // SIZE_MAX sets no real limit on the lines, so an answer reported as cut would be wrong here.
    EXPECT_FALSE(truncated);
    return out;
  }
  // Goes through the ordinary search with the switch on, so it holds whether the index is ready,
  // stale, damaged or absent. The lists are compared element by element: the order of the lines
  // counts as well as their content.
  void ExpectSameAnswers(const TSearchParametersLists& lists, const std::string& what) {
    TMoxLines viaSearch;
    SearchCatalog(lists, catalog, viaSearch);
    EXPECT_EQ(viaSearch.ToList(), Sequential(lists, catalog).ToList()) << what;
  }

  // Keep this order: members are initialised as declared, base needs dir and catalog needs base.
  test::TempDir dir;
  std::string base = dir / "Catalogs/Test";
  TCatalogRef catalog{"Test", base};
};

TSearchParametersLists Words(std::string_view text, const TSearchOptions& options = {}) {
  TSearchParametersLists lists;
  NewSearch(lists, text, options);
  return lists;
}

// Draws 600 queries from a fixed seed, so a failing query number comes back on the next run. Each
// one is checked straight through the index and through the ordinary search; those the index
// answers are also asked with a limit of three lines.
TEST_F(NameIndex, RandomQueriesAnswerAsTheSequentialSearch) {
  RebuildNameIndex(base);
  ASSERT_EQ(NameIndexState(base), TIndexState::Ready);
  std::mt19937 rng(42);
  const char* const words[] = {"cafe",
                               "CAF\xC3\x89",
                               "caf\xC3\xA9",
                               "strasse",
                               ("STRA\xC3\x9F"
                                "E"),
                               "*.jpg",
                               "ab*",
                               "*abc",
                               "report*",
                               "\xC3\xA9t\xC3\xA9",
                               "ete",
                               "abc 2024",
                               "x.jpg",
                               "photo",
                               "zzz",
                               "*.*",
                               "ph",
                               "e\xCC\x81t"};
  int answered = 0;
  for (int q = 0; q < 600; ++q) {
    TSearchOptions options;
    options.Position = uint8_t(rng() % 4);
    options.MultiWords = uint8_t(rng() % 3);
    options.MatchAccents = rng() % 2;
    options.Dirs = rng() % 4 != 0;
    options.Files = rng() % 4 != 0;
    options.Dont = rng() % 10 == 0;
    // About one query in eight looks at another field than the name. The index may decline such a
    // query, but if it answers, the answer has to be right.
    options.Field = rng() % 8 == 0 ? uint8_t(1 + rng() % 2) : uint8_t(sfName);
    if (rng() % 6 == 0) options.Limits.MaxSize = int64_t(rng() % 3000);
    if (rng() % 10 == 0) options.Limits.Pattern = "^c";
    std::string text = words[rng() % std::size(words)];
    if (rng() % 3 == 0) text += std::string(" ") + words[rng() % std::size(words)];
    TSearchParametersLists lists;
    NewSearch(lists, text, options);
    if (rng() % 4 == 0) {  // a second step: add or filter with another word
      TSearchOptions more = options;
      more.Position = poContains;
      const std::string word = words[rng() % std::size(words)];
      if (rng() % 2) {
        AddSearch(lists, word, more);
      } else {
        // A filter names the list it narrows by its position, here the last one.
        FilterSearch(lists, int(lists.size()) - 1, word, more);
      }
    }
    const std::string what = "query " + std::to_string(q) + ": " + text;
    // Taken before the index is asked; Sequential leaves the switch on, which the next search
    // needs.
    const TMoxLines expected = Sequential(lists, catalog);
    TMoxLines out;
    bool truncated = false;
    const TIndexAnswer answer =
        SearchByNameIndex(lists, catalog.Name, catalog.BasePath, out, {}, SIZE_MAX, truncated);
    if (answer == TIndexAnswer::Answered) {
      ++answered;
      EXPECT_EQ(out.ToList(), expected.ToList()) << what;
      // At most n lines: the first n of the answer, and told so.
      const TIndexedOutcome few = SearchCatalogsIndexed(lists, {catalog}, 3);
      // With 5 expected lines, the first 3 come back and Truncated is set. With exactly 3, all 3
      // come back and it is not: reaching the limit is not yet a cut.
      const size_t shown = std::min<size_t>(3, expected.size());
      ASSERT_EQ(few.Lines.size(), shown) << what;
      for (size_t i = 0; i < shown; ++i) EXPECT_EQ(few.Lines[i], expected[i]) << what;
      EXPECT_EQ(few.Truncated, expected.size() > 3) << what;
    } else {
      // The index was just built, so declining the query is the only other answer allowed;
      // Unusable fails here. The output must still be empty, or a sequential pass filling it
      // afterwards would add to partial lines.
      EXPECT_EQ(answer, TIndexAnswer::CannotNarrow) << what;
      EXPECT_TRUE(out.empty());
    }
    ExpectSameAnswers(lists, what);
  }
  // Most queries name a word the index can narrow by.
  EXPECT_GT(answered, 300);
}

// CannotNarrow differs from Unusable: the index is in order, but the query gives it no way to pick
// out the lines worth reading.
TEST_F(NameIndex, ShortWordsAndFolderSizesAreLeftToTheSequentialPass) {
  RebuildNameIndex(base);
  // Two letters are too few to look up; the three of "aaa" in the next test are enough.
  Indexed(Words("ab"), TIndexAnswer::CannotNarrow);
  // One list with a long word, the other (OR) with a short one.
  TSearchOptions either;
  either.MultiWords = mwOr;
  // A name may match by "ab" alone, so looking up "report" would miss lines.
  Indexed(Words("report ab", either), TIndexAnswer::CannotNarrow);
  TSearchOptions bigFolders;
  // Folders are still searched here, so the size limit applies to them too, and the index leaves
  // that to the sequential pass.
  bigFolders.Limits.MinSize = 1;
  Indexed(Words("photo", bigFolders), TIndexAnswer::CannotNarrow);
  bigFolders.Dirs = false;  // files only: their own sizes
  Indexed(Words("photo", bigFolders), TIndexAnswer::Answered);
  const TIndexedOutcome outcome = SearchCatalogsIndexed(Words("ab"), {catalog, catalog}, 10);
  // Unindexed holds positions in the list of catalogs passed in, not names, so the same catalog
  // given twice is reported as 0 and 1.
  EXPECT_EQ(outcome.Unindexed, (std::vector<size_t>{0, 1}));
}

// Both names contain "aaa", so the index cannot rule them out before the pattern is tried. A run
// of 40 letters can be split among the nested repeats in 2^39 ways, and the final "!" makes each
// of them fail, so a matcher that tried them all would not finish in useful time.
TEST_F(NameIndex, ExponentialPatternStaysBoundedThroughTheIndex) {
  TestMedia m("Disk");
  m.root = {FileLine(std::string(40, 'a') + "!", 1), FileLine("aaab", 1)};
  test::WriteCatalog(dir / "Catalogs/Evil", {m});
  const TCatalogRef evil{"Evil", dir / "Catalogs/Evil"};
  RebuildNameIndex(evil.BasePath);
  TSearchOptions options;
  options.Limits.Pattern = "^(a+)+$";
  const TSearchParametersLists lists = Words("aaa", options);
  TMoxLines out;
  bool truncated = false;
  EXPECT_EQ(SearchByNameIndex(lists, evil.Name, evil.BasePath, out, {}, SIZE_MAX, truncated),
            TIndexAnswer::Answered);
  EXPECT_EQ(out.ToList(), Sequential(lists, evil).ToList());
}

// What a writer can leave behind: another media, one fewer, or a table of the
// same size that says something else. None of these may be answered from
// the index built before.
TEST_F(NameIndex, StaleIndexIsNotUsed) {
  // The change is kept as a function because it has to run after the index is built, not while the
  // table of cases is set up.
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  std::vector<TestMedia> medias = RandomMedias(7);
  TestMedia extra("Extra");
  extra.root = {FileLine("report_new.txt", 1)};
  const Change changes[] = {
      {"a media added",
       [&] {
         // Works on a copy: medias must stay as it is, since later rounds start from it.
         auto more = medias;
         more.push_back(extra);
         test::WriteCatalog(base, more);
       }},
      {"a media deleted",
       [&] { test::WriteCatalog(base, std::vector<TestMedia>(medias.begin() + 1, medias.end())); }},
      {"same sizes, another table",
       [&] {
         std::string table = test::ReadFile(base + ".dat");
         // Flipping one bit leaves the length of the table unchanged, so comparing file sizes
         // alone would not notice this change.
         table[table.size() - 20] ^= 0x01;  // a byte of the last record's comments or counters
         test::WriteFile(base + ".dat", table);
       }},
  };
  for (const Change& change : changes) {
    // Undoes the change of the round before, so each case starts from the same catalog with a
    // fresh index.
    test::WriteCatalog(base, medias);
    RebuildNameIndex(base);
    ASSERT_EQ(NameIndexState(base), TIndexState::Ready) << change.what;
    change.apply();
    EXPECT_EQ(NameIndexState(base), TIndexState::Stale) << change.what;
    Indexed(Words("report"), TIndexAnswer::Unusable);
    // Has to come before the rebuild: this is the moment when the old index lies beside a newer
    // catalog.
    ExpectSameAnswers(Words("report"), change.what);
    RebuildNameIndex(base);
    EXPECT_EQ(NameIndexState(base), TIndexState::Ready) << change.what;
    ExpectSameAnswers(Words("report"), change.what);
  }
}

// The catalog is kept to three entries because the index is written, checked and searched once for
// each of its bytes, and again for each shorter length.
TEST_F(NameIndex, DamagedIndexIsIgnoredAndRebuilt) {
  TestMedia m("Disk");
  m.root = {FileLine("report.txt", 1), FolderLine("Photos")};
  m.blocks = {{"Photos", {FileLine("report2.jpg", 2)}}};
  test::WriteCatalog(base, {m});
  RebuildNameIndex(base);
  const std::string path = NameIndexPath(base);
  const std::string good = test::ReadFile(path);
  const TSearchParametersLists lists = Words("report");
  // Taken while the index is whole; both matches, one in the root and one in Photos, must still be
  // found after each kind of damage.
  const Texts expected = Sequential(lists, catalog).ToList();
  ASSERT_EQ(expected.size(), 2u);
  auto check = [&](const std::string& bytes, const std::string& what) {
    test::WriteFile(path, bytes);
    EXPECT_EQ(NameIndexState(base), TIndexState::Damaged) << what;
    TMoxLines out;
    SearchCatalog(lists, catalog, out);
    EXPECT_EQ(out.ToList(), expected) << what;
  };
  for (size_t i = 0; i < good.size(); ++i) {
    std::string flipped = good;
    flipped[i] ^= 0x20;
    check(flipped, "byte " + std::to_string(i) + " flipped");
  }
  // Starts at length 0, so an empty index file counts as damaged, not as missing.
  for (size_t n = 0; n < good.size(); ++n) check(good.substr(0, n), "cut to " + std::to_string(n));
  check(good + '\0', "one byte more");
  RebuildNameIndex(base);
  // The rebuild starts from the damaged file and gives the same bytes as the first build, so the
  // content must depend on the catalog alone, not on the time or on what was there before.
  EXPECT_EQ(test::ReadFile(path), good);
  EXPECT_EQ(NameIndexState(base), TIndexState::Ready);
}

// What the search window does after a search: the catalogs whose index is
// missing or damaged get one on the engine's worker, the others are left.
TEST_F(NameIndex, BackgroundRebuildsMendMissingAndDamagedIndexes) {
  const std::string other = dir / "Catalogs/Other";
  test::WriteCatalog(other, {RandomMedias(3)[0]});
  const TCatalogRef others{"Other", other};
  SetNameIndexesEnabled(false);
  RebuildIndexesInBackground({catalog, others});
  // Without this wait, a missing file could just mean that the worker had not come to it yet.
  WaitForBackgroundRebuilds();
  EXPECT_FALSE(PathExists(NameIndexPath(base)));
  SetNameIndexesEnabled(true);
  RebuildNameIndex(other);
  // Drops the first byte, which shifts all that follows. Now base has no index and Other has a
  // damaged one, the two cases the worker should mend.
  test::WriteFile(NameIndexPath(other), test::ReadFile(NameIndexPath(other)).substr(1));
  ASSERT_EQ(NameIndexState(other), TIndexState::Damaged);
  // The third catalog does not exist. The worker has to pass over it without leaving an index or a
  // lock file under its name.
  RebuildIndexesInBackground({catalog, others, {"Gone", dir / "Catalogs/Gone"}});
  WaitForBackgroundRebuilds();
  EXPECT_EQ(NameIndexState(base), TIndexState::Ready);
  EXPECT_EQ(NameIndexState(other), TIndexState::Ready);
  EXPECT_FALSE(PathExists(dir / "Catalogs/Gone.idx"));
  EXPECT_FALSE(PathExists(dir / "Catalogs/.Gone.lock"));
}

// The optional third argument is the checksum of the bytes before, so a text may be summed in
// pieces: "1234" and then "56789" gives the value of "123456789".
TEST(NameIndexChecksum, IsCrc32c) {
  // The check value of CRC-32C, whichever way this processor computes it.
  EXPECT_EQ(Crc32("123456789", 9), 0xE3069283u);
  EXPECT_EQ(Crc32("56789", 5, Crc32("1234", 4)), 0xE3069283u);
  const std::string long_(1000, 'x');
  // Split after 3 bytes, so the second piece starts at another alignment than the whole buffer and
  // is still long, 997 bytes.
  EXPECT_EQ(Crc32(long_.data() + 3, 997, Crc32(long_.data(), 3)), Crc32(long_.data(), 1000));
}

// The header has its version at byte 8 and, at byte 124, the checksum of the 124 bytes before it.
// The version must be changed first, as the checksum covers it.
TEST_F(NameIndex, IndexOfAnotherVersionIsIgnored) {
  RebuildNameIndex(base);
  std::string bytes = test::ReadFile(NameIndexPath(base));
  const uint32_t version = kNameIndexVersion + 1;
  std::memcpy(bytes.data() + 8, &version, 4);
  // Its header checksum made right, so only the version tells it apart.
  const uint32_t crc = Crc32(bytes.data(), 124);
  std::memcpy(bytes.data() + 124, &crc, 4);
  test::WriteFile(NameIndexPath(base), bytes);
  EXPECT_EQ(NameIndexState(base), TIndexState::Damaged);
  Indexed(Words("report"), TIndexAnswer::Unusable);
}

// A write that fails at any step (a crash there leaves the same files):
// either the old index stays whole, or the new one is there whole.
TEST_F(NameIndex, FailedWriteLeavesTheOldIndexOrTheNewOne) {
  // The old index knows one media and the catalog then gets four, so the old index is stale, but
  // whole, all through the loop.
  test::WriteCatalog(base, {RandomMedias(7)[0]});
  RebuildNameIndex(base);
  const std::string old = test::ReadFile(NameIndexPath(base));
  test::WriteCatalog(base, RandomMedias(7));
  // The loop has no bound of its own: it ends when the budget, 0, 97, 194 and so on, is enough for
  // the whole write. The small step makes the failure fall at many different points.
  for (size_t budget = 0;; budget += 97) {
    test::TFullDisk disk(budget);
    bool done = false;
    try {
      RebuildNameIndex(base, disk);
      done = true;
    } catch (const EInOutError&) {
    }
    const std::string now = test::ReadFile(NameIndexPath(base));
    if (!done) {
      // Compared byte by byte: a failed write may not touch the index in place, not even one that
      // is already stale.
      EXPECT_EQ(now, old) << budget;
      EXPECT_EQ(NameIndexState(base), TIndexState::Stale) << budget;
      ExpectSameAnswers(Words("report"), "budget " + std::to_string(budget));
      continue;
    }
    EXPECT_EQ(NameIndexState(base), TIndexState::Ready);
    break;
  }
  // No temporary file is left beside the catalog.
  for (const auto& e : std::filesystem::directory_iterator(dir / "Catalogs")) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// Covers both sides of the switch: while it is off no index is written, and one that is already
// there is not read.
TEST_F(NameIndex, SettingOffWritesAndReadsNoIndex) {
  SetNameIndexesEnabled(false);
  RefreshIndexInBackground(base);
  WaitForBackgroundRebuilds();
  EXPECT_FALSE(PathExists(NameIndexPath(base)));
  EXPECT_EQ(NameIndexState(base), TIndexState::Off);
  SetNameIndexesEnabled(true);
  RefreshIndexInBackground(base);
  WaitForBackgroundRebuilds();
  EXPECT_EQ(NameIndexState(base), TIndexState::Ready);
  // A good index now lies on disk, so Off and Unusable below come from the switch and not from a
  // missing file.
  SetNameIndexesEnabled(false);
  EXPECT_EQ(IndexStateOf(catalog), TIndexState::Off);
  Indexed(Words("report"), TIndexAnswer::Unusable);
  const TIndexedOutcome outcome = SearchCatalogsIndexed(Words("report"), {catalog}, 10);
  EXPECT_EQ(outcome.Unindexed, std::vector<size_t>{0});

  test::WriteFile(dir / "Dorv.Ini", "[Dorv]\r\nNameIndex=0\r\n");
  EXPECT_FALSE(LoadNameIndexSetting(dir.Path()));
  test::WriteFile(dir / "Dorv.Ini", "[Dorv]\r\nNameIndex=1\r\n");
  EXPECT_TRUE(LoadNameIndexSetting(dir.Path()));
  // Where there is no settings file, indexes are on.
  EXPECT_TRUE(LoadNameIndexSetting(dir / "nowhere"));
}

// The index goes wherever its catalog goes, and with it.
TEST_F(NameIndex, TravelsWithItsCatalog) {
  RebuildNameIndex(base);
  // The folder must be there before the tree is loaded, as the lookups below go through the loaded
  // tree.
  std::filesystem::create_directories(dir / "Catalogs/Music");
  test::WriteFile(dir / "Catalogs/Music/CatFolder.ini", "[CatFolder]\r\nCatFolder=\r\n");
  TkxProgram program(dir.Path(), nullptr, std::string(), false);
  TkxCatFolder& root = program.CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* test = root.FindByPathName("Catalogs\\Test");
  auto* music = dynamic_cast<TkxCatFolder*>(root.FindByPathName("Catalogs\\Music"));
  // The cast gives null if Music was not loaded as a folder, so both pointers are checked before
  // the move uses them.
  ASSERT_TRUE(test != nullptr && music != nullptr);
  test->MoveToFolder(*music);
  const std::string moved = dir / "Catalogs/Music/Test";
  EXPECT_FALSE(PathExists(NameIndexPath(base)));
  // Ready at the new place with no rebuild in between: the index must not depend on the path it
  // was built under.
  EXPECT_EQ(NameIndexState(moved), TIndexState::Ready);
  // The tree is read again and the catalog looked up by its new path; the earlier pointer is not
  // used after the reload.
  root.LoadCatalogFromDisk();
  root.FindByPathName("Catalogs\\Music\\Test")->DeleteFromDisk();
  EXPECT_FALSE(PathExists(NameIndexPath(moved)));
  EXPECT_FALSE(PathExists(moved + ".cat"));
}

// A writer's change queues the rebuild of its index on the worker; moving or
// deleting the catalog right after never leaves an index where it was.
TEST_F(NameIndex, AQueuedRebuildNeverWritesWhereItsCatalogWas) {
  std::filesystem::create_directories(dir / "Catalogs/Music");
  test::WriteFile(dir / "Catalogs/Music/CatFolder.ini", "[CatFolder]\r\nCatFolder=\r\n");
  TkxProgram program(dir.Path(), nullptr, std::string(), false);
  TkxCatFolder& root = program.CatalogsRoot();
  const std::string moved = dir / "Catalogs/Music/Test";
  // Big enough that the rebuild is often under way when the files go.
  std::mt19937 rng(5);
  TestMedia big("Big");
  big.root = RandomLines(rng, 20000);
  // How far the worker gets before the move differs from run to run, so the race is tried ten
  // times. Each round writes the catalog anew at base, since the round before ended by deleting
  // it.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    test::WriteCatalog(base, {big});
    root.LoadCatalogFromDisk();
    RefreshIndexInBackground(base);
    auto* music = dynamic_cast<TkxCatFolder*>(root.FindByPathName("Catalogs\\Music"));
    root.FindByPathName("Catalogs\\Test")->MoveToFolder(*music);
    // Queues a second rebuild for the new place, so that the deletion races with the worker just
    // as the move did.
    RefreshIndexInBackground(moved);
    root.LoadCatalogFromDisk();
    root.FindByPathName("Catalogs\\Music\\Test")->DeleteFromDisk();
    // The checks mean something only once the worker is idle; before that, a late write could
    // still bring an index back.
    WaitForBackgroundRebuilds();
    EXPECT_FALSE(PathExists(NameIndexPath(base)));
    EXPECT_FALSE(PathExists(NameIndexPath(moved)));
  }
}

}  // namespace
}  // namespace dorv
