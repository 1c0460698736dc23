/*
 * Checks the packing of decimal digit strings into bytes, and the readers that turn packed fields
 * back into digits, numbers, sizes and dates. Fixed examples pin the exact bytes, then a round
 * trip over chosen and random values checks that nothing is lost and that certain bytes stay out
 * of the output.
 */
#include "engine/store/kxPackedNumbers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace dorv;

namespace {
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
}  // namespace

// A digit 0 on its own is packed as 'd' (100), so leading zeros survive: "007" gives d, d, 7. Some
// pairs are raised by 100: 59 would be the byte ';' and is written 159, and "100" becomes 110 for
// the 10, then 'd'. "256" does not fit a byte and splits into 25 and 6.
TEST(kxPackedNumbers, PackDigitsMatchesTheDocumentedBytes) {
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

TEST(kxPackedNumbers, PackedNumbersRoundTripAndNeverHoldLineBreakingBytes) {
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
  // The shift is 1 to 63 bits, so values of many lengths occur and each fits the int64_t that
  // UnpackNumber returns. The fixed seed repeats the same values in each run.
  for (int i = 0; i < 20000; ++i) values.push_back(rng() >> (1 + rng() % 63));
  for (uint64_t v : values) {
    std::string digits = std::to_string(v);
    std::string packed = PackDigits(digits);
    ASSERT_EQ(UnpackDigits(packed), digits);
    ASSERT_EQ(UnpackNumber(packed), static_cast<int64_t>(v));
    // The unsigned type matters: where char is signed, byte 0xAF would read as -81 and the
    // comparison with 0xAF could not fail.
    for (unsigned char b : packed) {
      ASSERT_TRUE(b != ';' && b != '\r' && b != '\n' && b != 26 && b != 'D' && b != 0 &&
                  b != 0x1E && b != 0xAF)
          << digits;
    }
  }
  EXPECT_EQ(UnpackNumber(""), 0);
  // 'D' stands for a folder in a size field, which is why no packed number may contain it.
  EXPECT_EQ(SizeOrDirText("D"), "<DIR>");
  EXPECT_EQ(SizeOrDirText(PackDigits("4096")), "4096");
  // The date uses the first six digits in pairs, 15, 06 and 20; the remaining 2412 is not shown.
  EXPECT_EQ(PackedShortDate(PackDigits("1506202412")), "15/06/20");
}
