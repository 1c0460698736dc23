// Case and order of texts: the program's one case-insensitive order, and
// ASCII case folding.
//
// Texts are byte strings as they stand in the catalog files (UTF-8 on Linux,
// the 8-bit code page of catalogs made elsewhere). Only the ASCII letters a-z
// are ever folded for case; everything else compares byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace dorv {

// The ASCII letters folded to lower / upper case; every other byte as it is.
inline unsigned char FoldLowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline char FoldUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
bool IsValidUtf8(std::string_view text);
// The program's one case-insensitive order, used for sorting entry lines,
// tree paths, catalogs and sub-types: bytes compared with the ASCII letters
// folded to lower case (so '_' and digits sort before letters, as users of
// file managers expect), ties broken by the raw bytes so that the order is
// total and two names that differ only in case are both kept.
// Returns <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b);
// Equal ignoring ASCII case in the sense of CompareText's first stage.
int CompareTextIgnoringCase(std::string_view a, std::string_view b);
struct TextLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

}  // namespace dorv
