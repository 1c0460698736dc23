// The engine's locator over a fake system tree whose one volume is a real
// temporary folder: names recorded with ',' and '_' find their real files,
// hostile components never leave the volume, and kinds are told apart.
#include "engine/acquisition/kxMediaLocator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace dorv {
namespace {

using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

class MediaLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::canonical(dir.Path()).string();
    mnt = base + "/mnt";
    volumes.Root = base + "/sys-root";
    fs::create_directories(volumes.Root + "/proc/self");
    WriteFile(volumes.Root + "/proc/self/mountinfo",
              "33 27 0:50 / " + mnt + " rw - nfs4 server:/export rw\n");
    record.SerialNumber = SerialTextFromHash("server:/export");

    WriteFile(base + "/secret.txt", "beside the volume");
    fs::create_directories(mnt + "/Docs");
    WriteFile(mnt + "/readme.txt", "r");
    WriteFile(mnt + "/Docs/c.txt", "c");
    fs::create_directories(mnt + "/a;b");
    WriteFile(mnt + "/a;b/inside.txt", "i");
    WriteFile(mnt + "/back\\slash.txt", "b");
    WriteFile(mnt + "/tab\tname", "t");
    WriteFile(mnt + "/p,q", "exact");
    WriteFile(mnt + "/p;q", "recorded alike");
    fs::create_directories(mnt + "/same,x");
    WriteFile(mnt + "/same;x", "the file");
    WriteFile(mnt + "/data.zip", "zip");
  }

  TempDir dir;
  std::string base, mnt;
  TkxVolumeRoot volumes;
  MediaRecord record;
};

TEST_F(MediaLocatorTest, FindsTheRealPathOrTellsWhatChanged) {
  using K = TkxEntryKind;
  using S = TkxEntryState;
  struct Case {
    const char* entry;
    TkxEntryKind kind;
    TkxEntryState state;
    std::string path;        // below the mount point
    std::string inner = {};  // inside the file holding the entry
  };
  const std::vector<Case> cases = {
      {"readme.txt", K::File, S::Found, "/readme.txt"},
      {"Docs\\c.txt", K::File, S::Found, "/Docs/c.txt"},
      {"Docs", K::Folder, S::Found, "/Docs"},
      {"Docs", K::Either, S::Found, "/Docs"},
      {"", K::Folder, S::Found, ""},
      // Names as the catalog records them.
      {"a,b\\inside.txt", K::File, S::Found, "/a;b/inside.txt"},
      {"back_slash.txt", K::File, S::Found, "/back\\slash.txt"},
      {"tab_name", K::File, S::Found, "/tab\tname"},
      {"p,q", K::File, S::Found, "/p,q"},        // its own name first
      {"same,x", K::File, S::Found, "/same;x"},  // the one of the kind asked for
      {"same,x", K::Folder, S::Found, "/same,x"},
      // Gone, or of the other kind: the path to tell the user.
      {"Docs", K::File, S::Changed, "/Docs"},
      {"readme.txt", K::Folder, S::Changed, "/readme.txt"},
      {"", K::File, S::Changed, ""},
      {"Gone\\x.txt", K::File, S::Changed, "/Gone/x.txt"},
      {"a,b\\gone.txt", K::File, S::Changed, "/a;b/gone.txt"},
      // An archive's entry: the archive, and the entry's path in it.
      {"data.zip\\inner.txt", K::File, S::InArchive, "/data.zip", "inner.txt"},
      {"data.zip\\sub\\in.txt", K::File, S::InArchive, "/data.zip", "sub/in.txt"},
      {"data.zip\\sub", K::Folder, S::InArchive, "/data.zip", "sub"},
      {"data.zip", K::Folder, S::Changed, "/data.zip"},
      {"readme.TXT", K::File, S::Changed, "/readme.TXT"},
      // Components that would leave the folder they name.
      {"..\\secret.txt", K::File, S::Changed, "/../secret.txt"},
      {"Docs\\..\\readme.txt", K::File, S::Changed, "/Docs/../readme.txt"},
      {".\\readme.txt", K::File, S::Changed, "/./readme.txt"},
      {"Docs\\\\c.txt", K::File, S::Changed, "/Docs//c.txt"},
      {"Docs/c.txt", K::File, S::Changed, "/Docs/c.txt"},
      {"Docs\\", K::Folder, S::Changed, "/Docs/"},
  };
  for (const Case& c : cases) {
    const TkxEntryLocation at = LocateEntry(record, c.entry, c.kind, volumes);
    EXPECT_EQ(at.State, c.state) << c.entry;
    EXPECT_EQ(at.MountPoint, mnt) << c.entry;
    EXPECT_EQ(at.RealPath, mnt + c.path) << c.entry;
    EXPECT_EQ(at.InnerPath, c.inner) << c.entry;
  }
}

