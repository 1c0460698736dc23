#include "engine/explorer/kxSizeMap.h"

#include <gtest/gtest.h>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/store/kxCatalogBase.h"

using dorv::test::FileLine;
using dorv::test::FolderLine;

namespace dorv {
namespace {

class SizeMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = dir / "Catalogs/Test";
    // The explorer's sample media without its two folders that differ only
    // in case, which the folder index holds once.
    test::TestMedia m{"CD1"};
    m.root = {FolderLine("Data"), FolderLine("Empty"), FileLine("readme.txt", 1000)};
    m.blocks = {
        {"Data",
         {FolderLine("Photos"), FileLine("backup.zip", 1048576), FileLine("a.bin", 524288)}},
        {"Data\\backup.zip", {FolderLine("docs"), FileLine("z.txt", 10)}},
        {"Data\\backup.zip\\docs", {FileLine("d1.txt", 5)}},
        {"Data\\Photos", {FileLine("p1.jpg", 100), FileLine("p2.jpg", 200)}},
        {"Empty", {}}};
    // The catalog must be written first, because the returned record holds the offsets with which
    // LoadIndex finds this media's index.
    records = test::WriteCatalog(base, {m});
    catalog.SetBaseName(base);
    tree.LoadIndex(records[0].TreStart, records[0].TreEnd, records[0].CatEnd);
    tree.BuildMediaTree("CD1");
  }
  // "name bytes kind parent-name" per entry, in the map's order.
  std::string Summary() const {
    std::string out;
    // A negative Parent marks an entry directly below the folder asked for, so it is printed
    // without "in".
    for (const auto& e : map.Entries()) {
      out += (out.empty() ? "" : ", ") + e.Name + " " + std::to_string(e.Bytes) + " " +
             std::string(FileKindKey(e.Kind)) + (e.IsFolder ? " open" : "") +
             (e.Parent >= 0 ? " in " + map.Entries()[size_t(e.Parent)].Name : "");
    }
    return out;
  }
  test::TempDir dir;
  // Declared before catalog and tree because both are constructed from it, and members are
  // initialised in order of declaration.
  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase catalog{archives};
  TkxMediaTree tree{catalog, archives};
  std::vector<MediaRecord> records;
  TkxSizeMap map;
};

TEST_F(SizeMapTest, FoldersAndArchivesOpenToTheLevelsAsked) {
  struct Case {
    const char* folder;
    int levels;
    const char* entries;
  };
  const Case cases[] = {
      {"", 1, "Data 1573164 other open, Empty 0 other open, readme.txt 1000 document"},
      {"Data", 2,
       "backup.zip 1048576 archive open, Photos 300 other open, a.bin 524288 other, "
       "docs 5 other open in backup.zip, z.txt 10 document in backup.zip, "
       "p1.jpg 100 image in Photos, p2.jpg 200 image in Photos"},
      {"Data\\backup.zip", 1, "docs 5 other open, z.txt 10 document"},
      {"Missing", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    map.Build(tree, catalog, c.folder, c.levels);
    EXPECT_EQ(Summary(), c.entries);
  }
}

TEST_F(SizeMapTest, ChildrenNestInsideTheirFolderAndAPointFindsTheDeepest) {
  map.Build(tree, catalog, "Data", 3);
  map.Layout({0, 0, 400, 300}, 4);
  const auto& entries = map.Entries();
  const auto& rects = map.Rects();
  int p2 = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].Name == "p2.jpg") p2 = int(i);
    if (entries[i].Parent < 0 || rects[i].Area() == 0) continue;
    const TkxMapRect& outer = rects[size_t(entries[i].Parent)];
    EXPECT_GE(rects[i].X, outer.X + 4 - 1e-9) << entries[i].Name;
    EXPECT_LE(rects[i].X + rects[i].W, outer.X + outer.W - 4 + 1e-9) << entries[i].Name;
  }
  ASSERT_GE(p2, 0);
  const TkxMapRect& r = rects[size_t(p2)];
  if (r.Area() > 0) {
    EXPECT_EQ(map.EntryAt(r.X + r.W / 2, r.Y + r.H / 2), p2);
    EXPECT_EQ(entries[size_t(map.TopOf(p2))].Name, "Photos");
  }
  EXPECT_EQ(map.EntryAt(-1, -1), -1);
}

}  // namespace
}  // namespace dorv

#include <cstdlib>
#include <filesystem>

#include "CliDataTest.h"
#include "engine/archives/kxPlugins.h"
#include "engine/kinds/kxKindBreakdown.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxMediaBase.h"

