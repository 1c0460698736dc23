/*
 * Checks that removing a media from a catalog gives the same three files as writing the remaining
 * medias from scratch, and that a refused or failed removal leaves the old catalog in place. The
 * tests write a small catalog into a temporary folder, run DeleteMedia or CompactCatalog on it,
 * and compare the files whole with a snapshot or with the output of Expected. Damage is made by
 * editing the files or records between writing and deleting. Disk faults come from a file system
 * handed to the catalog object, which fails a chosen write or the renames past a limit, so both
 * sides of the commit rename are covered.
 */
#include "engine/store/kxMediaRemoval.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <random>

#include "CatalogChecks.h"
#include "CatalogWriter.h"
#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"

namespace dorv {
namespace {

using test::NumberedDisc;
using test::ReadFile;
using test::TempDir;
using test::TestMedia;
using test::WriteFile;

std::vector<TestMedia> ThreeDiscs() {
  return {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2), NumberedDisc("Third", 3)};
}

using Files = test::CatalogFiles;
using test::ReadCatalogFiles;
// The catalog the writer (as the scanner) makes for these medias.
Files Expected(const std::vector<TestMedia>& medias) {
  // Written in a folder of its own, so the catalog under test stays untouched while the two are
  // compared.
  TempDir other;
  test::WriteCatalog(other / "E", medias);
  return ReadCatalogFiles(other / "E");
}

// The tests share one catalog object and one media table. DeleteMedia is given the base name and
// leaves both set to it, which is why tests read records and trees afterwards without calling
// SetBaseName.
class RemovalTest : public ::testing::Test {
 protected:
  // As in the program, the name index follows each removal.
  RemovalTest() { SetCatalogCommittedHook(RefreshIndexInBackground); }
  TempDir dir;
  std::string base = dir / "Catalogs/Cat";
  // Declared before cat, which is constructed from it; members are initialized in declaration
  // order.
  TkxExtensionClassifier archives{{"ZIP", "RAR"}};
  TkxCatalogBase cat{archives};
  TkxMediaBase media;
};

TEST_F(RemovalTest, DeletingAnyOfThreeGivesWhatTheScannerWritesForTheOthers) {
  // Record indexes count from 0, so the rounds remove the first, the middle and the last media.
  for (int victim = 0; victim < 3; ++victim) {
    SCOPED_TRACE(victim);
    auto medias = ThreeDiscs();
    auto before = test::WriteCatalog(base, medias);
    DeleteMedia(cat, media, base, victim);
    medias.erase(medias.begin() + victim);
    EXPECT_EQ(ReadCatalogFiles(base), Expected(medias));
    // Nothing but the three files and the name index rebuilt after the
    // change is left in the folder.
    WaitForBackgroundRebuilds();
    EXPECT_EQ(ListFiles(dir / "Catalogs", "*").size(), 4u);
    EXPECT_TRUE(PathExists(base + ".idx"));
    if (victim == 0) {
      // The others are byte for byte the same, shifted by the removed section.
      std::string removedSize = std::to_string(before[0].CatEnd + 1);
      MediaRecord second = media.ReadRecord(0);
      EXPECT_EQ(second.CatStart, 0);
      // CatEnd is the section's last byte, so the removed section is CatEnd + 1 bytes long. If the
      // first media ended at 99 and the second at 249, the second now ends at 249 - 99 - 1 = 149
      // and fills bytes 0 to 149.
      EXPECT_EQ(second.CatEnd, before[1].CatEnd - before[0].CatEnd - 1);
      std::string old = ReadCatalogFiles(dir / "Catalogs/Cat").cat;
      EXPECT_EQ(
          old.substr(0, size_t(second.CatEnd) + 1),
          Expected(ThreeDiscs()).cat.substr(size_t(before[1].CatStart), size_t(second.CatEnd) + 1));
      // Every tree offset moved down by the size of the removed section.
      TStringList o1, s1, p1, f1;
      cat.ReadTree(second.TreStart, second.TreEnd, o1, s1, p1, f1);
      // The catalog at base has already been rewritten, so the old offsets are read from a second
      // copy of the same three discs.
      TkxCatalogBase oldCat{archives};
      TempDir orig;
      test::WriteCatalog(orig / "O", ThreeDiscs());
      oldCat.SetBaseName(orig / "O");
      TStringList o2, s2, p2, f2;
      oldCat.ReadTree(before[1].TreStart, before[1].TreEnd, o2, s2, p2, f2);
      ASSERT_EQ(o1.size(), o2.size());
      for (size_t i = 0; i < o1.size(); ++i) {
        // Old offset minus new offset: with a first section ending at 99, a folder that was at 130
        // must now be at 30, a difference of 100.
        EXPECT_EQ(std::stol(FirstField(o2[i], ';')) - std::stol(FirstField(o1[i], ';')),
                  before[0].CatEnd + 1);
      }
    }
  }
}

TEST_F(RemovalTest, DeletingTheOnlyMediaLeavesThreeEmptyFiles) {
  test::WriteCatalog(base, {NumberedDisc("Only", 1)});
  DeleteMedia(cat, media, base, 0);
  EXPECT_EQ(ReadCatalogFiles(base), (Files{"", "", ""}));
  EXPECT_EQ(media.RecordCount(), 0);
}

TEST_F(RemovalTest, AnEmptyDiscAtTheEndKeepsItsRootPastTheSection) {
  // Its root line points at CatEnd + 1, the end of the contents file.
  test::WriteCatalog(base, {NumberedDisc("Disc 1", 1), TestMedia("Empty")});
  DeleteMedia(cat, media, base, 0);
  EXPECT_EQ(ReadCatalogFiles(base), Expected({TestMedia("Empty")}));
  MediaRecord empty = media.ReadRecord(0);
  TStringList offsets, sorted, inOrder, flags;
  cat.ReadTree(empty.TreStart, empty.TreEnd, offsets, sorted, inOrder, flags);
  ASSERT_EQ(offsets.size(), 1u);
  // The section shrinks towards the start of the file and the root offset has to move with it,
  // staying one past the new CatEnd. Listing from there starts after its own end and must give no
  // lines.
  EXPECT_EQ(FirstField(offsets[0], ';'), std::to_string(empty.CatEnd + 1));
  EXPECT_TRUE(cat.ListFolder(empty.CatEnd + 1, empty.CatEnd).empty());
}

TEST_F(RemovalTest, EmptyLinesOfOldCatalogsAreReplacedAndMediasMarkedDeletedDropped) {
  auto medias = ThreeDiscs();
  medias[0].emptyLabelLine = true;
  medias[0].label = "";
  medias[2].deleted = true;  // header and record already marked
  test::WriteCatalog(base, medias);
  EXPECT_EQ(CountEmptyLines(base + ".cat"), 1);
  cat.SetBaseName(base);
  // One compaction does both jobs: it rewrites the empty label line and drops the third disc,
  // which carries both deletion marks. No DeleteMedia call is involved.
  cat.CompactCatalog(media);
  medias[0].emptyLabelLine = false;
  medias.pop_back();
  EXPECT_EQ(ReadCatalogFiles(base), Expected(medias));
  EXPECT_EQ(CountEmptyLines(base + ".cat"), 0);

  // Only the record marked: the two marks disagree, which is damage; the
  // media is not dropped.
  test::WriteCatalog(base, ThreeDiscs());
  media.SetBaseName(base);
  media.MarkDeleted(1);
  // Taken after MarkDeleted, so the comparison below also requires the lone mark to survive the
  // refusal.
  const Files before = ReadCatalogFiles(base);
  try {
    cat.CompactCatalog(media);
    ADD_FAILURE() << "a media marked in its record alone was dropped";
  } catch (const EkxError& e) {
    EXPECT_NE(std::string(e.what()).find("\"Disc 2\" is marked deleted in the media table but "
                                         "not in the contents file"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadCatalogFiles(base), before);
}

// Damages the written catalog; each must be refused with nothing changed.
struct Damage {
  const char* what;
  // Gets the base name and the records as WriteCatalog returned them, whose offsets tell where to
  // damage the files.
  std::function<void(const std::string& base, const std::vector<MediaRecord>&)> apply;
};

TEST_F(RemovalTest, ADamagedCatalogIsRefusedBeforeAnythingChanges) {
  auto edit = [](const std::string& path, const std::function<void(std::string&)>& fn) {
    std::string data = ReadFile(path);
    fn(data);
    WriteFile(path, data);
  };
  const Damage damages[] = {
      {"truncated mid-line",
       [&](const std::string& b, auto&) {
         edit(b + ".cat", [](auto& d) { d.resize(d.size() - 3); });
       }},
      {"tree offset past the end",
       [&](const std::string& b, auto& r) {
         // The last media's tree section gains a folder past the contents.
         edit(b + ".tre", [](auto& d) { d += "Gone;" + PackNumber(10000000) + "\r\n"; });
         // The appended line belongs to the last media only if its record covers it, so TreEnd is
         // moved to the new last byte, the file size minus 1. Otherwise the bad offset would lie
         // outside every section.
         TkxMediaBase m;
         m.SetBaseName(b);
         MediaRecord last = m.ReadRecord(2);
         last.TreEnd = int32_t(ReadFile(b + ".tre").size()) - 1;
         m.WriteRecord(2, last);
         (void)r;
       }},
      {"tree line without ';'",
       [&](const std::string& b, auto& r) {
         edit(b + ".tre", [&](auto& d) { d[d.find(';', size_t(r[2].TreStart))] = ','; });
       }},
      {"header without a name",
       [&](const std::string& b, auto& r) {
         edit(b + ".cat", [&](auto& d) {
           // Blanks the six characters of "Disc 2", which follow the header's first byte at
           // CatStart.
           for (int i = 1; i <= 6; ++i) d[size_t(r[1].CatStart + i)] = ' ';
         });
       }},
      {"random bytes",
       [&](const std::string& b, auto&) {
         // The fixed seed gives the same bytes on every run, so a failure can be repeated.
         std::mt19937 rng(5);
         std::string noise(50000, '\0');
         for (auto& c : noise) c = char(rng() % 256);
         WriteFile(b + ".cat", noise);
       }},
      {"record offsets out of range",
       [&](const std::string& b, auto&) {
         TkxMediaBase m;
         m.SetBaseName(b);
         MediaRecord r = m.ReadRecord(2);
         r.CatEnd += 1000;
         m.WriteRecord(2, r);
       }},
      {"header missing at CatStart",
       [&](const std::string& b, auto& r) {
         edit(b + ".cat", [&](auto& d) { d[size_t(r[2].CatStart)] = 'X'; });
       }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    auto records = test::WriteCatalog(base, ThreeDiscs());
    damage.apply(base, records);
    // The snapshot is of the damaged catalog: the refusal must neither repair it nor leave the
    // first media marked deleted.
    Files before = ReadCatalogFiles(base);
    // Deleting the first media: refused, the marks taken back.
    EXPECT_THROW(DeleteMedia(cat, media, base, 0), EkxError);
    EXPECT_EQ(ReadCatalogFiles(base), before);
    EXPECT_EQ(ListFiles(dir / "Catalogs", "*").size(), 3u);
  }
}

// Fails the n-th write or every rename after the first k.
class FaultyFileSystem final : public dorv::TkxPassThroughFileSystem {
 public:
  // Counts from 0 and fails that one write only; later writes go through. The default -1 never
  // matches, because the counter starts at 0.
  int failWriteAt = -1;  // counts Write calls
  int renamesAllowed = -1;
  int writes = 0, renames = 0;
  ssize_t Write(int fd, const void* d, size_t n) override {
    if (writes++ == failWriteAt) {
      errno = ENOSPC;
      return -1;
    }
    return inner_.Write(fd, d, n);
  }
  int Rename(const std::string& a, const std::string& b) override {
    // The counter is compared before it goes up: with a limit of 1, the first rename sees 0 and
    // passes, and the later ones fail. A negative limit turns the fault off and leaves the counter
    // alone.
    if (renamesAllowed >= 0 && renames++ >= renamesAllowed) {
      errno = EIO;
      return -1;
    }
    return inner_.Rename(a, b);
  }
};

TEST_F(RemovalTest, AFailureLeavesEveryFileCompleteOldOrNew) {
  // Before the commit point: a full disk while writing any of the new files.
  for (int failAt : {0, 1, 2}) {
    SCOPED_TRACE(failAt);
    test::WriteCatalog(base, ThreeDiscs());
    Files before = ReadCatalogFiles(base);
    FaultyFileSystem fs;
    fs.failWriteAt = failAt;
    TkxCatalogBase faulty{archives, fs};
    // EInOutError means the old catalog still stands, whereas EkxCommittedUnfinished in the next
    // loop means the new one is already decided and only needs finishing.
    EXPECT_THROW(DeleteMedia(faulty, media, base, 1), EInOutError);
    EXPECT_EQ(ReadCatalogFiles(base), before);
    EXPECT_EQ(ListFiles(dir / "Catalogs", "*").size(), 3u);
  }
  // After it (the commit rename done, the next ones failing, as after a
  // crash): the next writer completes the replacement.
  for (int allowed : {1, 2, 3}) {
    SCOPED_TRACE(allowed);
    test::WriteCatalog(base, ThreeDiscs());
    FaultyFileSystem fs;
    // The first rename is the commit, so 1, 2 and 3 leave none, one or two of the following
    // renames done before the failure.
    fs.renamesAllowed = allowed;
    TkxCatalogBase faulty{archives, fs};
    EXPECT_THROW(DeleteMedia(faulty, media, base, 1), EkxCommittedUnfinished);
    // Plays the next writer. It is not given the faulty file system, so its renames can succeed,
    // and Disc 2 must be gone whichever rename had failed.
    RecoverCatalogFiles(TkxCatalogFiles::Of(base));
    EXPECT_EQ(ReadCatalogFiles(base),
              Expected({NumberedDisc("Disc 1", 1), NumberedDisc("Third", 3)}));
    EXPECT_EQ(ListFiles(dir / "Catalogs", "*").size(), 3u);
  }
  // The commit rename itself failing leaves the old catalog.
  test::WriteCatalog(base, ThreeDiscs());
  Files before = ReadCatalogFiles(base);
  FaultyFileSystem fs;
  // With no rename allowed, the staged files are written but never committed, so recovery must
  // keep the old catalog instead of completing the new one.
  fs.renamesAllowed = 0;
  TkxCatalogBase faulty{archives, fs};
  EXPECT_THROW(DeleteMedia(faulty, media, base, 1), EInOutError);
  RecoverCatalogFiles(TkxCatalogFiles::Of(base));
  EXPECT_EQ(ReadCatalogFiles(base), before);
}

TEST_F(RemovalTest, MissingFilesAreReportedBeforeAnythingChanges) {
  test::WriteCatalog(base, ThreeDiscs());
  ::unlink((base + ".tre").c_str());
  std::string cat0 = ReadFile(base + ".cat");
  EXPECT_THROW(DeleteMedia(cat, media, base, 0), EkxError);
  EXPECT_EQ(ReadFile(base + ".cat"), cat0);
  // The missing tree file has to be noticed before the record is marked; a mark left behind would
  // show the media as deleted while its contents are still there.
  EXPECT_FALSE(media.ReadRecord(0).Deleted);
}

}  // namespace
}  // namespace dorv
