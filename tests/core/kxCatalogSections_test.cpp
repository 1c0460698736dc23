/*
 * Checks that damage to a catalog's table, contents or tree file surfaces as an error instead of
 * as hits filed under the wrong media. Sample writes three medias to disk and returns the bytes of
 * the three files with the records behind them. The tests alter that copy in memory, put it back
 * with Write, then run the search or the section check on the files. Hits flattens the search
 * result into strings, so order, folder and media are compared together.
 */
#include "engine/store/kxCatalogSections.h"

#include <gtest/gtest.h>

#include <functional>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;

// Three medias, each holding "hit.txt", so a hit filed under the wrong media
// shows at once.
struct Catalog {
  // The raw bytes of the three files. The records below describe the intact catalog: editing dat
  // leaves them as they were, so a damage function can still take offsets from them.
  std::string dat, cat, tre;
  std::vector<MediaRecord> records;
};

Catalog Sample(const std::string& base) {
  std::vector<test::TestMedia> medias;
  for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
    test::TestMedia m{name};
    // Two lines per media match "hit", one in the root and one in Sub, which gives the six entries
    // of kAllHits. The .doc and other.bin lines are non-matches.
    m.root = {FolderLine("Sub"), FileLine("hit.txt", 10), FileLine(std::string(name) + ".doc", 5)};
    m.blocks = {{"Sub", {FileLine("hit.txt", 20), FileLine("other.bin", 30)}}};
    medias.push_back(m);
  }
  Catalog c;
  c.records = test::WriteCatalog(base, medias);
  c.dat = test::ReadFile(base + ".dat");
  c.cat = test::ReadFile(base + ".cat");
  c.tre = test::ReadFile(base + ".tre");
  return c;
}

void Write(const std::string& base, const Catalog& c) {
  test::WriteFile(base + ".dat", c.dat);
  test::WriteFile(base + ".cat", c.cat);
  test::WriteFile(base + ".tre", c.tre);
}

