// The criteria beyond words (size, date, kind, pattern), alone and mixed with
// words and the three actions, against plain filters over the
// catalog's own lines: every result of the engine, and only those, in file
// order.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "CriteriaCatalog.h"
#include "TestSupport.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSizeText.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"

namespace dorv {
namespace {

// Binary units, the same as the parsed suffixes. The 64-bit type matters for products such as 4 *
// 1024 * M = 4294967296, which no longer fits a 32-bit int.
constexpr int64_t K = 1024, M = 1024 * 1024;
using test::TEntry;

// The callback runs last, so it can change any option, the limits included. Left out, it is an
// empty std::function, which tests false and is skipped.
TSearchStep Step(TSearchAction action, const char* text, TEntryLimits limits,
                 std::function<void(TSearchOptions&)> more = {}) {
  TSearchStep step;
  step.Action = action;
  step.Text = text;
  step.Options.Limits = std::move(limits);
  if (more) more(step.Options);
  return step;
}
// An empty optional leaves that end open, which differs from 0: Size({}, 0) is a real limit that
// only entries of 0 bytes meet.
TEntryLimits Size(std::optional<int64_t> min, std::optional<int64_t> max) {
  TEntryLimits l;
  l.MinSize = min;
  l.MaxSize = max;
  return l;
}
// A null pointer leaves that end of the range open.
TEntryLimits Days(const char* from, const char* to) {
  TEntryLimits l;
  if (from) l.From = ParseDay(from);
  if (to) l.To = ParseDay(to);
  return l;
}
TEntryLimits Kind(const char* key) {
  TEntryLimits l;
  l.Kind = SearchKindFromKey(key);
  return l;
}
// The pattern is only stored here. A malformed one is refused later, when the criterion is added
// to the lists.
TEntryLimits Pattern(const char* pattern) {
  TEntryLimits l;
  l.Pattern = pattern;
  return l;
}

constexpr auto New = TSearchAction::New;
constexpr auto Add = TSearchAction::Add;
constexpr auto Filter = TSearchAction::Filter;

using test::Ext;
using test::Image;
using test::Matches;
using test::Upper;

TEST(SearchLimits, AgreeWithAPlainFilterOverTheCatalogLines) {
  test::TCriteriaCatalog fx;
  ASSERT_EQ(fx.entries.size(), 18u);
  // Folders and files are both searched by default, so each of these narrows a search by switching
  // the other object off.
  const auto files = [](TSearchOptions& o) { o.Dirs = false; };
  const auto dirs = [](TSearchOptions& o) { o.Files = false; };
  const auto dont = [](TSearchOptions& o) { o.Dont = true; };
  const auto orWords = [](TSearchOptions& o) { o.MultiWords = mwOr; };
  const auto path = [](TSearchOptions& o) { o.Field = sfPath; };
  const auto media = [](TSearchOptions& o) { o.Field = sfMedia; };
  struct Case {
    const char* title;
    std::vector<TSearchStep> steps;
    // The same search stated a second time, directly over the entry's fields, so that the engine
    // is not checked against itself. The day is a number in yyyymmdd form, which makes integer
    // order the order of dates.
    std::function<bool(const TEntry&)> expected;
  } cases[] = {
      {"at least 1M, folders by their contents",
       {Step(New, "", Size(M, {}))},
       [](const TEntry& e) { return e.bytes >= M; }},
      {"at most 1K, both ends inclusive",
       {Step(New, "", Size({}, K), files)},
       [](const TEntry& e) { return !e.isFolder && e.bytes <= K; }},
      {"between 1M and 4M",
       {Step(New, "", Size(M, 4 * M))},
       [](const TEntry& e) { return e.bytes >= M && e.bytes <= 4 * M; }},
      {"folders of 0 bytes",
       {Step(New, "", Size({}, 0), dirs)},
       [](const TEntry& e) { return e.isFolder && e.bytes == 0; }},
      {"modified in 2020, first and last day included",
       {Step(New, "", Days("2020-01-01", "2020-12-31"))},
       [](const TEntry& e) { return e.day >= 20200101 && e.day <= 20201231; }},
      {"modified up to a day",
       {Step(New, "", Days(nullptr, "2019-05-01"))},
       [](const TEntry& e) { return e.day <= 20190501; }},
      {"modified from a leap day",
       {Step(New, "", Days("2024-02-29", nullptr))},
       [](const TEntry& e) { return e.day >= 20240229; }},
      {"pictures", {Step(New, "", Kind("image"))}, Image},
      {"folders", {Step(New, "", Kind("folder"))}, [](const TEntry& e) { return e.isFolder; }},
      {"archives and documents, two lists",
       {Step(New, "", Kind("archive")), Step(Add, "", Kind("document"))},
       [](const TEntry& e) {
         // The two kinds are written out as extensions. Entries that pass either list are
         // expected, each of them once.
         return !e.isFolder && std::set<std::string>{"zip", "pdf", "docx", "txt"}.count(Ext(e));
       }},
      {"not pictures (folders too)",
       {Step(New, "", Kind("image"), dont)},
       [](const TEntry& e) { return !Image(e); }},
      {"pattern on names, case ignored",
       {Step(New, "", Pattern("^img_\\d+\\.jpe?g$"))},
       [](const TEntry& e) { return Matches(e.name, "^img_\\d+\\.jpe?g$"); }},
      {"pattern that keeps case",
       {Step(New, "", Pattern("(?-i)^IMG"))},
       [](const TEntry& e) { return Matches(e.name, "^IMG", false); }},
      {"pattern on paths",
       {Step(New, "", Pattern("photos\\\\raw\\\\$"), path)},
       [](const TEntry& e) { return Matches(e.Path(), "photos\\\\raw\\\\$"); }},
      {"pattern on medias, files only",
       {Step(New, "", Pattern("2$"), [&](TSearchOptions& o) { media(o), files(o); })},
       [](const TEntry& e) { return !e.isFolder && Matches(e.media, "2$"); }},
      {"a word and limits in one list",
       {Step(New, "img",
             [] {
               // Each helper sets a single kind of limit, so a combination is built in a lambda
               // that is called on the spot. Word, kind and size then have to hold together.
               TEntryLimits l = Kind("image");
               l.MinSize = M;
               return l;
             }())},
       [](const TEntry& e) { return Upper(e.name, "IMG") && Image(e) && e.bytes >= M; }},
      {"OR words: each list narrowed",
       {Step(New, "song movie", Size(10 * M, {}), orWords)},
       [](const TEntry& e) {
         // The size limit must reach both lists. If it narrowed only one of them, a small entry
         // matching the other word would show up in the results.
         return (Upper(e.name, "SONG") || Upper(e.name, "MOVIE")) && e.bytes >= 10 * M;
       }},
      {"words, then a filter by size and date",
       {Step(New, "img", {}), Step(Filter, "",
                                   [] {
                                     // This step has no text, so it brings only limits, and they
                                     // narrow the list the first step made.
                                     TEntryLimits l = Size({}, 4 * M);
                                     l.From = ParseDay("2020-06-01");
                                     return l;
                                   }())},
       [](const TEntry& e) {
         return Upper(e.name, "IMG") && e.bytes <= 4 * M && e.day >= 20200601;
       }},
      {"a pattern added to a word search",
       {Step(New, "song", {}), Step(Add, "", Pattern("^(notes|report)\\."))},
       [](const TEntry& e) {
         return Upper(e.name, "SONG") || Matches(e.name, "^(notes|report)\\.");
       }},
  };
  for (const Case& c : cases) {
    TSearchRequest request;
    request.Catalogs = {{"Test", fx.base}};
    request.Steps = c.steps;
    const TSearchRun run = RunSearchRequest(request);
    std::vector<std::string> got, want;
    for (size_t i = 0; i < run.Lines.size(); ++i) {
      TkxResultFields f;
      SplitResultLine(run.Lines[i], f);
      // Must have the same form as TEntry::Key. The name alone could not tell apart entries that
      // share it in different folders or medias.
      got.push_back(std::string(f.Media) + "|" + std::string(f.Folder) + "|" + std::string(f.Name));
    }
    for (const TEntry& e : fx.entries) {
      if (c.expected(e)) want.push_back(e.Key());
    }
    // Guards the case itself: with nothing expected, a search that finds nothing would pass
    // unnoticed.
    EXPECT_FALSE(want.empty()) << c.title;
    // Comparing vectors rather than sets also catches a wrong order and an entry reported twice.
    EXPECT_EQ(got, want) << c.title;
  }
}

TEST(SearchLimits, FilterTreeSentences) {
  TSearchParametersLists lists;
  TSearchOptions o;
  o.Limits = Size(M, 1536 * K);
  o.Limits.From = ParseDay("2020-01-02");
  o.Limits.Kind = SearchKindFromKey("image");
  NewSearch(lists, "img", o);
  ASSERT_EQ(lists.size(), 1u);
  // The word comes first and all limits share one further criterion, however many are set.
  ASSERT_EQ(lists[0].size(), 2u);
  // 1536 * K is 1572864 bytes, or one and a half M, so the sentence gives it in K, while the lower
  // limit is a whole M.
  EXPECT_EQ(Describe(lists[0][1]),
            "And Size At Least \"1M\" And Size At Most \"1536K\" And Modified From "
            "\"2020-01-02\" And Kind Is \"Pictures\"");
  o = {};
  o.Dirs = false;
  o.Dont = true;
  o.Field = sfPath;
  o.Limits = Pattern("^x");
  NewSearch(lists, "", o);
  // Without a word the limits open the list themselves, hence "All" instead of "And". The brackets
  // show that NOT covers the limits as a whole.
  EXPECT_EQ(Describe(lists[0][0]), "All Files That NOT (Matches Pattern \"^x\" in Field Path)");
}

TEST(SearchLimits, ABadPatternAddsNothing) {
  TSearchParametersLists lists;
  NewSearch(lists, "a", {});
  TSearchOptions o;
  o.Limits = Pattern("a(");
  // The word "b" is valid by itself, so the pattern has to be checked before anything is stored;
  // otherwise a list or criterion without its limits would stay behind.
  EXPECT_THROW(AddSearch(lists, "b", o), EkxError);
  EXPECT_THROW(FilterSearch(lists, 0, "b", o), EkxError);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].size(), 1u);
}

