// Packed numbers: how sizes, DOS times and offsets are stored in the contents
// and tree files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dorv {

// Sizes, DOS times and offsets in contents and tree files are stored packed:
// up to three decimal digits per byte, with eight byte values that would break
// a line (';', CR, LF, 26, 0x1E, 0xAF, 'D', NUL) escaped to other bytes.

std::string PackDigits(std::string_view digits);
std::string UnpackDigits(std::string_view packed);
std::string PackNumber(int64_t value);  // PackDigits of the decimal form
// The unpacked value; 0 when the text is empty or not a number.
int64_t UnpackNumber(std::string_view packed);
// The size field of an entry that is no longer in its catalog (a
// collection's, kxCollectionHits.h); it reads as itself.
inline constexpr std::string_view kGoneSize = "<GONE>";
// "<DIR>" for a size field "D", kGoneSize for itself, else its unpacked digits.
std::string SizeOrDirText(std::string_view sizeField);
// First six unpacked digits taken two by two, joined by '/'.
std::string PackedShortDate(std::string_view packed);

}  // namespace dorv
