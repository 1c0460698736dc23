// A search by facts over a catalog with its side store: what a term finds
// equals what the term says of each file's value (TkxFactTerm::Matches),
// at the ends of ranges, for integers and reals alike, for texts stored
// under numeric keys, for dates at the edges of their periods, and for
// files in folders with and without facts.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxFactTerm.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileQueries.h"

namespace dorv {
namespace {

using test::FileLine;
using test::FolderLine;

// One file of the test media. The same list builds the catalog, fills the side store and yields
// the expected hits, so the three cannot drift apart.
struct TFile {
  std::string folder;  // "" for the media's root
  std::string name;
  // When empty, the file is catalogued but gets no entry in the side store.
  TkxFactList facts;
};

// Compares two routes over the same files: Found runs the real search on disk, Expected asks the
// parsed term about each value in memory.
class FactSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values sit at the limits that the terms below ask for. Width 6000 occurs as integer,
    // real and text, with 5999 and 5999.5 just under it. The dates include the last second of July
    // 2019 and the first of August, a bare month, a bare year, and a year stored as a number.
    files_ = {
        {"", "root.jpg", {{"width", int64_t(6000)}, {"camera", std::string("Sigma fp")}}},
        {"A",
         "int6000.jpg",
         {{"width", int64_t(6000)}, {"taken", std::string("2019-07-31T23:59:59")}}},
        {"A", "real6000.jpg", {{"width", 6000.0}, {"taken", std::string("2019-08-01T00:00:00")}}},
        {"A",
         "int5999.jpg",
         {{"width", int64_t(5999)}, {"taken", std::string("2019-06-30T23:59:59")}}},
        {"A", "real5999.jpg", {{"width", 5999.5}, {"taken", std::string("2019-07")}}},
        {"A", "plain.txt", {}},
        {"B", "text.jpg", {{"width", std::string("6000")}, {"taken", std::string("2019")}}},
        {"B", "number-taken.jpg", {{"taken", int64_t(2019)}, {"camera", std::string("ÉDITH cam")}}},
        {"B", "neg.jpg", {{"width", int64_t(-1)}, {"camera", std::string("Canon")}}},
        {"C", "none.txt", {}},
        {"C\\D", "deep.jpg", {{"width", int64_t(7000)}, {"camera", std::string("sigma")}}},
    };
    test::TestMedia m("DISK");
    // The map is sorted, so the block of C is written before that of C\D.
    std::map<std::string, std::vector<std::string>> blocks;
    for (const TFile& f : files_) {
      (f.folder.empty() ? m.root : blocks[f.folder]).push_back(FileLine(f.name, 10));
    }
    m.root.push_back(FolderLine("A"));
    blocks["C"].push_back(FolderLine("D"));
    for (auto& [folder, lines] : blocks) m.blocks.push_back({folder, lines});
    // A path without extension: the catalog's table is this plus .dat, and the side store is
    // opened from the same base.
    base_ = dir_ / "Cat";
    test::WriteCatalog(base_, {m});
    std::vector<TkxFileFacts> facts;
    for (const TFile& f : files_) {
      // Leaves out plain.txt and none.txt, so folder A mixes files with and without facts, while C
      // itself holds no file with facts and only its subfolder does.
      if (!f.facts.empty())
        facts.push_back({(f.folder.empty() ? "" : f.folder + "\\") + f.name, f.facts});
    }
    // The facts are tied to a media's record, so the record is taken from the table just written
    // and not made up here.
    const std::vector<MediaRecord> records = ReadMediaTable(base_ + ".dat");
    TkxFactsStore::OpenToWrite(base_)->WriteMediaFacts(records[0], facts, records);
  }

  // Returns only the first field of each result line, the file name. A set forgets order, folder
  // and repeats, so the names in files_ have to be unique across folders.
  std::set<std::string> Found(const std::string& text) {
    TSearchParametersLists lists;
    NewSearch(lists, text, TSearchOptions{});
    TMoxLines out;
    // ASSERT_TRUE cannot stand here, because it needs a function that returns void.
    EXPECT_TRUE(SearchCatalog(lists, {"Cat", base_}, out));
    std::set<std::string> names;
    for (size_t i = 0; i < out.size(); ++i) names.insert(NthField(1, std::string(out[i]), ';'));
    return names;
  }

  // What the term says of each file's own value.
  std::set<std::string> Expected(const std::string& word) {
    const std::optional<TkxFactTerm> term = ParseFactTerm(word, false);
    EXPECT_TRUE(term.has_value()) << word;
    std::set<std::string> names;
    for (const TFile& f : files_) {
      const std::optional<TkxFactValue> value = FindFact(f.facts, term->Key->Name);
      // A file without the fact never matches, whatever the comparison: number-taken.jpg has no
      // width, so even width:<6000 does not expect it.
      if (value && term->Matches(*value)) names.insert(f.name);
    }
    return names;
  }

  test::TempDir dir_;
  std::string base_;
  std::vector<TFile> files_;
};

// No expected names are spelled out here; the search is held to whatever Matches says. A change in
// the meaning of a term that reaches both sides passes unnoticed, whereas a difference between the
// query and Matches fails.
TEST_F(FactSearch, ATermFindsWhatItSaysOfEachValue) {
  for (const char* word :
       {"width:>=6000",       "width:>6000",        "width:<6000",
        "width:<=5999.5",     "width:<5999.5",      "width:=6000",
        "width:6000",         "width:5999.5..6000", "width:..5999",
        "width:6000..",       "width:>-1",          "width:<=-1",
        "width:6000.0",       "taken:2019",         "taken:2019-07",
        "taken:>2019-07",     "taken:>=2019-07",    "taken:<2019-07",
        "taken:<=2019-07",    "taken:..2019-07",    "taken:2019-07-31..2019-08-01",
        "taken:2019-07-01..", "taken:<=2019",       "taken:>2018",
        "camera:sigma",       "camera:edith",       "camera:CAN",
        "camera:fp"}) {
    SCOPED_TRACE(word);
    const std::set<std::string> expected = Expected(word);
    EXPECT_EQ(Found(word), expected);
  }
}

TEST_F(FactSearch, FactsCombineWithNamesAndOtherLists) {
  // The width alone would also admit root.jpg, real6000.jpg and deep.jpg; the word "int" must hold
  // as well and leaves one name.
  EXPECT_EQ(Found("width:>=6000 int"), (std::set<std::string>{"int6000.jpg"}));
  // real6000.jpg is wide enough but was taken in August, and real5999.jpg is of July but too
  // narrow. The other wide files have no date.
  EXPECT_EQ(Found("width:>=6000 taken:2019-07"), (std::set<std::string>{"int6000.jpg"}));
  // A second list that asks for no fact: files without facts, in folders
  // without any, are found by it.
  TSearchParametersLists lists;
  // NewSearch begins the lists and AddSearch appends another. A file is found when either list
  // accepts it: deep.jpg by its width of 7000, none.txt by its name.
  NewSearch(lists, "width:>6000", TSearchOptions{});
  AddSearch(lists, "none", TSearchOptions{});
  ASSERT_EQ(lists.size(), 2u);
  TMoxLines out;
  ASSERT_TRUE(SearchCatalog(lists, {"Cat", base_}, out));
  std::set<std::string> names;
  for (size_t i = 0; i < out.size(); ++i) names.insert(NthField(1, std::string(out[i]), ';'));
  EXPECT_EQ(names, (std::set<std::string>{"deep.jpg", "none.txt"}));
}

}  // namespace
}  // namespace dorv
