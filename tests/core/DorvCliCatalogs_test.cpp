// The catalog commands of the main window on the command line: move, rename and delete
// (to the trash) catalogs and catalog folders, with the window's checks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "CliDataTest.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/store/kxTrashFileOperations.h"

using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::TestMedia;
namespace fs = std::filesystem;

namespace {

// The desktop's trash is the one thing a test cannot have: it gets a folder of its own.
struct DorvCliCatalogs : dorv::test::TCliDataTest {
  // A fresh temporary folder stands in for the user's data home, so deleted items land in its
  // Trash folder, where the tests can look at files/ and info/.
  TempDir desktop;
  // The variable must be in the environment before a command runs, because the trash place is
  // taken from it. With it set, the trash under test is desktop/Trash.
  void SetUp() override { ::setenv("XDG_DATA_HOME", desktop.Path().c_str(), 1); }
  // Removing the variable keeps this fixture's folder from showing through to later tests in the
  // same process.
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
};

// Each row runs one command against a newly built tree of Music/Rock, Music/Pop and Archive/Rock.
// Rows therefore do not depend on each other, and Music/Pop can be renamed, refused and deleted
// again and again.
TEST_F(DorvCliCatalogs, MovesRenamesAndDeletesWithTheWindowsChecks) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;                  // part of stdout (status 0) or stderr
    std::vector<std::string> present;  // below the data folder (or trash/ for the trash)
    std::vector<std::string> absent;
  };
  // A move makes room for a taken name: Archive already holds Rock, so the newcomer becomes "Rock
  // (2)". A rename refuses instead, and compares without regard to case: "rock" clashes with Rock
  // and "archive" with Archive, while Pop to POP passes because the only match is the catalog
  // itself. In rows with status 2, the present list shows that the refused command left things
  // where they were.
  const std::vector<Case> cases = {
      {{"move", "Music/Rock", "Archive"},
       0,
       "Moved catalog Catalogs\\Music\\Rock to Catalogs\\Archive\\Rock (2)\n",
       {"Catalogs/Archive/Rock (2).dat", "Catalogs/Archive/Rock (2).cat",
        "Catalogs/Archive/Rock (2).tre", "Catalogs/Archive/Rock.dat"},
       {"Catalogs/Music/Rock.dat"}},
      {{"move", "Music/Pop", "Music"}, 0, "Moved catalog", {"Catalogs/Music/Pop.dat"}, {}},
      {{"move", "Music/Nope", "Archive"}, 2, "Catalog not found: Catalogs\\Music\\Nope", {}, {}},
      {{"move", "Music/Pop", "Music/Rock"},
       2,
       "Not a catalog folder: Catalogs\\Music\\Rock",
       {"Catalogs/Music/Pop.dat"},
       {}},
      {{"move", "Music", "Archive"}, 2, "Not a catalog: Catalogs\\Music", {}, {}},
      {{"rename-catalog", "Music/Pop", "Jazz"},
       0,
       "Renamed catalog Catalogs\\Music\\Pop to Catalogs\\Music\\Jazz\n",
       {"Catalogs/Music/Jazz.dat", "Catalogs/Music/Jazz.cat", "Catalogs/Music/Jazz.tre"},
       {"Catalogs/Music/Pop.dat", "Catalogs/Music/Pop.cat", "Catalogs/Music/Pop.tre"}},
      {{"rename-catalog", "Music/Pop", "POP"},
       0,
       "Renamed catalog",
       {"Catalogs/Music/POP.dat"},
       {"Catalogs/Music/Pop.dat"}},
      {{"rename-catalog", "Music/Pop", "rock"},
       2,
       "already holds a catalog or folder named rock",
       {"Catalogs/Music/Pop.dat"},
       {}},
      {{"rename-catalog", "Music/Pop", "a;b"}, 2, "cannot contain", {"Catalogs/Music/Pop.dat"}, {}},
      {{"rename-catalog", "Music/Pop", ".."}, 2, "catalog", {"Catalogs/Music/Pop.dat"}, {}},
      {{"rename-catalog", "Music", "X"}, 2, "Not a catalog: Catalogs\\Music", {}, {}},
      {{"rename-folder", "Music", "Audio"},
       0,
       "Renamed folder Catalogs\\Music to Catalogs\\Audio\n",
       {"Catalogs/Audio/Pop.dat", "Catalogs/Audio/Rock.dat"},
       {"Catalogs/Music"}},
      {{"rename-folder", "Music", "archive"}, 2, "already holds", {"Catalogs/Music"}, {}},
      {{"rename-folder", "/", "X"}, 2, "The root folder Catalogs cannot be renamed", {}, {}},
      {{"delete-catalog", "Music/Pop"},
       0,
       "Moved catalog Catalogs\\Music\\Pop to the trash\n",
       {"trash/files/Pop.dat", "trash/files/Pop.cat", "trash/files/Pop.tre",
        "trash/info/Pop.dat.trashinfo"},
       {"Catalogs/Music/Pop.dat", "Catalogs/Music/Pop.cat", "Catalogs/Music/Pop.tre"}},
      {{"delete-catalog", "Music"}, 2, "Not a catalog: Catalogs\\Music", {"Catalogs/Music"}, {}},
      {{"delete-folder", "Archive"},
       0,
       "Moved folder Catalogs\\Archive to the trash\n",
       {"trash/files/Archive/Rock.dat", "trash/info/Archive.trashinfo"},
       {"Catalogs/Archive"}},
      {{"delete-folder", "Catalogs"}, 2, "cannot be deleted", {"Catalogs/Music"}, {}},
      {{"delete-folder", "Music/Pop"}, 2, "Not a catalog folder", {"Catalogs/Music/Pop.dat"}, {}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    // Both trees go, since a leftover "Rock (2)" or an item already in the trash would change the
    // names the next row expects. Only the data folder is made again, so the delete rows also need
    // the command to create the trash folders itself.
    fs::remove_all(data.Path());
    fs::remove_all(desktop.Path());
    fs::create_directories(data.Path());
    TestMedia disc{"Disc"};
    disc.root = {FileLine("a.txt", 1)};
    // One media in each catalog is what the "(1 media)" check further down relies on.
    dorv::test::WriteCatalog(data / "Catalogs/Music/Rock", {disc});
    dorv::test::WriteCatalog(data / "Catalogs/Music/Pop", {disc});
    dorv::test::WriteCatalog(data / "Catalogs/Archive/Rock", {disc});
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Messages of success are looked for on stdout and refusals on stderr, so a text on the wrong
    // stream fails the row. Both streams are printed when that happens.
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.says), std::string::npos)
        << run.out << run.err;
    // Turns a path of the table into a real one. The prefix counts only at position 0 and is six
    // characters long, so "trash/files/Pop.dat" becomes Trash/files/Pop.dat below desktop, and
    // "Catalogs/Music" stays below data.
    auto place = [&](const std::string& p) {
      return p.rfind("trash/", 0) == 0 ? desktop / ("Trash/" + p.substr(6)) : data / p;
    };
    for (const std::string& p : c.present) EXPECT_TRUE(fs::exists(place(p))) << p;
    // The Pop to POP row expects Pop.dat to be absent while POP.dat exists, which can hold only on
    // a file system that tells upper and lower case apart.
    for (const std::string& p : c.absent) EXPECT_FALSE(fs::exists(place(p))) << p;
    // A catalog that moved or was renamed still lists its media.
    if (c.status == 0 && c.args[0] != "delete-catalog" && c.args[0] != "delete-folder") {
      EXPECT_NE(Cli({"catalogs"}).out.find("(1 media)"), std::string::npos);
    }
  }
}

