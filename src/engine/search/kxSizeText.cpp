#include "engine/search/kxSizeText.h"

#include <cstdint>

namespace dorv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

std::optional<int64_t> ParseSizeWithSuffix(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

  // Whole part and fraction are kept apart so that "0.5K" is exact and no
  // floating point rounding decides a byte.
  uint64_t whole = 0;
  uint64_t fraction = 0, fractionScale = 1;
  size_t i = 0;
  bool digits = false, dot = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (dot) return std::nullopt;
      dot = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    digits = true;
    const unsigned d = unsigned(c - '0');
    if (dot) {
      // Digits past 18 decimals cannot change the bytes of any suffix.
      if (fractionScale < 1000000000000000000ULL) {
        fraction = fraction * 10 + d;
        fractionScale *= 10;
      }
    } else {
      if (whole > (uint64_t(INT64_MAX) - d) / 10) return std::nullopt;
      whole = whole * 10 + d;
    }
  }
  if (!digits) return std::nullopt;
  while (i < text.size() && IsBlank(text[i])) ++i;

  int shift = 0;
  if (i < text.size()) {
    switch (Upper(text[i])) {
      case 'K':
        shift = 10;
        break;
      case 'M':
        shift = 20;
        break;
      case 'G':
        shift = 30;
        break;
      case 'T':
        shift = 40;
        break;
      case 'B':
        shift = 0;
        break;
      default:
        return std::nullopt;
    }
    const bool bytesLetter = Upper(text[i]) == 'B';
    ++i;
    if (!bytesLetter) {
      if (i < text.size() && Upper(text[i]) == 'I') {
        ++i;
        if (i >= text.size() || Upper(text[i]) != 'B') return std::nullopt;
      }
      if (i < text.size() && Upper(text[i]) == 'B') ++i;
    }
    if (i != text.size()) return std::nullopt;
  }

  const uint64_t unit = uint64_t(1) << shift;
  if (whole > uint64_t(INT64_MAX) / unit) return std::nullopt;
  uint64_t bytes = whole * unit;
  // fraction / fractionScale of a unit, rounded down; the product can pass
  // 64 bits (fraction < 1e18, unit up to 2^40).
  const unsigned __int128 exact = static_cast<unsigned __int128>(fraction) * unit /
                                  static_cast<unsigned __int128>(fractionScale);
  if (exact > uint64_t(INT64_MAX) - bytes) return std::nullopt;
  bytes += static_cast<uint64_t>(exact);
  return static_cast<int64_t>(bytes);
}

}  // namespace dorv