// Catastrophic backtracking gives up at the match limit instead of hanging.
TEST(SearchLimits, PatternsAreBounded) {
  // The nested repeats can split a run of a's in exponentially many ways, and the closing b makes
  // every one of them fail.
  TkxNamePattern p("^(a+)+$");
  const std::string hostile(5000, 'a');
  EXPECT_FALSE(p.Matches(hostile + "b"));
  // Giving up counts as no match and is tallied. The pattern stays usable afterwards, as the next
  // line shows.
  EXPECT_EQ(p.GaveUp(), 1u);
  EXPECT_TRUE(p.Matches("aaa"));
  // Not UTF-8 (a Windows-1252 name): no error, and a literal byte still matches.
  TkxNamePattern bytes("caf");
  // In UTF-8 the byte E9 opens a three-byte sequence, and the "." after it cannot continue one, so
  // the name is invalid as UTF-8.
  EXPECT_TRUE(bytes.Matches("CAF\xe9.png"));
  // Here E9 is a code point, stored in the name as the two bytes C3 A9, so this matches only when
  // the name is read as UTF-8.
  EXPECT_TRUE(TkxNamePattern("^caf\\x{e9}").Matches("Caf\xc3\xa9"));  // case folded
}

TEST(SizeText, Suffixes) {
  // The largest whole G is 8589934591, or 2^33 - 1: times 2^30 it stays below 2^63, while one more
  // reaches 2^63 and overflows int64_t. Suffixes ignore case and may end in "b", outer blanks are
  // dropped, and a fraction is allowed: 1.5M is 1572864 bytes. A lone suffix, a sign or leftover
  // text gives no value.
  struct Case {
    const char* text;
    std::optional<int64_t> bytes;
  } cases[] = {
      {"0", 0},
      {"1500", 1500},
      {"64K", 64 * K},
      {"64kb", 64 * K},
      {"700M", 700 * M},
      {" 4G ", 4 * 1024 * M},
      {"8589934591G", int64_t(8589934591) << 30},
      {"8589934592G", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"1.5M", 3 * M / 2},
      {"-1", std::nullopt},
      {"10T", int64_t(10) << 40},
      {"10MBs", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSizeWithSuffix(c.text), c.bytes) << c.text;
}

TEST(SearchLimits, Days) {
  EXPECT_TRUE(ParseDay("2024-02-29"));
  // The text must be a real calendar day in exactly the form yyyy-mm-dd: 2023 has no 29 February,
  // and short fields, other separators or a trailing character are refused.
  for (const char* bad :
       {"2023-02-29", "2024-13-01", "2024-1-01", "24-01-01", "2024/01/01", "2024-01-01x", ""}) {
    EXPECT_FALSE(ParseDay(bad)) << bad;
  }
}

}  // namespace
}  // namespace dorv
