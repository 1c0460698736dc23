// The user's marks in a real side store beside a real catalog: texts come
// back as typed (quotes and SQL words too), the carry of an update keeps the
// paths still there and drops the others, a path's marks move to another
// path, and the paths of a section are every folder and file.
#include "engine/marks/kxUserMarks.h"

#include <gtest/gtest.h>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/facts/kxSqlite.h"
#include "engine/marks/kxMarksCarry.h"
#include "engine/store/kxErrors.h"

using namespace dorv;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::TempDir;
using dorv::test::TestMedia;
using dorv::test::WriteCatalog;

namespace {

struct kxUserMarks : ::testing::Test {
  TempDir dir;
  std::string base = dir / "Catalogs/C";
  MediaRecord disc;

  void SetUp() override {
    TestMedia m{"Disc"};
    m.root = {FolderLine("Rome"), FileLine("d.txt", 4)};
    m.blocks = {{"Rome", {FileLine("a.jpg", 1), FileLine("b.jpg", 2)}}};
    m.record.DateAdded = 45000.5;
    disc = WriteCatalog(base, {m}).at(0);
  }
  TkxMarks Edit(const std::string& path, const TkxMarksEdit& edit) {
    return EditMarks(base, disc, path, edit);
  }
};

TEST_F(kxUserMarks, KeepsTextsAsTypedAndRefusesWhatItCannotKeep) {
  TkxMarksEdit edit;
  edit.AddTags = {"o'brien", "\"x\";DROP", "Été"};
  edit.Note = "it's \"the\" one'); DELETE FROM marks; --";
  edit.Rating = 3;
  const TkxMarks marks = Edit("Rome\\a.jpg", edit);
  EXPECT_EQ(marks.Tags, (std::vector<std::string>{"\"x\";DROP", "o'brien", "Été"}));
  EXPECT_EQ(marks.Note, *edit.Note);
  EXPECT_EQ(marks.Rating, 3);
  // The same tag in another case is the same tag, in any alphabet.
  TkxMarksEdit again;
  again.AddTags = {"O'BRIEN"};
  again.RemoveTags = {"éTÉ"};
  EXPECT_EQ(Edit("Rome\\a.jpg", again).Tags, (std::vector<std::string>{"\"x\";DROP", "o'brien"}));

  for (const TkxMarksEdit& bad : {
           TkxMarksEdit{{"two words"}, {}, {}, {}, {}, {}},
           TkxMarksEdit{{"-x"}, {}, {}, {}, {}, {}},
           TkxMarksEdit{{std::string(101, 'x')}, {}, {}, {}, {}, {}},
           TkxMarksEdit{{}, {}, {}, 6, {}, {}},
           TkxMarksEdit{{}, {}, std::string("a\0b", 3), {}, {}, {}},
       }) {
    EXPECT_THROW(Edit("Rome\\a.jpg", bad), EkxError);
  }
  EXPECT_EQ(MarksOf(base, disc, "Rome\\a.jpg").Rating, 3);
}

TEST_F(kxUserMarks, AnUpdateCarriesThePathsStillThereAndAMoveTakesItsPath) {
  TkxMarksEdit tag;
  tag.AddTags = {"kept"};
  Edit("Rome\\a.jpg", tag);
  Edit("Rome\\b.jpg", tag);
  Edit("", tag);
  TkxMarksEdit where;
  where.Location = "box 7";
  where.AutoUpdate = true;
  Edit("", where);

  MediaRecord updated = disc;
  updated.DateAdded = 45001.25;
  {
    auto store = TkxFactsStore::OpenToWrite(base);
    sqlite::TTransaction transaction(store->Database(), store->FilePath());
    const int64_t from = store->MediaRow(disc, false), to = store->MediaRow(updated, true);
    ASSERT_GE(from, 0);
    // b.jpg went to Paris\b.jpg; a.jpg is gone.
    MoveMarksOfPath(*store, from, "Rome\\b.jpg", from, "Paris\\b.jpg");
    CarryMarks(*store, from, to, {"Rome", "Paris", "Paris\\b.jpg", "d.txt"});
    transaction.Commit();
  }
  auto store = TkxFactsStore::OpenToRead(base);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(MarksOf(*store, updated, "Rome\\a.jpg").Empty());
  EXPECT_EQ(MarksOf(*store, updated, "Paris\\b.jpg").Tags, std::vector<std::string>{"kept"});
  EXPECT_EQ(MarksOf(*store, updated, "").Tags, std::vector<std::string>{"kept"});
  EXPECT_EQ(MediaMarksOf(*store, updated).Location, "box 7");
  EXPECT_TRUE(MediaMarksOf(*store, updated).AutoUpdate);
  EXPECT_EQ(AllMarksOf(*store, updated).size(), 2u);
}

TEST(kxMarksCarry, SectionPathsAreEveryFolderAndFile) {
  const std::string section =
      "\x1E"
      "Disc\r\nlabel\r\nserial\r\n" +
      FolderLine("Rome") + "\r\n" + FileLine("z.zip", 9) + "\r\n\xAFRome\r\n" +
      FileLine("a.jpg", 1) + "\r\n\xAFz.zip\r\n" + FileLine("in.txt", 1) + "\r\n";
  const auto paths = SectionPaths(section);
  EXPECT_EQ(paths,
            (std::unordered_set<std::string>{"Rome", "z.zip", "Rome\\a.jpg", "z.zip\\in.txt"}));
}

}  // namespace
