/*
 * Turns typed text and options into lists of criteria, puts them into words and tests entries
 * against them. AddSearch opens lists through OpenList and extends them through NarrowList;
 * FilterSearch only narrows. Each word goes through BuildWordParameters, which tries it as a mark
 * or fact term before taking it as plain text. AddSearch and FilterSearch check the terms and
 * build the limits' criterion before they change a list, so a raise there leaves the lists as they
 * were. A finished criterion is tested by MatchesEntry when it has an Entry, otherwise by Matches.
 */
#include "engine/search/kxSearchCriteria.h"

#include <algorithm>
#include <cstring>

#include "engine/search/kxFactTerm.h"
#include "engine/search/kxMarkTerm.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxNames.h"

namespace dorv {

TSearchParametersList& AddList(TSearchParametersLists& lists) { return lists.emplace_back(); }

TSearchParameters& AddParameters(TSearchParametersList& list) { return list.emplace_back(); }

// An index that does not exist raises std::out_of_range from at().
TSearchParameters& AddParametersTo(TSearchParametersLists& lists, size_t index) {
  return AddParameters(lists.at(index));
}

void ClearLists(TSearchParametersLists& lists) { lists.clear(); }

void BuildParameters(TSearchParameters& params, bool narrowing, std::string_view word,
                     const TSearchOptions& options) {
  params.Kind = narrowing ? ckThat : ckAll;
  params.Position = options.Position;
  // Replaced before the star is looked for, so "*.*" keeps the position chosen in the options.
  std::string w = word == "*.*" ? std::string(".") : std::string(word);
  // Only the first star decides, and it overrides options.Position. "*.tmp" has it at 0 and
  // becomes ends-with ".TMP"; "rep*" has it at 3, the last place, and becomes starts-with "REP";
  // "a*b" becomes contains "AB", with the two letters side by side.
  size_t star = w.find('*');
  if (star != std::string::npos) {
    if (star == 0) {
      params.Position = poEndsWith;
    } else if (star == w.size() - 1) {
      params.Position = poStartsWith;
    } else {
      params.Position = poContains;
    }
    std::erase(w, '*');
  }
  params.Value = FoldName(w, options.MatchAccents);
  params.MatchAccents = options.MatchAccents;
  params.Dirs = options.Dirs;
  params.Files = options.Files;
  params.Negated = options.Dont;
  params.Field = options.Field;
}

namespace {

// A word that is a key:value of a fact (kxFactTerm.h) or of the user's marks
// (kxMarkTerm.h) becomes an entry criterion on it, with the options of a
// word.
bool BuildFactParameters(TSearchParameters& params, bool narrowing, std::string_view word,
                         const TSearchOptions& options) {
  TEntryLimits limits;
  // Marks are tried before facts. CheckFactTerms keeps the same order, so the two must change
  // together.
  if (std::optional<TkxMarkTerm> mark = ParseMarkTerm(word, options.MatchAccents)) {
    limits.Marks.push_back(std::move(*mark));
  } else if (std::optional<TkxFactTerm> term = ParseFactTerm(word, options.MatchAccents)) {
    limits.Facts.push_back(std::move(*term));
  } else {
    return false;
  }
  // The empty word is there only to fill in Kind and the options; Entry is what gets tested, not
  // Value.
  BuildParameters(params, narrowing, "", options);
  params.Entry = std::make_shared<const TEntryCriterion>(limits, TPatternField::Name);
  return true;
}

void BuildWordParameters(TSearchParameters& params, bool narrowing, std::string_view word,
                         const TSearchOptions& options) {
  if (!BuildFactParameters(params, narrowing, word, options)) {
    BuildParameters(params, narrowing, word, options);
  }
}

size_t OpenList(TSearchParametersLists& lists, std::string_view word, const TSearchOptions& options,
                TSearchActionResult& result) {
  TSearchParametersList& list = AddList(lists);
  BuildWordParameters(AddParameters(list), false, word, options);
  size_t index = lists.size() - 1;
  // Item 0 tells that the list was opened here; AddSearch looks for it to find the lists that
  // still need the limits.
  result.Added.push_back({index, 0});
  result.SelectedList = static_cast<int>(index);
  return index;
}

void NarrowList(TSearchParametersLists& lists, size_t index, std::string_view word,
                const TSearchOptions& options, TSearchActionResult& result) {
  BuildWordParameters(AddParametersTo(lists, index), true, word, options);
  result.Added.push_back({index, lists[index].size() - 1});
  result.SelectedList = static_cast<int>(index);
}

}  // namespace

namespace {

TSearchActionResult AddWords(TSearchParametersLists& lists, std::string_view text,
                             const TSearchOptions& options) {
  TSearchActionResult result;
  // The whole text counts as one word, spaces included, and even an empty text opens a list.
  if (options.MultiWords == mwNormal) {
    OpenList(lists, text, options, result);
    return result;
  }
  bool opened = false;
  size_t current = 0;
  for (const std::string& word : SplitWords(text)) {
    if (word.empty()) continue;
    // "big red" gives one list of two criteria in AND mode and two lists of one in OR mode. When
    // every word is empty, no list is opened and SelectedList stays -1.
    if (options.MultiWords == mwOr || !opened) {
      current = OpenList(lists, word, options, result);
      opened = true;
    } else {
      NarrowList(lists, current, word, options, result);
    }
  }
  return result;
}

std::shared_ptr<const TEntryCriterion> EntryCriterionOf(const TSearchOptions& options) {
  // Null is how the callers learn that no limits are set.
  if (options.Limits.Empty()) return nullptr;
  const TPatternField field = options.Field == sfPath    ? TPatternField::Path
                              : options.Field == sfMedia ? TPatternField::Media
                                                         : TPatternField::Name;
  return std::make_shared<const TEntryCriterion>(options.Limits, field);
}

// The limits' criterion, built like a word's from the options.
void BuildEntryParameters(TSearchParameters& params, bool narrowing,
                          std::shared_ptr<const TEntryCriterion> entry,
                          const TSearchOptions& options) {
  // options.Dont reaches Negated here too, so it inverts the limits as a whole, not one by one.
  BuildParameters(params, narrowing, "", options);
  params.Entry = std::move(entry);
}

}  // namespace

// Raises for a fact term of a known key with a value it cannot take, before
// anything is added.
static void CheckFactTerms(std::string_view text, const TSearchOptions& options) {
  // The parsed terms are dropped; only the raise matters. The text is split as the actions split
  // it, so a bad second word is caught before the first has opened a list.
  auto check = [&](std::string_view word) {
    if (!ParseMarkTerm(word, options.MatchAccents)) ParseFactTerm(word, options.MatchAccents);
  };
  if (options.MultiWords == mwNormal) {
    check(text);
    return;
  }
  for (const std::string& word : SplitWords(text)) check(word);
}

TSearchActionResult AddSearch(TSearchParametersLists& lists, std::string_view text,
                              const TSearchOptions& options) {
  CheckFactTerms(text, options);
  auto entry = EntryCriterionOf(options);  // may raise: nothing added yet
  if (!entry) return AddWords(lists, text, options);
  // Limits alone: no words, no word criterion that would never hold.
  const bool noWords =
      options.MultiWords == mwNormal
          ? text.empty()
          : std::ranges::all_of(SplitWords(text), [](const std::string& w) { return w.empty(); });
  // This also covers a split that yields no words at all, since all_of is true for an empty range.
  if (noWords) {
    TSearchActionResult result;
    TSearchParametersList& list = AddList(lists);
    BuildEntryParameters(AddParameters(list), false, entry, options);
    result.Added.push_back({lists.size() - 1, 0});
    result.SelectedList = static_cast<int>(lists.size() - 1);
    return result;
  }
  TSearchActionResult result = AddWords(lists, text, options);
  // The indexes are gathered first because the next loop appends to result.Added, which could
  // invalidate an iteration over it. For two words in OR mode on empty lists, Added holds {0,0}
  // and {1,0}, and the limits then add {0,1} and {1,1}. The lists share one entry criterion.
  std::vector<size_t> opened;
  for (const TCriterionPlace& place : result.Added) {
    if (place.Item == 0) opened.push_back(place.List);
  }
  for (size_t index : opened) {
    BuildEntryParameters(AddParametersTo(lists, index), true, entry, options);
    result.Added.push_back({index, lists[index].size() - 1});
  }
  return result;
}

TSearchActionResult NewSearch(TSearchParametersLists& lists, std::string_view text,
                              const TSearchOptions& options) {
  // Cleared first, so the places in the result count from list 0.
  ClearLists(lists);
  return AddSearch(lists, text, options);
}

TSearchActionResult FilterSearch(TSearchParametersLists& lists, int selectedList,
                                 std::string_view text, const TSearchOptions& options) {
  TSearchActionResult result;
  // The sign is tested before the cast, since -1 as size_t would be a huge index. The result keeps
  // SelectedList at -1.
  if (selectedList < 0 || static_cast<size_t>(selectedList) >= lists.size()) return result;
  CheckFactTerms(text, options);
  auto entry = EntryCriterionOf(options);
  size_t index = static_cast<size_t>(selectedList);
  // Set even if no criterion follows, as when all words are empty, so the list stays selected.
  result.SelectedList = selectedList;
  if (options.MultiWords == mwNormal) {
    // With limits set, an empty text adds no word criterion and the limits alone narrow the list.
    if (!entry || !text.empty()) NarrowList(lists, index, text, options, result);
  } else {
    for (const std::string& word : SplitWords(text)) {
      if (!word.empty()) NarrowList(lists, index, word, options, result);
    }
  }
  if (entry) {
    BuildEntryParameters(AddParametersTo(lists, index), true, entry, options);
    result.Added.push_back({index, lists[index].size() - 1});
  }
  return result;
}

std::string DefaultSearchMessage(const char* name) {
  static const struct {
    const char* name;
    const char* text;
  } kTexts[] = {
      {"SDirs", "Dirs"},
      {"SFiles", "Files"},
      {"SDirAndFiles", "Dir And Files"},
      {"SName", "Name"},
      {"SPath", "Path"},
      {"SMedia", "Media"},
      {"SIsEqualTo", "Is Equal To"},
      {"SIsNotEqual", "Is NOT Equal To"},
      {"SContains", "Contains"},
      {"SDontContains", "Don't Contains"},
      {"SStarts", "Starts With"},
      {"SDontStarts", "Don't Starts With"},
      {"SEnds", "Ends With"},
      {"SDontEnds", "Don't Ends With"},
      {"SAll", "All"},
      {"SThat", "That"},
      {"SAnd", "And"},
      {"SInField", "in Field"},
      {"SNoMatchFound", "No Match Found."},
      {"SSearching", "Searching"},
      {"STotalSize", "Total Size"},
      {"SNot", "NOT"},
      {"SSizeAtLeast", "Size At Least"},
      {"SSizeAtMost", "Size At Most"},
      {"SModifiedFrom", "Modified From"},
      {"SModifiedTo", "Modified Up To"},
      {"SKindIs", "Kind Is"},
      {"SMetadataIs", "Metadata"},
      {"SMarkedWith", "Marked"},
      {"SKindImage", "Pictures"},
      {"SKindAudio", "Audio"},
      {"SKindVideo", "Video"},
      {"SKindDocument", "Documents"},
      {"SKindArchive", "Archives"},
      {"SKindOther", "Other Files"},
      {"SKindFolder", "Folders"},
      {"SMatchesPattern", "Matches Pattern"},
  };
  for (const auto& t : kTexts) {
    if (std::strcmp(t.name, name) == 0) return t.text;
  }
  return {};
}

std::string Describe(const TSearchParameters& params, const TMessageLookup& lookup) {
  // Also handed to Entry->Describe below, so the lookup and its English fallback serve the entry's
  // texts too.
  auto text = [&](const char* name) {
    if (lookup) {
      std::string s = lookup(name);
      if (!s.empty()) return s;
    }
    return DefaultSearchMessage(name);
  };
  std::string objects;
  if (params.Dirs && params.Files) {
    objects = text("SDirAndFiles");
  } else if (params.Dirs) {
    objects = text("SDirs");
  } else if (params.Files) {
    objects = text("SFiles");
  }
  static const char* const kFields[] = {"SName", "SPath", "SMedia"};
  // Field and Position are plain bytes that can hold values beyond these tables; the bounds tests
  // give an empty text instead of reading past the end.
  std::string field = params.Field <= sfMedia ? text(kFields[params.Field]) : std::string();
  static const char* const kOperators[4][2] = {{"SIsEqualTo", "SIsNotEqual"},
                                               {"SContains", "SDontContains"},
                                               {"SStarts", "SDontStarts"},
                                               {"SEnds", "SDontEnds"}};
  std::string op = params.Position <= poEndsWith
                       ? text(kOperators[params.Position][params.Negated ? 1 : 0])
                       : std::string();
  std::string tail = op + " \"" + params.Value + "\" " + text("SInField") + " " + field;
  // An entry has no pair of operators to carry the negation, so its whole text goes in brackets
  // after "SNot".
  if (params.Entry) {
    tail = params.Entry->Describe(text);
    if (params.Negated) tail = text("SNot") + " (" + tail + ")";
  }
  // Every Kind other than ckAll reads as narrowing. That sentence leaves out the objects, although
  // Matches still tests Dirs and Files.
  if (params.Kind == ckAll) return text("SAll") + " " + objects + " " + text("SThat") + " " + tail;
  return text("SAnd") + " " + tail;
}

bool Matches(const TSearchParameters& params, bool isFolder, std::string_view text) {
  // This test stands outside the negation: a folder fails a files-only criterion even when it is
  // Negated.
  if (isFolder ? !params.Dirs : !params.Files) return false;
  const std::string& v = params.Value;
  bool r = false;
  switch (params.Position) {
    case poEqualTo:
      r = text == v;
      break;
    case poContains:
      // find succeeds on every text for an empty value, so without the first test an empty
      // contains would hold everywhere. Starts-with and ends-with do hold for every text when the
      // value is empty.
      r = !v.empty() && text.find(v) != std::string_view::npos;
      break;
    case poStartsWith:
      r = text.starts_with(v);
      break;
    case poEndsWith:
      r = text.ends_with(v);
      break;
    default:
      break;
  }
  // Comparing with Negated inverts the result when it is set. An unknown Position leaves r false,
  // so such a criterion holds only when Negated.
  return r != params.Negated;
}

bool MatchesEntry(const TSearchParameters& params, const TEntryFacts& entry) {
  if (entry.IsFolder ? !params.Dirs : !params.Files) return false;
  // Entry must be set, as it is dereferenced without a test; a criterion without one belongs to
  // Matches.
  return params.Entry->Holds(entry) != params.Negated;
}

}  // namespace dorv
