/*
 * Checks how typed search text turns into lists of criteria, how a criterion reads as a sentence
 * and how it is tested against one text. BuildParameters fills a single criterion; NewSearch,
 * AddSearch and FilterSearch split the text by the multi-word mode and place the results in the
 * lists. A list opens with a ckAll criterion, and the ones after it are ckThat and narrow it.
 * Describe and Matches take one criterion on its own, so no catalog is needed here. Inside a test
 * the calls build on the lists the previous call left, so their order matters.
 */
#include "engine/search/kxSearchCriteria.h"

#include <gtest/gtest.h>

namespace dorv {
namespace {

TSearchOptions Options(uint8_t mode = mwAnd, uint8_t position = poContains) {
  TSearchOptions o;
  o.MultiWords = mode;
  o.Position = position;
  return o;
}

TEST(BuildParameters, WildcardsOverrideThePosition) {
  // The stars are removed from the value and only their places choose the position. A leading star
  // gives poEndsWith, even with a second one at the end ("*ab*"); a single trailing one gives
  // poStartsWith; a star inside gives poContains, so "ab*cd" looks for ABCD in one piece. "*.*" is
  // the exception: it leaves "." and keeps the chosen position, as a word without stars does.
  struct Case {
    const char* word;
    uint8_t chosen;
    const char* value;
    uint8_t position;
  } cases[] = {
      {"*.txt", poEqualTo, ".TXT", poEndsWith},
      {"report*", poEqualTo, "REPORT", poStartsWith},
      {"ab*cd", poEqualTo, "ABCD", poContains},
      {"*ab*", poContains, "AB", poEndsWith},
      {"a*b*", poEqualTo, "AB", poContains},
      {"*", poContains, "", poEndsWith},
      {"**", poEqualTo, "", poEndsWith},
      {"*.*", poContains, ".", poContains},
      {"*.*", poEqualTo, ".", poEqualTo},
      {"plain", poStartsWith, "PLAIN", poStartsWith},
      {"caf\xc3\xa9", poContains, "CAFE", poContains},  // every letter folded, accents dropped
  };
  for (const auto& c : cases) {
    TSearchParameters p;
    BuildParameters(p, false, c.word, Options(mwAnd, c.chosen));
    EXPECT_EQ(p.Value, c.value) << c.word;
    EXPECT_EQ(p.Position, c.position) << c.word;
    EXPECT_EQ(p.Kind, ckAll);
  }
  // The second argument sets the kind: false gave ckAll in the loop, true gives ckThat. The other
  // options are carried over as they are, with Dont becoming Negated.
  TSearchParameters p;
  TSearchOptions o = Options();
  o.Dirs = false;
  o.Dont = true;
  o.Field = sfPath;
  BuildParameters(p, true, "x", o);
  EXPECT_EQ(p.Kind, ckThat);
  EXPECT_FALSE(p.Dirs);
  EXPECT_TRUE(p.Files);
  EXPECT_TRUE(p.Negated);
  EXPECT_EQ(p.Field, sfPath);
}

TEST(SearchActions, TheThreeMultiWordModes) {
  TSearchParametersLists lists;
  auto r = NewSearch(lists, "alpha beta", Options(mwAnd));
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_EQ(lists[0][0].Kind, ckAll);
  EXPECT_EQ(lists[0][1].Kind, ckThat);
  EXPECT_EQ(lists[0][1].Value, "BETA");
  EXPECT_EQ(r.SelectedList, 0);

  // OR makes one list per word, each opening with its own ckAll. The count is two, not three,
  // because NewSearch first drops the list of the search before.
  NewSearch(lists, "alpha beta", Options(mwOr));
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[1][0].Value, "BETA");
  EXPECT_EQ(lists[1][0].Kind, ckAll);

  // Normal: the text as typed, not trimmed, not split, quotes and all.
  NewSearch(lists, " alpha \"beta\"", Options(mwNormal));
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[0][0].Value, " ALPHA \"BETA\"");

  // A quoted phrase is one word; an empty pair of quotes is skipped.
  NewSearch(lists, "\"two words\" \"\" x", Options(mwAnd));
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_EQ(lists[0][0].Value, "TWO WORDS");
  EXPECT_EQ(lists[0][1].Value, "X");

  // Only blanks or empty quotes: a new search clears and adds nothing.
  r = NewSearch(lists, "  \"\" ", Options(mwAnd));
  EXPECT_TRUE(lists.empty());
  // With no list left there is nothing to select, which -1 expresses; FilterSearch takes the same
  // value for "nothing selected".
  EXPECT_EQ(r.SelectedList, -1);
}

