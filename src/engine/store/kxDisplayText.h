// Display texts: numbers and byte counts as the windows and the command line
// show them, and the words of a typed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/kxStringList.h"

namespace dorv {

// '.' before every group of three digits from the right, whatever the locale.
std::string GroupThousands(std::string_view digits);
// Display of a byte count with KB/MB/GB/TB (powers of 1024, one decimal).
// decimalSeparator is the user's locale separator; '\0' means the C library's
// current LC_NUMERIC one.
std::string FormatByteSize(int64_t bytes, char decimalSeparator = '\0');
// Blank-separated words; a phrase in double quotes is one word.
TStringList SplitWords(std::string_view text);
bool ContainsAllWords(std::string_view text, const TStringList& words);

}  // namespace dorv
