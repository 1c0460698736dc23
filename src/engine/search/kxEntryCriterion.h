// Criteria on what a catalog entry is rather than on the words of its texts:
// a size range, a modification date range, a kind, a regular expression on
// one of the compared texts. One criterion holds any mix of these; all of them
// must hold. The searches put such a criterion into a list beside the word
// criteria (TSearchParameters::Entry, kxSearchCriteria.h), where it takes
// Dirs, Files, Don't and the field from the options like any other.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/facts/kxFacts.h"
#include "engine/kinds/kxFileKinds.h"
#include "engine/search/kxFactTerm.h"
#include "engine/search/kxMarkTerm.h"
#include "engine/search/kxNamePattern.h"
#include "engine/store/kxDates.h"

namespace dorv {

// A kind the search can ask for: one of the shared file kinds, or folders.
struct TSearchKind {
  bool Folder = false;
  TkxFileKind File = TkxFileKind::Other;
  bool operator==(const TSearchKind&) const = default;
};
// "folder", or a key FileKindFromKey knows ("image", "audio", ...).
std::optional<TSearchKind> SearchKindFromKey(std::string_view key);

// A day typed as YYYY-MM-DD (exactly, with a real calendar date); nullopt
// otherwise.
std::optional<TDateParts> ParseDay(std::string_view text);
// The same day as YYYY-MM-DD.
std::string DayText(const TDateParts& day);

// What the user asked for; empty optionals ask nothing.
struct TEntryLimits {
  std::optional<int64_t> MinSize, MaxSize;  // bytes, both inclusive
  std::optional<TDateParts> From, To;       // days, both inclusive
  std::optional<TSearchKind> Kind;
  std::optional<std::string> Pattern;  // a regular expression on the field
  // Terms on the file's facts (kxFactTerm.h); a file without the fact fails.
  std::vector<TkxFactTerm> Facts;
  // Terms on the user's marks of the entry or its media (kxMarkTerm.h).
  std::vector<TkxMarkTerm> Marks;
  bool Empty() const {
    return !MinSize && !MaxSize && !From && !To && !Kind && !Pattern && Facts.empty() &&
           Marks.empty();
  }
};

// One entry as the search meets it: views into the entry line and the
// search's current state, valid for one test.
struct TEntryFacts {
  bool IsFolder = false;
  std::string_view Name, Time, Size;  // the entry line's fields, as stored
  std::string_view Folder;            // block path with its trailing '\', or empty
  std::string_view Media;             // the media name, trimmed
  // A folder's catalogued size: the bytes of the files below it, archives
  // counted by their own size (what is inside them is not added again).
  int64_t FolderBytes = 0;
  // The entry's facts from the catalog's side store; null when it has none.
  const TkxFactList* Facts = nullptr;
  // The entry's marks (null when it has none) and its media's location.
  const TkxMarks* Marks = nullptr;
  std::string_view Location;
};

// The text a pattern is tested against (the word criteria's fields).
enum class TPatternField : uint8_t { Name, Path, Media };

class TEntryCriterion {
 public:
  // Raises EkxError for a pattern that does not compile (TkxNamePattern).
  TEntryCriterion(const TEntryLimits& limits, TPatternField field);

  const TEntryLimits& Limits() const { return limits_; }
  bool NeedsFolderSizes() const { return limits_.MinSize || limits_.MaxSize; }
  bool NeedsFacts() const { return !limits_.Facts.empty(); }
  bool NeedsMarks() const { return !limits_.Marks.empty(); }
  // Every limit holds for the entry.
  bool Holds(const TEntryFacts& entry) const;

  // The body of the filter tree's sentence, e.g.
  //   Size At Least "1M" And Kind Is "Pictures" And Matches Pattern "^IMG" in Field Name
  // with the names of DefaultSearchMessage looked up through text.
  std::string Describe(const std::function<std::string(const char*)>& text) const;

 private:
  TEntryLimits limits_;
  TPatternField field_;
  uint32_t fromDos_ = 0, toDos_ = UINT32_MAX;
  std::unique_ptr<TkxNamePattern> pattern_;
};

}  // namespace dorv
