// The name index in segments: what each change of a catalog writes of its
// index, that a damaged or stale segment is never trusted, and that the
// answers stay those of the sequential search whatever the index's shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "CatalogWriter.h"
#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/program/kxProgram.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxIndexManifest.h"
#include "engine/search/kxNameIndex.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/search/kxSearchCriteria.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;
using test::TestMedia;
using Texts = std::vector<std::string>;

const char* const kWords[] = {"report", "Caf\xC3\xA9", "photo", "holiday", "zorblax", "2024"};
const char* const kQueries[] = {"report",  "cafe",        "photo holiday",
                                "zorblax", "report 2024", "nothing_like_it"};

// A media of about lines entries (well above the size below which
// neighbouring segments are always merged, 256 KiB together).
TestMedia BigMedia(const std::string& name, int lines, unsigned seed) {
  std::mt19937 rng(seed);
  auto entries = [&](int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      std::string entry = std::string(kWords[rng() % std::size(kWords)]) + "_" +
                          kWords[rng() % std::size(kWords)] + "_" + std::to_string(rng() % 100000) +
                          "_" + name + "_" + std::to_string(i) + ".jpg";
      out.push_back(rng() % 5 == 0 ? FolderLine(entry) : FileLine(entry, int64_t(rng() % 9000)));
    }
    return out;
  };
  TestMedia media(name);
  media.root = entries(lines / 4);
  media.blocks = {{"Photos", entries(lines / 4)},
                  {"Photos\\2024", entries(lines / 4)},
                  {"pack.zip", entries(lines / 4)}};
  return media;
}

TSearchParametersLists Words(std::string_view text) {
  TSearchParametersLists lists;
  NewSearch(lists, text, TSearchOptions{});
  return lists;
}

class IndexSegments : public ::testing::Test {
 protected:
  void SetUp() override { SetNameIndexesEnabled(true); }

  // Every query answers through the index, with the sequential answer.
  void ExpectIndexAnswers(const std::string& what, size_t queries = std::size(kQueries)) {
    ASSERT_EQ(NameIndexState(base), TIndexState::Ready) << what;
    for (const char* q : std::vector<const char*>(kQueries, kQueries + queries)) {
      const TSearchParametersLists lists = Words(q);
      TMoxLines indexed, sequential;
      bool truncated = false;
      EXPECT_EQ(SearchByNameIndex(lists, "Test", base, indexed, {}, SIZE_MAX, truncated),
                TIndexAnswer::Answered)
          << what << ": " << q;
      SetNameIndexesEnabled(false);
      SearchCatalog(lists, catalog, sequential);
      SetNameIndexesEnabled(true);
      EXPECT_EQ(indexed.ToList(), sequential.ToList()) << what << ": " << q;
    }
  }
  // The search's answer is the sequential one, through the index or not.
  void ExpectSameAnswers(const std::string& what, size_t queries = std::size(kQueries)) {
    for (const char* q : std::vector<const char*>(kQueries, kQueries + queries)) {
      const TSearchParametersLists lists = Words(q);
      TMoxLines viaSearch, sequential;
      SearchCatalog(lists, catalog, viaSearch);
      SetNameIndexesEnabled(false);
      SearchCatalog(lists, catalog, sequential);
      SetNameIndexesEnabled(true);
      EXPECT_EQ(viaSearch.ToList(), sequential.ToList()) << what << ": " << q;
    }
  }
  // The entries an index of these medias alone holds.
  int64_t EntriesOf(const std::vector<TestMedia>& medias) {
    const std::string other = dir / "Catalogs/Count";
    test::WriteCatalog(other, medias);
    return RebuildNameIndex(other).Entries;
  }
  // The hidden segment files beside the catalog.
  std::set<std::string> SegmentFiles(const std::string& basePath) {
    std::set<std::string> files;
    for (unsigned slot = 0; slot < kIndexSegmentSlots; ++slot) {
      if (PathExists(IndexSegmentFile(basePath, slot)))
        files.insert(IndexSegmentFile(basePath, slot));
    }
    return files;
  }
  std::set<std::string> NamedSegmentFiles() {
    TIndexManifest manifest;
    EXPECT_EQ(ReadIndexManifest(NameIndexPath(base), manifest), TManifestRead::Read);
    std::set<std::string> files;
    for (const auto& s : manifest.Segments) {
      if (s.Slot != kInlineSlot) files.insert(IndexSegmentFile(base, s.Slot));
    }
    return files;
  }

