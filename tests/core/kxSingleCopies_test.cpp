/*
 * Checks the report of files that stand on one media only, and the share of each media's bytes
 * that also exists on another. Two files are copies when name, regardless of case, and size agree;
 * copies within one media do not count. A table of small catalogs pins down the rules with exact
 * answers. A generated set of 70,000 files is then compared with a simple map-based answer built
 * from the listing of all files.
 */
#include "engine/search/kxSingleCopies.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/search/kxDuplicates.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;
using test::TestMedia;

TestMedia Media(const std::string& name, std::vector<std::string> root,
                std::vector<test::TestBlock> blocks = {}) {
  TestMedia m{name};
  m.root = std::move(root);
  m.blocks = std::move(blocks);
  return m;
}

struct SingleCase {
  const char* title;
  std::vector<TestMedia> medias;
  const char* singles;  // "media:folder+name" joined by ' '
  const char* shares;   // "media copied/all bytes percent%" joined by ' '
};

class SingleCopies : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleCopies, FilesOnOneMediaAndSharesCopied) {
  const SingleCase& c = GetParam();
  test::TempDir dir;
  test::WriteCatalog(dir / "Catalogs/C", c.medias);
  const TSingleCopyReport report = FindSingleCopies({{"C", dir / "Catalogs/C"}});
  std::string singles, shares;
  // Fields 5, 4 and 1 of a line are media, folder and name. The folder carries its closing
  // backslash, so file a in folder d of Disk reads Disk:d\a.
  for (size_t i = 0; i < report.Lines.size(); ++i) {
    std::string l(report.Lines[i]);
    singles +=
        (i ? " " : "") + NthField(5, l, ';') + ":" + NthField(4, l, ';') + NthField(1, l, ';');
  }
  // Written as copied/all bytes and percent: 30 of 40 bytes on Disk gives "Disk 30/40 75%".
  for (const TMediaCopyShare& m : report.Medias) {
    shares += (shares.empty() ? "" : " ") + m.Media + " " + std::to_string(m.CopiedBytes) + "/" +
              std::to_string(m.Bytes) + " " + std::to_string(m.CopiedPercent()) + "%";
  }
  EXPECT_EQ(singles, c.singles);
  EXPECT_EQ(shares, c.shares);
}

