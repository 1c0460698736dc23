/*
 * Loads settings from small INI files, changes them, saves them and compares the file's text or a
 * second object's values. Loading starts from the defaults and takes over the values it can read;
 * saving merges into the file that is there, so foreign keys, order and line ends survive. Some
 * keys appear in the file just when they were set or already stood there. A save that fails has to
 * throw and leave the old file as it was.
 */
#include "engine/settings/kxSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxStringList.h"

using namespace dorv;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::WriteFile;

namespace {

// The whole text of a file saved from defaults, compared byte for byte, so a new key, another
// default or another order changes it. Optional keys such as LockTimeoutSeconds, OemCodePage and
// the searches are absent because saving does not add them at their defaults.
const char* const kNewFile =
    "[Dorv]\n"
    "MediaExplorerViewStyle=3\n"
    "LastDrive=-\n"
    "IconPath=Icons\n"
    "ContentIconSize=0\n"
    "LanguageID=-1\n"
    "CatalogPathName=\n"
    "[ContentExplorer]\n"
    "GridLines=0\n"
    "HotTrack=0\n"
    "Split=1\n"
    "ColumnToSort=0\n"
    "AscendSort=1\n"
    "ColumnNameWidth=131\n"
    "ColumnTypeWidth=136\n"
    "ColumnSizeWidth=58\n"
    "ColumnDateWidth=63\n"
    "ColumnMediaWidth=42\n"
    "ColumnPathWidth=87\n"
    "ColumnSizeUncompressedWidth=66\n"
    "[SearchExplorer]\n"
    "ColumnToSort=0\n"
    "AscendSort=1\n"
    "ColumnNameWidth=131\n"
    "ColumnTypeWidth=98\n"
    "ColumnSizeWidth=68\n"
    "ColumnDateWidth=107\n"
    "ColumnCatalogWidth=107\n"
    "ColumnMediaWidth=53\n"
    "ColumnPathWidth=115\n"
    "[MediaExplorer]\n"
    "ColumnNameWidth=236\n"
    "ColumnTypeWidth=159\n"
    "ColumnSizeWidth=68\n"
    "ColumnDateWidth=89\n"
    "[MainWindow]\n"
    "ColumnNameWidth=0\n"
    "ColumnTypeWidth=0\n"
    "ColumnSizeWidth=0\n";

}  // namespace

TEST(kxSettings, DefaultsWithoutFileAndNewFileHoldsEveryKeyInOrder) {
  TempDir dir;
  TkxSettings s;
  // A value that is no default, set before loading, shows that a load without a file puts the
  // defaults back instead of keeping what the object held.
  s.MediaExplorerViewStyle = 99;
  s.LoadSettings(dir / "Dorv.Ini");
  TkxSettings defaults;
  EXPECT_EQ(s.MediaExplorerViewStyle, 3);
  EXPECT_EQ(s.LastDrive, "-");
  EXPECT_EQ(s.LanguageID, -1);
  EXPECT_EQ(s.SearchExplorer.ColumnWidths, defaults.SearchExplorer.ColumnWidths);
  // Spot checks by index tie each column constant to its own key: scCatalog to ColumnCatalogWidth,
  // scMedia to ColumnMediaWidth.
  EXPECT_EQ(s.SearchExplorer.ColumnWidths[scCatalog], 107);
  EXPECT_EQ(s.SearchExplorer.ColumnWidths[scMedia], 53);
  EXPECT_EQ(s.MediaExplorer.ColumnWidths[mcType], 159);
  s.SaveSettings(dir / "Dorv.Ini");
  EXPECT_EQ(ReadFile(dir / "Dorv.Ini"), kNewFile);
}