TEST(SearchActions, AddKeepsTheListsAndFilterNarrowsTheSelectedOne) {
  TSearchParametersLists lists;
  NewSearch(lists, "one", Options(mwAnd));
  // The list of "one" stays at index 0 and the two OR words become lists 1 and 2. The selection
  // moves to the last list added.
  auto added = AddSearch(lists, "two three", Options(mwOr));
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(added.SelectedList, 2);
  ASSERT_EQ(added.Added.size(), 2u);
  EXPECT_EQ(added.Added[1].List, 2u);

  // Nothing selected: nothing added.
  auto none = FilterSearch(lists, -1, "x", Options(mwAnd));
  EXPECT_TRUE(none.Added.empty());
  EXPECT_EQ(lists[0].size() + lists[1].size() + lists[2].size(), 3u);
  // An index past the end counts as no selection: 7 with three lists adds nothing.
  EXPECT_TRUE(FilterSearch(lists, 7, "x", Options(mwAnd)).Added.empty());

  // A filter puts both words into the selected list even in OR mode: list 1 grows from TWO to TWO,
  // X, Y, and an entry must then pass all three.
  FilterSearch(lists, 1, "x y", Options(mwOr));
  ASSERT_EQ(lists[1].size(), 3u);
  EXPECT_EQ(lists[1][1].Kind, ckThat);
  EXPECT_EQ(lists[1][2].Value, "Y");
  FilterSearch(lists, 0, "p q", Options(mwNormal));
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_EQ(lists[0][1].Value, "P Q");
  EXPECT_EQ(lists[0][1].Kind, ckThat);

  ClearLists(lists);
  EXPECT_TRUE(lists.empty());
}

TEST(Describe, EnglishSentencesAndReplacedTexts) {
  TSearchParameters p;
  TSearchOptions o = Options();
  o.Dirs = false;
  BuildParameters(p, false, "report", o);
  EXPECT_EQ(Describe(p), "All Files That Contains \"REPORT\" in Field Name");

  TSearchParameters q;
  o.Dont = true;
  o.Dirs = true;
  BuildParameters(q, true, "*.tmp", o);
  // A ckThat sentence opens with "And" and leaves out the objects; only a ckAll sentence names
  // them.
  EXPECT_EQ(Describe(q), "And Don't Ends With \".TMP\" in Field Name");
  q.Kind = 1;  // never produced; reads as a narrowing criterion
  EXPECT_EQ(Describe(q), "And Don't Ends With \".TMP\" in Field Name");

  TSearchParameters r;
  r.Field = sfMedia;
  r.Value = "X";
  // The two blanks after "All" surround the missing object name, since Dirs and Files are both off
  // by default in a criterion.
  EXPECT_EQ(Describe(r), "All  That Is Equal To \"X\" in Field Media");  // neither object

  auto portuguese = [](const char* name) -> std::string {
    if (std::string(name) == "SAll") return "Todos";
    if (std::string(name) == "SFiles") return "Arquivos";
    return {};  // falls back to English
  };
  // Texts are looked up one by one, so a partly translated table gives a mixed sentence.
  EXPECT_EQ(Describe(p, portuguese), "Todos Arquivos That Contains \"REPORT\" in Field Name");
}

TEST(Matches, TheTestOfOneCriterion) {
  auto make = [](uint8_t position, const char* value, bool negated = false, bool dirs = true,
                 bool files = true) {
    TSearchParameters p;
    p.Position = position;
    p.Value = value;
    p.Negated = negated;
    p.Dirs = dirs;
    p.Files = files;
    return p;
  };
  // The object flags outrank negation: a folder fails a files-only criterion even when it is
  // negated. An empty value is found by poStartsWith and poEndsWith in any text but by poContains
  // in none, so its negation accepts everything of an enabled object.
  struct Case {
    TSearchParameters p;
    bool folder;
    const char* text;
    bool expected;
  } cases[] = {
      {make(poEqualTo, "ABC"), false, "ABC", true},
      {make(poEqualTo, "ABC"), false, "ABCD", false},
      {make(poContains, "BC"), false, "ABCD", true},
      {make(poContains, ""), false, "ABCD", false},  // empty never occurs
      {make(poContains, "", true), false, "ABCD", true},
      {make(poContains, "", true), true, "", true},
      {make(poStartsWith, ""), false, "", true},
      {make(poEndsWith, ""), true, "X", true},
      {make(poStartsWith, "ABCDE"), false, "ABC", false},
      {make(poEndsWith, "XABC"), false, "ABC", false},
      {make(poEndsWith, ".TXT"), false, "A.TXT", true},
      {make(poContains, "A", false, false, true), true, "A", false},  // folders not enabled
      {make(poContains, "A", true, false, true), true, "B", false},   // even negated
      {make(poContains, "A", true, false, false), false, "B", false},
      {make(poEqualTo, "\xc3\x89"), false, "\xc3\xa9", false},  // only a-z are folded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Matches(c.p, c.folder, c.text), c.expected)
        << int(c.p.Position) << " '" << c.p.Value << "' " << c.text;
  }
}

}  // namespace
}  // namespace dorv
