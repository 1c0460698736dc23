/*
 * Checks the table of message texts, the lookup by name, the loading of a translation over the
 * English defaults, and the filling of numbered placeholders. Text returns a message with its
 * placeholders still in it; FormatMessageText puts the arguments in as a separate step.
 */
#include "engine/settings/kxMessages.h"

#include <gtest/gtest.h>

#include "engine/store/kxErrors.h"
#include "engine/store/kxTextOrder.h"

using namespace dorv;

TEST(kxMessages, EnglishDefaultsInTableOrder) {
  const auto& table = MessageTextTable();
  // Guards the read of table[40] below: an ASSERT ends the test where an EXPECT would go on past
  // the end.
  ASSERT_GT(table.size(), 40u);
  EXPECT_EQ(table.front().Name, "SMedias");
  EXPECT_EQ(table[40].Name, "SAnd");
  EXPECT_EQ(table.back().Name, "SCollections");
  TkxMessages m;
  EXPECT_EQ(m.Text(msg::SNoMatchFound), "No Match Found.");
  // Lookup ignores letter case, so an all lower-case name finds its text.
  EXPECT_EQ(m.Text("swassuccesfullycatalogued"), "was successfully catalogued to DataBase");
  EXPECT_EQ(m.Text(msg::SCatalogWillBeDeleted),
            "The catalog %0:s will be deleted\r\nYou will lose all catalogued medias !!\r\n"
            "Are you Sure ?");
  EXPECT_EQ(m.Text(msg::SPluginWarning),
            "Warning: No Plugin was found on plugins folder\r\n"
            "The content of zips and rar files will no be catalogued.\r\n"
            "The plugins folder must exist in the same folder as the dorv executable\r\n"
            "Try reinstalling the application to correct this problem.");
  EXPECT_EQ(m.Text(msg::SDontContains), "Don't Contains");
  EXPECT_THROW(m.Text("SNoSuchText"), EkxError);
}

// Every row answers its own name in any letter case, and a language that
// translates every name replaces every text: a duplicate name (one row
// shadowing another) or a text stored against the wrong row shows here.
TEST(kxMessages, EveryNameReachesItsOwnText) {
  const auto& table = MessageTextTable();
  TkxMessages m;
  TkxNamedTexts translated;
  for (const TkxMessageText& row : table) {
    const std::string name(row.Name);
    ASSERT_FALSE(row.English.empty()) << name;
    EXPECT_EQ(m.Text(name), row.English) << name;
    EXPECT_EQ(m.Text(LowerCaseAscii(name)), row.English) << name;
    translated.emplace_back(UpperCaseAscii(name), "[" + name + "]");
  }
  m.Load(translated);
  for (const TkxMessageText& row : table)
    EXPECT_EQ(m.Text(row.Name), "[" + std::string(row.Name) + "]");
}

TEST(kxMessages, LoadReplacesKnownNamesAndFallsBackToEnglish) {
  TkxMessages m;
  // The name is matched in any case, and one that is not in the table is passed over without an
  // error.
  m.Load({{"snomatchfound", "Nenhum resultado."}, {"SUnknown", "x"}});
  EXPECT_EQ(m.Text(msg::SNoMatchFound), "Nenhum resultado.");
  EXPECT_EQ(m.Text(msg::SMedias), "Medias");
  m.Load({{"SMedias", "Mídias"}});  // a second language starts from English again
  EXPECT_EQ(m.Text(msg::SNoMatchFound), "No Match Found.");
  EXPECT_EQ(m.Text(msg::SMedias), "Mídias");
  m.Reset();
  EXPECT_EQ(m.Text(msg::SMedias), "Medias");
}

TEST(kxMessages, FormatMessageText) {
  EXPECT_EQ(FormatMessageText("Searched in %0:s seconds.", {"1,5"}), "Searched in 1,5 seconds.");
  // The number picks the argument, counting from 0, so order and repeats are free: 1 gives b and 0
  // gives a. A doubled percent sign becomes one.
  EXPECT_EQ(FormatMessageText("%1:s-%0:s %% %0:s", {"a", "b"}), "b-a % a");
  // Left as they stand: a number with no argument, a placeholder without a number, a letter other
  // than s, and a lone percent sign at the end.
  EXPECT_EQ(FormatMessageText("%2:s %s %0:x 100%", {"a"}), "%2:s %s %0:x 100%");
  EXPECT_EQ(FormatMessageText("%0:s", {"%1:s"}), "%1:s");  // arguments are not re-read
}