// A media catalogued from a folder of the volume is found in that folder; a
// folder that is gone, or that a damaged side file names outside the
// volume, makes the media changed.
TEST_F(MediaLocatorTest, AFolderMediaIsFoundInItsFolder) {
  using K = TkxEntryKind;
  using S = TkxEntryState;
  struct Case {
    std::string folder;
    const char* entry;
    TkxEntryKind kind;
    TkxEntryState state;
    std::string root, path;  // below the mount point
  };
  const Case cases[] = {
      {"Docs", "c.txt", K::File, S::Found, "/Docs", "/Docs/c.txt"},
      {"Docs", "", K::Folder, S::Found, "/Docs", "/Docs"},
      {"a;b", "inside.txt", K::Either, S::Found, "/a;b", "/a;b/inside.txt"},
      {"Docs", "readme.txt", K::File, S::Changed, "/Docs", "/Docs/readme.txt"},
      {"Gone", "", K::Folder, S::Changed, "/Gone", "/Gone"},
      {"Gone", "x\\y.txt", K::File, S::Changed, "/Gone", "/Gone/x/y.txt"},
      {"../" + fs::path(base).filename().string(), "secret.txt", K::File, S::Changed, "", ""},
      {"Docs/../..", "secret.txt", K::File, S::Changed, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " | " + c.entry);
    const TkxEntryLocation at = LocateEntry(record, c.folder, c.entry, c.kind, volumes);
    EXPECT_EQ(at.State, c.state);
    EXPECT_EQ(at.MountPoint, mnt);
    if (!c.root.empty()) {
      EXPECT_EQ(at.MediaRoot, mnt + c.root);
      EXPECT_EQ(at.RealPath, mnt + c.path);
    }
    EXPECT_EQ(at.RealPath.find(base + "/secret.txt"), std::string::npos);
  }
}

TEST_F(MediaLocatorTest, AMediaNoVolumeHoldsIsNotMounted) {
  record.SerialNumber = "9999-9999";
  const TkxEntryLocation at = LocateEntry(record, "readme.txt", TkxEntryKind::File, volumes);
  EXPECT_EQ(at.State, TkxEntryState::NotMounted);
  EXPECT_EQ(at.MountPoint, "");
  EXPECT_EQ(at.RealPath, "");
  // The volume listed but its folder gone since: the media has changed.
  record.SerialNumber = SerialTextFromHash("server:/export");
  fs::remove_all(mnt);
  EXPECT_EQ(LocateEntry(record, "", TkxEntryKind::Folder, volumes).State, TkxEntryState::Changed);
}

}  // namespace
}  // namespace dorv

namespace dorv {
namespace {

// A volume written on Windows and mounted on Linux shows its names in UTF-8,
// while its catalog holds them in Windows-1252: each component is tried as
// stored, then in UTF-8; a name stored in UTF-8 is looked up as it is.
TEST_F(MediaLocatorTest, WindowsNamesFindTheirUtf8SpellingOnTheVolume) {
  using K = TkxEntryKind;
  using S = TkxEntryState;
  fs::create_directories(mnt + "/F\xC3\xA9rias");
  WriteFile(mnt + "/F\xC3\xA9rias/Caf\xC3\xA9.txt", "utf-8 spelling");
  WriteFile(mnt + "/F\xC3\xA9rias/\xE2\x82\xAC.txt", "euro");
  WriteFile(mnt +
                "/Stra\xDF"
                "e.txt",
            "8-bit spelling on the volume too");
  struct Case {
    const char* entry;
    TkxEntryKind kind;
    TkxEntryState state;
    std::string path;  // below the mount point
  } cases[] = {
      {"F\xE9rias", K::Folder, S::Found, "/F\xC3\xA9rias"},
      {"F\xE9rias\\Caf\xE9.txt", K::File, S::Found, "/F\xC3\xA9rias/Caf\xC3\xA9.txt"},
      {"F\xC3\xA9rias\\\x80.txt", K::File, S::Found, "/F\xC3\xA9rias/\xE2\x82\xAC.txt"},
      {"Stra\xDF"
       "e.txt",
       K::File, S::Found,
       "/Stra\xDF"
       "e.txt"},  // the stored bytes first
      {"F\xE9rias\\caf\xE9.txt", K::File, S::Changed, "/F\xC3\xA9rias/caf\xE9.txt"},
  };
  for (const Case& c : cases) {
    const TkxEntryLocation at = LocateEntry(record, c.entry, c.kind, volumes);
    EXPECT_EQ(at.State, c.state) << c.entry;
    EXPECT_EQ(at.RealPath, mnt + c.path) << c.entry;
  }
}

}  // namespace
}  // namespace dorv
