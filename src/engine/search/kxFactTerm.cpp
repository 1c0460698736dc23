/*
 * Parses a typed key:value word into a term on a file's fact and tests fact values against it.
 * ParseFactTerm splits the word at its first colon; the key then decides whether the value is kept
 * as a folded text or as lower and upper bounds, numbers for most such keys and date texts for
 * taken. Matches chooses its comparison by the type of the stored value and by which bounds are
 * set.
 */
#include "engine/search/kxFactTerm.h"

#include <charconv>
#include <cstdlib>

#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"

namespace dorv {

namespace {

std::optional<double> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtod needs a terminating zero, which a view need not have. The whole text must be consumed,
  // so "12mm" is no number.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

// A year, month or day: "2019", "2019-07", "2019-07-14".
bool IsDatePrefix(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd";
  if (text.size() != 4 && text.size() != 7 && text.size() != 10) return false;
  // A shorter text is held against the start of the shape: "2019-07" has to fit "dddd-dd".
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != '-') return false;
  }
  return true;
}

[[noreturn]] void BadValue(std::string_view word, const char* takes) {
  throw EkxError("The search term " + std::string(word) + " needs " + takes + ".");
}

}  // namespace

std::optional<TkxFactTerm> ParseFactTerm(std::string_view word, bool matchAccents) {
  const size_t colon = word.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const TkxFactKey* key = FindFactKey(word.substr(0, colon));
  if (key == nullptr) return std::nullopt;
  TkxFactTerm term;
  term.Key = key;
  term.Typed = std::string(word);
  term.MatchAccents = matchAccents;
  std::string_view value = word.substr(colon + 1);
  // taken is recognised by name because it needs date bounds and must not enter the branch for
  // contained texts.
  const bool isDate = std::string_view(key->Name) == "taken";
  if (key->Type == TkxFactType::Text && !isDate) {
    if (value.empty()) BadValue(word, "a text after the ':'");
    // Folded with the same accent setting that Matches applies to the stored text, so the two can
    // be compared directly.
    term.Text = FoldName(value, matchAccents);
    return term;
  }
  const char* takes = isDate ? "a year, month or day (2019, 2019-07, 2019-07-14), after >, >=, "
                               "<, <= or =, or a range of them (a..b)"
                             : "a number, after >, >=, <, <= or =, or a range of numbers (a..b)";
  auto bound = [&](std::string_view text, std::optional<double>& number,
                   std::optional<std::string>& date) {
    if (isDate) {
      if (!IsDatePrefix(text)) BadValue(word, takes);
      date = std::string(text);
    } else {
      number = Number(text);
      if (!number) BadValue(word, takes);
    }
  };
  // Ranges are looked for before operators, so neither end may carry one. "1960..1969" sets both
  // bounds, "1960.." only Low, and ".." alone is refused.
  const size_t range = value.find("..");
  if (range != std::string_view::npos) {
    const std::string_view low = value.substr(0, range), high = value.substr(range + 2);
    if (low.empty() && high.empty()) BadValue(word, takes);
    if (!low.empty()) bound(low, term.Low, term.LowText);
    if (!high.empty()) bound(high, term.High, term.HighText);
    return term;
  }
  std::string_view op;
  // The two-character operators come first; otherwise ">=4000" would be cut after ">" and "=4000"
  // is not a number.
  for (std::string_view candidate : {">=", "<=", ">", "<", "="}) {
    if (value.substr(0, candidate.size()) == candidate) {
      op = candidate;
      break;
    }
  }
  value.remove_prefix(op.size());
  if (op == ">" || op == ">=") {
    bound(value, term.Low, term.LowText);
    term.LowOpen = op == ">";
  } else if (op == "<" || op == "<=") {
    bound(value, term.High, term.HighText);
    term.HighOpen = op == "<";
  } else {
    // A bare value or "=" sets both bounds to the same value: "width:4000" means exactly 4000,
    // "taken:2019" any date that starts with 2019.
    bound(value, term.Low, term.LowText);
    bound(value, term.High, term.HighText);
  }
  return term;
}

bool TkxFactTerm::Matches(const TkxFactValue& value) const {
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (LowText || HighText) {
      // A date bound stands for its whole period: the value is compared on
      // as many characters as the bound has.
      if (LowText) {
        // Against the bound "2019-07" the value "2019-07-14" gives 0, so ">=2019-07" accepts it
        // and ">2019-07" leaves out all of July.
        const int c = text->compare(0, LowText->size(), *LowText);
        if (c < 0 || (LowOpen && c == 0)) return false;
      }
      if (HighText) {
        const int c = text->compare(0, HighText->size(), *HighText);
        if (c > 0 || (HighOpen && c == 0)) return false;
      }
      return true;
    }
    if (Low || High) return false;
    return FoldName(*text, MatchAccents).find(Text) != std::string::npos;
  }
  // A term without numeric bounds, such as a text or date term, cannot match a number.
  if (!Low && !High) return false;
  const double number = std::holds_alternative<int64_t>(value) ? double(std::get<int64_t>(value))
                                                               : std::get<double>(value);
  if (Low && (number < *Low || (LowOpen && number == *Low))) return false;
  if (High && (number > *High || (HighOpen && number == *High))) return false;
  return true;
}

}  // namespace dorv
