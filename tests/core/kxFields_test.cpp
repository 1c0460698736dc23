/*
 * Checks how text is split at a separator, where one trailing separator closes the last field and
 * opens no further one, and how separators are counted or replaced and spaces trimmed.
 */
#include "engine/store/kxFields.h"

#include <gtest/gtest.h>

using namespace dorv;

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
  // Fields count from 1. A number out of range, such as 0 or 3 for "a;b", yields the first field.
  const FieldCase cases[] = {{"a;", 2, ""},     {"a;b", 3, "a"},   {"a;b;c", 2, "b"},
                             {"a;b;c", 3, "c"}, {"a;b;c", 0, "a"}, {"a;;c", 2, ""},
                             {"x;y", 1, "x"}};
  for (const auto& c : cases)
    EXPECT_EQ(NthField(c.n, c.text, ';'), c.expected) << c.text << " " << c.n;
  EXPECT_EQ(CountChar("a;b;;", ';'), 3);
  EXPECT_EQ(SemicolonsToCommas("a;b;c"), "a,b,c");
  EXPECT_EQ(TrimSpaces("   "), "");
  // Only spaces are trimmed; a tab stays and shields what follows it.
  EXPECT_EQ(TrimSpaces(" \ta b\t "), "\ta b\t");
}
