// A search term on what the user gave an entry or its media (kxUserMarks.h),
// typed among the words like a fact term (kxFactTerm.h):
//   tag:holiday       the entry has that tag (the whole word, case and accents
//                     ignored unless accents are asked to match);
//   note:colosseum    its note contains the text;
//   rating:>=4        its rating (0 when it has none) is that number, after
//                     >, >=, <, <= or =, or within a range a..b;
//   location:box      its media's location contains the text.
// A tag, note or rating on a folder finds the folder, not what is in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/marks/kxUserMarks.h"

namespace dorv {

enum class TkxMarkField : uint8_t { Tag, Note, Rating, Location };

struct TkxMarkTerm {
  TkxMarkField Field = TkxMarkField::Tag;
  std::string Typed;  // the word as typed, for the filter tree's sentence
  bool MatchAccents = false;
  std::string Text;       // the folded tag or text
  int Low = 0, High = 5;  // the ratings that hold, both included

  // marks: the entry's (null when it has none); location: its media's.
  bool Matches(const TkxMarks* marks, std::string_view location) const;
};

// The term a word types; nullopt when the word is no tag:, note:, rating:
// or location: term (it is then a plain word or a fact term). Raises
// EkxError for such a term with a value it cannot take ("rating:high",
// "tag:").
std::optional<TkxMarkTerm> ParseMarkTerm(std::string_view word, bool matchAccents);

}  // namespace dorv
