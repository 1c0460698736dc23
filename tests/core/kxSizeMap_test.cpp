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
    records = test::WriteCatalog(base, {m});
    catalog.SetBaseName(base);
    tree.LoadIndex(records[0].TreStart, records[0].TreEnd, records[0].CatEnd);
    tree.BuildMediaTree("CD1");
  }
  // "name bytes kind parent-name" per entry, in the map's order.
  std::string Summary() const {
    std::string out;
    for (const auto& e : map.Entries()) {
      out += (out.empty() ? "" : ", ") + e.Name + " " + std::to_string(e.Bytes) + " " +
             std::string(FileKindKey(e.Kind)) + (e.IsFolder ? " open" : "") +
             (e.Parent >= 0 ? " in " + map.Entries()[size_t(e.Parent)].Name : "");
    }
    return out;
  }
  test::TempDir dir;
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
    map.Build(tree, catalog, archives, c.folder, c.levels);
    EXPECT_EQ(Summary(), c.entries);
  }
}

TEST_F(SizeMapTest, ChildrenNestInsideTheirFolderAndAPointFindsTheDeepest) {
  map.Build(tree, catalog, archives, "Data", 3);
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
