/*
 * Runs ParseSizeWithSuffix over one table, where each row pairs a text with the byte count it must
 * give, or with nullopt when the text must be refused. Suffixes are powers of 1024 in either case.
 */
#include "engine/search/kxSizeText.h"

#include <gtest/gtest.h>

namespace dorv {
namespace {

struct SizeCase {
  const char* text;
  std::optional<int64_t> bytes;
};

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, Parses) { EXPECT_EQ(ParseSizeWithSuffix(GetParam().text), GetParam().bytes); }

// Fractions are cut, not rounded: 1.0009K is 1024.92 bytes and gives 1024. 8388607T is 2^63 - 2^40
// and fits, while 8388608T is 2^63, one past INT64_MAX, and is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeText,
    ::testing::Values(
        SizeCase{"0", 0}, SizeCase{"700", 700}, SizeCase{" 12 ", 12}, SizeCase{"1K", 1024},
        SizeCase{"1k", 1024}, SizeCase{"2M", 2 << 20}, SizeCase{"3G", int64_t(3) << 30},
        SizeCase{"1T", int64_t(1) << 40}, SizeCase{"4 KB", 4096}, SizeCase{"4KiB", 4096},
        SizeCase{"10B", 10}, SizeCase{"1.5M", 3 << 19}, SizeCase{".5K", 512},
        SizeCase{"1.0009K", 1024}, SizeCase{"8388607T", int64_t(8388607) << 40},
        SizeCase{"8388607.99999999T", INT64_C(9223372036854764812)},
        SizeCase{"9223372036854775807", INT64_MAX},
        // refused
        SizeCase{"", std::nullopt}, SizeCase{"K", std::nullopt}, SizeCase{"-1", std::nullopt},
        SizeCase{"+1", std::nullopt}, SizeCase{"1.2.3", std::nullopt}, SizeCase{"1X", std::nullopt},
        SizeCase{"1KK", std::nullopt}, SizeCase{"1Ki", std::nullopt},
        SizeCase{"1 K B", std::nullopt}, SizeCase{"9223372036854775808", std::nullopt},
        SizeCase{"8388608T", std::nullopt}, SizeCase{"0x10", std::nullopt}));

}  // namespace
}  // namespace dorv