TEST(kxSettings, ValuesRoundTripAndWrongFormsGiveDefaults) {
  TempDir dir;
  // The section is spelled [dorv] on purpose: it has to be found as [Dorv] and keep its spelling
  // when saved.
  WriteFile(dir / "Dorv.Ini",
            "[dorv]\r\nContentIconSize=300\r\nLastDrive=/media/cdrom\r\nLanguageID=0x416\r\n"
            "Unknown=kept\r\n\r\n[ContentExplorer]\r\nGridLines=2\r\nHotTrack=yes\r\n"
            "AscendSort=0\r\nSplit=-1\r\n[Mine]\r\nx=1\r\n");
  TkxSettings s;
  s.LoadSettings(dir / "Dorv.Ini");
  // Keeps the low eight bits: 300 - 256 = 44. Split=-1 becomes 255 in the same way.
  EXPECT_EQ(s.ContentIconSize, 44);
  EXPECT_EQ(s.ContentExplorer.Split, 255);
  EXPECT_EQ(s.LastDrive, "/media/cdrom");
  // Hexadecimal is accepted: 0x416 is 4 * 256 + 16 + 6 = 1046. Saving writes it back in decimal.
  EXPECT_EQ(s.LanguageID, 1046);
  EXPECT_TRUE(s.ContentExplorer.GridLines);  // "2"
  EXPECT_FALSE(s.ContentExplorer.HotTrack);  // "yes": the default
  EXPECT_FALSE(s.ContentExplorer.AscendSort);
  s.CatalogPathName = "Catalogs\\Music\\Rock";
  s.SearchExplorer.ColumnWidths[scPath] = 200;
  s.MediaExplorer.ColumnWidths[mcDate] = 77;
  s.SaveSettings(dir / "Dorv.Ini");

  // Keys the section lacked go after its last key and before the blank line that closes it, so
  // they cannot slip into [ContentExplorer].
  std::string text = ReadFile(dir / "Dorv.Ini");
  // The file's own order, spelling, line ends and other keys stay; new keys follow.
  EXPECT_EQ(text.substr(0, text.find("[ContentExplorer]")),
            "[dorv]\r\nContentIconSize=44\r\nLastDrive=/media/cdrom\r\nLanguageID=1046\r\n"
            "Unknown=kept\r\nMediaExplorerViewStyle=3\r\nIconPath=Icons\r\n"
            "CatalogPathName=Catalogs\\Music\\Rock\r\n\r\n");
  EXPECT_NE(text.find("[Mine]\r\nx=1\r\n"), std::string::npos);
  // The unreadable "yes" was replaced by the value in use, the default 0.
  EXPECT_NE(text.find("HotTrack=0\r\n"), std::string::npos);
  // The first LF has to be the one of the first CR LF, so the Windows line ends were kept.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);

  TkxSettings back;
  back.LoadSettings(dir / "Dorv.Ini");
  EXPECT_EQ(back.CatalogPathName, "Catalogs\\Music\\Rock");
  EXPECT_EQ(back.SearchExplorer.ColumnWidths[scPath], 200);
  EXPECT_EQ(back.MediaExplorer.ColumnWidths[mcDate], 77);
  EXPECT_TRUE(back.ContentExplorer.GridLines);
  // 255 fits the eight bits, so a second load no longer changes it.
  EXPECT_EQ(back.ContentExplorer.Split, 255);
}

TEST(kxSettings, WriteFailureLeavesTheOldFileAndNamesIt) {
  TempDir dir;
  const std::string path = dir / "Dorv.Ini";
  const std::string old = "[Dorv]\nLanguageID=1031\nOther=1\n";
  WriteFile(path, old);
  TkxSettings s;
  s.LoadSettings(path);
  s.LanguageID = 1046;
  dorv::test::TFullDisk full;
  // A plain EXPECT_THROW would not do, since the message has to name the path and the error code
  // has to be the one of the full disk.
  try {
    s.SaveSettings(path, full);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
  }
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(dorv::ListFiles(dir.Path(), "*"), TStringList{"Dorv.Ini"});  // no temporary left

  // A settings path that is a folder neither loads nor gets replaced.
  s.LoadSettings(dir.Path());
  // LanguageID was 1046 until here; loading a folder resets it to the default, as a missing file
  // does.
  EXPECT_EQ(s.LanguageID, -1);
  EXPECT_THROW(s.SaveSettings(dir.Path()), EInOutError);

  if (::geteuid() != 0) {  // root writes into a read-only folder anyway
    TempDir ro;
    WriteFile(ro / "Dorv.Ini", old);
    // Write permission is taken from the folder alone, so the save has to fail even though the
    // file's own mode is untouched.
    ASSERT_EQ(::chmod(ro.Path().c_str(), 0555), 0);
    EXPECT_THROW(s.SaveSettings(ro / "Dorv.Ini"), EInOutError);
    EXPECT_EQ(ReadFile(ro / "Dorv.Ini"), old);
  }
}

// The lock timeout and the walk's threads are read when the user wrote them,
// kept as written, and never added to a file that lacks them.
TEST(kxSettings, ArchiveFamiliesAndOemCodePage) {
  TempDir dir;
  TkxSettings s;
  s.LoadSettings(dir / "Dorv.Ini");
  EXPECT_EQ(s.ArchiveFamiliesOff, "");
  EXPECT_EQ(s.OemCodePage, "CP850");
  s.SaveSettings(dir / "Dorv.Ini");
  // An empty value is not written, so the key appears in the file just after it was set.
  EXPECT_EQ(ReadFile(dir / "Dorv.Ini").find("ArchiveFamiliesOff"), std::string::npos);
  s.ArchiveFamiliesOff = "ZipFamily";
  s.SaveSettings(dir / "Dorv.Ini");
  std::string text = ReadFile(dir / "Dorv.Ini");
  const size_t at = text.find("ArchiveFamiliesOff=ZipFamily");
  // Has to stop the test here, because insert at npos would throw.
  ASSERT_NE(at, std::string::npos);
  // Inserting at the start of a known key's line puts the new key into the same section, just as a
  // user editing the file would.
  text.insert(at, "OemCodePage=CP866\n");
  WriteFile(dir / "Dorv.Ini", text);
  TkxSettings back;
  back.LoadSettings(dir / "Dorv.Ini");
  EXPECT_EQ(back.ArchiveFamiliesOff, "ZipFamily");
  EXPECT_EQ(back.OemCodePage, "CP866");
}

