/*
 * Turns counts into readable text and splits typed text into words to look for. Sizes above 1024
 * bytes are scaled to a unit; the others are grouped with dots. The list from SplitWords has the
 * form ContainsAllWords takes, which looks for each word anywhere in a text, even inside a longer
 * word.
 */
#include "engine/store/kxDisplayText.h"

#include <clocale>
#include <cmath>
#include <cstdio>

#include "engine/store/kxFields.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

std::string GroupThousands(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A dot goes where a multiple of three digits remains: in "1234567" before the 2 and the 5.
    if (i > 0 && (n - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

std::string FormatByteSize(int64_t bytes, char decimalSeparator) {
  static const struct {
    double limit;
    const char* unit;
  } kUnits[] = {
      {1099511627776.0, " TB"}, {1073741824.0, " GB"}, {1048576.0, " MB"}, {1024.0, " KB"}};
  for (const auto& u : kUnits) {
    // Strictly greater, so exactly 1024 bytes shows as "1.024" and 1025 as "1 KB".
    if (double(bytes) > u.limit) {
      // "###.#": one decimal at most, none when it rounds to .0.
      double tenths = std::round(double(bytes) / u.limit * 10.0);
      int64_t whole = int64_t(tenths) / 10, frac = int64_t(tenths) % 10;
      std::string s = std::to_string(whole);
      if (frac != 0) {
        char sep = decimalSeparator;
        if (sep == '\0') {
          const char* dp = std::localeconv()->decimal_point;
          sep = (dp && *dp) ? *dp : '.';
        }
        s.push_back(sep);
        s += std::to_string(frac);
      }
      return s + u.unit;
    }
  }
  return GroupThousands(std::to_string(bytes));
}

// A quote opens a phrase only at the start of a word, and an unclosed one runs to the end. The
// text "a b"c d gives two words, a bc and d.
TStringList SplitWords(std::string_view text) {
  TStringList words;
  std::string s = TrimSpaces(text);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::string word;
    if (s[i] == '"') {
      // A quoted phrase; "" inside it stands for one quote.
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            word.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word.push_back(s[i++]);
      }
      // Text glued to the closing quote belongs to the same word.
      while (i < s.size() && s[i] != ' ') word.push_back(s[i++]);
    } else {
      while (i < s.size() && s[i] != ' ') word.push_back(s[i++]);
    }
    words.push_back(word);
  }
  return words;
}

bool ContainsAllWords(std::string_view text, const TStringList& words) {
  // An empty word list matches nothing; the loop alone would let it match everything.
  if (text.empty() || words.empty()) return false;
  std::string upper = UpperCaseAscii(text);
  for (const auto& w : words) {
    if (upper.find(UpperCaseAscii(w)) == std::string::npos) return false;
  }
  return true;
}

}  // namespace dorv