  test::TempDir dir;
  std::string base = dir / "Catalogs/Test";
  TCatalogRef catalog{"Test", base};
};

// Each change reads only the medias no segment describes any more; the
// answers stay the sequential search's after every one.
TEST_F(IndexSegments, AChangeIndexesOnlyTheMediasItTouches) {
  std::vector<TestMedia> medias = {BigMedia("Alpha", 16000, 1), BigMedia("Beta", 12000, 2)};
  const TestMedia gamma = BigMedia("Gamma", 9000, 3), delta = BigMedia("Delta", 7000, 4);
  TestMedia renamed = gamma;
  renamed.name = "Gamma renamed";
  struct Step {
    const char* what;
    std::function<void()> change;
    std::function<int64_t()> indexed;  // entries the change must read
    int64_t segments;
  };
  const Step steps[] = {
      {"the first index", [] {}, [&] { return EntriesOf(medias); }, 1},
      {"an add",
       [&] {
         medias.push_back(gamma);
         test::WriteCatalog(base, medias);
       },
       [&] { return EntriesOf({gamma}); }, 2},
      {"another add",
       [&] {
         medias.push_back(delta);
         test::WriteCatalog(base, medias);
       },
       [&] { return EntriesOf({delta}); }, 3},
      // The engine's deletion: every later section moves.
      {"a deletion",
       [&] {
         const TkxExtensionClassifier archives{{"ZIP"}};
         TkxCatalogBase catalogBase{archives};
         TkxMediaBase mediaBase;
         DeleteMedia(catalogBase, mediaBase, base, 1);
         medias.erase(medias.begin() + 1);
       },
       [] { return int64_t(0); }, 3},
      {"a rename",
       [&] {
         medias[1] = renamed;
         test::WriteCatalog(base, medias);
       },
       [&] { return EntriesOf({renamed}); }, 3},
      {"a media marked deleted",
       [&] {
         medias[2].deleted = true;
         test::WriteCatalog(base, medias);
       },
       [] { return int64_t(0); }, 2},
      {"nothing changed", [] {}, [] { return int64_t(0); }, 2},
  };
  test::WriteCatalog(base, medias);
  for (const Step& step : steps) {
    step.change();
    const int64_t expected = step.indexed();
    const TNameIndexBuilt built = RebuildNameIndex(base);
    EXPECT_EQ(built.Indexed, expected) << step.what;
    EXPECT_EQ(built.Segments, step.segments) << step.what;
    ExpectIndexAnswers(step.what);
    // Only the segments the manifest names are left.
    EXPECT_EQ(SegmentFiles(base), NamedSegmentFiles()) << step.what;
  }
}

// Adds one after the other: neighbours of about one size are merged, so the
// segments stay few and every entry is read again only a few times.
TEST_F(IndexSegments, ManyAddsStayFewSegments) {
  std::vector<TestMedia> medias;
  int64_t indexed = 0, entries = 0;
  for (int i = 0; i < 20; ++i) {
    medias.push_back(BigMedia("Disk" + std::to_string(i), 7000, unsigned(10 + i)));
    test::WriteCatalog(base, medias);
    const TNameIndexBuilt built = RebuildNameIndex(base);
    indexed += built.Indexed;
    entries = built.Entries;
    EXPECT_LE(built.Segments, 12) << i;
    EXPECT_EQ(SegmentFiles(base), NamedSegmentFiles()) << i;
  }
  ExpectIndexAnswers("20 adds");
  // Four at a time: each entry is read once, then at each merge of its run.
  EXPECT_LE(indexed, 4 * entries);
  EXPECT_GT(indexed, entries);
}

