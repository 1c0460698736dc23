// Fields of separated texts: the lines of the catalog files and the settings
// hold their values one after another, split by a separator byte.
//
// Texts are byte strings as they stand in the catalog files (UTF-8 on Linux,
// the 8-bit code page of catalogs made elsewhere); every function works on
// bytes.
#pragma once

#include <string>
#include <string_view>

namespace dorv {

// The characters before the first separator; the whole text when there is none.
std::string FirstField(std::string_view text, char separator);
// The characters after the last separator; a separator that is the very last
// character of the text is ignored first.
std::string LastField(std::string_view text, char separator);
// Field n (1 = first). With n < 1, or fewer than n-1 separators, the first field.
std::string NthField(int n, std::string_view text, char separator);
// Separators plus one, less one when the text ends with a separator.
int FieldCount(std::string_view text, char separator);
int CountChar(std::string_view text, char c);
std::string SemicolonsToCommas(std::string_view text);
// Strips leading and trailing blanks (character 32 only).
std::string TrimSpaces(std::string_view text);

}  // namespace dorv
