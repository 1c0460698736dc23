#include "settings/kxPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "kxEngine/kxErrors.h"
#include "kxEngine/kxFields.h"

using namespace dorv;
using dorv::test::TempDir;
using dorv::test::WriteFile;

namespace {
TkxPathInputs Inputs(const TempDir& dir) {
  TkxPathInputs in;
  in.ExeDir = dir / "bin";
  in.InstallPluginsDir = dir / "prefix/lib/dorv/plugins";
  in.InstallLanguagesDir = dir / "prefix/share/dorv/Languages";
  in.XdgDataHome = "";
  in.Home = dir / "home";
  ::mkdir(in.ExeDir.c_str(), 0755);
  return in;
}
}  // namespace

TEST(kxPaths, PortableAndInstalledCopies) {
  TempDir dir;
  TkxPathInputs in = Inputs(dir);
  // Nothing installed: a portable copy, whatever its folder holds.
  EXPECT_FALSE(IsInstalledCopy(in));
  EXPECT_EQ(PluginsDirFor(in), dir / "bin/plugins");
  EXPECT_EQ(LanguagesDirFor(in), dir / "bin/Languages");
  EXPECT_EQ(DataDirFor(in, true), dir / "bin");
  EXPECT_EQ(DataDirFor(in, false), dir / "home/.local/share/dorv");

  // Installed plug-ins and no plugins/ beside the executable: an installed copy, which
  // keeps its data in the user's folder even when it could write beside itself.
  ForceDirectories(in.InstallPluginsDir);
  EXPECT_TRUE(IsInstalledCopy(in));
  EXPECT_EQ(PluginsDirFor(in), in.InstallPluginsDir);
  EXPECT_EQ(LanguagesDirFor(in), in.InstallLanguagesDir);
  EXPECT_EQ(DataDirFor(in, true), dir / "home/.local/share/dorv");

  // A plugins/ folder beside the executable wins: a build tree or an unpacked copy.
  ForceDirectories(dir / "bin/plugins");
  EXPECT_FALSE(IsInstalledCopy(in));
  EXPECT_EQ(PluginsDirFor(in), dir / "bin/plugins");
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
  EXPECT_EQ(portable.DataDir(), dir / "bin");
  EXPECT_EQ(portable.SettingsFile(), dir / "bin/Dorv.Ini");
  EXPECT_EQ(portable.SubTypesFile(), dir / "bin/Dorv.mdt");
  EXPECT_EQ(portable.CatalogsDir(), dir / "bin/Catalogs");
  EXPECT_EQ(portable.PluginsDir(), dir / "bin/plugins");
  EXPECT_EQ(portable.LanguagesDir(), dir / "bin/Languages");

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
  EXPECT_EQ(in.InstallPluginsDir, DORV_INSTALL_PLUGINDIR);
  EXPECT_FALSE(in.Home.empty());
}
