#include "engine/store/kxFields.h"

#include <gtest/gtest.h>

#include <random>

using namespace dorv;

namespace {
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
}  // namespace

struct FieldCase {
  const char* text;
  int n;
  const char* expected;
};

TEST(kxFields, FieldsFollowTheSeparatorRules) {
  EXPECT_EQ(FirstField("", ';'), "");
  EXPECT_EQ(LastField("", ';'), "");
  EXPECT_EQ(NthField(2, "", ';'), "");
  EXPECT_EQ(FieldCount("", ';'), 1);
  EXPECT_EQ(FirstField(";abc", ';'), "");
  EXPECT_EQ(FirstField("abc", ';'), "abc");
  EXPECT_EQ(LastField("a;b;", ';'), "b");
  EXPECT_EQ(LastField(";", ';'), "");
  EXPECT_EQ(LastField("abc;", ';'), "abc");
  EXPECT_EQ(LastField("a\\b\\c", '\\'), "c");
  EXPECT_EQ(FieldCount("a;b;", ';'), 2);
  EXPECT_EQ(FieldCount("a;b;c", ';'), 3);
  const FieldCase cases[] = {{"a;", 2, ""},     {"a;b", 3, "a"},   {"a;b;c", 2, "b"},
                             {"a;b;c", 3, "c"}, {"a;b;c", 0, "a"}, {"a;;c", 2, ""},
                             {"x;y", 1, "x"}};
  for (const auto& c : cases)
    EXPECT_EQ(NthField(c.n, c.text, ';'), c.expected) << c.text << " " << c.n;
  EXPECT_EQ(CountChar("a;b;;", ';'), 3);
  EXPECT_EQ(SemicolonsToCommas("a;b;c"), "a,b,c");
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(TrimSpaces(" \ta b\t "), "\ta b\t");
}

TEST(kxFields, PackDigitsMatchesTheDocumentedBytes) {
  EXPECT_EQ(PackDigits("1234567890"), Bytes({123, 45, 67, 89, 100}));
  EXPECT_EQ(PackDigits("007"), Bytes({'d', 'd', 7}));
  EXPECT_EQ(PackDigits("059"), Bytes({'d', 159}));
  EXPECT_EQ(PackDigits("12"), Bytes({1, 2}));
  EXPECT_EQ(PackDigits("0"), "d");
  EXPECT_EQ(PackDigits("100"), Bytes({110, 'd'}));
  EXPECT_EQ(PackDigits("255"), Bytes({255}));
  EXPECT_EQ(PackDigits("256"), Bytes({25, 6}));
  EXPECT_EQ(PackDigits(""), "");
  EXPECT_EQ(UnpackDigits(""), "");
}

TEST(kxFields, PackedNumbersRoundTripAndNeverHoldLineBreakingBytes) {
  std::mt19937_64 rng(42);
  std::vector<uint64_t> values = {0,
                                  1,
                                  9,
                                  10,
                                  13,
                                  26,
                                  30,
                                  59,
                                  68,
                                  99,
                                  100,
                                  175,
                                  999,
                                  1000,
                                  2147483647ull,
                                  4294967297ull,
                                  9223372036854775807ull};
  for (int i = 0; i < 20000; ++i) values.push_back(rng() >> (1 + rng() % 63));
  for (uint64_t v : values) {
    std::string digits = std::to_string(v);
    std::string packed = PackDigits(digits);
    ASSERT_EQ(UnpackDigits(packed), digits);
    ASSERT_EQ(UnpackNumber(packed), static_cast<int64_t>(v));
    for (unsigned char b : packed) {
      ASSERT_TRUE(b != ';' && b != '\r' && b != '\n' && b != 26 && b != 'D' && b != 0 &&
                  b != 0x1E && b != 0xAF)
          << digits;
    }
  }
  EXPECT_EQ(UnpackNumber(""), 0);
  EXPECT_EQ(SizeOrDirText("D"), "<DIR>");
  EXPECT_EQ(SizeOrDirText(PackDigits("4096")), "4096");
  EXPECT_EQ(PackedShortDate(PackDigits("1506202412")), "15/06/20");
}

