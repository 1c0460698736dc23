// Runs the built dorv-cli over a temporary data directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/store/kxDisplayText.h"

extern char** environ;

using namespace dorv;
using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::ReadFile;
using dorv::test::RunCli;
using dorv::test::TempDir;
using dorv::test::TestMedia;
namespace fs = std::filesystem;

namespace {

struct DorvCli : ::testing::Test {
  TempDir scratch;  // output files
  TempDir data;     // the data directory
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  }
};

TEST_F(DorvCli, CreatesAndListsCatalogsAndMedias) {
  EXPECT_EQ(Cli({"new-folder", "Music/Sub"}).status, 0);
  EXPECT_EQ(ReadFile(data / "Catalogs/Music/Sub/CatFolder.ini"), "[CatFolder]\r\nCatFolder=\r\n");
  CliRun created = Cli({"new-catalog", "Catalogs\\Music\\Rock"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out, "Created catalog Catalogs\\Music\\Rock\n");
  for (const char* ext : {".dat", ".cat", ".tre"}) {
    EXPECT_EQ(fs::file_size(data / (std::string("Catalogs/Music/Rock") + ext)), 0u);
  }

  TestMedia disc1{"Disc 1"}, disc2{"Backup"};
  disc1.root = {FileLine("a.txt", 1536)};
  disc1.record.MediaType = 7;
  disc1.record.Comments = "holiday\r\nphotos";
  disc2.root = {FileLine("b.bin", 10)};
  disc2.record.MediaType = 12;  // no display name
  dorv::test::WriteCatalog(data / "Catalogs/Films", {disc1, disc2});

  CliRun tree = Cli({"catalogs"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(tree.out,
            "Catalogs\\ (2 medias)\n"
            "  Films (2 medias)\n"
            "  Music\\ (0 medias)\n"
            "    Rock (0 medias)\n"
            "    Sub\\ (0 medias)\n");

  CliRun medias = Cli({"medias", "Films"});
  EXPECT_EQ(medias.status, 0) << medias.err;
  std::string size1 = FormatByteSize(1536, '.'), size2 = FormatByteSize(10, '.');
  size_t w = std::max(size1.size(), size2.size());
  EXPECT_EQ(medias.out, "Disc 1  DVD-ROM  " + std::string(w - size1.size(), ' ') + size1 +
                            "  holiday  photos\n" + "Backup           " +
                            std::string(w - size2.size(), ' ') + size2 + "\n");
  // A folder lists the medias of every catalog below it; the root form works too.
  EXPECT_EQ(Cli({"medias", "/"}).out, medias.out);
  EXPECT_EQ(Cli({"medias", "catalogs/Music/Rock"}).out, "");
}

TEST_F(DorvCli, ExitStatusAndMessages) {
  dorv::test::WriteFile(data / "placeholder", "");
  ASSERT_EQ(Cli({"new-catalog", "Films"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // part of stderr
  };
  const std::vector<Case> cases = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{"--verbose", "catalogs"}, 2, "unknown option --verbose"},
      {{"medias"}, 2, "wrong number of arguments for medias"},
      {{"catalogs", "extra"}, 2, "wrong number of arguments for catalogs"},
      {{"new-catalog", "Catalogs"}, 2, "the catalog needs a name"},
      {{"medias", "Nope"}, 1, "Catalog not found: Catalogs\\Nope\n"},
      {{"new-catalog", "Films"}, 1, "already exists"},
      {{"new-catalog", "a/../../../escaped"}, 1, "Invalid catalog path: Catalogs\\a\\..\\"},
      {{"new-folder", "placeholder/../x"}, 1, "Invalid catalog path"},
  };
  for (const Case& c : cases) {
    CliRun run = Cli(c.args);
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << what << ": " << run.err;
    EXPECT_EQ(run.status == 2, run.err.find("usage: dorv-cli") != std::string::npos) << what;
  }
  EXPECT_FALSE(fs::exists(data / "escaped.dat"));
  EXPECT_FALSE(fs::exists(data.Path() + "/../escaped.dat"));

  CliRun missing = RunCli(scratch, {"--data", data / "nope", "catalogs"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "dorv-cli: Data directory not found: " + (data / "nope") + "\n");
  EXPECT_FALSE(fs::exists(data / "nope"));
  CliRun noValue = RunCli(scratch, {"catalogs", "--data"});
  EXPECT_EQ(noValue.status, 2);

  CliRun help = RunCli(scratch, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: dorv-cli", 0), 0u);
  EXPECT_NE(help.out.find("new-catalog PATH"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

}  // namespace
