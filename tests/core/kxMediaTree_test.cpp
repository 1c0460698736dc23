// The explorer's model over real catalog files: the folder index, the lazy
// tree, subtree ranges and the statistics of folders, archives and selections.
#include "engine/explorer/kxMediaTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CatalogWriter.h"
#include "CliDataTest.h"
#include "TestSupport.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;

constexpr int kFolderImage = 7;
constexpr int kZipImage = 9;

class MediaTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = dir / "Catalogs/Test";
    records = test::WriteCatalog(base, {test::SampleMediaCd1()});
    catalog.SetBaseName(base);
    tree.LoadIndex(records[0].TreStart, records[0].TreEnd, records[0].CatEnd);
    tree.BuildMediaTree("CD1");
  }

  static TkxTreeImages Images() {
    TkxTreeImages images;
    images.FolderImage = kFolderImage;
    images.ArchiveImage = [](std::string_view ext) { return ext == "zip" ? kZipImage : -1; };
    return images;
  }

  TkxFolderNode* Node(const std::string& path) { return tree.RevealPath("CD1\\" + path, nullptr); }
  std::vector<std::string> Listing(const std::string& path) {
    return catalog.ListFolder(tree.FolderOffset(path), tree.CatEnd());
  }

  test::TempDir dir;
  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase catalog{archives};
  TkxMediaTree tree{catalog, archives, Images()};
  std::vector<MediaRecord> records;
};

TEST(MediaTreeHelpers, FastUpperCaseAndStatsText) {
  EXPECT_EQ(FastUpperCase("abz\xE0\xF7\xFF"
                          "AZ@["),
            "ABZ\xC0\xD7\xDF"
            "AZ@[");
  ContentStats s;
  s.Files = 3;
  s.Folders = 1;
  s.Bytes = 2048;
  s.Archives = 1;
  s.ArchiveBytes = 1048576;
  EXPECT_EQ(ContentStatsText(s), "3;1;2048;0;0;0;1;1048576");
  EXPECT_EQ(ContentStatsFromText("3;1;2048;0;0;0;1;1048576"), s);
}

