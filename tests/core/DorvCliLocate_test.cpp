// dorv-cli locate end to end: medias catalogued from folders of the real
// volume that holds the temporary folder are found again in those folders;
// a path that is gone and a volume that is not mounted exit 1 with the texts
// the windows show.
#include <gtest/gtest.h>

#include <filesystem>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::CliRun;
using dorv::test::RunCli;
using dorv::test::TempDir;
using dorv::test::TestMedia;
using dorv::test::WriteCatalog;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

struct DorvCliLocate : ::testing::Test {
  TempDir scratch, data, media;
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  }
};

TEST_F(DorvCliLocate, FindsFolderMediasOrTellsWhyNot) {
  const std::string top = fs::canonical(media.Path()).string();
  fs::create_directories(top + "/photos/2024");
  fs::create_directories(top + "/music");
  WriteFile(top + "/photos/2024/p1.jpg", "p");
  WriteFile(top + "/photos/a;b.txt", "s");
  WriteFile(top + "/music/m.ogg", "m");
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  for (const char* m : {"photos", "music"}) {
    const CliRun added = Cli({"add", "C", top + "/" + m, "--name", m});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // err: a part of standard error
  };
  const Case cases[] = {
      {{"photos"}, 0, top + "/photos\n", ""},
      {{"photos", "2024/p1.jpg"}, 0, top + "/photos/2024/p1.jpg\n", ""},
      {{"photos", "2024\\p1.jpg"}, 0, top + "/photos/2024/p1.jpg\n", ""},
      {{"photos", "a,b.txt"}, 0, top + "/photos/a;b.txt\n", ""},  // as recorded
      {{"music", "m.ogg"}, 0, top + "/music/m.ogg\n", ""},
      {{"photos", "m.ogg"},
       1,
       "",
       "The media has changed since last catalog. Cannot find path: " + top + "/photos/m.ogg"},
      {{"nomedia"}, 2, "", "Media not found: nomedia"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"locate", "C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Cli(args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // The whole media folder gone.
  fs::remove_all(top + "/music");
  const CliRun gone = Cli({"locate", "C", "music"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("Cannot find path: " + top + "/music"), std::string::npos) << gone.err;
  EXPECT_EQ(Cli({"locate", "C"}).status, 2);
}

TEST_F(DorvCliLocate, AMediaOfNoMountedVolumeIsUnavailable) {
  TestMedia m{"Disc"};
  m.serial = "dead-beef";
  m.root = {dorv::test::FileLine("a.txt", 1)};
  WriteCatalog(data.Path() + "/Catalogs/W", {m});
  const CliRun run = Cli({"locate", "W", "Disc", "a.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Media Unavailable: the media Disc (serial dead-beef)"), std::string::npos)
      << run.err;
}

}  // namespace
