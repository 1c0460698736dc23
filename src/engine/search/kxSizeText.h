// Byte counts typed by people: "700", "512K", "1.5M", "2G". The command line's
// --min-size options and the windows' size boxes read them here, so every
// place accepts the same forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dorv {

// A size with an optional suffix K, M, G or T (ASCII case ignored, an optional
// trailing 'B' or "iB" allowed: "4KB", "4KiB"), each a power of 1024. The
// number is decimal and may have a fraction ("1.5M"); the result is rounded
// down to whole bytes. Blanks around the text and between number and suffix
// are allowed. nullopt for empty text, a sign, other letters, several dots,
// and values beyond INT64_MAX.
std::optional<int64_t> ParseSizeWithSuffix(std::string_view text);

}  // namespace dorv
