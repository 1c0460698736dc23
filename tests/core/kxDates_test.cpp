/*
 * Pins the conversions between date parts, packed DOS date-times, Unix times and day counts, and
 * the texts made from them.
 */
#include "engine/store/kxDates.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace dorv;

TEST(kxDates, DosDateTimesConvertBothWays) {
  TDateParts p{2024, 6, 15, 13, 45, 30};
  uint32_t dos = DosDateTimeFromParts(p);
  TDateParts back = PartsFromDosDateTime(dos);
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.month, 6);
  EXPECT_EQ(back.day, 15);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 45);
  EXPECT_EQ(back.second, 30);
  // The same mm gives the month after dd/ and the minutes after hh:.
  EXPECT_EQ(FileDateText("dd/mm/yyyy hh:mm", std::to_string(dos)), "15/06/2024 13:45");
  // The date is in the high half: year 0 stands for 1980, and month 1 times 32 plus day 1 is 33,
  // or 0x21.
  EXPECT_EQ(DosDateTimeFromParts({1975, 3, 3, 10, 0, 0}), 0x00210000u);  // 1 Jan 1980 00:00:00
  // Outside the DOS years: the nearest end, never a month and day moved to
  // another year; times from the disk (st_mtime) take the same rule.
  const struct {
    TDateParts given;
    const char* stored;
  } ends[] = {
      {{1979, 12, 31, 23, 59, 58}, "1980-01-01 00:00:00"},
      {{2107, 6, 1, 12, 0, 0}, "2107-06-01 12:00:00"},
      {{2108, 1, 1, 0, 0, 0}, "2107-12-31 23:59:58"},
      {{2200, 6, 1, 12, 0, 0}, "2107-12-31 23:59:58"},
  };
  for (const auto& e : ends) {
    EXPECT_EQ(
        FormatDateTime("yyyy-mm-dd hh:nn:ss", PartsFromDosDateTime(DosDateTimeFromParts(e.given))),
        e.stored);
  }
  // Both sides lie past 2107 and end at the same last DOS time, whatever the time zone.
  EXPECT_EQ(DosDateTimeFromUnix(time_t{7273857600}), DosDateTimeFromParts({2200, 6, 1, 12, 0, 0}));
  EXPECT_EQ(DosDateTimeFromUnix(time_t{0}), 0x00210000u);
  EXPECT_EQ(FileDateText("dd/mm/yyyy", "x1"), "");
  EXPECT_DOUBLE_EQ(DateTimeFromParts({1899, 12, 30, 0, 0, 0}), 0.0);
  // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and noon adds a half.
  EXPECT_DOUBLE_EQ(DateTimeFromParts({1900, 1, 1, 12, 0, 0}), 2.5);
  TDateParts r = PartsFromDateTime(DateTimeFromParts(p));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", r), "2024-06-15 13:45:30");
}
