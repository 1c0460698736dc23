/*
 * Pins how numbers and byte sizes are shown, and how search words are split and matched against a
 * text.
 */
#include "engine/store/kxDisplayText.h"

#include <gtest/gtest.h>

#include "engine/store/kxStringList.h"

using namespace dorv;

TEST(kxDisplayText, GroupThousandsAndFormatByteSize) {
  EXPECT_EQ(GroupThousands(""), "");
  EXPECT_EQ(GroupThousands("100"), "100");
  EXPECT_EQ(GroupThousands("1000"), "1.000");
  EXPECT_EQ(GroupThousands("1234567"), "1.234.567");
  EXPECT_EQ(FormatByteSize(0, '.'), "0");
  EXPECT_EQ(FormatByteSize(1024, '.'), "1.024");
  // A unit is used only above 1024: exactly 1024 stays in bytes, while 1025 / 1024 is about 1.001
  // and shows as 1, without a zero decimal.
  EXPECT_EQ(FormatByteSize(1025, '.'), "1 KB");
  EXPECT_EQ(FormatByteSize(1536, ','), "1,5 KB");
  EXPECT_EQ(FormatByteSize(1610612736, '.'), "1.5 GB");
  EXPECT_EQ(FormatByteSize(1610612736, ','), "1,5 GB");
  // The same limit holds one step up, so 1024 times 1024 bytes is still given in KB.
  EXPECT_EQ(FormatByteSize(1048576, '.'), "1024 KB");  // no grouping with a unit
  EXPECT_EQ(FormatByteSize(1572864, '.'), "1.5 MB");
  EXPECT_EQ(FormatByteSize(1099511627776LL * 3, '.'), "3 TB");
}

TEST(kxDisplayText, WordsSplitAndMatchFoldingOnlyAsciiLetters) {
  EXPECT_EQ(SplitWords("  foo  bar "), (TStringList{"foo", "bar"}));
  EXPECT_EQ(SplitWords("\"new york\" city"), (TStringList{"new york", "city"}));
  EXPECT_TRUE(SplitWords("   ").empty());
  // A word may match inside a longer one, as PHO does in Photos.
  EXPECT_TRUE(ContainsAllWords("My Holiday Photos", {"holiday", "PHO"}));
  EXPECT_FALSE(ContainsAllWords("My Holiday Photos", {"holiday", "video"}));
  // An empty word list matches nothing, not everything.
  EXPECT_FALSE(ContainsAllWords("anything", {}));
  EXPECT_FALSE(ContainsAllWords("", {"a"}));
  EXPECT_FALSE(ContainsAllWords("\xC3\xA9t\xC3\xA9", {"\xC3\x89T\xC3\x89"}));  // é vs É
}