// A segment that fails a checksum, is cut, grows or is gone is never used:
// the search answers sequentially, and the next write mends it.
TEST_F(IndexSegments, ADamagedSegmentIsIgnoredAndRebuilt) {
  const std::vector<TestMedia> medias = {BigMedia("Alpha", 12000, 1), BigMedia("Beta", 12000, 2)};
  test::WriteCatalog(base, {medias[0]});
  RebuildNameIndex(base);
  test::WriteCatalog(base, medias);
  ASSERT_EQ(RebuildNameIndex(base).Segments, 2);
  const std::set<std::string> named = NamedSegmentFiles();
  ASSERT_EQ(named.size(), 2u);
  const std::string path = *named.rbegin();
  const std::string good = test::ReadFile(path);
  std::mt19937 rng(3);
  std::vector<std::pair<std::string, std::string>> cases;
  // Every byte of the header and the block table, some of the body.
  const size_t tableEnd = 128 + 4 * ((good.size() - 128) / 65536 + 1) + 4;
  for (size_t i = 0; i < tableEnd; ++i) {
    std::string flipped = good;
    flipped[i] ^= 0x20;
    cases.emplace_back("byte " + std::to_string(i) + " flipped", flipped);
  }
  for (int k = 0; k < 16; ++k) {
    std::string flipped = good;
    const size_t at = tableEnd + rng() % (good.size() - tableEnd);
    flipped[at] ^= 0x01;
    cases.emplace_back("byte " + std::to_string(at) + " flipped", flipped);
  }
  cases.emplace_back("cut by one", good.substr(0, good.size() - 1));
  cases.emplace_back("one byte more", good + '\0');
  cases.emplace_back("empty", "");
  for (const auto& [what, bytes] : cases) {
    test::WriteFile(path, bytes);
    const TIndexState state = NameIndexState(base);
    // Damage in the body shows when its block is read, by a search or a write.
    EXPECT_TRUE(state == TIndexState::Damaged || state == TIndexState::Ready) << what;
    // Found by a search, it is damaged from then on, and mended by the next write.
    TMoxLines out;
    bool truncated = false;
    if (state == TIndexState::Ready &&
        SearchByNameIndex(Words(kQueries[0]), "Test", base, out, {}, SIZE_MAX, truncated) ==
            TIndexAnswer::Unusable) {
      EXPECT_EQ(NameIndexState(base), TIndexState::Damaged) << what;
    }
    ExpectSameAnswers(what, 2);
    RebuildNameIndex(base);
    ExpectIndexAnswers(what + ", rebuilt", 2);
    EXPECT_EQ(SegmentFiles(base), NamedSegmentFiles()) << what;
    test::WriteFile(path, good);
    RebuildNameIndex(base);
  }
  std::filesystem::remove(*NamedSegmentFiles().begin());
  EXPECT_EQ(NameIndexState(base), TIndexState::Damaged);
  ExpectSameAnswers("a segment gone");
  EXPECT_EQ(RebuildNameIndex(base).Indexed, EntriesOf({medias[1]}));
  ExpectIndexAnswers("a segment gone, rebuilt");
}

// A segment that describes a media otherwise than its record now does (a
// table changed behind the index's back) is not used for it.
TEST_F(IndexSegments, ASegmentOfAnotherStateOfItsMediaIsStale) {
  std::vector<TestMedia> medias = {BigMedia("Alpha", 12000, 1), BigMedia("Beta", 12000, 2)};
  test::WriteCatalog(base, {medias[0]});
  RebuildNameIndex(base);
  test::WriteCatalog(base, medias);
  RebuildNameIndex(base);
  // The manifest resealed for the new table, the segments left as they were.
  TIndexManifest manifest;
  ASSERT_EQ(ReadIndexManifest(NameIndexPath(base), manifest), TManifestRead::Read);
  medias[1].record.Comments = "changed";
  test::WriteCatalog(base, medias);
  TCatalogNow now;
  ASSERT_TRUE(ReadCatalogNow(base, now));
  manifest.Fingerprint = now.Fingerprint;
  test::WriteFile(NameIndexPath(base), EncodeIndexManifest(manifest));
  EXPECT_EQ(NameIndexState(base), TIndexState::Stale);
  ExpectSameAnswers("a media's record changed");
  EXPECT_EQ(RebuildNameIndex(base).Indexed, EntriesOf({medias[1]}));
  ExpectIndexAnswers("rebuilt");
}