TEST(kxSettings, LockTimeoutIsReadButNeverAdded) {
  // Values out of range are clamped: a timeout of 0 becomes 1, 99 threads become 16 and -3 becomes
  // 0. Text that is no number gives the default of 60.
  const struct {
    const char* line;
    int seconds, threads;
  } cases[] = {{"", 60, 0},
               {"LockTimeoutSeconds=5\n", 5, 0},
               {"LockTimeoutSeconds=0\n", 1, 0},
               {"LockTimeoutSeconds=soon\n", 60, 0},
               {"WalkThreads=1\n", 60, 1},
               {"WalkThreads=99\n", 60, 16},
               {"WalkThreads=-3\n", 60, 0}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string text = std::string("[Dorv]\n") + c.line;
    WriteFile(dir / "Dorv.Ini", text);
    TkxSettings s;
    s.LoadSettings(dir / "Dorv.Ini");
    EXPECT_EQ(s.LockTimeoutSeconds, c.seconds) << c.line;
    EXPECT_EQ(s.WalkThreads, c.threads) << c.line;
    s.SaveSettings(dir / "Dorv.Ini");
    const std::string saved = ReadFile(dir / "Dorv.Ini");
    for (const std::string key : {"LockTimeoutSeconds", "WalkThreads"}) {
      // Both sides have to agree: the saved file holds the key exactly when the case's line begins
      // with it. The empty line holds neither key, so neither may be added.
      EXPECT_EQ(saved.find(key) != std::string::npos, std::string(c.line).find(key) == 0) << c.line;
    }
  }
}

// The window's place and the searches are written once set, read back in order, and a
// cleared list stays cleared.
TEST(kxSettings, GeometryRecentAndSavedSearchesRoundTrip) {
  TempDir dir;
  TkxSettings s;
  // The newest search goes to the front, so word11 leads after the loop and the oldest words fall
  // off at the limit.
  for (int i = 0; i < 12; ++i) s.RememberSearch("word" + std::to_string(i));
  s.RememberSearch("  word5 ");  // again: moves first, once
  // Nothing is left after trimming, so the list stays as it is.
  s.RememberSearch("   ");
  ASSERT_EQ(s.RecentSearches.size(), TkxSettings::kMaxRecentSearches);
  EXPECT_EQ(s.RecentSearches[0], "word5");
  EXPECT_EQ(s.RecentSearches[1], "word11");
  EXPECT_EQ(std::count(s.RecentSearches.begin(), s.RecentSearches.end(), "word5"), 1);
  s.SaveSearch("Holidays", "beach *.jpg");
  s.SaveSearch("Films", "*.mkv");
  // Saving under a known name replaces the text in place: Holidays stays ahead of Films.
  s.SaveSearch("Holidays", "sea *.jpg");
  // An empty name stores nothing, as the expected list below shows.
  s.SaveSearch("", "nameless");
  s.MainWindowGeometry = "01d9d0cb";
  s.SaveSettings(dir / "Dorv.Ini");
  TkxSettings back;
  back.LoadSettings(dir / "Dorv.Ini");
  EXPECT_EQ(back.RecentSearches, s.RecentSearches);
  const std::vector<std::pair<std::string, std::string>> saved{{"Holidays", "sea *.jpg"},
                                                               {"Films", "*.mkv"}};
  EXPECT_EQ(back.SavedSearches, saved);
  EXPECT_EQ(back.MainWindowGeometry, "01d9d0cb");
  // The file still holds the old searches here; the save has to remove them, or the next load
  // would bring them back.
  back.RecentSearches.clear();
  back.SaveSettings(dir / "Dorv.Ini");
  TkxSettings cleared;
  cleared.LoadSettings(dir / "Dorv.Ini");
  EXPECT_TRUE(cleared.RecentSearches.empty());
  EXPECT_EQ(cleared.SavedSearches, saved);
  // A name without its text (a hand-edited file) is left out.
  WriteFile(dir / "Dorv.Ini", "[SavedSearches]\nName0=Only name\nName1=A\nText1=a b\n");
  // Name0 lacks its Text0 and is skipped, but the gap does not end the list: Name1 is still read.
  // The two searches loaded before are replaced, not added to.
  cleared.LoadSettings(dir / "Dorv.Ini");
  EXPECT_EQ(cleared.SavedSearches,
            (std::vector<std::pair<std::string, std::string>>{{"A", "a b"}}));
}