// In the first case a and A, both 30 bytes, are copies, so b alone is single. In the second, Disk
// holds the same file twice, yet both lines are single and 0 of 10 bytes are copied. In the last,
// 0 of 0 bytes gives 100%, and a media without files gets no share at all.
INSTANTIATE_TEST_SUITE_P(
    Table, SingleCopies,
    ::testing::Values(
        SingleCase{"backup holds part of the disk",
                   {Media("Disk", {FileLine("a", 30), FileLine("b", 10)}),
                    Media("Backup", {FileLine("A", 30)})},
                   "Disk:b",
                   "Disk 30/40 75% Backup 30/30 100%"},
        SingleCase{"two copies on one media are still a single copy",
                   {Media("Disk", {FolderLine("d"), FileLine("a", 5)}, {{"d", {FileLine("a", 5)}}}),
                    Media("Other", {FileLine("z", 1)})},
                   "Disk:a Disk:d\\a Other:z",
                   "Disk 0/10 0% Other 0/1 0%"},
        SingleCase{"same name, other size is no copy; empty files count",
                   {Media("Disk", {FileLine("a", 5), FileLine("e", 0)}),
                    Media("Other", {FileLine("a", 6), FileLine("e", 0)})},
                   "Disk:a Other:a",
                   "Disk 0/5 0% Other 0/6 0%"},
        SingleCase{"a media without bytes has nothing to lose",
                   {Media("Disk", {FileLine("e", 0)}), Media("Empty", {FolderLine("f")})},
                   "Disk:e",
                   "Disk 0/0 100%"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(SingleCopiesShare, LargeMediaPercentDoesNotOverflow) {
  TMediaCopyShare m;
  m.Bytes = INT64_MAX;
  m.CopiedBytes = INT64_MAX / 2;
  // Multiplying the copied bytes by 100 first would exceed int64_t. INT64_MAX is odd, so its
  // halved value lies just below 50% and is cut to 49.
  EXPECT_EQ(m.CopiedPercent(), 49);
}

// Single copies and shares of the node as a plain map from each key to its
// medias gives them.
void ExpectPlainMapAnswers(const std::vector<TCatalogRef>& refs) {
  const TSearchOutcome all = ListAllFiles(refs);
  // A set, so several copies on one media, or a catalog given twice, still count as one place.
  std::map<std::string, std::set<std::string>> mediasOf;
  auto keyOf = [](const std::string& l) {
    // Name key and size together identify a copy; the size is compared in its packed form, as
    // text.
    return CopyNameKey(NthField(1, l, ';')) + '/' + NthField(3, l, ';');
  };
  for (size_t i = 0; i < all.Lines.size(); ++i) {
    const std::string l(all.Lines[i]);
    mediasOf[keyOf(l)].insert(NthField(6, l, ';') + '/' + NthField(5, l, ';'));
  }
  std::vector<std::string> singles;
  std::map<std::string, int64_t> copied;
  // Needs a second pass, because whether a key has one media is known only after every line has
  // been entered.
  for (size_t i = 0; i < all.Lines.size(); ++i) {
    const std::string l(all.Lines[i]);
    if (mediasOf[keyOf(l)].size() == 1) {
      singles.push_back(l);
    } else {
      copied[NthField(6, l, ';') + '/' + NthField(5, l, ';')] +=
          std::stoll(UnpackDigits(NthField(3, l, ';')));
    }
  }

  const TSingleCopyReport report = FindSingleCopies(refs);
  ASSERT_EQ(report.Lines.size(), singles.size());
  // These two keep the comparison meaningful: the generated data has to hold more than 1000 single
  // files and more than 1000 copied ones.
  EXPECT_GT(singles.size(), 1000u);
  EXPECT_GT(all.Lines.size(), singles.size() + 1000u);
  // Compared by position, so the report has to keep the order of the full listing.
  for (size_t i = 0; i < singles.size(); ++i) EXPECT_EQ(report.Lines[i], singles[i]) << i;
  // Stays four when a catalog is given twice.
  ASSERT_EQ(report.Medias.size(), 4u);
  for (const TMediaCopyShare& m : report.Medias) {
    EXPECT_EQ(m.CopiedBytes, copied[m.Catalog + '/' + m.Media]) << m.Media;
  }
}

// 70,000 files with names from a small pool in mixed case and few sizes,
// on four medias of two catalogs: the singles and shares are those a plain
// map from each key to its medias gives.
TEST(SingleCopiesGenerated, SameAnswersAsAPlainMapOfKeys) {
  test::TempDir dir;
  // A fixed seed gives the same files in each run, so a failure can be repeated.
  uint32_t seed = 11;
  // The comma advances the seed first and then returns it shifted. The lowest bits of such a
  // generator repeat quickly, the last one every second call, which would spoil rnd() % 2.
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  std::vector<TCatalogRef> refs;
  for (int c = 0; c < 2; ++c) {
    std::vector<TestMedia> medias;
    for (int m = 0; m < 2; ++m) {
      // Catalog and media number make the names M00, M01, M10 and M11, so none is shared between
      // the catalogs.
      TestMedia media{"M" + std::to_string(c) + std::to_string(m)};
      for (int k = 0; k < 17500; ++k) {
        // 30,000 names times 8 sizes make 240,000 possible keys for 70,000 files, which leaves
        // both many single files and many copies.
        std::string name = "f" + std::to_string(rnd() % 30000);
        // Half the names start with a capital, so matching has to ignore case to find their
        // copies.
        if (rnd() % 2) name[0] = 'F';
        media.root.push_back(FileLine(name, int64_t(rnd() % 8)));
      }
      medias.push_back(std::move(media));
    }
    const std::string base = dir / ("Catalogs/G" + std::to_string(c));
    test::WriteCatalog(base, medias);
    refs.push_back({"G" + std::to_string(c), base});
  }

  ExpectPlainMapAnswers(refs);
  // A catalog given twice puts its medias' lines in two places of the node
  // (the exact second pass then), yet each media is still one.
  ExpectPlainMapAnswers({refs[0], refs[1], refs[0]});
}

}  // namespace
}  // namespace dorv
