// Sizes typed by people: "1500", "64K", "700M", "4G" (powers of 1024).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dorv {

// Decimal digits, optionally followed by one of K, M, G (ASCII case ignored,
// an optional trailing B accepted: "10MB"), blanks around allowed. nullopt for
// anything else, for an empty text and for a value beyond INT64_MAX.
std::optional<int64_t> ParseSizeWithSuffix(std::string_view text);

}  // namespace dorv
