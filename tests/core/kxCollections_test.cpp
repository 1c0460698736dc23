// The collections file: names and paths with the separators and line breaks
// in them come back as written, lines it does not know are passed over, and
// a file of another kind is refused.
#include "engine/collections/kxCollections.h"

#include <gtest/gtest.h>

#include "engine/store/kxErrors.h"

using namespace dorv;

namespace {

TEST(kxCollections, RoundTripsWhatTheSeparatorsWouldBreak) {
  const std::vector<TkxCollection> collections = {
      {"a;b%c", false, {{"Catalogs\\Home", "Disc;1", "Rome\\a\nb.jpg"}, {"C", "M", "p"}}, {}},
      {"Saved", true, {}, {"Home", "tag:x;y", "--pos=ends", "100%"}},
      {"Empty", false, {}, {}},
  };
  const std::string text = FormatCollections(collections);
  const std::vector<TkxCollection> back = ParseCollections(text, "f");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Name, "a;b%c");
  EXPECT_EQ(back[0].Entries, collections[0].Entries);
  EXPECT_TRUE(back[1].IsSearch);
  EXPECT_EQ(back[1].SearchArgs, collections[1].SearchArgs);
  EXPECT_TRUE(back[2].Entries.empty());
  // Unknown and broken lines, and a last line without its LF, are passed over.
  const auto lenient = ParseCollections(
      "Dorv collections 1\nE;x;y;z\nC;One\nX;later kind\nE;too;few\nE;c;m;p\nC;Half", "f");
  ASSERT_EQ(lenient.size(), 1u);
  EXPECT_EQ(lenient[0].Entries, (std::vector<TkxCollectionEntry>{{"c", "m", "p"}}));
  EXPECT_THROW(ParseCollections("Dorv collections 2\n", "f"), EkxError);
  EXPECT_THROW(ParseCollections("", "f"), EkxError);
}

}  // namespace
