/*
 * Checks that a missing file reports size 0 and an empty path cannot be opened.
 */
#include "engine/store/kxFileQueries.h"

#include <gtest/gtest.h>

using namespace dorv;

TEST(kxFileQueries, AbsentFilesHaveNoSizeAndCannotBeOpened) {
  EXPECT_FALSE(CanOpenFile(""));
  EXPECT_EQ(FileSizeInBytes("/nonexistent/file"), 0);
}
