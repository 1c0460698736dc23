// Dates: DOS date-times as the contents files store them, the day-count
// dates of the media table, and their display.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace dorv {

// A broken-down local date and time.
struct TDateParts {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// DOS date-time: date in the high 16 bits, time in the low 16, local time,
// two-second resolution. A time outside the range DOS holds is clamped to
// its nearest end: before 1980 to 1 January 1980 00:00:00, after 2107 to
// 31 December 2107 23:59:58 (files on disk and entries of archives alike).
uint32_t DosDateTimeFromParts(const TDateParts& parts);
TDateParts PartsFromDosDateTime(uint32_t dos);
// st_mtime (seconds since the epoch) to a DOS date-time in local time.
uint32_t DosDateTimeFromUnix(time_t t);
// Delphi-style date value: days since 30 December 1899, time as fraction.
double DateTimeFromParts(const TDateParts& parts);
TDateParts PartsFromDateTime(double value);
bool IsValidDate(const TDateParts& parts);
// Formats with d dd m mm yy yyyy h hh n nn s ss tokens ("mm" right after an
// hour token means minutes); other characters are copied, text in "..." or
// '...' is copied verbatim.
std::string FormatDateTime(std::string_view format, const TDateParts& parts);
// The decimal text of a DOS date-time value, formatted. An empty or
// non-numeric text gives an empty result.
std::string FileDateText(std::string_view format, std::string_view dosDecimal);

}  // namespace dorv
