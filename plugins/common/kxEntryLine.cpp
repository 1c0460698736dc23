/*
 * Builds the text of listing lines. Names are cleaned before they are joined, because
 * AppendEntryLine copies name and timestamp unchecked and a stray ';' or line break would split a
 * line wrongly. The functions share no state.
 */
#include "kxEntryLine.h"

#include <charconv>
#include <cstdio>

namespace dorv::plugin {

namespace {

constexpr char kHarmless = '_';
// First byte of a catalog block line; a name component must not start with it
// because the host writes components at the start of catalog lines.
constexpr unsigned char kBlockMarker = 0xAF;

// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 names, pass unchanged instead of
// comparing as negative.
char SafeByte(unsigned char c) {
  if (c == ';') return ',';
  if (c < 0x20 || c == 0x7F) return kHarmless;
  return static_cast<char>(c);
}

}  // namespace

std::string CleanEntryName(std::string_view raw, bool backslashSeparates) {
  std::string out;
  out.reserve(raw.size());
  size_t pos = 0;
  const char* separators = backslashSeparates ? "/\\" : "/";
  // The last part sets pos to size + 1, which ends the loop; "../a//b;c" gives "a\b,c".
  while (pos <= raw.size()) {
    size_t end = raw.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view part = raw.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == "." || part == "..") continue;
    if (!out.empty()) out += '\\';
    const size_t start = out.size();
    // A '\' still inside a part was not a separator here, so keeping it would create a false
    // folder level.
    for (unsigned char c : part) out += c == '\\' ? kHarmless : SafeByte(c);
    if (static_cast<unsigned char>(out[start]) == kBlockMarker) out[start] = kHarmless;
  }
  return out;
}

std::string FormatEntryTime(time_t when, bool hasTime) {
  static constexpr const char* kDosEpoch = "01011980000000";
  if (!hasTime) return kDosEpoch;
  struct tm parts {};
  if (localtime_r(&when, &parts) == nullptr) return kDosEpoch;
  const long year = static_cast<long>(parts.tm_year) + 1900;
  if (year < 1 || year > 9999) return kDosEpoch;
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%04ld%02d%02d%02d", parts.tm_mday, parts.tm_mon + 1,
                year, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

void AppendEntryLine(std::string& listing, std::string_view name, std::string_view timestamp,
                     bool isFolder, uint64_t size) {
  if (!listing.empty()) listing += "\r\n";
  listing += name;
  listing += ';';
  listing += timestamp;
  listing += ';';
  if (isFolder) {
    listing += 'D';
  } else {
    // The largest uint64_t has 20 digits, so the conversion cannot fail.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, size);
    (void)ec;
    listing.append(digits, end);
  }
}

}  // namespace dorv::plugin
