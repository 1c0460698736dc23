// The shell completion's helper, "dorv-cli complete INDEX WORD...", run as the shell runs it.
#include <gtest/gtest.h>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/settings/kxPaths.h"
#include "engine/store/kxFileQueries.h"

using namespace dorv;
using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::RunCli;
using dorv::test::TempDir;
using dorv::test::TestMedia;

namespace {

struct DorvCliComplete : ::testing::Test {
  TempDir scratch;
  TempDir data;
  void SetUp() override {
    TestMedia one{"Disc One"}, two{"Disc Two"}, other{"Backup"};
    one.root = two.root = other.root = {FileLine("a.txt", 1)};
    dorv::test::WriteCatalog(data / "Catalogs/Films", {one, two, other});
    dorv::test::WriteCatalog(data / "Catalogs/Music/Rock Live", {});
    ForceDirectories(data / "Catalogs/Music/Jazz");
  }
  // Completes the last of words, typed after "dorv-cli --data DATA".
  CliRun Complete(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"complete", std::to_string(2 + words.size()), "dorv-cli",
                                     "--data", data.Path()};
    args.insert(args.end(), words.begin(), words.end());
    return RunCli(scratch, args);
  }
};

TEST_F(DorvCliComplete, CandidatesForEachPlaceOfTheLine) {
  struct Case {
    std::vector<std::string> words;
    const char* expected;
  };
  const Case cases[] = {
      // commands
      {{"se"}, "search\n"},
      {{"new-"}, "new-catalog\nnew-folder\n"},
      {{"complete"}, ""},  // the helper itself is hidden
      // catalogs and folders, one level at a time, folders with a '/'
      {{"medias", ""}, "Films\nMusic/\n"},
      {{"medias", "Music/"}, "Music/Jazz/\nMusic/Rock Live\n"},
      {{"medias", "Music/R"}, "Music/Rock Live\n"},
      {{"ls", "Catalogs/Mu"}, "Catalogs/Music/\n"},
      {{"medias", "Nowhere/"}, ""},
      {{"new-catalog", "Music/"}, "Music/Jazz/\n"},  // a new name goes into a folder
      {{"search", "--files", "--pos", "starts", "F"}, "Films\n"},
      {{"add", "--name", "Films", "M"}, "Music/\n"},  // an option's value is no argument
      // medias of the catalog named before
      {{"ls", "Films", "Disc "}, "Disc One\nDisc Two\n"},
      {{"props", "Films", ""}, "Disc One\nDisc Two\nBackup\n"},
      {{"delete", "Music/Rock Live", ""}, ""},
      {{"props", "Music", ""}, ""},  // a folder has no medias
      // options: global ones and those of the command
      {{"--v"}, "--version\n"},
      {{"add", "--no"}, "--no-archives\n"},
      {{"medias", "--n"}, ""},  // add's options belong to add
      {{"search", "--fi"}, "--field\n--files\n--filter\n"},
      {{"search", "--mode", ""}, "normal\nand\nor\n"},
      {{"search", "--field", "p"}, "path\n"},
      {{"search", "--", "--"}, ""},  // after "--" no options
      // free text
      {{"search", "Films", "wo"}, ""},
      {{"add", "--name", ""}, ""},
  };
  for (const Case& c : cases) {
    CliRun run = Complete(c.words);
    std::string line;
    for (const std::string& w : c.words) line += " [" + w + "]";
    EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
    EXPECT_EQ(run.out, c.expected) << line;
  }
}

TEST_F(DorvCliComplete, FileNamesAreLeftToTheShell) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"add", "Films", ""}, {"add", "Films", "/t"}}) {
    CliRun run = Complete(words);
    EXPECT_EQ(run.status, 3) << words.back();
    EXPECT_EQ(run.out, "");
  }
  CliRun dataValue = RunCli(scratch, {"complete", "2", "dorv-cli", "--data"});
  EXPECT_EQ(dataValue.status, 3);
}

TEST_F(DorvCliComplete, AMissingDataFolderGivesNothingAndIsNotCreated) {
  const std::string missing = data / "missing";
  CliRun run = RunCli(scratch, {"complete", "5", "dorv-cli", "--data", missing, "medias", ""});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(DirectoryExists(missing));
}

TEST_F(DorvCliComplete, AWrongCallIsAnError) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"complete"}, {"complete", "x", "dorv-cli"}, {"complete", "3", "dorv-cli"}}) {
    EXPECT_EQ(RunCli(scratch, args).status, 2) << args.size();
  }
  CliRun help = RunCli(scratch, {"--help"});
  EXPECT_EQ(help.out.find("complete"), std::string::npos);
}

}  // namespace