TEST(MediaTreeHelpers, ListingTotalsStopAtTheFirstDamagedSize) {
  const int64_t max = INT64_MAX;
  struct Case {
    const char* what;
    TStringList listing;
    TkxListingTotals totals;
  };
  const std::vector<Case> cases = {
      {"empty folder", {}, {0, 0, 0, false}},
      {"files and folders",
       {FolderLine("A"), FileLine("b", 5), FileLine("c", int64_t(3) << 32), FolderLine("D")},
       {2, 2, 5 + (int64_t(3) << 32), false}},
      {"name holding ';'", {FileLine("x;y", 7)}, {1, 0, 7, false}},
      {"the largest size", {FileLine("big", max)}, {1, 0, max, false}},
      {"line cut short", {FileLine("a", 1), "", FolderLine("C")}, {1, 0, 1, true}},
      {"size past 64 bits",
       {FileLine("a", 2), "b;t;" + PackDigits("9223372036854775808")},
       {1, 0, 2, true}},
      {"sum past 64 bits",
       {FileLine("a", max), FileLine("b", 1), FileLine("c", 1)},
       {1, 0, max, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListingTotals(c.listing), c.totals) << c.what;
  }
}

TEST_F(MediaTreeTest, ListingTotalsOfACataloguedFolder) {
  // CD1's Data folder: Photos and backup.zip's listing are not counted in.
  const TkxListingTotals totals = ListingTotals(Listing("Data"));
  EXPECT_FALSE(totals.Damaged);
  EXPECT_EQ(totals.Folders, 1);
  EXPECT_EQ(totals.Files, 2);
  EXPECT_EQ(totals.Bytes, 1048576 + 524288);
}

TEST_F(MediaTreeTest, BuildsRootAndTwoLevelsAndNodePaths) {
  TkxFolderNode* root = tree.Root();
  ASSERT_EQ(root->ChildCount(), 2);
  EXPECT_EQ(root->Text(), "CD1");
  EXPECT_EQ(root->ImageIndex(), 0);
  TkxFolderNode* data = root->Child(0);
  EXPECT_EQ(data->ImageIndex(), kFolderImage);
  ASSERT_EQ(data->ChildCount(), 2);  // backup.zip and Photos, tree-file order
  EXPECT_EQ(data->Child(0)->Text(), "backup.zip");
  EXPECT_EQ(data->Child(0)->ImageIndex(), kZipImage);
  EXPECT_EQ(data->Child(0)->ChildCount(), 0);  // third level not yet
  EXPECT_EQ(NodePath(root), "");
  EXPECT_EQ(NodePath(data->Child(1)), "Data\\Photos");
  EXPECT_EQ(tree.NodeCount(), 5);
}

TEST_F(MediaTreeTest, ExpandingTwiceAddsGrandchildrenOnce) {
  TkxFolderNode* data = tree.Root()->Child(0);
  tree.ExpandFolderNode(*data);
  tree.ExpandFolderNode(*data);
  TkxFolderNode* zip = data->Child(0);
  ASSERT_EQ(zip->ChildCount(), 2);
  EXPECT_EQ(zip->Child(0)->Text(), "docs");
  EXPECT_EQ(zip->Child(1)->Text(), "Docs");
  EXPECT_EQ(data->Child(1)->ChildCount(), 0);
  EXPECT_EQ(tree.NodeCount(), 7);
  EXPECT_TRUE(data->Loaded());
}

TEST_F(MediaTreeTest, FoldersDifferingOnlyInCaseInsideAnArchive) {
  // Each of the two is indexed and lists its own entries (a path in another
  // case finds the first of them) ...
  EXPECT_EQ(tree.Index().PathsInOrder.size(), 7u);
  EXPECT_EQ(tree.Index().SortedPaths.size(), 7u);
  EXPECT_EQ(FirstField(Listing("Data\\backup.zip\\docs")[0], ';'), "d1.txt");
  EXPECT_EQ(FirstField(Listing("Data\\backup.zip\\Docs")[0], ';'), "d2.txt");
  EXPECT_EQ(FirstField(Listing("DATA\\BACKUP.ZIP\\DOCS")[0], ';'), "d2.txt");
  // ... and every other folder still lists its own entries.
  EXPECT_EQ(FirstField(Listing("Data\\Photos")[0], ';'), "p1.jpg");
  EXPECT_EQ(FirstField(Listing("Data\\backup.zip")[2], ';'), "z.txt");
  EXPECT_TRUE(Listing("Empty").empty());
  EXPECT_EQ(Listing("").size(), 3u);
  EXPECT_EQ(tree.FolderOffset("Nowhere"), -1);
}

TEST_F(MediaTreeTest, SubtreeRanges) {
  // The last folder of the tree ends at CatEnd.
  auto last = tree.SubtreeRange("Empty");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->second, records[0].CatEnd);
  auto root = tree.SubtreeRange("");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->first, tree.FolderOffset(""));
  EXPECT_EQ(root->second, records[0].CatEnd);
  // Data's range stops before the first entry of Empty.
  auto data = tree.SubtreeRange("data");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->second, tree.FolderOffset("Empty") - 1);
  EXPECT_FALSE(tree.SubtreeRange("Nowhere"));
  // Expanding the last folder's node adds nothing.
  TkxFolderNode* empty = Node("Empty");
  ASSERT_NE(empty, nullptr);
  int before = tree.NodeCount();
  tree.ExpandFolderNode(*empty);
  EXPECT_EQ(tree.NodeCount(), before);
}

TEST_F(MediaTreeTest, RevealPathIgnoresCaseAndStopsAtMissingComponents) {
  std::vector<std::string> expanded;
  TkxFolderNode* photos =
      tree.RevealPath("cd1\\DATA\\photos", [&](TkxFolderNode& n) { expanded.push_back(n.Text()); });
  ASSERT_NE(photos, nullptr);
  EXPECT_EQ(NodePath(photos), "Data\\Photos");
  EXPECT_EQ(expanded, (std::vector<std::string>{"CD1", "Data"}));
  EXPECT_EQ(tree.RevealPath("CD1\\Data\\Nothing"), nullptr);
  EXPECT_EQ(tree.RevealPath("CD1\\Nothing\\Photos"), nullptr);
  EXPECT_EQ(tree.RevealPath("CD1\\"), tree.Root());
  EXPECT_EQ(tree.RevealPath("CD1\\\\Data"), tree.Root()->Child(0));  // doubled '\'
  TkxFolderNode* inner = Node("Data\\backup.zip\\DOCS");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Text(), "docs");
}

