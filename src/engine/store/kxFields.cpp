/*
 * Picks fields out of separated byte strings and returns them as copies. LastField and FieldCount
 * take one separator at the very end as closing the last field, but NthField sees an empty field
 * after it.
 */
#include "engine/store/kxFields.h"

#include <algorithm>
#include <string>

namespace dorv {

std::string FirstField(std::string_view text, char separator) {
  return std::string(text.substr(0, text.find(separator)));
}

std::string LastField(std::string_view text, char separator) {
  // Only one separator is dropped: "a;b;" gives "b", while "a;b;;" gives an empty field.
  if (!text.empty() && text.back() == separator) text.remove_suffix(1);
  size_t p = text.rfind(separator);
  return std::string(p == std::string_view::npos ? text : text.substr(p + 1));
}

std::string NthField(int n, std::string_view text, char separator) {
  if (n <= 1) return FirstField(text, separator);
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    size_t p = text.find(separator, start);
    // A field past the end falls back to the first: field 3 of "a;b" is "a", not empty.
    if (p == std::string_view::npos) return FirstField(text, separator);
    start = p + 1;
  }
  return FirstField(text.substr(start), separator);
}

int FieldCount(std::string_view text, char separator) {
  int count = CountChar(text, separator) + 1;
  if (!text.empty() && text.back() == separator) --count;
  return count;
}

int CountChar(std::string_view text, char c) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

std::string SemicolonsToCommas(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ';', ',');
  return s;
}

std::string TrimSpaces(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

}  // namespace dorv