// A write that fails at any step leaves the old index whole (its manifest,
// and the segments it names), or the new one.
TEST_F(IndexSegments, AFailedAddLeavesTheOldIndexOrTheNewOne) {
  std::vector<TestMedia> medias = {BigMedia("Alpha", 12000, 1)};
  for (const TestMedia& more : {BigMedia("Beta", 12000, 2), BigMedia("Gamma", 9000, 3)}) {
    test::WriteCatalog(base, medias);
    RebuildNameIndex(base);
    medias.push_back(more);
  }
  test::WriteCatalog(base, medias);
  ASSERT_EQ(RebuildNameIndex(base).Segments, 3);
  const std::string old = test::ReadFile(NameIndexPath(base));
  const std::set<std::string> oldSegments = NamedSegmentFiles();
  medias.push_back(BigMedia("Delta", 8000, 4));
  test::WriteCatalog(base, medias);
  for (size_t budget = 0;; budget += 40000) {
    test::TFullDisk disk(budget);
    bool done = false;
    try {
      RebuildNameIndex(base, disk);
      done = true;
    } catch (const EInOutError&) {
    }
    if (done) break;
    EXPECT_EQ(test::ReadFile(NameIndexPath(base)), old) << budget;
    EXPECT_EQ(NameIndexState(base), TIndexState::Stale) << budget;
    for (const std::string& f : oldSegments) EXPECT_TRUE(PathExists(f)) << f << budget;
    ExpectSameAnswers("budget " + std::to_string(budget));
  }
  ExpectIndexAnswers("written");
  EXPECT_EQ(SegmentFiles(base), NamedSegmentFiles());
  for (const auto& e : std::filesystem::directory_iterator(dir / "Catalogs")) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// The segments go wherever their catalog goes, and with it.
TEST_F(IndexSegments, TravelWithTheirCatalog) {
  test::WriteCatalog(base, {BigMedia("Alpha", 12000, 1)});
  RebuildNameIndex(base);
  test::WriteCatalog(base, {BigMedia("Alpha", 12000, 1), BigMedia("Beta", 12000, 2)});
  ASSERT_EQ(RebuildNameIndex(base).Segments, 2);
  ASSERT_FALSE(SegmentFiles(base).empty());
  std::filesystem::create_directories(dir / "Catalogs/Music");
  test::WriteFile(dir / "Catalogs/Music/CatFolder.ini", "[CatFolder]\r\nCatFolder=\r\n");
  // A segment left by a catalog that once had the name there is no obstacle.
  test::WriteFile(IndexSegmentFile(dir / "Catalogs/Music/Test", 5), "left over");
  TkxProgram program(dir.Path(), nullptr, std::string(), false);
  TkxCatFolder& root = program.CatalogsRoot();
  root.LoadCatalogFromDisk();
  auto* music = dynamic_cast<TkxCatFolder*>(root.FindByPathName("Catalogs\\Music"));
  ASSERT_NE(music, nullptr);
  root.FindByPathName("Catalogs\\Test")->MoveToFolder(*music);
  const std::string moved = dir / "Catalogs/Music/Test";
  EXPECT_TRUE(SegmentFiles(base).empty());
  base = moved;
  catalog.BasePath = moved;
  ExpectIndexAnswers("moved");
  root.LoadCatalogFromDisk();
  root.FindByPathName("Catalogs\\Music\\Test")->RenameOnDisk("Renamed");
  EXPECT_TRUE(SegmentFiles(moved).empty());
  base = dir / "Catalogs/Music/Renamed";
  catalog.BasePath = base;
  ExpectIndexAnswers("renamed");
  root.LoadCatalogFromDisk();
  root.FindByPathName("Catalogs\\Music\\Renamed")->DeleteFromDisk();
  EXPECT_TRUE(SegmentFiles(base).empty());
  EXPECT_FALSE(PathExists(NameIndexPath(base)));
}

}  // namespace
}  // namespace dorv
