// The media folders side file over real catalogs: medias added from folders
// of the real volume holding the temporary folder, renamed, deleted, added
// under a journal a crash interrupted, replaced past a commit point, and
// found again by the locator in their folders.
#include "engine/store/kxMediaFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "engine/acquisition/kxDrives.h"
#include "engine/acquisition/kxMediaLocator.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxCatalogRewrite.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"

using namespace dorv;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

class MediaFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in the program, the name index follows each change.
    SetCatalogCommittedHook(RefreshIndexInBackground);
    top = fs::canonical(media.Path()).string();
    for (const char* m : {"a", "b;c", "d"}) fs::create_directories(top + "/" + m + "/sub");
    WriteFile(top + "/a/f.txt", "a");
    WriteFile(top + "/b;c/sub/g.txt", "b");
    base = fs::canonical(data.Path()).string() + "/Cat";
    catalogBase.CreateCatalogFiles(base);
  }
  MediaRecord Add(const std::string& folder, const std::string& name) {
    TkxAddMediaRequest request;
    request.RootPath = top + "/" + folder;
    request.Name = name;
    TkxScanner scanner(catalogBase, mediaBase, plugins);
    const MediaRecord r = scanner.AddMediaToCatalog(base, request, nullptr).Record;
    // The index's writer is done before a test plays a crashed writer.
    WaitForBackgroundRebuilds();
    return r;
  }
  // The folder recorded for each live media, in record order.
  std::vector<std::string> Folders() {
    mediaBase.SetBaseName(base);
    std::vector<std::string> out;
    for (const MediaRecord& r : mediaBase.ReadAllRecords()) out.push_back(MediaFolderOf(base, r));
    return out;
  }
  std::string Rel(const std::string& folder) { return VolumePlaceOf(top + "/" + folder).Folder; }
  TkxCatalogFiles Files() const { return TkxCatalogFiles::Of(base); }

  TempDir data, media;
  std::string top, base;
  TkxPlugins plugins;
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
};

