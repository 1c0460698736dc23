/*
 * Checks how a catalog is read, totalled, renamed, created and moved, on small catalogs written to
 * a temporary folder. A base path names three files: .cat holds the folder listings, .tre the
 * folder paths with their offsets, and .dat the media records. The readers work from offsets: a
 * media record gives the range of its tree section, ReadTree turns that into offsets per path, and
 * those offsets select the listing in .cat. The later tests rename media, cut the files short or
 * fill them with noise, so the fixture writes a new catalog for each test.
 */
#include "engine/store/kxCatalogBase.h"

#include <gtest/gtest.h>

#include <random>

#include "CatalogChecks.h"
#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileOperations.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;
using test::ReadFile;
using test::TempDir;
using test::TestMedia;
using test::WriteFile;

// The variant changes the label, the size of a.txt and the file name inside c.rar, so a result
// shows which media it came from: variant 2 gives a.txt 1236 bytes and r2.
TestMedia Disc(const std::string& name, int variant = 0) {
  TestMedia m{name};
  m.label = "LABEL" + std::to_string(variant);
  // old.zip is a folder with an archive's extension, while b.zip and c.rar are files that have
  // blocks of their own.
  m.root = {FolderLine("Docs"), FolderLine("old.zip"), FileLine("a.txt", 1234 + variant),
            FileLine("b.zip", 99), FileLine("c.rar", 5)};
  // 3000000000 is above the 32-bit signed limit of 2147483647, so sizes and totals need 64 bits.
  // The old.zip block has no entries, and y.zip is an archive without a block.
  m.blocks = {{"Docs", {FileLine("c.txt", 5), FolderLine("Sub")}},
              {"Docs\\Sub", {FileLine("deep.bin", 3000000000LL)}},
              {"old.zip", {}},
              {"b.zip", {FolderLine("inner"), FileLine("x", 3), FileLine("y.zip", 8)}},
              {"b.zip\\inner", {FileLine("y", 4)}},
              {"c.rar", {FileLine("r" + std::to_string(variant), 7)}}};
  return m;
}

// Members are constructed in declaration order, so archives has to stay above cat, whose
// initializer uses it.
class CatalogBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = dir / "Cat";
    records = test::WriteCatalog(base, {Disc("Disc 1", 1), Disc("Second", 2), Disc("Third", 3)});
    cat.SetBaseName(base);
    media.SetBaseName(base);
  }
  // The four lists of one media's tree section.
  struct Tree {
    // offsets and sorted run in parallel, one entry per indexed path. An offsets line starts with
    // the position in .cat and ends with the path's index in inOrder.
    TStringList offsets, sorted, inOrder, flags;
  };
  Tree ReadTreeOf(const MediaRecord& r) {
    Tree t;
    cat.ReadTree(r.TreStart, r.TreEnd, t.offsets, t.sorted, t.inOrder, t.flags);
    return t;
  }
  // Compares the path exactly, case included, and returns -1 when it is not indexed.
  int32_t OffsetOf(const Tree& t, const std::string& path) {
    for (size_t i = 0; i < t.sorted.size(); ++i) {
      if (t.sorted[i] == path) return int32_t(std::stol(FirstField(t.offsets[i], ';')));
    }
    return -1;
  }

  TempDir dir;
  std::string base;
  std::vector<MediaRecord> records;
  TkxExtensionClassifier archives{{"ZIP", "RAR"}};
  TkxCatalogBase cat{archives};
  TkxMediaBase media;
};

TEST_F(CatalogBaseTest, ListFolderPutsFoldersAndArchivesFirstAndStopsAtTheNextBlock) {
  Tree t = ReadTreeOf(records[1]);
  // The end passed is that of the whole media, not of the folder, so the listing itself has to
  // stop at the next block line. Otherwise the entries of Docs would follow those of the root.
  TStringList root = cat.ListFolder(OffsetOf(t, ""), records[1].CatEnd);
  // Sorted as written; folders (old.zip among them) and archives keep that order.
  EXPECT_EQ(root, (TStringList{FileLine("b.zip", 99), FileLine("c.rar", 5), FolderLine("Docs"),
                               FolderLine("old.zip"), FileLine("a.txt", 1236)}));
  EXPECT_EQ(cat.ListFolder(OffsetOf(t, "Docs\\Sub"), records[1].CatEnd),
            (TStringList{FileLine("deep.bin", 3000000000LL)}));
  // The block line of b.zip follows at once, so the result is empty.
  EXPECT_TRUE(cat.ListFolder(OffsetOf(t, "old.zip"), records[1].CatEnd).empty());
  EXPECT_TRUE(cat.ListFolder(100, 100).empty());
  // The last folder of the last media.
  Tree last = ReadTreeOf(records[2]);
  // No block line comes after this one; here the end of the range stops the listing.
  EXPECT_EQ(cat.ListFolder(OffsetOf(last, "c.rar"), records[2].CatEnd),
            (TStringList{FileLine("r3", 7)}));
}

