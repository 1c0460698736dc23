/*
 * Checks the search for duplicate files over the catalogs of a node. The table cases write small
 * catalogs, run FindDuplicates and compare its report, turned into one line of text by Summary,
 * with an expected line. A large generated node is then checked against a slow but simple
 * grouping, which writes its result in the same text form so that the two can be compared
 * directly. The last tests cover a damaged catalog and a search that is stopped.
 */
#include "engine/search/kxDuplicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;
using test::TestMedia;

// The date fills the high half of the number, with the day in its lowest bits.
constexpr uint32_t kOtherTime = test::kTestDosTime + (1u << 16);  // a day later

// The root lines are the top folder of the media; each block holds the lines of one deeper folder
// or archive, named by its path.
TestMedia Media(const std::string& name, std::vector<std::string> root,
                std::vector<test::TestBlock> blocks = {}) {
  TestMedia m{name};
  m.root = std::move(root);
  m.blocks = std::move(blocks);
  return m;
}

// "reclaimable: media:folder+name ..." per group, groups joined by " / ".
std::string Summary(const TDuplicateReport& report) {
  std::string out;
  // A group is a run of Count neighbouring lines in the report's Lines, beginning at First, so
  // groups share one list and hold no lines of their own.
  for (const TDuplicateGroup& g : report.Groups) {
    if (!out.empty()) out += " / ";
    out += std::to_string(g.Reclaimable) + ":";
    for (uint32_t i = g.First; i < g.First + g.Count; ++i) {
      std::string l(report.Lines[i]);
      // Fields 5, 4 and 1 are media, folder and name. The folder text is empty at the root and
      // otherwise brings its own closing backslash, so nothing is put between folder and name.
      out += " " + NthField(5, l, ';') + ":" + NthField(4, l, ';') + NthField(1, l, ';');
    }
  }
  return out;
}

struct DuplicateCase {
  const char* title;
  std::vector<TestMedia> first, second;  // two catalogs of the node
  TDuplicateOptions options;
  const char* expected;
};

class Duplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(Duplicates, GroupsOfTheNode) {
  const DuplicateCase& c = GetParam();
  test::TempDir dir;
  std::vector<TCatalogRef> refs;
  for (const auto* medias : {&c.first, &c.second}) {
    // A case with an empty second list runs on a single catalog.
    if (medias->empty()) continue;
    const std::string base = dir / ("Catalogs/C" + std::to_string(refs.size()));
    test::WriteCatalog(base, *medias);
    refs.push_back({"C" + std::to_string(refs.size()), base});
  }
  const TDuplicateReport report = FindDuplicates(refs, c.options);
  EXPECT_EQ(Summary(report), c.expected);
  // The total of the report must be the sum over its groups.
  int64_t total = 0;
  for (const auto& g : report.Groups) total += g.Reclaimable;
  EXPECT_EQ(report.Reclaimable, total);
  for (size_t g = 0; g < report.Groups.size(); ++g) {
    // The last line of a group is the one next to the following group, where a lookup that is off
    // by one would show.
    EXPECT_EQ(report.GroupOfLine(report.Groups[g].First + report.Groups[g].Count - 1), g);
  }
}

// The defaults compare name and size and leave empty files out, as the cases below require.
const TDuplicateOptions kBySize{};
const TDuplicateOptions kByTime{TDuplicateRule::NameSizeTime, 1};
const TDuplicateOptions kAtLeast100{TDuplicateRule::NameSize, 100};
const TDuplicateOptions kEmptyToo{TDuplicateRule::NameSize, 0};

