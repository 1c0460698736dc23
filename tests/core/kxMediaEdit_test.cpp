// The rename transaction when the catalog's files cannot be written: the
// record and the header keep the old name, byte for byte. And the media an
// edit means, found again under the writer lock.
#include "engine/store/kxMediaEdit.h"

#include <gtest/gtest.h>

#include <functional>

#include "CatalogWriter.h"
#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFileOperations.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"

namespace dorv {
namespace {

using test::ReadFile;
using test::TestMedia;

// Every staged file is written, but none may take the catalog's place.
class TNoRenames final : public TkxPassThroughFileSystem {
 public:
  int Rename(const std::string&, const std::string&) override {
    errno = EACCES;
    return -1;
  }
};

struct MediaEditTest : ::testing::Test {
  test::TempDir dir;
  TkxMediaBase mediaBase;
  TkxPlainFileOperations fileOps;
  TkxCatalogContext context{dir.Path(), &mediaBase, &fileOps};
  TkxCatFolder root{kCatalogsRootName, "", context};
  TkxExtensionClassifier archives{{"ZIP"}};
  std::string base = dir / "Catalogs/C";
  std::unique_ptr<TkxCatalogBase> other;
  TkxCatalogBase* catalogBaseOf() {
    other = std::make_unique<TkxCatalogBase>(archives);
    return other.get();
  }

  TkxCatCatalog& Catalog() {
    root.LoadCatalogFromDisk();
    return dynamic_cast<TkxCatCatalog&>(*root.FindByPathName("Catalogs\\C"));
  }
  MediaRecord Record(int32_t n) {
    mediaBase.SetBaseName(base);
    return mediaBase.ReadRecord(n);
  }
  std::string Files() const {
    return ReadFile(base + ".dat") + '|' + ReadFile(base + ".cat") + '|' + ReadFile(base + ".tre");
  }
};

TEST_F(MediaEditTest, AFailedRenameLeavesTheOldNameEverywhere) {
  TestMedia one("Disc 1"), two("Disc 2");
  one.root = {test::FileLine("a.txt", 5)};
  two.root = {test::FolderLine("Docs")};
  two.blocks = {{"Docs", {test::FileLine("b.txt", 7)}}};
  test::TFullDisk fullDisk;
  TNoRenames noRenames;
  struct Case {
    const char* what;
    IkxFileSystem& fs;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"in place, disk full", fullDisk, "Short"},
      {"past the header, disk full", fullDisk, "A name longer than its header"},
      {"past the header, no renames", noRenames, "A name longer than its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteCatalog(base, {one, two});
    const std::string before = Files();
    TkxCatalogBase catalogBase(archives, c.fs);
    EXPECT_THROW(RenameMedia(catalogBase, mediaBase, Catalog(), Record(0), c.name), EInOutError);
    EXPECT_EQ(Files(), before);
    // And the catalog takes the rename once the files can be written.
    TkxCatalogBase working(archives);
    EXPECT_EQ(RenameMedia(working, mediaBase, Catalog(), Record(0), c.name).Name, c.name);
    mediaBase.SetBaseName(base);
    EXPECT_EQ(mediaBase.ReadRecord(1).Name, "Disc 2");
  }
}

TEST_F(MediaEditTest, EditsWithoutANameChangeNeedOnlyTheTable) {
  test::WriteCatalog(base, {TestMedia("Disc 1")});
  const std::string contents = ReadFile(base + ".cat");
  TkxCatalogBase catalogBase(archives);
  TkxMediaChanges changes;
  changes.Name = "Disc 1";  // as it is: no rename
  changes.Comments = "new";
  const MediaRecord r = EditMedia(catalogBase, mediaBase, Catalog(), Record(0), changes);
  EXPECT_EQ(r.Comments, "new");
  EXPECT_EQ(ReadFile(base + ".cat"), contents);
  // An unchanged type outside the offered ones stays; a new one is refused.
  MediaRecord odd = r;
  odd.MediaType = 12;
  mediaBase.WriteRecord(0, odd);
  changes.Comments = "again";
  EXPECT_EQ(EditMedia(catalogBase, mediaBase, Catalog(), Record(0), changes).MediaType, 12);
  changes.MediaType = 13;
  EXPECT_THROW(EditMedia(catalogBase, mediaBase, Catalog(), Record(0), changes),
               EkxMediaEditRefused);
}

// The media the caller read before the writer lock is the one changed, or
// none: a record number read then may name another media by now.
TEST_F(MediaEditTest, TheMediaIsFoundAgainUnderTheLock) {
  TestMedia one("Disc 1"), two("Disc 2"), three("Disc 3");
  two.record.DateAdded = 45000.5;
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string error;  // empty: "Disc 2" is renamed
  };
  const std::vector<Case> cases = {
      {"an earlier media deleted",
       [&] { DeleteMediaNamed(*catalogBaseOf(), mediaBase, base, "Disc 1"); }, ""},
      {"the media deleted", [&] { DeleteMediaNamed(*catalogBaseOf(), mediaBase, base, "Disc 2"); },
       "Media not found: Disc 2"},
      {"the media replaced by another of its name",
       [&] {
         MediaRecord r = Record(1);
         r.DateAdded = 46000.25;
         mediaBase.WriteRecord(1, r);
       },
       "The media Disc 2 was replaced by another program meanwhile; nothing was changed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteCatalog(base, {one, two, three});
    const MediaRecord seen = Record(1);
    c.meanwhile();
    const std::string before = Files();
    TkxCatalogBase catalogBase(archives);
    if (c.error.empty()) {
      EXPECT_EQ(RenameMedia(catalogBase, mediaBase, Catalog(), seen, "zz").Name, "zz");
      std::vector<std::string> names;
      for (const MediaRecord& r : mediaBase.ReadAllRecords()) names.push_back(r.Name);
      EXPECT_EQ(names, (std::vector<std::string>{"zz", "Disc 3"}));
      continue;
    }
    try {
      RenameMedia(catalogBase, mediaBase, Catalog(), seen, "zz");
      ADD_FAILURE() << "renamed";
    } catch (const EkxError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(Files(), before);
  }
}

}  // namespace
}  // namespace dorv
