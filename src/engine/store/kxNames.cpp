/*
 * Decodes stored names character by character, folds them into comparison keys, and orders, finds
 * and checks names with the result. ForEachChar chooses between UTF-8 and Windows-1252, and the
 * folding, the 8-bit conversion and the width count all run on it. A key is built by FoldChar,
 * which upper-cases first and then strips accents; FoldNameInto redoes it on the composed text
 * when accents count and a combining mark is present. CompareNamesNatural and FindTypedName go
 * from one form of the name to another until a difference or a match settles the result.
 */
#include "engine/store/kxNames.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// Windows-1252 bytes 0x80-0x9F; the rest of the upper half is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The letter without its accent of U+00C0-U+00FF and U+0100-U+017F, after
// upper-casing; '-' keeps the character (letters of their own: Æ, Þ, Œ...).
constexpr char kLatin1Base[] =
    "AAAAAA-CEEEEIIII"
    "DNOOOOO-OUUUUY--";
constexpr char kLatinExtABase[] =
    "AAAAAACCCCCCCCDD"
    "DDEEEEEEEEEEGGGG"
    "GGGGHHHHIIIIIIII"
    "II--JJKK-LLLLLLL"
    "LLLNNNNNN---OOOO"
    "OO--RRRRRRSSSSSS"
    "SSTTTTTTUUUUUUUU"
    "UUUUWWYYYZZZZZZ-";

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// Calls f with every character of a stored name, decoded by the rule.
template <class F>
void ForEachChar(std::string_view s, F f) {
  // The choice is made for the whole text: one invalid sequence and every byte is read as
  // Windows-1252. There 0x80 gives U+20AC through the table, while 0xE9 is already U+00E9.
  if (!IsValidUtf8(s)) {
    for (unsigned char b : s) f(b >= 0x80 && b < 0xA0 ? char32_t(kCp1252High[b - 0x80]) : b);
    return;
  }
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      f(char32_t(b));
      ++i;
      continue;
    }
    const size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    f(c);
    i += len;
  }
}

bool IsCombiningMark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

char32_t UpperOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xB5) return c;
  if (c == 0xB5) return 0x039C;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x0178;
  if (c >= 0x0100 && c <= 0x017F) {
    if (c == 0x0131) return 'I';
    if (c == 0x017F) return 'S';
    if (c == 0x0130 || c == 0x0138 || c == 0x0149 || c == 0x0178) return c;
    // Capital and small letters alternate here, but the capital is even up to U+0137 and from
    // U+014A to U+0177, and odd elsewhere: U+0101 becomes U+0100, while U+013A becomes U+0139.
    const bool oddIsLower = c < 0x0138 || (c > 0x0149 && c < 0x0178);
    return oddIsLower ? (c & ~char32_t(1)) : ((c & 1) ? c : c - 1);
  }
  // The final sigma U+03C2 shares the capital U+03A3 with U+03C3; subtracting 0x20 would give the
  // unassigned U+03A2.
  if (c >= 0x03B1 && c <= 0x03C9) return c == 0x03C2 ? 0x03A3 : c - 0x20;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c == 0x0192) return 0x0191;
  if (c == 0x0153) return 0x0152;
  return c;
}

// Expects a capital, as UpperOf returns: the Latin-1 table covers only U+00C0 to U+00DF, so é must
// arrive as U+00C9 to become 'E'.
char32_t BaseOf(char32_t c) {
  char base = '-';
  if (c >= 0xC0 && c <= 0xDF) base = kLatin1Base[c - 0xC0];
  if (c >= 0x0100 && c <= 0x017F) base = kLatinExtABase[c - 0x0100];
  if (c == 0x0178) base = 'Y';
  return base == '-' ? c : char32_t(base);
}