// What can be reclaimed is the size times the copies beyond the first: two files of 700 give 700,
// three of 4 give 8. In the ordering case t gives 20 x 1 while s and u give 10 x 2 each, all 20; t
// leads with the larger file, and s comes before u by its place in the tree.
INSTANTIATE_TEST_SUITE_P(
    Table, Duplicates,
    ::testing::Values(
        DuplicateCase{"two medias",
                      {Media("A", {FileLine("x.iso", 700)}), Media("B", {FileLine("x.iso", 700)})},
                      {},
                      kBySize,
                      "700: A:x.iso B:x.iso"},
        DuplicateCase{"names differ in case only",
                      {Media("A", {FileLine("Photo.JPG", 5)}), Media("B", {FileLine("photo.jpg", 5)})},
                      {},
                      kBySize,
                      "5: A:Photo.JPG B:photo.jpg"},
        DuplicateCase{"sizes differ",
                      {Media("A", {FileLine("x.iso", 700)}), Media("B", {FileLine("x.iso", 701)})},
                      {},
                      kBySize,
                      ""},
        DuplicateCase{"times differ: one group by name and size, none with the time",
                      {Media("A", {FileLine("x", 9)}), Media("B", {FileLine("x", 9, kOtherTime)})},
                      {},
                      kBySize,
                      "9: A:x B:x"},
        DuplicateCase{"times differ, time in the rule",
                      {Media("A", {FileLine("x", 9), FileLine("y", 3)}),
                       Media("B", {FileLine("x", 9, kOtherTime), FileLine("y", 3)})},
                      {},
                      kByTime,
                      "3: A:y B:y"},
        DuplicateCase{"same media, other folders and an archive; folders are no files",
                      {Media("A", {FolderLine("d"), FileLine("k.zip", 50), FileLine("n", 4)},
                             {{"d", {FolderLine("k.zip"), FileLine("n", 4)}},
                              {"k.zip", {FileLine("n", 4)}}})},
                      {},
                      kBySize,
                      "8: A:n A:d\\n A:k.zip\\n"},
        DuplicateCase{"largest reclaimable first, ties by file size, then tree order",
                      {Media("A", {FileLine("s", 10), FileLine("t", 20), FileLine("u", 10)}),
                       Media("B", {FileLine("s", 10), FileLine("t", 20), FileLine("u", 10)}),
                       Media("C", {FileLine("s", 10), FileLine("u", 10)})},
                      {},
                      kBySize,
                      "20: A:t B:t / 20: A:s B:s C:s / 20: A:u B:u C:u"},
        DuplicateCase{"across two catalogs, a deleted media left out",
                      {Media("A", {FileLine("x", 6)})},
                      {Media("B", {FileLine("X", 6)}),
                       [] {
                         // If the deleted media were counted, the group would have three files and
                         // 12 to reclaim instead of 6.
                         TestMedia gone = Media("Gone", {FileLine("x", 6)});
                         gone.deleted = true;
                         return gone;
                       }()},
                      kBySize,
                      "6: A:x B:X"},
        DuplicateCase{"minimum size",
                      {Media("A", {FileLine("big", 100), FileLine("small", 99)}),
                       Media("B", {FileLine("big", 100), FileLine("small", 99)})},
                      {},
                      kAtLeast100,
                      "100: A:big B:big"},
        DuplicateCase{"empty files only when asked",
                      {Media("A", {FileLine("e", 0)}), Media("B", {FileLine("e", 0)})},
                      {},
                      kBySize,
                      ""},
        DuplicateCase{"empty files asked for",
                      {Media("A", {FileLine("e", 0)}), Media("B", {FileLine("e", 0)})},
                      {},
                      kEmptyToo,
                      "0: A:e B:e"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A node of 70,000 files (enough for every thread to take part) with names
// from a small pool in mixed case, few sizes and two times, so that groups
// are many, large and tied on every ordering key.
std::vector<TCatalogRef> GeneratedNode(const test::TempDir& dir) {
  // A fixed start value, so that a failure can be repeated with the same node.
  uint32_t seed = 7;
  // The comma first advances the seed, then returns it without its low 8 bits, which repeat after
  // few steps in a generator of this kind. The unsigned product wraps around, as intended for such
  // a sequence.
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  std::vector<TCatalogRef> refs;
  for (int c = 0; c < 2; ++c) {
    std::vector<TestMedia> medias;
    for (int m = 0; m < 3; ++m) {
      TestMedia media{"M" + std::to_string(c) + std::to_string(m)};
      for (int f = 0; f < 40; ++f) media.root.push_back(FolderLine("d" + std::to_string(f)));
      for (int f = 0; f < 40; ++f) {
        test::TestBlock block{"d" + std::to_string(f), {}};
        // 2 catalogs of 3 medias with 40 folders of 290 files each make 69,600 files.
        for (int k = 0; k < 290; ++k) {
          std::string name = "f" + std::to_string(rnd() % 4000) + ".dat";
          if (rnd() % 2) name[0] = 'F';
          // Sizes run from 0 to 39, so both the empty files and the limit of 30 used below have
          // files on either side; about one file in four gets the later time.
          block.lines.push_back(
              FileLine(name, int64_t(rnd() % 40), rnd() % 4 ? test::kTestDosTime : kOtherTime));
        }
        media.blocks.push_back(std::move(block));
      }
      medias.push_back(std::move(media));
    }
    const std::string base = dir / ("Catalogs/G" + std::to_string(c));
    test::WriteCatalog(base, medias);
    refs.push_back({"G" + std::to_string(c), base});
  }
  return refs;
}

// The groups as a plain map of keys over every file would give them.
std::string ReferenceSummary(const std::vector<TCatalogRef>& refs,
                             const TDuplicateOptions& options) {
  // The lines come in tree order, so a line's index can serve as its place in the tree.
  const TSearchOutcome all = ListAllFiles(refs);
  std::map<std::string, std::vector<size_t>> byKey;
  for (size_t i = 0; i < all.Lines.size(); ++i) {
    const std::string l(all.Lines[i]);
    const int64_t size = std::stoll(UnpackDigits(NthField(3, l, ';')));
    if (size < options.MinSize) continue;
    // The name is folded as the rule demands, and the slash keeps name and size apart: without it,
    // f1 with size 23 and f12 with size 3 would share a key.
    std::string key = CopyNameKey(NthField(1, l, ';')) + '/' + std::to_string(size);
    if (options.Rule == TDuplicateRule::NameSizeTime) key += '/' + NthField(2, l, ';');
    byKey[key].push_back(i);
  }
  struct TGroup {
    int64_t size, reclaimable;
    std::vector<size_t> lines;
  };
  std::vector<TGroup> groups;
  for (auto& [key, lines] : byKey) {
    if (lines.size() < 2) continue;
    // The size is part of the key, so the first line speaks for the whole group.
    const int64_t size =
        std::stoll(UnpackDigits(NthField(3, std::string(all.Lines[lines[0]]), ';')));
    groups.push_back({size, size * int64_t(lines.size() - 1), lines});
  }
  // The same order as the report's: most to reclaim, then larger file, then earlier first line. A
  // line belongs to one group only, so the last comparison leaves no ties and the result does not
  // depend on the sort being stable.
  std::sort(groups.begin(), groups.end(), [](const TGroup& a, const TGroup& b) {
    if (a.reclaimable != b.reclaimable) return a.reclaimable > b.reclaimable;
    if (a.size != b.size) return a.size > b.size;
    return a.lines[0] < b.lines[0];
  });
  std::string out;
  for (const TGroup& g : groups) {
    if (!out.empty()) out += " / ";
    out += std::to_string(g.reclaimable) + ":";
    for (size_t i : g.lines) {
      std::string l(all.Lines[i]);
      out += " " + NthField(5, l, ';') + ":" + NthField(4, l, ';') + NthField(1, l, ';');
    }
  }
  return out;
}

TEST(DuplicatesGenerated, SameGroupsAsAPlainMapOfKeys) {
  test::TempDir dir;
  const std::vector<TCatalogRef> refs = GeneratedNode(dir);
  const TDuplicateOptions atLeast30{TDuplicateRule::NameSize, 30};
  for (const TDuplicateOptions& options : {kBySize, kByTime, atLeast30, kEmptyToo}) {
    const TDuplicateReport report = FindDuplicates(refs, options);
    // Without this, two empty texts would pass as equal and prove nothing.
    EXPECT_FALSE(report.Groups.empty());
    EXPECT_EQ(Summary(report), ReferenceSummary(refs, options))
        << int(options.Rule) << " " << options.MinSize;
  }
}

TEST(DuplicatesInput, DamagedCatalogIsRefusedUnchanged) {
  test::TempDir dir;
  const std::string base = dir / "Catalogs/Bad";
  test::WriteCatalog(base, {Media("A", {FileLine("x", 1)}), Media("B", {FileLine("x", 1)})});
  // Cut the contents file inside the second media: the media table no longer matches.
  std::string cat = test::ReadFile(base + ".cat");
  cat.resize(cat.size() - 8);
  test::WriteFile(base + ".cat", cat);
  // The error has to reach the caller, and the check below makes sure that reading did not repair
  // or rewrite the file.
  EXPECT_THROW(FindDuplicates({{"Bad", base}}, {}), EkxError);
  EXPECT_EQ(test::ReadFile(base + ".cat"), cat);
}

TEST(DuplicatesInput, StoppedWalkReportsNothing) {
  test::TempDir dir;
  const std::string base = dir / "Catalogs/C";
  test::WriteCatalog(base, {Media("A", {FileLine("x", 1)}), Media("B", {FileLine("x", 1)})});
  TSearchControl stop;
  // Asks to stop at the first question. The catalog does hold a pair of duplicates, so an empty
  // list here comes from the stop and not from the data; a partial result is not handed out.
  stop.StopRequested = [] { return true; };
  const TDuplicateReport report = FindDuplicates({{"C", base}}, {}, stop);
  EXPECT_TRUE(report.Stopped);
  EXPECT_TRUE(report.Groups.empty());
}

}  // namespace
}  // namespace dorv
