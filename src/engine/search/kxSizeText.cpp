/*
 * Reads digits, then an optional unit letter and B, and returns the size in bytes; anything left
 * over refuses the whole text.
 */
#include "search/kxSizeText.h"

namespace dorv {

std::optional<int64_t> ParseSizeWithSuffix(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t i = 0;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = uint64_t(text[i] - '0');
    // Tested before multiplying, so value * 10 + digit cannot pass INT64_MAX.
    if (value > (uint64_t(INT64_MAX) - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  std::string_view suffix = text.substr(i);
  int shift = 0;
  if (!suffix.empty()) {
    switch (suffix.front() | 0x20) {
      case 'k':
        shift = 10;
        break;
      case 'm':
        shift = 20;
        break;
      case 'g':
        shift = 30;
        break;
      default:
        return std::nullopt;
    }
    suffix.remove_prefix(1);
    if (!suffix.empty() && (suffix.front() | 0x20) == 'b') suffix.remove_prefix(1);
    if (!suffix.empty()) return std::nullopt;
  }
  // The limit is shifted down instead of the value up, which could lose high bits. "4G" compares 4
  // with 8589934591 and gives 4294967296.
  if (value > (uint64_t(INT64_MAX) >> shift)) return std::nullopt;
  return static_cast<int64_t>(value << shift);
}

}  // namespace dorv