void FoldChar(char32_t c, bool keepAccents, std::string& out) {
  if (c < 0x80) {
    out.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : char(c));
    return;
  }
  if (!keepAccents && IsCombiningMark(c)) return;
  if (c == 0xDF || c == 0x1E9E) {  // ß has no single upper-case letter in use
    out += "SS";
    return;
  }
  c = UpperOf(c);
  if (!keepAccents) c = BaseOf(c);
  AppendUtf8(c, out);
}

// A UTF-8 text in Unicode's composed normal form (NFC), through ICU; the
// text itself when ICU cannot.
std::string ComposedUtf8(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  // ICU takes int32_t lengths, so a text too long for them is returned as it is.
  if (U_FAILURE(status) || utf8.size() > INT32_MAX / 2) return std::string(utf8);
  std::u16string wide(utf8.size() + 1, u'\0');
  int32_t wideLength = 0;
  u_strFromUTF8(wide.data(), int32_t(wide.size()), &wideLength, utf8.data(), int32_t(utf8.size()),
                &status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::u16string composed(size_t(wideLength) + 1, u'\0');
  const int32_t composedLength = unorm2_normalize(nfc, wide.data(), wideLength, composed.data(),
                                                  int32_t(composed.size()), &status);
  if (U_FAILURE(status)) return std::string(utf8);
  // One UTF-16 unit takes at most three UTF-8 bytes; a surrogate pair takes four for its two
  // units.
  std::string out(size_t(composedLength) * 3 + 1, '\0');
  int32_t outLength = 0;
  u_strToUTF8(out.data(), int32_t(out.size()), &outLength, composed.data(), composedLength,
              &status);
  if (U_FAILURE(status)) return std::string(utf8);
  out.resize(size_t(outLength));
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Natural comparison of two folded keys: digit runs by value.
int CompareKeysNatural(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t i0 = i, j0 = j;
      while (i0 < a.size() && a[i0] == '0') ++i0;
      while (j0 < b.size() && b[j0] == '0') ++j0;
      size_t i1 = i0, j1 = j0;
      while (i1 < a.size() && IsDigit(a[i1])) ++i1;
      while (j1 < b.size() && IsDigit(b[j1])) ++j1;
      // With leading zeros skipped, the longer run is the larger number and equal lengths compare
      // as text, so no run can overflow an integer: 10 against 2 is decided by two digits against
      // one. "007" and "7" tie here.
      if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0 ? -1 : 1;
      if (int c = a.substr(i0, i1 - i0).compare(b.substr(j0, j1 - j0))) return c < 0 ? -1 : 1;
      i = i1;
      j = j1;
      continue;
    }
    // Letters after '_' and digits, as CompareText orders them.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    // Keys are in upper case, where 'A' (0x41) would come before '_' (0x5F); as 'a' (0x61) it
    // comes after.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool IsAsciiText(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string NameToUtf8(std::string_view stored) {
  if (IsValidUtf8(stored)) return std::string(stored);
  std::string out;
  out.reserve(stored.size() + stored.size() / 2);
  ForEachChar(stored, [&](char32_t c) { AppendUtf8(c, out); });
  return out;
}

void FoldNameInto(std::string_view stored, bool keepAccents, std::string& out) {
  const size_t start = out.size();
  bool combining = false;
  ForEachChar(stored, [&](char32_t c) {
    combining = combining || IsCombiningMark(c);
    FoldChar(c, keepAccents, out);
  });
  // With its accents a name is compared in its composed form (NFC): macOS
  // and some archives write "é" as "e" and a combining accent. Only names
  // that hold such a mark pay for it.
  if (keepAccents && combining && IsValidUtf8(stored)) {
    const std::string composed = ComposedUtf8(stored);
    // The first pass has already written its key from start on; only that part is dropped, since
    // out may hold text the caller put before it. "e" with U+0301 first gives "E" and the mark,
    // then the one letter É.
    out.resize(start);
    ForEachChar(composed, [&](char32_t c) { FoldChar(c, keepAccents, out); });
  }
}

std::string FoldName(std::string_view stored, bool keepAccents) {
  std::string out;
  out.reserve(stored.size());
  FoldNameInto(stored, keepAccents, out);
  return out;
}

// Each step decides only when the one before ties: "Café" and "cafe" share the key "CAFE" and are
// parted by the accent; "IMG" and "img" tie on both keys and are parted by their bytes, 'I' (0x49)
// before 'i' (0x69).
int CompareNamesNatural(std::string_view a, std::string_view b) {
  if (int c = CompareKeysNatural(FoldName(a, false), FoldName(b, false))) return c;
  if (int c = CompareKeysNatural(FoldName(a, true), FoldName(b, true))) return c;
  if (int c = a.compare(b)) return c < 0 ? -1 : 1;
  return 0;
}

size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  ForEachChar(utf8, [&](char32_t c) {
    if (!IsCombiningMark(c)) ++width;
  });
  return width;
}