TEST(kxFields, GroupThousandsAndFormatByteSize) {
  EXPECT_EQ(GroupThousands(""), "");
  EXPECT_EQ(GroupThousands("100"), "100");
  EXPECT_EQ(GroupThousands("1000"), "1.000");
  EXPECT_EQ(GroupThousands("1234567"), "1.234.567");
  EXPECT_EQ(FormatByteSize(0, '.'), "0");
  EXPECT_EQ(FormatByteSize(1024, '.'), "1.024");
  EXPECT_EQ(FormatByteSize(1025, '.'), "1 KB");
  EXPECT_EQ(FormatByteSize(1536, ','), "1,5 KB");
  EXPECT_EQ(FormatByteSize(1610612736, '.'), "1.5 GB");
  EXPECT_EQ(FormatByteSize(1610612736, ','), "1,5 GB");
  EXPECT_EQ(FormatByteSize(1048576, '.'), "1024 KB");  // no grouping with a unit
  EXPECT_EQ(FormatByteSize(1572864, '.'), "1.5 MB");
  EXPECT_EQ(FormatByteSize(1099511627776LL * 3, '.'), "3 TB");
}

TEST(kxFields, WordsSplitAndMatchFoldingOnlyAsciiLetters) {
  EXPECT_EQ(SplitWords("  foo  bar "), (TStringList{"foo", "bar"}));
  EXPECT_EQ(SplitWords("\"new york\" city"), (TStringList{"new york", "city"}));
  EXPECT_TRUE(SplitWords("   ").empty());
  EXPECT_TRUE(ContainsAllWords("My Holiday Photos", {"holiday", "PHO"}));
  EXPECT_FALSE(ContainsAllWords("My Holiday Photos", {"holiday", "video"}));
  EXPECT_FALSE(ContainsAllWords("anything", {}));
  EXPECT_FALSE(ContainsAllWords("", {"a"}));
  EXPECT_FALSE(ContainsAllWords("\xC3\xA9t\xC3\xA9", {"\xC3\x89T\xC3\x89"}));  // é vs É
}

TEST(kxFields, DosDateTimesConvertBothWays) {
  TDateParts p{2024, 6, 15, 13, 45, 30};
  uint32_t dos = DosDateTimeFromParts(p);
  TDateParts back = PartsFromDosDateTime(dos);
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.month, 6);
  EXPECT_EQ(back.day, 15);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 45);
  EXPECT_EQ(back.second, 30);
  EXPECT_EQ(FileDateText("dd/mm/yyyy hh:mm", std::to_string(dos)), "15/06/2024 13:45");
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
  EXPECT_EQ(DosDateTimeFromUnix(time_t{7273857600}), DosDateTimeFromParts({2200, 6, 1, 12, 0, 0}));
  EXPECT_EQ(DosDateTimeFromUnix(time_t{0}), 0x00210000u);
  EXPECT_EQ(FileDateText("dd/mm/yyyy", "x1"), "");
  EXPECT_DOUBLE_EQ(DateTimeFromParts({1899, 12, 30, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(DateTimeFromParts({1900, 1, 1, 12, 0, 0}), 2.5);
  TDateParts r = PartsFromDateTime(DateTimeFromParts(p));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", r), "2024-06-15 13:45:30");
}

TEST(kxFields, CompareTextIsCaseInsensitiveAndTotal) {
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  EXPECT_LT(CompareText("_x", "a"), 0);
  EXPECT_NE(CompareText("File", "file"), 0);
  EXPECT_EQ(CompareTextIgnoringCase("File", "fILE"), 0);
  EXPECT_TRUE(SameTextAscii("disc 1", "DISC 1"));
  EXPECT_FALSE(SameTextAscii("\xC3\xA9", "\xC3\x89"));
}

TEST(kxFields, FileNameHelpers) {
  EXPECT_EQ(RemoveFileExt("dir.x/name.tar.gz"), "dir.x/name.tar");
  EXPECT_EQ(RemoveFileExt("dir.x/name"), "dir.x/name");
  EXPECT_EQ(ExtractFileExt("a\\b.ZIP"), ".ZIP");
  EXPECT_EQ(ExtractFileName("Catalogs\\Music\\Rock"), "Rock");
  EXPECT_TRUE(MatchesMask("Music.DAT", "*.dat"));
  EXPECT_FALSE(MatchesMask("Music.DATA", "*.dat"));
  EXPECT_TRUE(MatchesMask("a1.lng", "a?.lng"));
  EXPECT_FALSE(CanOpenFile(""));
  EXPECT_EQ(FileSizeInBytes("/nonexistent/file"), 0);
}
