/*
 * Checks that the name helpers cut at the last dot or separator, and that a mask ignores case and
 * must cover the whole name.
 */
#include "engine/store/kxFileNames.h"

#include <gtest/gtest.h>

using namespace dorv;

TEST(kxFileNames, FileNameHelpers) {
  EXPECT_EQ(RemoveFileExt("dir.x/name.tar.gz"), "dir.x/name.tar");
  EXPECT_EQ(RemoveFileExt("dir.x/name"), "dir.x/name");
  EXPECT_EQ(ExtractFileExt("a\\b.ZIP"), ".ZIP");
  EXPECT_EQ(ExtractFileName("Catalogs\\Music\\Rock"), "Rock");
  EXPECT_TRUE(MatchesMask("Music.DAT", "*.dat"));
  EXPECT_FALSE(MatchesMask("Music.DATA", "*.dat"));
  EXPECT_TRUE(MatchesMask("a1.lng", "a?.lng"));
}
