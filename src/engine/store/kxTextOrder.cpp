/*
 * Folds, compares and validates byte strings without any locale, so the order of sorted data is
 * the same on every machine. CompareTextIgnoringCase does the folding comparison; the equality
 * test and the total order both build on it.
 */
#include "engine/store/kxTextOrder.h"

#include <algorithm>

namespace dorv {

std::string UpperCaseAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = FoldUpperAscii(c);
  return s;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(FoldLowerAscii(static_cast<unsigned char>(c)));
  return s;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareTextIgnoringCase(a, b) == 0;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the sequence length: 0xC3 gives 2, 0xE2 gives 3. A stray
    // continuation byte such as 0x80 gives 0 and fails.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = FoldLowerAscii(static_cast<unsigned char>(a[i]));
    unsigned char y = FoldLowerAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

int CompareText(std::string_view a, std::string_view b) {
  int r = CompareTextIgnoringCase(a, b);
  if (r != 0) return r;
  // Raw bytes decide between texts equal but for case: "A" (65) sorts before "a" (97).
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace dorv