TEST(MediaFoldersFile, LinesReadBackAndDamageIsIgnored) {
  const std::vector<TkxMediaFolder> lines = {{"1a2b-3c4d", "a;b%", "x/y;z\n%"},
                                             {"dead-beef", "Disc 1", ""}};
  const std::string text = FormatMediaFolders(lines);
  EXPECT_EQ(text, "Dorv media folders 1\n1a2b-3c4d;a%3Bb%25;x/y%3Bz%0A%25\ndead-beef;Disc 1;\n");
  const auto back = ParseMediaFolders(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Name, "a;b%");
  EXPECT_EQ(back[0].Folder, "x/y;z\n%");
  struct Case {
    const char* what;
    std::string text;
    size_t lines;
  };
  const Case cases[] = {
      {"no mark", "1a2b-3c4d;a;x\n", 0},
      {"another version", "Dorv media folders 2\n1a2b-3c4d;a;x\n", 0},
      {"a line cut short", "Dorv media folders 1\n1a2b-3c4d;a;x\n1a2b-3c4d;b;y", 1},
      {"too few or many fields", "Dorv media folders 1\nx;y\na;b;c;d\n1a2b-3c4d;a;x\n", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMediaFolders(c.text).size(), c.lines) << c.what;
  MediaRecord r;
  r.SerialNumber = "1a2b-3c4d";
  r.Name = "A;B%";  // a-z compared without case
  EXPECT_EQ(MediaFolderIn(back, r), "x/y;z\n%");
  r.SerialNumber = "1a2b-3c4e";
  EXPECT_EQ(MediaFolderIn(back, r), "");
}

TEST_F(MediaFoldersTest, TheSideFileFollowsAddsRenamesAndDeletions) {
  ASSERT_FALSE(Rel("a").empty());
  Add("a", "A");
  Add("b;c", "B");
  EXPECT_EQ(Folders(), (std::vector<std::string>{Rel("a"), Rel("b;c")}));

  // A rename is a rewrite of the three files: the folder goes with the name.
  mediaBase.SetBaseName(base);
  catalogBase.SetBaseName(base);
  catalogBase.WriteMediaName("Renamed", mediaBase.ReadRecord(0).CatStart, mediaBase);
  EXPECT_EQ(Folders(), (std::vector<std::string>{Rel("a"), Rel("b;c")}));
  DeleteMediaNamed(catalogBase, mediaBase, base, "B");
  EXPECT_EQ(Folders(), (std::vector<std::string>{Rel("a")}));
  EXPECT_EQ(ReadFile(base + ".folders"),
            FormatMediaFolders({{mediaBase.ReadRecord(0).SerialNumber, "Renamed", Rel("a")}}));
  DeleteMediaNamed(catalogBase, mediaBase, base, "Renamed");
  EXPECT_FALSE(fs::exists(base + ".folders"));  // no folder media left
  EXPECT_FALSE(fs::exists(base + ".folders.new"));

  // The locator finds a folder media's files in its folder, on the real
  // volume that holds the temporary folder.
  const MediaRecord d = Add("b;c", "D");
  const TkxEntryLocation at = LocateCatalogEntry(base, d, "sub\\g.txt", TkxEntryKind::File);
  EXPECT_EQ(at.State, TkxEntryState::Found);
  EXPECT_EQ(at.RealPath, top + "/b;c/sub/g.txt");
  EXPECT_EQ(at.MediaRoot, top + "/b;c");
  fs::remove(top + "/b;c/sub/g.txt");
  EXPECT_EQ(LocateCatalogEntry(base, d, "sub\\g.txt", TkxEntryKind::File).State,
            TkxEntryState::Changed);
  // Without its line (a catalog from elsewhere), the media is at the root.
  fs::remove(base + ".folders");
  const TkxEntryLocation root = LocateCatalogEntry(base, d, "", TkxEntryKind::Folder);
  EXPECT_EQ(root.MediaRoot, root.MountPoint);
}

// An add a crash cut off after its side-file line: readers do not see the
// line, and the next writer takes it back, removing a side file the add
// created.
TEST_F(MediaFoldersTest, ACrashedAddTakesItsLineBack) {
  for (const bool hadSideFile : {false, true}) {
    SCOPED_TRACE(hadSideFile);
    fs::remove(base + ".folders");
    if (hadSideFile) Add("d", "D" + std::to_string(int(hadSideFile)));
    const std::string before = fs::exists(base + ".folders") ? ReadFile(base + ".folders") : "";
    MediaRecord r;
    r.SerialNumber = "1a2b-3c4d";
    r.Name = "Crashed";
    BeginAdd(Files());
    AppendMediaFolder(Files(), r, "some/folder");
    EXPECT_EQ(MediaFolderIn(ReadMediaFolders(Files()), r), "");
    EXPECT_TRUE(RecoverCatalogFiles(Files()));
    EXPECT_EQ(fs::exists(base + ".folders"), hadSideFile);
    EXPECT_EQ(hadSideFile ? ReadFile(base + ".folders") : std::string(), before);
  }
}

// A replacement past its commit point: readers read the staged side file,
// and the next writer puts it in place (an empty one removes the file).
TEST_F(MediaFoldersTest, AReplacementPastItsCommitPointCarriesTheSideFile) {
  const MediaRecord a = Add("a", "A");
  for (const std::string& staged :
       {FormatMediaFolders({{a.SerialNumber, "A", "elsewhere"}}), std::string()}) {
    fs::copy_file(base + ".dat", base + ".dat.new");
    WriteFile(base + ".folders.new", staged);
    EXPECT_EQ(MediaFolderOf(base, a), staged.empty() ? "" : "elsewhere");
    EXPECT_TRUE(RecoverCatalogFiles(Files()));
    EXPECT_FALSE(fs::exists(base + ".folders.new"));
    EXPECT_EQ(fs::exists(base + ".folders"), !staged.empty());
    EXPECT_EQ(MediaFolderOf(base, a), staged.empty() ? "" : "elsewhere");
  }
  // Before the commit point a staged side file is a leftover.
  WriteFile(base + ".folders.new", "leftover");
  EXPECT_TRUE(RecoverCatalogFiles(Files()));
  EXPECT_FALSE(fs::exists(base + ".folders.new"));
}

}  // namespace