TEST_F(CatalogBaseTest, ReadTreeFillsTheFourLists) {
  Tree t = ReadTreeOf(records[0]);
  EXPECT_EQ(t.inOrder,
            (TStringList{"", "Docs", "Docs\\Sub", "old.zip", "b.zip", "b.zip\\inner", "c.rar"}));
  // One flag per path: the root and the six blocks.
  EXPECT_EQ(t.flags, TStringList(7, "0"));
  // The order ignores case: by byte value "Docs" would come before "b.zip".
  EXPECT_EQ(t.sorted,
            (TStringList{"", "b.zip", "b.zip\\inner", "c.rar", "Docs", "Docs\\Sub", "old.zip"}));
  ASSERT_EQ(t.offsets.size(), 7u);
  EXPECT_EQ(LastField(t.offsets[1], ';'), "4");  // b.zip is line 4 in order
  // The root's entries follow the serial line.
  std::string contents = ReadFile(base + ".cat");
  int32_t root = OffsetOf(t, "");
  // The serial takes 9 characters plus CR and LF, so the 11 bytes before the root's offset are
  // that line.
  EXPECT_EQ(contents.substr(size_t(root) - 11, 11), "1a2b-3c4d\r\n");

  // Paths differing only in case: the first one read is indexed.
  TestMedia m{"Case"};
  m.blocks = {{"ABC", {FileLine("1", 1)}}, {"abc", {FileLine("2", 2)}}};
  auto r = test::WriteCatalog(dir / "Case", {m});
  cat.SetBaseName(dir / "Case");
  Tree c = ReadTreeOf(r[0]);
  // inOrder keeps both spellings, while sorted and offsets hold only ABC, which points to index 1.
  EXPECT_EQ(c.inOrder, (TStringList{"", "ABC", "abc"}));
  EXPECT_EQ(c.sorted, (TStringList{"", "ABC"}));
  EXPECT_EQ(LastField(c.offsets[1], ';'), "1");
}

TEST_F(CatalogBaseTest, RangeTotalsAndAddEntrySizeAgreeWithTheWrittenCounters) {
  for (const auto& r : records) {
    Tree t = ReadTreeOf(r);
    TkxRangeTotals totals;
    // Unlike a listing, the totals run on across block lines, so the range from the root to CatEnd
    // covers the whole media.
    cat.RangeTotals(OffsetOf(t, ""), r.CatEnd, false, totals);
    EXPECT_EQ(totals, test::RecordCounters(r));
    // Added to, never reset.
    TkxRangeTotals twice = totals;
    cat.RangeTotals(OffsetOf(t, ""), r.CatEnd, false, twice);
    EXPECT_EQ(twice.Files, 2 * r.Files);
  }
  Tree t = ReadTreeOf(records[0]);
  int64_t total = 10;
  // The name is matched without regard to case, and only the entry's own size of 99 is added, not
  // the sizes inside the archive. An unknown name leaves the total as it was.
  cat.AddEntrySize(OffsetOf(t, ""), records[0].CatEnd, "B.ZIP", total);
  EXPECT_EQ(total, 10 + 99);
  cat.AddEntrySize(OffsetOf(t, ""), records[0].CatEnd, "nothing", total);
  EXPECT_EQ(total, 10 + 99);
}

