/*
 * Tests how TkxPlugins loads archive plug-ins from a folder and answers which files are archives.
 * PluginsTest fills a temporary folder with fake libraries and loads it before each test, so those
 * tests know the exact list; the Plugins tests use the built plug-ins or small folders of their
 * own. Loading fixes the order of the list, and that order decides which library wins when two
 * share an extension. Disabled plug-ins remain listed and can be found by extension, but their
 * files do not count as archives.
 */
#include "engine/archives/kxPlugins.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

using namespace dorv;
using dorv::test::BinDir;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// The fake libraries are found relative to the folder of the built programs, so the tests depend
// on that layout of the build tree.
std::string FakePlugin(const std::string& name) {
  return BinDir() + "/../tests/fakeplugins/" + name + ".so";
}

// A plugins folder with the test plug-ins, a copy of FakeArc under a name
// that sorts first, a file that is no library, and files LoadAll skips.
class PluginsTest : public ::testing::Test {
 protected:
  // Everything must be in the folder before LoadAll runs, because the list is built at that
  // moment. The hidden file, the text file and the directory named like a library must leave no
  // entry, while Broken.so must leave a disabled one.
  void SetUp() override {
    for (const char* name : {"FakeArc", "FakeNoEntries", "FakeEmptyExt", "FakeNoDesc"})
      fs::copy_file(FakePlugin(name), dir / (std::string(name) + ".so"));
    fs::copy_file(FakePlugin("FakeArc"), dir / "AnotherArc.so");
    fs::copy_file(FakePlugin("FakeArc"), dir / ".Hidden.so");
    WriteFile(dir / "Broken.so", "not a library");
    WriteFile(dir / "readme.txt", "x");
    fs::create_directory(dir / "folder.so");
    plugins.LoadAll(dir.Path());
  }
  // Members are destroyed in reverse order, so plugins goes first and its folder is still there
  // while it is torn down.
  TempDir dir;
  TkxPlugins plugins;
};

}  // namespace

TEST_F(PluginsTest, EveryLibraryIsListedInNameOrderFailuresDisabled) {
  struct Row {
    const char* file;
    const char* extension;
    const char* description;
    bool loaded, enabled;
  } rows[] = {
      {"AnotherArc.so", "FAK", "Fake archives", true, true},
      {"Broken.so", "", "", false, false},
      {"FakeArc.so", "FAK", "Fake archives", true, true},
      {"FakeEmptyExt.so", "", "No extension", true, false},    // empty extension
      {"FakeNoDesc.so", "NOD", "", true, true},                // description is optional
      {"FakeNoEntries.so", "NOE", "No listing", true, false},  // no kxGetEntries
  };
  // An ASSERT, since the loop below uses the count to index the six rows.
  ASSERT_EQ(plugins.Count(), 6);
  for (int i = 0; i < plugins.Count(); ++i) {
    const TkxPlugin& p = plugins.Items(i);
    SCOPED_TRACE(rows[i].file);
    EXPECT_EQ(p.FileName, rows[i].file);
    EXPECT_EQ(p.Extension, rows[i].extension);
    EXPECT_EQ(p.Description, rows[i].description);
    // A library that could not be opened keeps its entry with a null Handle, which sets it apart
    // from one that loaded but was disabled.
    EXPECT_EQ(p.Handle != nullptr, rows[i].loaded);
    EXPECT_EQ(p.Enabled, rows[i].enabled);
    // FakeEmptyExt does provide the listing function and is disabled for its empty extension
    // alone, so a non-null GetEntries does not mean that a plug-in is enabled.
    EXPECT_EQ(p.GetEntries != nullptr,
              rows[i].enabled || std::string(rows[i].file) == "FakeEmptyExt.so");
    EXPECT_EQ(p.ImageIndex, -1);
  }
  EXPECT_TRUE(fs::path(plugins.Folder()).is_absolute());
}