TEST_F(MediaTreeTest, ChildNodeForItemMatchesByName) {
  TkxFolderNode* data = Node("Data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(tree.ChildNodeForItem(0, "backup.zip", data), data->Child(0));
  EXPECT_EQ(tree.ChildNodeForItem(0, "PHOTOS", data), data->Child(1));  // a sorted listing
  EXPECT_EQ(tree.ChildNodeForItem(5, "Photos", data), data->Child(1));
  EXPECT_EQ(tree.ChildNodeForItem(2, "a.bin", data), nullptr);
  tree.ExpandFolderNode(*data);
  TkxFolderNode* zip = data->Child(0);
  EXPECT_EQ(tree.ChildNodeForItem(0, "Docs", zip), zip->Child(1));  // exact case first
}

TEST_F(MediaTreeTest, NodeStatsOfAnArchive) {
  TkxFolderNode* zip = Node("Data\\backup.zip");
  ASSERT_NE(zip, nullptr);
  ContentStats s = tree.NodeStats(*zip, true);
  EXPECT_EQ(s.Archives, 1);
  EXPECT_EQ(s.Files, 1);
  EXPECT_EQ(s.Bytes, 1048576);
  EXPECT_EQ(s.ArchiveBytes, 1048576);
  EXPECT_EQ(s.Folders, 0);
  EXPECT_EQ(s.FoldersInArchives, 2);
  EXPECT_EQ(s.FilesInArchives, 3);
  EXPECT_EQ(s.BytesInArchives, 21);
}

TEST_F(MediaTreeTest, NodeStatsOfFoldersAndSelections) {
  TkxFolderNode* data = Node("Data");
  ContentStats withNode = tree.NodeStats(*data, true);
  ContentStats s = tree.NodeStats(*data, false);
  EXPECT_EQ(withNode.Folders, s.Folders + 1);
  EXPECT_EQ(s.Folders, 1);
  EXPECT_EQ(s.Files, 4);  // backup.zip, a.bin, p1, p2
  EXPECT_EQ(s.Bytes, 1048576 + 524288 + 300);
  EXPECT_EQ(s.Archives, 1);
  EXPECT_EQ(s.FilesInArchives, 3);

  // Every row, counted one by one, gives the node's statistics without the node.
  std::vector<TkxListedRow> rows;
  for (const std::string& line : Listing("Data")) {
    rows.push_back({FirstField(line, ';'), SizeOrDirText(LastField(line, ';'))});
  }
  EXPECT_EQ(tree.SelectionStats(rows, false, data, "Data"), s);
  EXPECT_EQ(tree.SelectionStats(rows, true, data, "Data"), s);

  // A selection inside the archive counts in the in-archive counters.
  ContentStats inZip =
      tree.SelectionStats({{"z.txt", "10"}, {"docs", "<DIR>"}}, false, nullptr, "Data\\backup.zip");
  EXPECT_EQ(inZip.Files, 0);
  EXPECT_EQ(inZip.Folders, 0);
  EXPECT_EQ(inZip.FoldersInArchives, 1);
  EXPECT_GE(inZip.FilesInArchives, 1);
  EXPECT_GE(inZip.BytesInArchives, 10);

  // The root's statistics match the media record's counters.
  ContentStats all = tree.NodeStats(*tree.Root(), false);
  EXPECT_EQ(all.Files, records[0].Files);
  EXPECT_EQ(all.Folders, records[0].Folders);
  EXPECT_EQ(all.Bytes, records[0].Size);
}

// A record whose end lies before some of its folders (a damaged CatEnd) must
// not show them as empty folders: the index is refused and left empty.
TEST_F(MediaTreeTest, FoldersPastTheMediaEndAreReportedAsDamage) {
  // "Empty" is the last block and lists nothing: it points just past the end.
  const int32_t last = tree.FolderOffset("Empty");
  ASSERT_EQ(last, records[0].CatEnd + 1);
  for (int32_t catEnd : {records[0].CatEnd - 1, records[0].CatStart}) {
    try {
      tree.LoadIndex(records[0].TreStart, records[0].TreEnd, catEnd);
      ADD_FAILURE() << catEnd;
    } catch (const EkxError& e) {
      EXPECT_NE(std::string(e.what()).find("The catalog is damaged"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(tree.Index().FolderOffsets.size(), 0u);
  }
  tree.LoadIndex(records[0].TreStart, records[0].TreEnd, records[0].CatEnd);
  EXPECT_EQ(tree.FolderOffset("Empty"), last);
}

}  // namespace
}  // namespace dorv

namespace dorv {
namespace {

// The explorer over a catalog made on Windows: paths typed in UTF-8 (the
// path box) reveal the Windows-1252 folders, the media's own name included;
// a media name holding '\' is matched whole.
TEST(MediaTreeNames, PathsTypedInUtf8RevealEightBitFolders) {
  test::TempDir dir;
  test::TestMedia slash = test::Windows1252Media();
  slash.name = "a\\b";
  const std::string base = dir / "Catalogs/Win";
  const std::vector<MediaRecord> records =
      test::WriteCatalog(base, {test::Windows1252Media(), slash});
  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase catalog{archives};
  catalog.SetBaseName(base);
  struct Case {
    size_t media;
    const char* path;
    const char* found;  // NodePath, as stored; null: not found
  } cases[] = {
      {0, "Fotos F\xC3\xA9rias\\F\xC3\xA9rias", "F\xE9rias"},
      {0, "fotos f\xC3\xA9rias\\F\xC3\x89RIAS", "F\xE9rias"},
      {0, "Fotos F\xE9rias\\F\xE9rias", "F\xE9rias"},
      {0, "Fotos F\xC3\xA9rias\\", ""},
      {0, "Fotos Ferias\\F\xC3\xA9rias", nullptr},
      {1, "a\\b\\F\xC3\xA9rias", "F\xE9rias"},
      {1, "a\\b", ""},
  };
  for (const Case& c : cases) {
    TkxMediaTree tree{catalog, archives};
    const MediaRecord& r = records[c.media];
    tree.LoadIndex(r.TreStart, r.TreEnd, r.CatEnd);
    tree.BuildMediaTree(r.Name);
    TkxFolderNode* node = tree.RevealPath(c.path);
    if (c.found == nullptr) {
      EXPECT_EQ(node, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(node, nullptr) << c.path;
    EXPECT_EQ(NodePath(node), c.found) << c.path;
    EXPECT_FALSE(catalog.ListFolder(tree.FolderOffset(NodePath(node)), tree.CatEnd()).empty());
  }
}

}  // namespace
}  // namespace dorv

namespace dorv {
namespace {

// Another program deletes an earlier media while the tree is open: the
// contents file is written anew and every offset moves. The next folder read
// takes the new state as a whole and lists the folder's own lines.
namespace fs = std::filesystem;

class MediaTreeStateTest : public test::TCliDataTest {};

TEST_F(MediaTreeStateTest, AFolderReadAfterAnotherProgramCommittedListsTheRightLines) {
  test::TempDir first, second;
  test::WriteFile(first / "gone.txt", "a");
  fs::create_directories(second / "Docs");
  test::WriteFile(second / "Docs/kept.txt", "bb");
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", first.Path(), "--name", "First"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", second.Path(), "--name", "Second"}).status, 0);
  const std::string base = data / "Catalogs/C";

  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase catalog{archives};
  TkxMediaBase medias;
  catalog.SetBaseName(base);
  medias.SetBaseName(base);
  TkxMediaTree tree{catalog, archives};
  tree.OpenMedia(base, medias, "Second");
  TkxFolderNode* root = tree.Root();
  ASSERT_EQ(tree.ListFolder("Docs").size(), 1u);

  ASSERT_EQ(Cli({"delete", "C", "First"}).status, 0);
  const TStringList listing = tree.ListFolder("Docs");
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(ReadEntryLine(listing[0]).Name, "kept.txt");
  EXPECT_FALSE(ListingTotals(listing).Damaged);
  const TStringList top = tree.ListFolder("");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(ReadEntryLine(top[0]).Name, "Docs");
  // The same folders: the nodes the view holds still stand.
  EXPECT_EQ(tree.Root(), root);

  ASSERT_EQ(Cli({"delete", "C", "Second"}).status, 0);
  EXPECT_THROW(tree.ListFolder("Docs"), EkxError);
}

}  // namespace
}  // namespace dorv