std::vector<std::string> NameSpellings(std::string_view stored) {
  std::vector<std::string> spellings{std::string(stored)};
  std::string decoded = NameToUtf8(stored);
  if (decoded != spellings[0]) spellings.push_back(std::move(decoded));
  return spellings;
}

int FindTypedName(const std::vector<std::string>& stored, std::string_view typed, bool ignoreCase,
                  const std::vector<bool>& skip) {
  // Each pass goes through the whole list before a looser one starts, so an exact name late in the
  // list wins over a case-insensitive match before it. A skip list shorter than stored leaves the
  // rest eligible.
  auto first = [&](auto same) {
    for (size_t i = 0; i < stored.size(); ++i) {
      if ((i >= skip.size() || !skip[i]) && same(stored[i])) return int(i);
    }
    return -1;
  };
  int found = first([&](const std::string& s) { return s == typed; });
  if (found < 0) found = first([&](const std::string& s) { return NameToUtf8(s) == typed; });
  if (found < 0 && ignoreCase) {
    const std::string key = FoldName(typed, true);
    found = first([&](const std::string& s) { return FoldName(s, true) == key; });
  }
  return found;
}

std::string NameAsField(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == ';') c = ',';
  }
  return out;
}

// A field "a,b" matches both the stored "a;b" and the stored "a,b", since the two read alike once
// ';' is replaced.
bool SameFieldName(std::string_view stored, std::string_view field) {
  return stored == field || NameAsField(stored) == field;
}

TkxNameFault CheckFieldName(std::string_view name) {
  if (name.empty()) return TkxNameFault::Empty;
  // front() and back() need a non-empty name, hence the test above. A tab at either end is
  // reported as an outer blank, one inside the name as a control character.
  if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t')
    return TkxNameFault::OuterBlanks;
  // Read as unsigned, so the bytes from 0x80 up of a non-ASCII name are not taken for control
  // characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return TkxNameFault::ControlCharacter;
  }
  if (name.find_first_of(";\\:") != std::string_view::npos) return TkxNameFault::Separator;
  if (name == "." || name == "..") return TkxNameFault::DotName;
  return TkxNameFault::None;
}

DORV_RESTRICT_FALSE_POSITIVE_BEGIN
std::string NameFaultMessage(TkxNameFault fault, std::string_view what, std::string_view name) {
  const std::string w(what), n = "\"" + NameToUtf8(name) + "\"";
  switch (fault) {
    case TkxNameFault::None:
      return {};
    case TkxNameFault::Empty:
      return "A " + w + " needs a name.";
    case TkxNameFault::OuterBlanks:
      return "A " + w + " name cannot begin or end with a blank: " + n;
    case TkxNameFault::ControlCharacter:
      return "A " + w + " name cannot contain control characters.";
    case TkxNameFault::Separator:
      return "A " + w + " name cannot contain ';', '\\' or ':': " + n;
    case TkxNameFault::DotName:
      return "A " + w + " cannot be named \".\" or \"..\".";
  }
  return {};
}
DORV_RESTRICT_FALSE_POSITIVE_END

}  // namespace dorv