TEST_F(PluginsTest, LookupsByExtension) {
  // The first library in name order wins; any case, with or without the dot.
  for (const char* ext : {"fak", ".FAK", "FaK", ".fak"}) {
    ASSERT_NE(plugins.FindByExtension(ext), nullptr) << ext;
    EXPECT_EQ(plugins.FindByExtension(ext)->FileName, "AnotherArc.so");
  }
  ASSERT_NE(plugins.FindByExtension("noe"), nullptr);  // disabled ones are found too
  EXPECT_FALSE(plugins.FindByExtension("noe")->Enabled);
  EXPECT_EQ(plugins.FindByExtension("zip"), nullptr);
  // Two listed plug-ins have an empty extension, yet an empty request must not match them.
  EXPECT_EQ(plugins.FindByExtension(""), nullptr);

  struct Case {
    const char* path;
    // The first flag looks at the last part of the path, the second at each part.
    // "PACK.FAK\docs\a.txt" is thus inside an archive without being one, and "pack.fak" is both. A
    // part matches by its whole final extension, so "my.fak.d" and a bare "fak" do not.
    bool archive, inArchive;
  } cases[] = {
      {"x.FAK", true, true},
      {"x.fak", true, true},
      {"data/x.Fak", true, true},
      {"x.fakx", false, false},
      {"x.noe", false, false},  // disabled: a plain file
      {"x.nod", true, true},
      {"C:\\A\\PACK.FAK\\docs\\a.txt", false, true},
      {"C:\\A\\pack.fak", true, true},
      {"C:\\A\\pack.fakx\\b", false, false},
      {"C:\\A\\my.fak.d\\x", false, false},
      {"data\\x.noe\\inner.txt", false, false},
      {"fak", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugins.IsArchiveFile(c.path), c.archive) << c.path;
    EXPECT_EQ(plugins.IsInArchive(c.path), c.inArchive) << c.path;
    // Asks again through the interface, so that callers holding just an IkxArchiveClassifier get
    // the same answer.
    const IkxArchiveClassifier& classifier = plugins;
    EXPECT_EQ(classifier.IsInArchive(c.path), c.inArchive) << c.path;
  }
  // PluginForPath looks at disabled plug-ins as well.
  ASSERT_NE(plugins.PluginForPath("data\\x.noe\\inner.txt"), nullptr);
  EXPECT_EQ(plugins.PluginForPath("data\\x.noe\\inner.txt")->FileName, "FakeNoEntries.so");
  EXPECT_EQ(plugins.PluginForPath("a\\b.FAK\\c")->FileName, "AnotherArc.so");
  EXPECT_EQ(plugins.PluginForPath("a\\b.txt"), nullptr);
}

// The built plug-ins that name several extensions through kxGetExtensions
// serve each of them; one of today's single-extension interface (Tarvik)
// keeps serving its one.
TEST(Plugins, SeveralExtensionsPerLibrary) {
  TkxPlugins plugins(dorv::test::PluginsDir());
  struct Case {
    const char* extension;
    const char* library;  // null: none
  } cases[] = {
      {"gz", "Balvik.so"},  {".TGZ", "Balvik.so"}, {"tar", "Balvik.so"}, {"zst", "Balvik.so"},
      {"7z", "Sedmik.so"},  {"iso", "Diskvik.so"}, {"cab", "Kabvik.so"}, {"z01", "Zelvik.so"},
      {"zip", "Zelvik.so"}, {"rar", "Tarvik.so"},  {"z02", nullptr},     {"gzip", nullptr},
      {"jar", "Zelvik.so"}, {"docx", "Zelvik.so"}, {"deb", "Balvik.so"}, {"rpm", "Balvik.so"},
  };
  for (const Case& c : cases) {
    const TkxPlugin* p = plugins.FindByExtension(c.extension);
    if (c.library == nullptr) {
      EXPECT_EQ(p, nullptr) << c.extension;
      // Skips the checks below, which would dereference the null pointer.
      continue;
    }
    ASSERT_NE(p, nullptr) << c.extension;
    EXPECT_EQ(p->FileName, c.library);
    EXPECT_TRUE(p->Enabled);
  }
  // The last extension decides: "notes.txt.GZ" is served as gz, and "x.tar.gz" in a path likewise.
  EXPECT_TRUE(plugins.IsArchiveFile("notes.txt.GZ"));
  EXPECT_TRUE(plugins.IsInArchive("data\\x.tar.gz\\docs\\a.txt"));
  EXPECT_TRUE(plugins.IsInArchive("data\\x.tgz"));
  EXPECT_FALSE(plugins.IsInArchive("data\\x.gzip\\a.txt"));
  // Extension holds the library's main extension, which need not be the one asked for: "tgz" leads
  // to a plug-in whose Extension is TAR.
  EXPECT_EQ(plugins.FindByExtension("tgz")->Extension, "TAR");
  EXPECT_EQ(plugins.FindByExtension("zip")->ExtensionList(),
            "ZIP, Z01, JAR, WAR, EAR, APK, WHL, EPUB, CBZ, ODT, ODS, ODP, ODG, DOCX, XLSX, PPTX");
  EXPECT_EQ(plugins.FindByExtension("rar")->ExtensionList(), "RAR");
}

