// A search term on a fact of a file (kxFacts.h), typed among the words as
// key:value. Text keys (camera, lens, artist, album, title, genre, codec)
// match like names: the value is contained, case and accents ignored unless
// accents are asked to match ("artist:edith" finds "Édith Piaf"). Numeric
// keys take a number, an operator before it (>, >=, <, <=, =) or a range
// a..b with both ends included ("width:>=4000", "year:1960..1969").
// taken takes a year, a month or a day, alone, after an operator or as
// either end of a range ("taken:2019", "taken:>=2019-07",
// "taken:2019-07-14..2019-07-20"): a date stands for its whole period.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/facts/kxFacts.h"

namespace dorv {

struct TkxFactTerm {
  const TkxFactKey* Key = nullptr;
  std::string Typed;  // the word as typed, for the filter tree's sentence
  bool MatchAccents = false;
  std::string Text;  // a text key's folded value
  // The bounds of a numeric key or of taken (as texts, compared on as many
  // characters as they have); an absent bound holds for every value.
  std::optional<double> Low, High;
  std::optional<std::string> LowText, HighText;
  bool LowOpen = false, HighOpen = false;  // > and < rather than >= and <=

  bool Matches(const TkxFactValue& value) const;
};

// The term a word types; nullopt when the word is no key:value of a known
// key (it is then a plain word). Raises EkxError for a known key with a
// value it cannot take ("width:big", "taken:July").
std::optional<TkxFactTerm> ParseFactTerm(std::string_view word, bool matchAccents);

}  // namespace dorv
