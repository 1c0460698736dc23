/*
 * Checks that the text order ignores case except to break ties.
 */
#include "engine/store/kxTextOrder.h"

#include <gtest/gtest.h>

using namespace dorv;

TEST(kxTextOrder, CompareTextIsCaseInsensitiveAndTotal) {
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  // '_' (0x5F) falls between 'A' and 'a', so folding to upper case would fail here.
  EXPECT_LT(CompareText("_x", "a"), 0);
  EXPECT_NE(CompareText("File", "file"), 0);
  EXPECT_EQ(CompareTextIgnoringCase("File", "fILE"), 0);
  EXPECT_TRUE(SameTextAscii("disc 1", "DISC 1"));
  EXPECT_FALSE(SameTextAscii("\xC3\xA9", "\xC3\x89"));
}