// Each family of archive kinds can be switched off as a whole: its files are
// then no archives to any lookup, and the rest is served as before.
TEST(Plugins, FamiliesAreSwitchedOffAndOnAsAWhole) {
  TkxPlugins plugins(dorv::test::PluginsDir());
  // Gives one digit per name in the order listed, so "100111" means that a.jar and b.DOCX are no
  // longer archives.
  const auto served = [&] {
    std::string text;
    for (const char* name : {"a.zip", "a.jar", "b.DOCX", "c.deb", "c.rpm", "d.tar.gz"})
      text += plugins.IsArchiveFile(name) ? "1" : "0";
    return text;
  };
  EXPECT_EQ(served(), "111111");
  EXPECT_EQ(plugins.FamiliesOff(), "");
  plugins.SetFamilyEnabled("ZipFamily", false);
  EXPECT_EQ(served(), "100111");
  // Unlike a disabled plug-in, an extension whose family is off is not found at all. The same
  // library goes on serving zip.
  EXPECT_EQ(plugins.FindByExtension("jar"), nullptr);
  EXPECT_FALSE(plugins.IsInArchive("lib\\x.jar\\META-INF\\MANIFEST.MF"));
  EXPECT_TRUE(plugins.IsInArchive("lib\\x.zip\\a.txt"));
  EXPECT_EQ(plugins.FamiliesOff(), "ZipFamily");
  // The list replaces the earlier state instead of adding to it: ZipFamily comes back on, Packages
  // goes off, and the unknown name changes nothing in what is served.
  plugins.SetFamiliesOff("Packages;NoSuchFamily");
  EXPECT_EQ(served(), "111001");
  EXPECT_FALSE(plugins.FamilyEnabled("Packages"));
  // The switches belong to the TkxPlugins object and not to the loaded list, so a reload keeps
  // them.
  plugins.LoadAll(dorv::test::PluginsDir());  // a family stays off
  EXPECT_EQ(served(), "111001");
  plugins.SetFamilyEnabled("Packages", true);
  EXPECT_EQ(served(), "111111");
}

TEST_F(PluginsTest, ImageIndexesComeFromTheUserInterface) {
  EXPECT_EQ(plugins.ImageIndexForExt("fak"), -1);
  std::vector<std::string> asked;
  // The callback runs once per enabled plug-in in list order, not once per extension, so .FAK is
  // asked for twice. It returns 11, 12 and 13; "fak" then yields 11 from AnotherArc.so, the first
  // match, and NOD yields 13.
  plugins.AssignImageIndexes([&](const std::string& ext) {
    asked.push_back(ext);
    return static_cast<int32_t>(asked.size()) + 10;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{".FAK", ".FAK", ".NOD"}));  // enabled only
  EXPECT_EQ(plugins.ImageIndexForExt(".fak"), 11);
  EXPECT_EQ(plugins.ImageIndexForExt("NOD"), 13);
  EXPECT_EQ(plugins.ImageIndexForExt("noe"), -1);  // disabled
  EXPECT_EQ(plugins.ImageIndexForExt("zip"), -1);
}

// A folder that does not exist is treated like an empty one: construction succeeds and each lookup
// answers no, null or -1.
TEST(Plugins, MissingOrEmptyFolderGivesNoPlugins) {
  TempDir dir;
  for (const std::string& folder : {dir.Path(), dir / "missing"}) {
    TkxPlugins plugins(folder);
    EXPECT_EQ(plugins.Count(), 0);
    EXPECT_FALSE(plugins.IsArchiveFile("a.zip"));
    EXPECT_FALSE(plugins.IsInArchive("a.zip\\b"));
    EXPECT_EQ(plugins.PluginForPath("a.zip"), nullptr);
    EXPECT_EQ(plugins.ImageIndexForExt("zip"), -1);
  }
}

TEST(Plugins, RelativeFolderIsOpenedByAbsolutePath) {
  TempDir dir;
  fs::copy_file(FakePlugin("FakeArc"), dir / "FakeArc.so");
  TkxPlugins plugins(fs::relative(dir.Path(), fs::current_path()).string());
  ASSERT_EQ(plugins.Count(), 1);
  EXPECT_TRUE(plugins.Items(0).Enabled);
  // Folder() reports the resolved absolute path, so a later change of the working directory does
  // not alter what it names.
  EXPECT_EQ(plugins.Folder(), fs::canonical(dir.Path()).string());
}

TEST(Plugins, ZipPluginWarning) {
  TempDir dir;
  EXPECT_TRUE(ZipPluginMissing(dir.Path()));
  WriteFile(dir / "Tarvik.so", "");
  EXPECT_TRUE(ZipPluginMissing(dir.Path()));  // only the ZIP plug-in counts
  // An empty file is enough, because the check goes by the file's presence and does not load it.
  WriteFile(dir / "Zelvik.so", "");
  EXPECT_FALSE(ZipPluginMissing(dir.Path()));
}
