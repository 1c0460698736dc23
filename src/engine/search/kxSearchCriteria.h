// Search criteria: simple tests on one text of a catalog entry, grouped into
// lists. Every criterion of a list must hold (and); an entry is found when at
// least one list holds (or).
//
// The window and the command line turn the typed text and the options into
// criteria with the same three actions (NewSearch, AddSearch, FilterSearch),
// so both describe and run a search identically.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/kxEntryCriterion.h"

namespace dorv {

// The stored values of these enumerations are part of the contract: the
// option boxes of the search window map their item indexes onto them.
enum TCriteriaKind : uint8_t { ckAll = 0, ckThat = 2 };  // 1 is never produced; reads as ckThat
enum TSearchPosition : uint8_t { poEqualTo = 0, poContains = 1, poStartsWith = 2, poEndsWith = 3 };
enum TSearchField : uint8_t { sfName = 0, sfPath = 1, sfMedia = 2 };
enum TMultiWordMode : uint8_t { mwNormal = 0, mwAnd = 1, mwOr = 2 };

// One criterion. Value is the folded key of the typed word (FoldName,
// kxNames.h: every letter upper case, accents dropped unless MatchAccents) and
// holds no '*'.
// A criterion with an Entry tests that instead of Value and Position; Kind,
// Field, Negated, Dirs and Files mean what they mean for words.
struct TSearchParameters {
  uint8_t Kind = ckAll;
  std::string Value;
  uint8_t Position = poEqualTo;
  uint8_t Field = sfName;
  bool Negated = false;
  bool Dirs = false;
  bool Files = false;
  bool MatchAccents = false;  // compared with the entry's key that keeps accents
  std::shared_ptr<const TEntryCriterion> Entry;
};

// Criteria combined with and; the first has Kind ckAll, the others ckThat.
// A deque so that references returned by AddParameters stay valid.
using TSearchParametersList = std::deque<TSearchParameters>;
// Lists combined with or.
using TSearchParametersLists = std::deque<TSearchParametersList>;

// The option values of the search window that shape a criterion.
struct TSearchOptions {
  bool Dirs = true;
  bool Files = true;
  bool Dont = false;
  uint8_t Position = poContains;
  uint8_t Field = sfName;
  uint8_t MultiWords = mwAnd;
  // "cafe" finds "Café" unless set.
  bool MatchAccents = false;
  // Sizes, dates, kind and pattern: when any is set, the lists an action
  // opens or narrows get one more criterion holding them all (an action with
  // no words opens, or narrows, a list with that criterion alone).
  TEntryLimits Limits;
};

// Appends an empty list and returns it.
TSearchParametersList& AddList(TSearchParametersLists& lists);
// Appends a criterion with every field zero or empty and returns it.
TSearchParameters& AddParameters(TSearchParametersList& list);
// AddParameters on the list at index (0-based; must exist).
TSearchParameters& AddParametersTo(TSearchParametersLists& lists, size_t index);
void ClearLists(TSearchParametersLists& lists);

// Fills a criterion from one word and the options. Wildcards: "*.*" is ".";
// a leading '*' means ends-with, a single trailing '*' starts-with, a '*'
// elsewhere contains; every '*' is removed. narrowing gives Kind ckThat.
void BuildParameters(TSearchParameters& params, bool narrowing, std::string_view word,
                     const TSearchOptions& options);

// Where a criterion added by an action went: its list and its place there.
struct TCriterionPlace {
  size_t List = 0;
  size_t Item = 0;
};

// What an action added, and the list that is selected afterwards (the last
// list opened, or the one narrowed; -1 when there is none).
struct TSearchActionResult {
  std::vector<TCriterionPlace> Added;
  int SelectedList = -1;
};

// New search: clears every list, then adds as AddSearch does.
TSearchActionResult NewSearch(TSearchParametersLists& lists, std::string_view text,
                              const TSearchOptions& options);
// Add to the search. Normal: the whole text as typed opens one list. AND: the
// first non-empty word opens a list, each further word narrows it. OR: each
// non-empty word opens a list of its own. With options.Limits set, each list
// opened is narrowed by the limits' criterion, or, without words, one list
// is opened with it. Raises EkxError for a pattern that does not compile,
// before anything is added.
TSearchActionResult AddSearch(TSearchParametersLists& lists, std::string_view text,
                              const TSearchOptions& options);
// Filter the search: narrows the list at selectedList (Normal: with the whole
// text; AND/OR: with each non-empty word), then with the limits' criterion
// when options.Limits is set. With no selected list (-1, or an index that does
// not exist) nothing is added.
TSearchActionResult FilterSearch(TSearchParametersLists& lists, int selectedList,
                                 std::string_view text, const TSearchOptions& options);

// Message lookup by name ("SDirs", "SContains", ...). An empty answer (or no
// lookup at all) falls back to the built-in English text.
using TMessageLookup = std::function<std::string(const char* name)>;
// The built-in English text of the search messages; empty for other names.
std::string DefaultSearchMessage(const char* name);
// The sentence of the filter tree, for example
//   All Files That Contains "REPORT" in Field Name
//   And Don't Ends With ".TMP" in Field Name
std::string Describe(const TSearchParameters& params, const TMessageLookup& lookup = {});

// The test of one criterion on the compared text (already folded the same way).
bool Matches(const TSearchParameters& params, bool isFolder, std::string_view text);
// The test of a criterion with an Entry: Dirs and Files as for words, then
// the entry criterion, inverted by Negated.
bool MatchesEntry(const TSearchParameters& params, const TEntryFacts& entry);

}  // namespace dorv
