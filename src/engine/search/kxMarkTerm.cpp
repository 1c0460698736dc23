/*
 * Parses a word such as rating:>=4 into a mark term and tests entries against it. ParseMarkTerm
 * folds the text of a tag, note or location once, or reduces a rating condition to an inclusive
 * Low to High; Matches folds the stored side with the same accent setting, so both sides compare
 * alike. A word with another key gives nullopt, but a known key with a bad value throws.
 */
#include "engine/search/kxMarkTerm.h"

#include <algorithm>
#include <cctype>

#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"

namespace dorv {

namespace {

[[noreturn]] void BadValue(std::string_view word, const char* takes) {
  throw EkxError("The search term " + std::string(word) + " needs " + takes + ".");
}

// "0" to "5".
std::optional<int> Rating(std::string_view text) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '5') return std::nullopt;
  return text[0] - '0';
}

}  // namespace

std::optional<TkxMarkTerm> ParseMarkTerm(std::string_view word, bool matchAccents) {
  const size_t colon = word.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  static constexpr struct {
    std::string_view Name;
    TkxMarkField Field;
  } kFields[] = {{"tag", TkxMarkField::Tag},
                 {"note", TkxMarkField::Note},
                 {"rating", TkxMarkField::Rating},
                 {"location", TkxMarkField::Location}};
  std::string key(word.substr(0, colon));
  // Only the key is lowered: TAG:Box is taken as a tag term, and Typed still keeps the word as it
  // came.
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  const auto* field = std::find_if(std::begin(kFields), std::end(kFields),
                                   [&](const auto& f) { return f.Name == key; });
  if (field == std::end(kFields)) return std::nullopt;
  TkxMarkTerm term;
  term.Field = field->Field;
  term.Typed = std::string(word);
  term.MatchAccents = matchAccents;
  std::string_view value = word.substr(colon + 1);
  if (term.Field != TkxMarkField::Rating) {
    if (value.empty()) BadValue(word, "a text after the ':'");
    term.Text = FoldName(value, matchAccents);
    return term;
  }
  const char* takes = "a rating from 0 to 5, after >, >=, <, <= or =, or a range of them (a..b)";
  const size_t range = value.find("..");
  if (range != std::string_view::npos) {
    const std::string_view low = value.substr(0, range), high = value.substr(range + 2);
    if (low.empty() && high.empty()) BadValue(word, takes);
    // An open side keeps its default: 3.. holds 3 to 5, and ..2 holds 0 to 2.
    if (!low.empty()) {
      const auto r = Rating(low);
      if (!r) BadValue(word, takes);
      term.Low = *r;
    }
    if (!high.empty()) {
      const auto r = Rating(high);
      if (!r) BadValue(word, takes);
      term.High = *r;
    }
    return term;
  }
  std::string_view op;
  // The two-character signs come first: were > tried before >=, rating:>=4 would leave =4, which
  // is no rating.
  for (std::string_view candidate : {">=", "<=", ">", "<", "="}) {
    if (value.substr(0, candidate.size()) == candidate) {
      op = candidate;
      break;
    }
  }
  const auto r = Rating(value.substr(op.size()));
  if (!r) BadValue(word, takes);
  if (op == ">=") {
    term.Low = *r;
  } else if (op == ">") {
    // rating:>3 gives Low 4. rating:>5 gives Low 6 above High 5, so it is accepted and holds for
    // nothing.
    term.Low = *r + 1;
  } else if (op == "<=") {
    term.High = *r;
  } else if (op == "<") {
    term.High = *r - 1;
  } else {
    term.Low = term.High = *r;
  }
  return term;
}

bool TkxMarkTerm::Matches(const TkxMarks* marks, std::string_view location) const {
  switch (Field) {
    case TkxMarkField::Tag:
      return marks != nullptr &&
             std::any_of(marks->Tags.begin(), marks->Tags.end(), [&](const std::string& tag) {
               // Equality, not find: tag:box does not hold for a tag boxes.
               return FoldName(tag, MatchAccents) == Text;
             });
    case TkxMarkField::Note:
      return marks != nullptr && !marks->Note.empty() &&
             FoldName(marks->Note, MatchAccents).find(Text) != std::string::npos;
    case TkxMarkField::Rating: {
      // No marks count as rating 0, so rating:0 and rating:<3 also find entries the user never
      // marked.
      const int rating = marks != nullptr ? marks->Rating : 0;
      return rating >= Low && rating <= High;
    }
    case TkxMarkField::Location:
      // The location belongs to the media, so this can hold with marks null.
      return !location.empty() && FoldName(location, MatchAccents).find(Text) != std::string::npos;
  }
  return false;
}

}  // namespace dorv