TEST_F(DorvCliCatalogs, TheTrashKeepsWhereEachItemCameFromAndTwoOfOneName) {
  TestMedia disc{"Disc"};
  disc.root = {FileLine("a.txt", 1)};
  // The folder name has a space and a percent sign, because both must be escaped in the trash's
  // info file. The two catalogs share the name Pop, so their files collide in the trash.
  dorv::test::WriteCatalog(data / "Catalogs/A b%/Pop", {disc});
  dorv::test::WriteCatalog(data / "Catalogs/Other/Pop", {disc});
  ASSERT_EQ(Cli({"delete-catalog", "A b%/Pop"}).status, 0);
  // The order matters: the catalog deleted first keeps the plain name Pop, and this second one has
  // to take "Pop (2)".
  CliRun second = Cli({"delete-catalog", "Other/Pop"});
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string trash = desktop / "Trash";
  EXPECT_TRUE(fs::exists(trash + "/files/Pop (2).dat"));
  const std::string info = ReadFile(trash + "/info/Pop.dat.trashinfo");
  // The expected path is absolute with symbolic links resolved. Only the catalog part is written
  // here in its escaped form, %20 for the space and %25 for the percent sign, so the temporary
  // folder's own path must need no escaping.
  const std::string path = fs::canonical(data.Path()).string() + "/Catalogs/A%20b%25/Pop.dat";
  // The deletion time cannot be known beforehand, so the text is compared only up to
  // "DeletionDate=".
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + path + "\nDeletionDate=", 0), 0u) << info;
  // The length covers the rest: a date and time of 19 characters and one newline must follow, with
  // nothing after them. The date written here serves only for its length.
  EXPECT_EQ(
      info.size(),
      std::string("[Trash Info]\nPath=\nDeletionDate=2027-01-02T12:00:00\n").size() + path.size());
  // The number is added only to the name inside the trash. The recorded path keeps the original
  // Pop.dat, which is where a restore has to put it.
  EXPECT_NE(ReadFile(trash + "/info/Pop (2).dat.trashinfo").find("/Catalogs/Other/Pop.dat\n"),
            std::string::npos);
  // With a fixed time the whole text can be compared. Escaping works byte by byte on the UTF-8
  // form, so one accented letter gives %C3%A9, and the slashes between folders stay as they are.
  EXPECT_EQ(dorv::TrashInfoText("/x/\xC3\xA9 1.dat", "2027-01-02T12:00:00"),
            "[Trash Info]\nPath=/x/%C3%A9%201.dat\nDeletionDate=2027-01-02T12:00:00\n");
}

}  // namespace