namespace dorv {
namespace {

// Medias catalogued by the real program, read back as the explorer reads
// them: with the media table and through the tree opened on it.
class SizeMapCatalogTest : public test::TCliDataTest {
 protected:
  void Open(const std::string& media) {
    base = data / "Catalogs/C";
    catalog.SetBaseName(base);
    medias.SetBaseName(base);
    tree.OpenMedia(base, medias, media);
  }
  std::string Names() const {
    std::string out;
    for (int i = 0; i < map.TopCount(); ++i) {
      const TkxSizeMapEntry& e = map.Entries()[size_t(i)];
      out += (out.empty() ? "" : ", ") + e.Name + " " + std::to_string(e.Bytes) +
             (e.IsFolder ? " open" : "");
    }
    return out;
  }
  std::string base;
  TkxPlugins plugins;
  TkxCatalogBase catalog{plugins};
  TkxMediaBase medias;
  TkxMediaTree tree{catalog, plugins};
  TkxSizeMap map;
};

// Another program deletes an earlier media while the map is shown: every
// offset of the open media moves. The next map is read from the new state,
// not from the old offsets over the new contents file.
TEST_F(SizeMapCatalogTest, AMapReadAfterAnotherProgramCommittedShowsTheMediaItself) {
  test::TempDir first, second;
  for (int i = 0; i < 40; ++i) test::WriteFile(first / ("gone" + std::to_string(i)), "a");
  std::filesystem::create_directories(second / "Docs");
  test::WriteFile(second / "Docs/kept.txt", "bb");
  test::WriteFile(second / "top.txt", "ccc");
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", first.Path(), "--name", "First"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", second.Path(), "--name", "Second"}).status, 0);
  Open("Second");
  map.Build(tree, catalog, "", 2);
  const std::string before = Names();
  EXPECT_EQ(before, "Docs 2 open, top.txt 3");

  ASSERT_EQ(Cli({"delete", "C", "First"}).status, 0);
  map.Build(tree, catalog, "", 2);
  EXPECT_EQ(Names(), before);
  ASSERT_EQ(map.Entries().size(), 3u);
  EXPECT_EQ(map.Entries()[2].Name, "kept.txt");
}

// A ZIP under a name of its own is catalogued with its contents: the map,
// the tree, the counters and the breakdown by kind take it for the archive
// the catalog says it is, not for the plain file its name suggests.
TEST_F(SizeMapCatalogTest, AnArchiveKnownByItsContentsIsShownAsOne) {
  plugins.LoadAll(test::PluginsDir());
  test::TempDir media;
  test::WriteFile(media / "inner.txt", "x");
  test::WriteFile(media / "anote.txt", "12345");
  ASSERT_EQ(
      std::system(
          ("cd '" + media.Path() + "' && zip -q zdata.bin inner.txt && rm inner.txt").c_str()),
      0);
  const int64_t zipBytes = int64_t(std::filesystem::file_size(media / "zdata.bin"));
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "M"}).status, 0);
  Open("M");

  map.Build(tree, catalog, "", 2);
  int zip = -1;
  for (int i = 0; i < map.TopCount(); ++i) {
    if (map.Entries()[size_t(i)].Name == "zdata.bin") zip = i;
  }
  ASSERT_GE(zip, 0) << Names();
  const TkxSizeMapEntry& e = map.Entries()[size_t(zip)];
  EXPECT_TRUE(e.IsFolder);
  EXPECT_EQ(e.Kind, TkxFileKind::Archive);
  EXPECT_EQ(e.Bytes, zipBytes);
  ASSERT_EQ(e.ChildCount, 1);
  EXPECT_EQ(map.Entries()[size_t(e.FirstChild)].Name, "inner.txt");

  EXPECT_TRUE(tree.IsArchivePath("zdata.bin"));
  EXPECT_TRUE(tree.IsInArchivePath("zdata.bin"));
  EXPECT_FALSE(tree.IsArchivePath("anote.txt"));
  // In the folder tree it bears the archive picture.
  TkxTreeImages images;
  images.FolderImage = 1;
  images.ArchiveImage = [](std::string_view) { return 7; };
  TkxMediaTree pictured{catalog, plugins, images};
  pictured.OpenMedia(base, medias, "M");
  ASSERT_EQ(pictured.Root()->ChildCount(), 1);
  EXPECT_EQ(pictured.NodeImage(*pictured.Root()->Child(0)), 7);
  // Listed first, beside the folders, as archives are.
  const TStringList listing = tree.ListFolder("");
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(ReadEntryLine(listing[0]).Name, "zdata.bin");
  ASSERT_EQ(tree.Root()->ChildCount(), 1);
  const ContentStats stats = tree.NodeStats(*tree.Root()->Child(0), true);
  EXPECT_EQ(stats.Archives, 1);
  EXPECT_EQ(stats.FilesInArchives, 1);

  const auto range = tree.SubtreeRange("");
  ASSERT_TRUE(range);
  TkxRangeTotals totals;
  catalog.RangeTotals(range->first, range->second, false, totals);
  EXPECT_EQ(totals.Archives, 1);
  EXPECT_EQ(totals.ArchiveBytes, zipBytes);
  EXPECT_EQ(totals.Files, 2);
  EXPECT_EQ(totals.FilesInArchives, 1);
  const TkxKindBreakdown kinds =
      KindBreakdown(catalog.CatFileName(), range->first, range->second, false, plugins);
  EXPECT_EQ(kinds[size_t(TkxFileKind::Archive)].Files, 1);
  EXPECT_EQ(kinds[size_t(TkxFileKind::Archive)].Bytes, zipBytes);
  EXPECT_EQ(kinds[size_t(TkxFileKind::Document)].Files, 1);  // anote.txt, not inner.txt
  EXPECT_EQ(kinds[size_t(TkxFileKind::Other)].Files, 0);
}

}  // namespace
}  // namespace dorv
