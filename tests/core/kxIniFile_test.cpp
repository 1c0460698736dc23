#include "engine/settings/kxIniFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/store/kxErrors.h"

using namespace dorv;
using dorv::test::TempDir;

TEST(kxIniFile, ReadsCrLfAndLfFilesWithBomAndCaseInsensitiveNames) {
  for (const char* eol : {"\n", "\r\n"}) {
    std::string e = eol;
    TkxIniFile ini;
    ini.SetText("\xEF\xBB\xBF; comment" + e + "top=1" + e + "[ Dorv ]" + e + "  Key = some value " +
                e + "Key=second" + e + "noequals" + e + "[Other]" + e + "x=" + e + "last=9");
    EXPECT_EQ(ini.Sections(), (TStringList{"Dorv", "Other"})) << eol;
    EXPECT_EQ(ini.ReadString("dORV", "KEY", "d"), "some value") << eol;  // first one wins
    EXPECT_EQ(ini.ReadString("other", "x", "d"), "");
    EXPECT_EQ(ini.ReadString("other", "y", "d"), "d");
    EXPECT_EQ(ini.ReadString("missing", "x", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("Other", "last", 0), 9);  // last line without line end
    EXPECT_FALSE(ini.ValueExists("", "top"));
    // Untouched text is written back as read, with the file's own line end.
    EXPECT_EQ(ini.Text(), "; comment" + e + "top=1" + e + "[ Dorv ]" + e + "  Key = some value " +
                              e + "Key=second" + e + "noequals" + e + "[Other]" + e + "x=" + e +
                              "last=9" + e);
  }
}

TEST(kxIniFile, IntegersAndBooleans) {
  struct Case {
    const char* text;
    int integer;   // with default 7
    bool boolean;  // with default false
  };
  const Case cases[] = {
      {"12", 12, true},
      {"-5", -5, true},
      {"0", 0, false},
      {"0x1F", 31, true},
      {"0XfF", 255, true},
      {"0xFFFFFFFF", -1, true},
      {"2", 2, true},
      {"yes", 7, false},
      {"", 7, false},
      {"1.5", 7, false},
      {"12abc", 7, false},
      {"0x", 7, false},
      {"0x1G", 7, false},
      {"2147483647", 2147483647, true},
      {"2147483648", 7, false},
      {"-2147483648", -2147483647 - 1, true},
      {"0x100000000", 7, false},
      {"+3", 3, true},
      {"--3", 7, false},
  };
  for (const Case& c : cases) {
    TkxIniFile ini;
    ini.SetText(std::string("[S]\nk=") + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "k", 7), c.integer) << c.text;
    EXPECT_EQ(ini.ReadBool("S", "k", false), c.boolean) << c.text;
  }
  TkxIniFile ini;
  ini.SetText("[S]\nk=yes\n");
  EXPECT_TRUE(ini.ReadBool("S", "k", true));  // not an integer: the default
}

TEST(kxIniFile, WritesKeepOrderUnknownKeysAndSpelling) {
  TkxIniFile ini;
  ini.SetText("[A]\r\nkeep=1\r\nOld=2\r\n\r\n[B]\r\n; note\r\nb=3\r\n");
  ini.WriteString("a", "old", "20");       // in place, keeping the file's spelling
  ini.WriteInteger("A", "New", -4);        // after the last line of A, before the blank line
  ini.WriteBool("C", "flag", true);        // new section at the end
  ini.WriteString("B", "line", "x\r\ny");  // a value never adds a line
  EXPECT_EQ(ini.Text(),
            "[A]\r\nkeep=1\r\nOld=20\r\nNew=-4\r\n\r\n[B]\r\n; note\r\nb=3\r\nline=x  y\r\n"
            "[C]\r\nflag=1\r\n");
  ini.DeleteKey("A", "KEEP");
  ini.EraseSection("b");
  EXPECT_EQ(ini.Text(), "[A]\r\nOld=20\r\nNew=-4\r\n\r\n[C]\r\nflag=1\r\n");
  TkxIniFile fresh;
  fresh.WriteString("S", "k", "v");
  EXPECT_EQ(fresh.Text(), "[S]\nk=v\n");
  // Blanks at the ends and enclosing quotes survive a round trip through quotes.
  for (std::string v : {" lead", "trail ", "\"q\"", "\"", "in \"side\" ok", ""}) {
    fresh.WriteString("S", "q", v);
    TkxIniFile back;
    back.SetText(fresh.Text());
    EXPECT_EQ(back.ReadString("S", "q", "d"), v) << fresh.Text();
  }
  fresh.WriteString("S", "q", " x ");
  EXPECT_EQ(fresh.ReadString("S", "q", ""), " x ");
  EXPECT_NE(fresh.Text().find("q=\" x \"\n"), std::string::npos);
}

TEST(kxIniFile, LoadAndSaveFiles) {
  TempDir dir;
  TkxIniFile ini;
  EXPECT_FALSE(ini.LoadFromFile(dir / "missing.ini"));
  EXPECT_THROW(ini.LoadFromFile(dir.Path()), EInOutError);  // a folder cannot be read
  ini.WriteString("S", "k", "v");
  ini.SaveToFile(dir / "a.ini");
  TkxIniFile back;
  EXPECT_TRUE(back.LoadFromFile(dir / "a.ini"));
  EXPECT_EQ(back.ReadString("s", "K", ""), "v");
  EXPECT_EQ(dorv::test::ReadFile(dir / "a.ini"), "[S]\nk=v\n");
}
