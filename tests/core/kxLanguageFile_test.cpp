/*
 * Checks how language files are parsed, rejected, scanned from a folder and matched against the
 * program's own texts. ParseLanguageFile works on text in memory and takes the path for its error
 * messages and as a fallback name. ScanLanguageFiles collects failures in a list, so a bad file
 * doesn't hide the good ones. The last test passes the scanned file names on to ReadLanguageFile
 * and needs the Languages folder of the source tree.
 */
#include "engine/settings/kxLanguageFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/store/kxErrors.h"

using namespace dorv;
using dorv::test::TempDir;
using dorv::test::WriteFile;

TEST(kxLanguageFile, ParsesHeaderConstantsAndWindowSections) {
  TkxLanguageFile lang = ParseLanguageFile(
      "\xEF\xBB\xBF[language]\r\nid=0x416\r\nName = Português \r\n[Constants]\r\n"
      "SNoMatchFound=Nada.\r\nSCatalogWillBeDeleted=O catálogo %0:s\\nTem certeza ?\r\n"
      "snomatchfound=second\r\nSPath=C:\\\\x and Catalogs\\Music\r\n"
      "[TFormMain]\r\nacAddMedia.Caption=&Adicionar\r\n[tformmain]\r\nx.Caption=late\r\n",
      "/x/pt.lng");
  // Hexadecimal IDs are accepted: 0x416 is 4 * 256 + 1 * 16 + 6 = 1046.
  EXPECT_EQ(lang.ID, 1046);
  EXPECT_EQ(lang.Name, "Português");
  // File order is kept, and of two names differing only in case the first wins, so "second" is
  // dropped. In values, backslash n becomes CR LF and a doubled backslash becomes one, while the
  // backslash in Catalogs\Music stays because M starts no escape.
  EXPECT_EQ(lang.Constants,
            (TkxNamedTexts{{"SNoMatchFound", "Nada."},
                           {"SCatalogWillBeDeleted", "O catálogo %0:s\r\nTem certeza ?"},
                           {"SPath", "C:\\x and Catalogs\\Music"}}));
  ASSERT_EQ(lang.Sections.size(), 1u);
  ASSERT_NE(lang.FindSection("TFORMMAIN"), nullptr);
  EXPECT_EQ(*lang.FindSection("TFormMain")->Find("acaddmedia.caption"), "&Adicionar");
  // A repeated section is dropped with its lines, not merged into the first.
  EXPECT_EQ(lang.FindSection("TFormMain")->Find("x.Caption"), nullptr);
  EXPECT_EQ(lang.FindSection("TFormSearch"), nullptr);
  // No name: the file's name stands in.
  EXPECT_EQ(ParseLanguageFile("[Language]\nID=1031\n", "/l/Deutsch.lng").Name, "Deutsch");
  // The escapes round-trip.
  for (std::string text : {"a\r\nb", "C:\\new", "\\n literally", "end\\"})
    EXPECT_EQ(UnescapeLanguageText(EscapeLanguageText(text)), text) << text;
}

TEST(kxLanguageFile, MalformedFilesGiveClearErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "no [Language] section"},
      {"ID=1046\n[Constants]\nSName=x\n", "no [Language] section"},
      {"[Language]\nName=x\n", "no valid language ID"},
      {"[Language]\nID=pt-BR\n", "no valid language ID"},
      {"[Language]\nID=0\n", "no valid language ID"},
      {"[Language]\nID=70000\n", "no valid language ID"},
      {"[Language]\nID=1046\nName=Portugu\xEAs\n", "not UTF-8 text"},  // Windows-1252
      {"\xFF\xFE[", "not UTF-8 text"},                                 // UTF-16
      {"[Language]\nID=1\xC0\xAF\n", "not UTF-8 text"},                // overlong
  };
  for (const Case& c : cases) {
    try {
      ParseLanguageFile(c.text, "bad.lng");
      ADD_FAILURE() << c.text;
    } catch (const EkxError& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind("Language file bad.lng: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // The explicit length is needed: built from a plain C string, the text would end at the first
  // NUL and hold just the bracket.
  const std::string utf16("[\0L\0a\0n\0g\0]\0", 12);  // NUL bytes are never text
  EXPECT_THROW(ParseLanguageFile(utf16, "u.lng"), EkxError);
}

TEST(kxLanguageFile, ScanListsGoodFilesAndNamesTheBadOnes) {
  TempDir dir;
  WriteFile(dir / "b.lng", "[Language]\nID=1031\nName=Deutsch\n");
  WriteFile(dir / "A.LNG", "[Language]\nID=1046\nName=Português\n");
  WriteFile(dir / "c.lng", "[Language]\nID=1031\nName=Again\n");
  WriteFile(dir / "d.lng", "garbage");
  WriteFile(dir / "e.txt", "[Language]\nID=1036\n");
  TkxLanguageScan scan = ScanLanguageFiles(dir.Path());
  // A.LNG comes before b.lng, and its upper-case extension counts. c.lng repeats the ID of b.lng,
  // so the earlier file keeps 1031 and the later one becomes an error; e.txt has valid content but
  // appears in neither list.
  ASSERT_EQ(scan.Languages.size(), 2u);
  EXPECT_EQ(scan.Languages[0].ID, 1046);
  EXPECT_EQ(scan.Languages[0].FileName, dir / "A.LNG");
  EXPECT_EQ(scan.Languages[1].Name, "Deutsch");
  ASSERT_EQ(scan.Errors.size(), 2u);
  EXPECT_NE(scan.Errors[0].find("c.lng: language ID 1031 already given by"), std::string::npos);
  EXPECT_NE(scan.Errors[1].find("d.lng: no [Language] section"), std::string::npos);
  EXPECT_TRUE(ScanLanguageFiles(dir / "missing").Languages.empty());
}

TEST(kxLanguageFile, ShippedLanguagesTranslateEveryConstant) {
  TkxLanguageScan scan = ScanLanguageFiles(std::string(DORV_SOURCE_DIR) + "/Languages");
  // Errors[0] is evaluated only when the check fails, and then the list has an entry.
  EXPECT_TRUE(scan.Errors.empty()) << scan.Errors[0];
  ASSERT_EQ(scan.Languages.size(), 2u);
  for (const TkxLanguageInfo& info : scan.Languages) {
    TkxLanguageFile lang = ReadLanguageFile(info.FileName);
    EXPECT_TRUE(lang.ID == 1046 || lang.ID == 1031) << info.FileName;
    const auto& table = MessageTextTable();
    // Has to be fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(lang.Constants.size(), table.size()) << info.FileName;
    for (size_t i = 0; i < table.size(); ++i) {
      const auto& [name, text] = lang.Constants[i];
      EXPECT_EQ(name, table[i].Name) << info.FileName;  // same names, same order
      EXPECT_FALSE(text.empty()) << name;
      std::string english(table[i].English);
      // Arguments, line breaks and the accelerator survive translation.
      for (std::string_view mark : {"%0:s", "\r\n", "&"}) {
        auto count = [&](const std::string& s) {
          size_t n = 0;
          for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + 1)) ++n;
          return n;
        };
        // Counts are compared, not mere presence: an argument used twice in English must appear
        // twice in the translation.
        EXPECT_EQ(count(text), count(english)) << info.FileName << " " << name << " " << mark;
      }
    }
  }
}
