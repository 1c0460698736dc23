#include "engine/settings/kxPaths.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"

using namespace dorv;
using dorv::test::TempDir;
using dorv::test::WriteFile;

namespace {
// An executable in <dir>/prefix/bin with the install folders of a GNU layout.
TkxPathInputs Inputs(const TempDir& dir) {
  TkxPathInputs in;
  in.ExeDir = dir / "prefix/bin";
  in.PluginsFromExe = "../lib/dorv/plugins";
  in.LanguagesFromExe = "../share/dorv/Languages";
  in.XdgDataHome = "";
  in.Home = dir / "home";
  ForceDirectories(in.ExeDir);
  return in;
}
}  // namespace

TEST(kxPaths, PortableAndInstalledCopies) {
  TempDir dir;
  TkxPathInputs in = Inputs(dir);
  // Nothing installed: a portable copy, whatever its folder holds.
  EXPECT_FALSE(IsInstalledCopy(in));
  EXPECT_EQ(PluginsDirFor(in), dir / "prefix/bin/plugins");
  EXPECT_EQ(LanguagesDirFor(in), dir / "prefix/bin/Languages");
  EXPECT_EQ(DataDirFor(in, true), dir / "prefix/bin");
  EXPECT_EQ(DataDirFor(in, false), dir / "home/.local/share/dorv");

  // Installed plug-ins and no plugins/ beside the executable: an installed copy, which
  // keeps its data in the user's folder even when it could write beside itself.
  ForceDirectories(dir / "prefix/lib/dorv/plugins");
  EXPECT_TRUE(IsInstalledCopy(in));
  EXPECT_EQ(PluginsDirFor(in), dir / "prefix/lib/dorv/plugins");
  EXPECT_EQ(LanguagesDirFor(in), dir / "prefix/share/dorv/Languages");
  EXPECT_EQ(DataDirFor(in, true), dir / "home/.local/share/dorv");

  // A plugins/ folder beside the executable wins: a build tree or an unpacked copy.
  ForceDirectories(dir / "prefix/bin/plugins");
  EXPECT_FALSE(IsInstalledCopy(in));
  EXPECT_EQ(PluginsDirFor(in), dir / "prefix/bin/plugins");
}

TEST(kxPaths, AnInstallIsFoundWhereverItsPrefixLies) {
  TempDir dir;
  TkxPathInputs in = Inputs(dir);
  // Languages alone make an install too (plug-ins left out).
  ForceDirectories(dir / "prefix/share/dorv/Languages");
  EXPECT_TRUE(IsInstalledCopy(in));

  // The whole prefix moved: the same relative folders, found from the new place.
  ASSERT_EQ(::rename((dir / "prefix").c_str(), (dir / "moved").c_str()), 0);
  in.ExeDir = dir / "moved/bin";
  EXPECT_TRUE(IsInstalledCopy(in));
  EXPECT_EQ(LanguagesDirFor(in), dir / "moved/share/dorv/Languages");
  EXPECT_EQ(PluginsDirFor(in), dir / "moved/lib/dorv/plugins");

  // A multiarch library folder, as a /usr install on Debian has.
  in.PluginsFromExe = "../lib/x86_64-linux-gnu/dorv/plugins";
  EXPECT_EQ(PluginsDirFor(in), dir / "moved/lib/x86_64-linux-gnu/dorv/plugins");
}

TEST(kxPaths, ResolvePathByName) {
  struct Case {
    const char *folder, *relative, *expected;
  };
  const Case cases[] = {
      {"/usr/bin", "../lib/dorv/plugins", "/usr/lib/dorv/plugins"},
      {"/opt/dorv/bin/", "./../share//dorv/Languages/", "/opt/dorv/share/dorv/Languages"},
      {"/bin", "../../../lib", "/lib"},  // never above the root
      {"/usr/bin", "/etc/dorv", "/etc/dorv"},
      {"/usr/bin", "", "/usr/bin"},
      {"/", "..", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePath(c.folder, c.relative), c.expected) << c.folder << " + " << c.relative;
  }
}

TEST(kxPaths, UserDataDirFollowsXdgRules) {
  EXPECT_EQ(UserDataDirFor("/x/data", "/home/u"), "/x/data/dorv");
  EXPECT_EQ(UserDataDirFor("/x/data/", "/home/u"), "/x/data/dorv");
  EXPECT_EQ(UserDataDirFor("relative", "/home/u"), "/home/u/.local/share/dorv");
  EXPECT_EQ(UserDataDirFor("", "/home/u"), "/home/u/.local/share/dorv");
  EXPECT_EQ(UserDataDirFor("", ""), "/.local/share/dorv");
}

TEST(kxPaths, ResolveCreatesTheDataFolderAndNamesTheFiles) {
  TempDir dir;
  TkxPathInputs in = Inputs(dir);
  TkxPaths portable = TkxPaths::Resolve(in);
  EXPECT_EQ(portable.DataDir(), dir / "prefix/bin");
  EXPECT_EQ(portable.SettingsFile(), dir / "prefix/bin/Dorv.Ini");
  EXPECT_EQ(portable.SubTypesFile(), dir / "prefix/bin/Dorv.mdt");
  EXPECT_EQ(portable.CatalogsDir(), dir / "prefix/bin/Catalogs");
  EXPECT_EQ(portable.PluginsDir(), dir / "prefix/bin/plugins");
  EXPECT_EQ(portable.LanguagesDir(), dir / "prefix/bin/Languages");

  in.XdgDataHome = dir / "xdg";
  TkxPaths chosen = TkxPaths::WithDataDir(in, dir / "data/deep/");
  EXPECT_EQ(chosen.DataDir(), dir / "data/deep");
  EXPECT_TRUE(DirectoryExists(dir / "data/deep"));

  if (::geteuid() != 0) {  // root may write anywhere
    ASSERT_EQ(::chmod(in.ExeDir.c_str(), 0555), 0);
    EXPECT_FALSE(IsWritableDir(in.ExeDir));
    TkxPaths user = TkxPaths::Resolve(in);
    EXPECT_EQ(user.DataDir(), dir / "xdg/dorv");
    EXPECT_TRUE(DirectoryExists(dir / "xdg/dorv"));
  }

  WriteFile(dir / "file", "x");
  EXPECT_THROW(ForceDirectories(dir / "file"), EInOutError);
  EXPECT_THROW(ForceDirectories(dir / "file/below"), EInOutError);
}

TEST(kxPaths, TheRunningProcess) {
  TkxPathInputs in = CurrentPathInputs();
  const std::string tail = "/tests/bin";  // where the build puts the test programs
  ASSERT_GT(in.ExeDir.size(), tail.size());
  EXPECT_EQ(in.ExeDir.substr(in.ExeDir.size() - tail.size()), tail);
  // The build's install folders, relative so that any prefix works.
  EXPECT_EQ(in.PluginsFromExe, DORV_PLUGINDIR_FROM_BIN);
  EXPECT_EQ(in.LanguagesFromExe, DORV_LANGDIR_FROM_BIN);
  EXPECT_EQ(in.PluginsFromExe.rfind("../", 0), 0u);
  EXPECT_EQ(in.LanguagesFromExe.rfind("../", 0), 0u);
  EXPECT_FALSE(in.Home.empty());
}
