/*
 * Formats dates as text from a packed DOS value or from broken-down parts. A DOS value is
 * range-checked, unpacked and tested against the calendar first; a failure gives the placeholder
 * in the minute form but an empty string in the ISO form. MinuteText formats its parts unchecked.
 * The minute form is 16 bytes with no terminating zero.
 */
#include "engine/store/kxDateText.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace dorv {

namespace {

bool DosParts(int64_t dos, TDateParts& parts) {
  // The range test must precede the cast, which would drop high bits: 0x100210000 would pass as
  // 0x00210000, 1 January 1980.
  if (dos < 0 || dos > 0xFFFFFFFFll) return false;
  parts = PartsFromDosDateTime(uint32_t(dos));
  return IsValidDate(parts);
}

void Two(char* p, int v) {
  p[0] = char('0' + v / 10 % 10);
  p[1] = char('0' + v % 10);
}

void PartsMinuteText(const TDateParts& parts, char (&out)[16]) {
  Two(out, parts.year / 100);
  Two(out + 2, parts.year % 100);
  out[4] = '-';
  Two(out + 5, parts.month);
  out[7] = '-';
  Two(out + 8, parts.day);
  out[10] = ' ';
  Two(out + 11, parts.hour);
  out[13] = ':';
  Two(out + 14, parts.minute);
}

}  // namespace

void DosMinuteText(int64_t dos, char (&out)[16]) {
  TDateParts parts;
  if (!DosParts(dos, parts)) {
    std::memcpy(out, kNoDateText.data(), sizeof out);
    return;
  }
  PartsMinuteText(parts, out);
}

std::string DosMinuteText(int64_t dos) {
  char text[16];
  DosMinuteText(dos, text);
  return std::string(text, sizeof text);
}

std::string MinuteText(const TDateParts& parts) {
  char text[16];
  PartsMinuteText(parts, text);
  return std::string(text, sizeof text);
}

std::string IsoLocalTime(const TDateParts& parts) {
  if (!IsValidDate(parts)) return {};
  std::tm local{};
  local.tm_year = parts.year - 1900;
  local.tm_mon = parts.month - 1;
  local.tm_mday = parts.day;
  local.tm_hour = parts.hour;
  local.tm_min = parts.minute;
  local.tm_sec = parts.second;
  local.tm_isdst = -1;  // the zone knows whether summer time held then
  long offset = 0;
  // mktime may shift local when the clock skips that hour, so only the offset is taken from it and
  // the text prints parts. If it fails the offset stays 0.
  if (std::mktime(&local) != time_t(-1)) offset = local.tm_gmtoff;
  const char sign = offset < 0 ? '-' : '+';
  // With the sign already taken, -12600 seconds prints as -03:30.
  if (offset < 0) offset = -offset;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", parts.year,
                parts.month, parts.day, parts.hour, parts.minute, parts.second, sign, offset / 3600,
                offset / 60 % 60);
  return text;
}

std::string IsoLocalTimeOfDos(int64_t dos) {
  TDateParts parts;
  return DosParts(dos, parts) ? IsoLocalTime(parts) : std::string();
}

}  // namespace dorv