TEST_F(CatalogBaseTest, RenamingInPlaceKeepsTheHeaderLength) {
  std::string before = ReadFile(base + ".cat");
  cat.WriteMediaName("D2", records[0].CatStart, media);
  std::string after = ReadFile(base + ".cat");
  ASSERT_EQ(after.size(), before.size());
  // The header is the mark byte, the name padded with spaces to 11 characters, then CR and LF: 1 +
  // 11 + 2 = 14 bytes. The literal is split after \x1E because D and 2 are hex digits and would be
  // read as part of the escape.
  EXPECT_EQ(after.substr(0, 14),
            "\x1E"
            "D2         \r\n");
  EXPECT_EQ(ReadFile(base + ".tre").substr(0, 14),
            "\x1E"
            "D2         \r\n");
  // The byte at CatStart stays a header byte; the rest of the file is intact.
  EXPECT_EQ(after.substr(14), before.substr(14));

  cat.MarkMediaDeleted(records[1].CatStart);
  // Deleting changes only the mark byte, from 0x1E to 0x1F. An offset that does not point at a
  // header is refused.
  EXPECT_EQ(ReadFile(base + ".cat")[size_t(records[1].CatStart)], '\x1F');
  EXPECT_THROW(cat.MarkMediaDeleted(records[1].CatStart + 3), EkxError);
  EXPECT_THROW(cat.WriteMediaName("", records[0].CatStart, media), EkxError);
  // A line break in the name would split the header line in two.
  EXPECT_THROW(cat.WriteMediaName("a\r\nb", records[0].CatStart, media), EkxError);
}

TEST_F(CatalogBaseTest, RenamingToALongerNameMovesEveryLaterOffset) {
  // 31 characters do not fit the 11 of the present header, so the files have to grow and the later
  // media move.
  const std::string longName = "A much longer name for disc one";
  MediaRecord r0 = media.ReadRecord(0);
  r0.Name = longName;
  media.WriteRecord(0, r0);
  cat.WriteMediaName(longName, records[0].CatStart, media);

  // The catalog is exactly the one written with that name from the start.
  TempDir other;
  // Same variant as the fixture's first disc, so only the name differs. It goes to a folder of its
  // own to keep the file count at the end at three.
  TestMedia first = Disc(longName, 1);
  auto expected = test::WriteCatalog(other / "Cat", {first, Disc("Second", 2), Disc("Third", 3)});
  EXPECT_EQ(ReadFile(base + ".cat"), ReadFile(other / "Cat.cat"));
  EXPECT_EQ(ReadFile(base + ".tre"), ReadFile(other / "Cat.tre"));
  EXPECT_EQ(ReadFile(base + ".dat"), ReadFile(other / "Cat.dat"));

  // A folder of the third media lists through its moved offsets.
  MediaRecord third = media.ReadRecord(2);
  EXPECT_EQ(third.CatStart, expected[2].CatStart);
  EXPECT_GT(third.CatStart, records[2].CatStart);
  Tree t = ReadTreeOf(third);
  EXPECT_EQ(cat.ListFolder(OffsetOf(t, "Docs"), third.CatEnd),
            (TStringList{FolderLine("Sub"), FileLine("c.txt", 5)}));
  // No temporary file is left beside the catalog.
  EXPECT_EQ(dorv::ListFiles(dir.Path(), "*").size(), 3u);
}

TEST_F(CatalogBaseTest, VerifyFilesMessagesAndSizes) {
  TkxCatalogBase empty{archives};
  try {
    empty.VerifyFiles();
    FAIL();
  } catch (const EkxError& e) {
    EXPECT_STREQ(e.what(), "CatFileName missing: TkxCatalogBase.VerifyCatFile");
  }
  ::unlink((base + ".tre").c_str());
  cat.SetBaseName(base);
  try {
    cat.VerifyFiles();
    FAIL();
  } catch (const EkxError& e) {
    EXPECT_EQ(std::string(e.what()), "Tre file not found: " + base + ".tre");
  }
  EXPECT_EQ(cat.TreFileSize(), 0);
  EXPECT_EQ(cat.CatFileSize(), int64_t(ReadFile(base + ".cat").size()));
  // The .cat file is still there, but a missing .tre is enough to make a listing fail.
  EXPECT_THROW(cat.ListFolder(0, 10), EkxError);
  // An existing catalog is never emptied.
  EXPECT_THROW(cat.CreateCatalogFiles(base), EkxError);
  cat.CreateCatalogFiles(dir / "New/Sub/Fresh");
  EXPECT_EQ(ReadFile(dir / "New/Sub/Fresh.cat"), "");
}

