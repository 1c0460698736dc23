/*
 * Converts dates between broken-down parts, packed 32-bit DOS values and a day count with the time
 * as a fraction. Parts are the hub: packing, unpacking and formatting go through them. Day counts
 * rest on a pair of inverse calendar functions that count from 1970-01-01, shifted to 30 December
 * 1899. Unpacking and formatting do not check the calendar, so parts that may be out of range need
 * IsValidDate first.
 */
#include "engine/store/kxDates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/store/kxTextOrder.h"

namespace dorv {

bool IsValidDate(const TDateParts& p) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12) return false;
  bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
  int days = kDays[p.month - 1] + (p.month == 2 && leap ? 1 : 0);
  return p.day >= 1 && p.day <= days && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60;
}

uint32_t DosDateTimeFromParts(const TDateParts& p) {
  // Outside the DOS range the nearest instant it holds: never a month and
  // day of one year under another.
  if (p.year < 1980) return DosDateTimeFromParts(TDateParts{1980, 1, 1, 0, 0, 0});
  if (p.year > 2107) return DosDateTimeFromParts(TDateParts{2107, 12, 31, 23, 59, 58});
  // 2024-06-15 12:30:00 gives date 44 << 9 | 6 << 5 | 15 = 0x58CF and time 0x63C0, so the value is
  // 0x58CF63C0.
  uint32_t date = uint32_t(p.year - 1980) << 9 | uint32_t(p.month) << 5 | uint32_t(p.day);
  // Halving drops an odd second: 59 is stored as 29 and reads back as 58.
  uint32_t time = uint32_t(p.hour) << 11 | uint32_t(p.minute) << 5 | uint32_t(p.second / 2);
  return date << 16 | time;
}

// Fields are taken as they stand: 0 gives month 0 and day 0 of 1980, and the seconds can reach 62.
TDateParts PartsFromDosDateTime(uint32_t dos) {
  TDateParts p;
  uint32_t date = dos >> 16, time = dos & 0xFFFF;
  p.year = int((date >> 9) & 0x7F) + 1980;
  p.month = int((date >> 5) & 0x0F);
  p.day = int(date & 0x1F);
  p.hour = int((time >> 11) & 0x1F);
  p.minute = int((time >> 5) & 0x3F);
  p.second = int(time & 0x1F) * 2;
  return p;
}

uint32_t DosDateTimeFromUnix(time_t t) {
  struct tm tmv {};
  if (localtime_r(&t, &tmv) == nullptr) return DosDateTimeFromParts(TDateParts{});
  // tm_sec can be 60 in a leap second, which would be stored as 30 and read back as an invalid
  // second 60.
  TDateParts p{tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
               tmv.tm_hour,        tmv.tm_min,     std::min(tmv.tm_sec, 59)};
  return DosDateTimeFromParts(p);
}

namespace {
// Days from 1 January of year 1 (proleptic Gregorian) to the given date.
int64_t DaysFromCivil(int y, int m, int d) {
  // The year starts in March here, so a leap day comes last and shifts no later month: February
  // 2024 belongs to 2023.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before a month: 31 for April, 61
  // for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Subtracting 146096 makes the division round down for negative day counts, so doe stays within
  // 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}
const int64_t kDelphiEpochDays = DaysFromCivil(1899, 12, 30);
}  // namespace

double DateTimeFromParts(const TDateParts& p) {
  double days = double(DaysFromCivil(p.year, p.month, p.day) - kDelphiEpochDays);
  double fraction = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  return days + fraction;
}

TDateParts PartsFromDateTime(double value) {
  TDateParts p;
  // Rounds down rather than towards zero, since DateTimeFromParts adds the time forward even
  // before the epoch: -0.75 is 29 December 1899 06:00.
  double whole = std::floor(value);
  // Round to the second so that 0.99999 of a second does not show as :59.
  int64_t secs = std::llround((value - whole) * 86400.0);
  int64_t days = int64_t(whole);
  // Rounding can reach a full day: 0.999999 gives 86400 seconds, which becomes 00:00:00 of the
  // next day.
  if (secs >= 86400) {
    secs -= 86400;
    ++days;
  }
  CivilFromDays(days + kDelphiEpochDays, p.year, p.month, p.day);
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  return p;
}

std::string FormatDateTime(std::string_view format, const TDateParts& p) {
  std::string out;
  bool lastWasHour = false;
  auto two = [](int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
  };
  size_t i = 0;
  while (i < format.size()) {
    char c = FoldUpperAscii(format[i]);
    size_t run = 1;
    while (i + run < format.size() && FoldUpperAscii(format[i + run]) == c) ++run;
    if (format[i] == '"' || format[i] == '\'') {
      size_t end = format.find(format[i], i + 1);
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    switch (c) {
      case 'D':
        out += run >= 2 ? two(p.day) : std::to_string(p.day);
        lastWasHour = false;
        break;
      case 'M':
        if (lastWasHour) {
          out += run >= 2 ? two(p.minute) : std::to_string(p.minute);
        } else {
          out += run >= 2 ? two(p.month) : std::to_string(p.month);
        }
        lastWasHour = false;
        break;
      case 'Y':
        out += run >= 4 ? std::to_string(p.year) : two(p.year % 100);
        lastWasHour = false;
        break;
      case 'H':
        out += run >= 2 ? two(p.hour) : std::to_string(p.hour);
        lastWasHour = true;
        break;
      case 'N':
        out += run >= 2 ? two(p.minute) : std::to_string(p.minute);
        lastWasHour = false;
        break;
      case 'S':
        out += run >= 2 ? two(p.second) : std::to_string(p.second);
        lastWasHour = false;
        break;
      default:
        // lastWasHour is left as it is, so in "hh:mm" the colon does not turn the minutes into a
        // month. The copy comes from format because c is folded to upper case.
        out.append(format.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

std::string FileDateText(std::string_view format, std::string_view dosDecimal) {
  if (dosDecimal.empty()) return {};
  uint64_t v = 0;
  for (char c : dosDecimal) {
    if (c < '0' || c > '9') return {};
    v = v * 10 + uint64_t(c - '0');
    // Tested after every digit, so v cannot overflow however long the text is.
    if (v > 0xFFFFFFFFull) return {};
  }
  return FormatDateTime(format, PartsFromDosDateTime(uint32_t(v)));
}

}  // namespace dorv