// Sets a 32-bit field of record n in the table bytes.
void Poke32(std::string& dat, int n, int offset, int32_t value) {
  // Decodes the whole record, changes one field and encodes it again. Only offsets 433, 437 and
  // 441 are handled; with another offset no field is set.
  MediaRecord r = DecodeMediaRecord(
      reinterpret_cast<const unsigned char*>(dat.data() + size_t(n) * kMediaRecordSize));
  if (offset == 433) r.CatStart = value;
  if (offset == 441) r.CatEnd = value;
  if (offset == 437) r.TreStart = value;
  MediaRecordBytes bytes = EncodeMediaRecord(r);
  dat.replace(size_t(n) * kMediaRecordSize, kMediaRecordSize,
              reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// "name|folder|media" of every hit of "hit".
std::vector<std::string> Hits(const std::string& base) {
  TSearchParametersLists lists;
  NewSearch(lists, "hit", {});
  TMoxLines out;
  // A search that does not return true fails here, so a short hit list cannot pass for a finished
  // one.
  EXPECT_TRUE(SearchCatalog(lists, {"C", base}, out));
  std::vector<std::string> hits;
  for (size_t i = 0; i < out.size(); ++i) {
    TkxResultFields f;
    SplitResultLine(out[i], f);
    hits.push_back(std::string(f.Name) + "|" + std::string(f.Folder) + "|" + std::string(f.Media));
  }
  return hits;
}

// Order counts in the comparison: medias follow the table, and within a media the root hit, with
// its empty folder, precedes the one in Sub.
const std::vector<std::string> kAllHits = {"hit.txt||Alpha",   "hit.txt|Sub\\|Alpha",
                                           "hit.txt||Bravo",   "hit.txt|Sub\\|Bravo",
                                           "hit.txt||Charlie", "hit.txt|Sub\\|Charlie"};

TEST(CatalogSections, AnIntactCatalogPassesAndEveryHitHasItsMedia) {
  test::TempDir dir;
  const std::string base = dir / "C";
  const Catalog c = Sample(base);
  // The returned extent is where the recorded sections end. In an intact catalog that is the file
  // size exactly, with no bytes left over.
  const TkxCatalogExtent extent = CheckCatalogSections(base + ".cat", base + ".tre", c.records);
  EXPECT_EQ(extent.CatEnd, int64_t(c.cat.size()));
  EXPECT_EQ(extent.TreEnd, int64_t(c.tre.size()));
  EXPECT_EQ(Hits(base), kAllHits);
  // Without records nothing is recorded yet: nothing is read.
  EXPECT_EQ(CheckCatalogSections(base + ".cat", base + ".tre", {}).CatEnd, 0);
}

// An add that has written its sections but not yet its record: the new
// bytes belong to no media and are not searched.
TEST(CatalogSections, SectionsWithoutARecordYetAreNotRead) {
  test::TempDir dir;
  const std::string base = dir / "C";
  Catalog c = Sample(base);
  // Cuts the table to two records while cat and tre keep Charlie's sections, so the first four
  // hits remain. Unlike the garbage case in the next test, the surplus bytes here form a complete
  // media section.
  c.dat.resize(2 * kMediaRecordSize);  // Charlie's record not written yet
  Write(base, c);
  EXPECT_EQ(Hits(base), std::vector<std::string>(kAllHits.begin(), kAllHits.begin() + 4));
}

TEST(CatalogSections, DamageIsReportedByCheckSearchAndListing) {
  struct Case {
    // More than a trace label: the loop below looks for "entry line" in this text to decide
    // whether VerifySections has to throw.
    const char* what;
    std::function<void(Catalog&)> damage;
  };
  // The CatEnd cases differ in how far the value moves. XOR with 1 shifts it by one byte, 0x40000
  // adds 262144 and lands far beyond these small files, and the top bit makes it negative.
  const std::vector<Case> cases = {
      {"header byte of a media changed",
       [](Catalog& c) { c.cat[size_t(c.records[1].CatStart)] = 'X'; }},
      {"an entry line's first byte turned into a header",
       [](Catalog& c) {
         // The root's first entry line of Alpha, after header, label, serial.
         size_t p = 0;
         // Each step moves p just past the next newline, so three steps from 0 end at the start of
         // the fourth line.
         for (int i = 0; i < 3; ++i) p = c.cat.find('\n', p) + 1;
         c.cat[p] = kMediaHeaderMark;
       }},
      {"an entry line's first byte turned into a deleted header",
       [](Catalog& c) {
         size_t p = size_t(c.records[2].CatStart);
         // Four steps from Charlie's start reach the fifth line of the section, which is the
         // second entry of the root.
         for (int i = 0; i < 4; ++i) p = c.cat.find('\n', p) + 1;
         c.cat[p] = kDeletedHeaderMark;
       }},
      {"one bit of a CatEnd flipped (low)",
       [](Catalog& c) { Poke32(c.dat, 0, 441, c.records[0].CatEnd ^ 1); }},
      {"one bit of a CatEnd flipped (high)",
       [](Catalog& c) { Poke32(c.dat, 1, 441, c.records[1].CatEnd ^ 0x40000); }},
      {"one bit of a CatEnd flipped (sign)",
       [](Catalog& c) { Poke32(c.dat, 2, 441, c.records[2].CatEnd ^ int32_t(0x80000000u)); }},
      {"one bit of a CatStart flipped",
       [](Catalog& c) { Poke32(c.dat, 1, 433, c.records[1].CatStart ^ 2); }},
      {"one bit of a TreStart flipped",
       [](Catalog& c) { Poke32(c.dat, 2, 437, c.records[2].TreStart ^ 1); }},
      {"a media name changed in the header",
       [](Catalog& c) { c.cat[size_t(c.records[1].CatStart) + 1] = 'Z'; }},
      {"contents file truncated by one byte", [](Catalog& c) { c.cat.pop_back(); }},
      {"contents file cut inside the middle media",
       [](Catalog& c) { c.cat.resize(size_t(c.records[1].CatStart) + 20); }},
      {"contents file emptied", [](Catalog& c) { c.cat.clear(); }},
      {"tree file truncated", [](Catalog& c) { c.tre.resize(c.tre.size() / 2); }},
      {"tree header byte changed", [](Catalog& c) { c.tre[size_t(c.records[1].TreStart)] = ';'; }},
      {"garbage after the last media", [](Catalog& c) { c.cat += "hit.txt;1;2\r\n"; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new directory and a new sample per case keep one damage from leaking into the next.
    test::TempDir dir;
    const std::string base = dir / "C";
    Catalog c = Sample(base);
    k.damage(c);
    Write(base, c);
    const std::string before = c.dat + c.cat + c.tre;

    TSearchParametersLists lists;
    NewSearch(lists, "hit", {});
    // Declared outside the try block so that hits collected before the exception can still be
    // examined.
    TMoxLines out;
    try {
      SearchCatalog(lists, {"C", base}, out);
      ADD_FAILURE() << "search reported no damage";
    } catch (const EkxError& e) {
      EXPECT_NE(std::string(e.what()).find("The catalog is damaged"), std::string::npos)
          << e.what();
    }
    // Whatever was found before the damage is no hit of another media.
    for (size_t i = 0; i < out.size(); ++i) {
      TkxResultFields f;
      SplitResultLine(out[i], f);
      EXPECT_TRUE(f.Media == "Alpha" || f.Media == "Bravo" || f.Media == "Charlie") << out[i];
    }
    // The search over a list of catalogs has to pass the error on too, not skip the damaged
    // catalog.
    EXPECT_THROW(SearchCatalogs(lists, {{"C", base}}, {}, 1), EkxError);

    const TkxExtensionClassifier noArchives;
    TkxCatalogBase catalogBase(noArchives);
    catalogBase.SetBaseName(base);
    // The two entry line cases alter bytes inside a section and leave the recorded starts and ends
    // correct, so no boundary error is demanded for them.
    if (std::string(k.what).find("entry line") == std::string::npos) {
      // Boundaries: found before anything is listed.
      EXPECT_THROW(catalogBase.VerifySections(), EkxError);
    }
    // Reading never changes a file.
    EXPECT_EQ(test::ReadFile(base + ".dat") + test::ReadFile(base + ".cat") +
                  test::ReadFile(base + ".tre"),
              before);
  }
}

}  // namespace
}  // namespace dorv