TEST_F(CatalogBaseTest, DamagedFilesGiveAClearErrorOrAnEmptyResult) {
  Tree t = ReadTreeOf(records[0]);
  std::string contents = ReadFile(base + ".cat");
  // Truncated in the middle of a line (its ';' and size byte, CR, LF cut
  // off): the partial line is the last one read.
  WriteFile(base + ".cat", contents.substr(0, size_t(records[0].CatEnd) - 3));
  TStringList root = cat.ListFolder(OffsetOf(t, ""), records[0].CatEnd);
  EXPECT_EQ(root.size(), 5u);
  TStringList tail = cat.ListFolder(OffsetOf(t, "c.rar"), records[0].CatEnd);
  ASSERT_EQ(tail.size(), 1u);
  // The packed size of 7 is one byte, so the expected text drops two characters, ';' and size. The
  // cut at CatEnd - 3 removes four bytes with CR and LF, which shows that CatEnd is the offset of
  // the media's last byte.
  EXPECT_EQ(tail[0], FileLine("r1", 7).substr(0, FileLine("r1", 7).size() - 2));
  // Offsets past the end read empty.
  EXPECT_TRUE(cat.ListFolder(records[2].CatEnd + 10, records[2].CatEnd + 50).empty());
  TkxRangeTotals none;
  cat.RangeTotals(records[2].CatEnd + 10, records[2].CatEnd + 50, false, none);
  EXPECT_EQ(none, TkxRangeTotals());

  // Tree lines without ';' or with an offset past the contents file.
  WriteFile(base + ".cat", contents);
  std::string tree = ReadFile(base + ".tre");
  std::string noSemicolon = tree;
  // The first line of the tree is the media header; the second is the root's, an empty path, ';'
  // and the packed offset.
  size_t line2 = noSemicolon.find("\r\n") + 2;
  noSemicolon[noSemicolon.find(';', line2)] = ',';
  WriteFile(base + ".tre", noSemicolon);
  EXPECT_THROW(ReadTreeOf(records[0]), EkxError);
  WriteFile(base + ".tre", tree);
  test::WriteCatalog(dir / "Small", {TestMedia{"Small"}});
  // A valid header and a root line whose offset, 999999, lies far beyond the small contents file.
  std::string farTree =
      "\x1E"
      "Small      \r\n;" +
      PackNumber(999999) + "\r\n";
  WriteFile(dir / "Small.tre", farTree);
  cat.SetBaseName(dir / "Small");
  TStringList a, b, c, d;
  EXPECT_THROW(cat.ReadTree(0, int32_t(farTree.size()) - 1, a, b, c, d), EkxError);

  // A .cat and .tre of random bytes: readers end, whatever they return.
  std::mt19937 rng(3);
  std::string noise(100000, '\0');
  for (auto& ch : noise) ch = char(rng() % 256);
  WriteFile(dir / "Noise.cat", noise);
  WriteFile(dir / "Noise.tre", noise);
  cat.SetBaseName(dir / "Noise");
  for (int i = 0; i < 50; ++i) {
    // Values go up to 119999 for a file of 100000 bytes, so ranges may start past its end or run
    // backwards.
    int32_t s = int32_t(rng() % 120000), e = int32_t(rng() % 120000);
    cat.ListFolder(s, e);
    TkxRangeTotals x;
    cat.RangeTotals(s, e, false, x);
    int64_t total = 0;
    cat.AddEntrySize(s, e, "x", total);
    TStringList l1, l2, l3, l4;
    try {
      // Only ReadTree may throw here; an exception from the three calls above fails the test.
      cat.ReadTree(s, e, l1, l2, l3, l4);
    } catch (const EkxError&) {
    }
  }
}

TEST(CatalogBaseLegacy, MovesOldCatalogsOnceWhenTheFolderIsCreated) {
  TempDir dir;
  WriteFile(dir / "Old.dat", "");
  WriteFile(dir / "Old.cat", "x");
  WriteFile(dir / "Old.tre", "");
  WriteFile(dir / "Dorv.Ini", "");
  TkxPlainFileOperations ops;
  // Catalogs does not exist yet, so this call creates it and moves the catalog files in, leaving
  // the settings file where it is.
  TkxCatalogBase::MoveLegacyCatalogs(dir.Path(), dir / "Catalogs", ops);
  EXPECT_EQ(ReadFile(dir / "Catalogs/Old.cat"), "x");
  EXPECT_TRUE(FileExists(dir / "Dorv.Ini"));
  EXPECT_FALSE(FileExists(dir / "Old.dat"));
  // Once the folder exists nothing moves any more.
  WriteFile(dir / "Later.cat", "");
  TkxCatalogBase::MoveLegacyCatalogs(dir.Path(), dir / "Catalogs", ops);
  EXPECT_TRUE(FileExists(dir / "Later.cat"));
}

}  // namespace
}  // namespace dorv
