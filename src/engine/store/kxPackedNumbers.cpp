/*
 * Packs decimal digit strings into bytes that carry up to three digits, and turns them back into
 * text or a number. PackDigits goes left to right and passes each value through EscapeByte, so
 * that eight byte values, among them ';', 'D', LF and CR, do not occur in its output. The readers
 * undo this with UnescapeByte and take each byte's value as decimal digits; SizeOrDirText and
 * PackedShortDate build on UnpackDigits.
 */
#include "engine/store/kxPackedNumbers.h"

#include <cstdio>
#include <string>

namespace dorv {

namespace {

// Byte stored for a number 0..255 (the escape pairs).
inline unsigned char EscapeByte(int v) {
  switch (v) {
    case 59:
      return 159;
    case 26:
      return 126;
    case 30:
      return 130;
    case 175:
      return 176;
    case 68:
      return 168;
    case 10:
      return 110;
    case 13:
      return 113;
    case 0:
      return 100;
    default:
      return static_cast<unsigned char>(v);
  }
}

inline int UnescapeByte(unsigned char b) {
  switch (b) {
    case 159:
      return 59;
    case 126:
      return 26;
    case 130:
      return 30;
    case 176:
      return 175;
    case 168:
      return 68;
    case 110:
      return 10;
    case 113:
      return 13;
    case 100:
      return 0;
    default:
      return b;
  }
}

// These are the bytes that stand for escaped values, so as plain numbers they would unpack
// wrongly. "100" is split instead: 10 is stored as 110 and 0 as 100.
inline bool IsAvoidedThreeDigitValue(int v) {
  return v == 100 || v == 110 || v == 113 || v == 126 || v == 130 || v == 159 || v == 168 ||
         v == 176;
}

}  // namespace

std::string PackDigits(std::string_view digits) {
  std::string out;
  out.reserve(digits.size());
  size_t p = 0;
  const size_t n = digits.size();
  while (p < n) {
    int d = digits[p] - '0';
    size_t left = n - p;
    if (d <= 2 && left >= 3) {
      int v = d * 100 + (digits[p + 1] - '0') * 10 + (digits[p + 2] - '0');
      if (v <= 255 && !IsAvoidedThreeDigitValue(v)) {
        // A byte unpacks without leading zeros, so they get bytes of their own: 'd' is 100, the
        // escaped 0. "059" becomes 100, 159.
        if (v < 10) out.push_back('d');
        if (v < 100) out.push_back('d');
        out.push_back(static_cast<char>(EscapeByte(v)));
        p += 3;
      } else {
        out.push_back(static_cast<char>(EscapeByte(d * 10 + (digits[p + 1] - '0'))));
        p += 2;
      }
    } else if (d >= 3 && left >= 2) {
      out.push_back(static_cast<char>(EscapeByte(d * 10 + (digits[p + 1] - '0'))));
      p += 2;
    } else {
      out.push_back(static_cast<char>(EscapeByte(d)));
      p += 1;
    }
  }
  return out;
}

std::string UnpackDigits(std::string_view packed) {
  std::string out;
  out.reserve(packed.size() * 3);
  char buf[4];
  for (unsigned char b : packed) {
    int v = UnescapeByte(b);
    int len = std::snprintf(buf, sizeof buf, "%d", v);
    out.append(buf, static_cast<size_t>(len));
  }
  return out;
}

std::string PackNumber(int64_t value) {
  if (value < 0) value = 0;
  return PackDigits(std::to_string(value));
}

int64_t UnpackNumber(std::string_view packed) {
  // Same digits as UnpackDigits, accumulated without building the text.
  // A number too long for 64 bits saturates instead of overflowing.
  uint64_t value = 0;
  bool any = false;
  for (unsigned char b : packed) {
    int v = UnescapeByte(b);
    // The byte adds as many digits as its value has: 123 then 4 gives 123 * 10 + 4 = 1234.
    uint64_t scale = v >= 100 ? 1000 : (v >= 10 ? 100 : 10);
    // Tests value * scale + v against the limit without computing it, as the product itself could
    // wrap.
    if (value > (uint64_t(INT64_MAX) - uint64_t(v)) / scale) return INT64_MAX;
    value = value * scale + uint64_t(v);
    any = true;
  }
  return any ? static_cast<int64_t>(value) : 0;
}

std::string SizeOrDirText(std::string_view sizeField) {
  // Tested before unpacking, which would turn 'D' (68) into "68"; a packed number cannot be this
  // byte, as 68 is stored as 168.
  if (sizeField == "D") return "<DIR>";
  if (sizeField == kGoneSize) return std::string(kGoneSize);
  return UnpackDigits(sizeField);
}

std::string PackedShortDate(std::string_view packed) {
  // Keeps at most six digits, shown in pairs: "250314" gives "25/03/14", a shorter "2503" gives
  // "25/03".
  std::string d = UnpackDigits(packed).substr(0, 6);
  std::string out;
  for (size_t i = 0; i < d.size(); i += 2) {
    if (!out.empty()) out.push_back('/');
    out += d.substr(i, 2);
  }
  return out;
}

}  // namespace dorv
