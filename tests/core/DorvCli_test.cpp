// Runs the built dorv-cli over a temporary data directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "CatalogWriter.h"
#include "CliDataTest.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/store/kxDisplayText.h"

// Runs the program as a user would and checks what it prints, which files it creates and which
// status it returns. Each test first builds its catalogs, through the program's own commands or
// directly with the catalog writer, and then compares output with exact text or tables of command
// lines. The rows of a table share one data directory, so the setup before the loop must suit them
// all. The help test takes its command list from the general help, so a newly listed command is
// covered without a change here.
extern char** environ;

using namespace dorv;
using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::ReadFile;
using dorv::test::RunCli;
using dorv::test::TestMedia;
namespace fs = std::filesystem;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
struct DorvCli : dorv::test::TCliDataTest {};

TEST_F(DorvCli, CreatesAndListsCatalogsAndMedias) {
  EXPECT_EQ(Cli({"new-folder", "Music/Sub"}).status, 0);
  EXPECT_EQ(ReadFile(data / "Catalogs/Music/Sub/CatFolder.ini"), "[CatFolder]\r\nCatFolder=\r\n");
  CliRun created = Cli({"new-catalog", "Catalogs\\Music\\Rock"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out, "Created catalog Catalogs\\Music\\Rock\n");
  for (const char* ext : {".dat", ".cat", ".tre"}) {
    // The files must exist as well as be empty: file_size throws for a missing file, which fails
    // the test.
    EXPECT_EQ(fs::file_size(data / (std::string("Catalogs/Music/Rock") + ext)), 0u);
  }

  TestMedia disc1{"Disc 1"}, disc2{"Backup"};
  disc1.root = {FileLine("a.txt", 1536)};
  disc1.record.MediaType = 7;
  // The CR and the LF each become one blank in the listing, "holiday  photos", so a media stays on
  // one line.
  disc1.record.Comments = "holiday\r\nphotos";
  disc2.root = {FileLine("b.bin", 10)};
  disc2.record.MediaType = 12;  // no display name
  dorv::test::WriteCatalog(data / "Catalogs/Films", {disc1, disc2});

  CliRun tree = Cli({"catalogs"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  // The number beside a folder includes the catalogs below it, so the root shows the 2 medias of
  // Films.
  EXPECT_EQ(tree.out,
            "Catalogs\\ (2 medias)\n"
            "  Films (2 medias)\n"
            "  Music\\ (0 medias)\n"
            "    Rock (0 medias)\n"
            "    Sub\\ (0 medias)\n");

  CliRun medias = Cli({"medias", "Films"});
  EXPECT_EQ(medias.status, 0) << medias.err;
  std::string size1 = FormatByteSize(1536, '.'), size2 = FormatByteSize(10, '.');
  // The size column is as wide as the longer text, and the shorter one is padded on the left. Both
  // texts come from the formatter, so the expectation does not depend on their exact form.
  size_t w = std::max(size1.size(), size2.size());
  // Backup has no type name, so blanks fill the place of "DVD-ROM", seven of them between the
  // usual two-blank gaps. Its line ends right after the size because it has no comment.
  EXPECT_EQ(medias.out, "Disc 1  DVD-ROM  " + std::string(w - size1.size(), ' ') + size1 +
                            "  holiday  photos\n" + "Backup           " +
                            std::string(w - size2.size(), ' ') + size2 + "\n");
  // A folder lists the medias of every catalog below it; the root form works too.
  EXPECT_EQ(Cli({"medias", "/"}).out, medias.out);
  EXPECT_EQ(Cli({"medias", "catalogs/Music/Rock"}).out, "");
}

// Exit statuses as grep has them: 0 done or found, 1 nothing found, 2 a wrong command line
// (said in one line with a hint) or a failure.
TEST_F(DorvCli, ExitStatusAndMessages) {
  dorv::test::WriteFile(data / "placeholder", "");
  // Films stays empty and One gets a single file. The table needs both: creating Films again must
  // fail, and unique returns 1 for the first and 0 for the second.
  ASSERT_EQ(Cli({"new-catalog", "Films"}).status, 0);
  TestMedia disc{"Disc 1"};
  disc.root = {FileLine("a.txt", 10)};
  dorv::test::WriteCatalog(data / "Catalogs/One", {disc});
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // part of stderr
    bool hint;        // a usage error: the message and one line of hint, nothing more
  };
  // The numeric rows stand just outside the allowed ranges: 0 and 17 for threads from 1 to 16, and
  // 8 for types from 0 to 7.
  const std::vector<Case> cases = {
      {{}, 2, "no command given", true},
      {{"serach", "One", "x"}, 2, "unknown command 'serach'; did you mean 'search'?\n", true},
      {{"dupliactes", "One"}, 2, "did you mean 'duplicates'?", true},
      {{"medais", "One"}, 2, "did you mean 'medias'?", true},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'\n", true},
      {{"--verbose", "catalogs"}, 2, "catalogs: unknown option --verbose", true},
      {{"medias"}, 2, "medias: missing CATALOG\n", true},
      {{"add", "Films"}, 2, "add: missing ROOT\n", true},
      {{"ls"}, 2, "ls: missing CATALOG MEDIA\n", true},
      {{"catalogs", "extra"}, 2, "catalogs: unexpected argument 'extra'", true},
      {{"add", "Films", data.Path(), "--threads", "0"},
       2,
       "--threads takes a number from 1 to 16",
       true},
      {{"add", "Films", data.Path(), "--threads=17"}, 2, "--threads takes a number", true},
      {{"add", "Films", data.Path(), "--type", "8"}, 2, "--type takes a number from 0 to 7", true},
      {{"edit", "One", "Disc 1", "--type", "x"}, 2, "--type takes a number", true},
      {{"catalogs", "--json=yes"}, 2, "--json takes no value", true},
      {{"new-catalog", "Catalogs"}, 2, "the catalog needs a name", true},
      {{"medias", "Nope"}, 2, "Catalog not found: Catalogs\\Nope\n", false},
      {{"new-catalog", "Films"}, 2, "already exists", false},
      {{"new-catalog", "a/../../../escaped"}, 2, "Invalid catalog path: Catalogs\\a\\..\\", false},
      {{"new-folder", "placeholder/../x"}, 2, "Invalid catalog path", false},
      {{"search", "One", "nothing-like-this"}, 1, "No Match Found.", false},
      {{"search", "One", "a.txt"}, 0, "", false},
      {{"duplicates", "One"}, 1, "Groups: 0", false},
      {{"unique", "Films"}, 1, "Single copies: 0 files", false},
      {{"unique", "One"}, 0, "Single copies: 1 files", false},
  };
  for (const Case& c : cases) {
    CliRun run = Cli(c.args);
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty expected text is found in any stderr, so such a row checks the status alone.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    const size_t lines = size_t(std::count(run.err.begin(), run.err.end(), '\n'));
    if (c.hint) {
      // Two newlines mean one line of message and one of hint. The next check begins with a
      // newline, so the hint has to start its own line after the message.
      EXPECT_EQ(lines, 2u) << run.err;
      EXPECT_NE(run.err.find("\nTry 'dorv-cli "), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
  }
  // Seen from Catalogs, "a/../../../escaped" steps back over a, then out of Catalogs, then out of
  // the data directory. Both the data directory and its parent are checked, so a path cut short by
  // one step is caught too.
  EXPECT_FALSE(fs::exists(data / "escaped.dat"));
  EXPECT_FALSE(fs::exists(data.Path() + "/../escaped.dat"));

  // These runs call RunCli directly because they choose their own --data or leave it out. A
  // mistyped directory must be reported and not created, as the check after the message confirms.
  CliRun missing = RunCli(scratch, {"--data", data / "nope", "catalogs"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "dorv-cli: Data directory not found: " + (data / "nope") + "\n");
  EXPECT_FALSE(fs::exists(data / "nope"));
  CliRun noValue = RunCli(scratch, {"catalogs", "--data"});
  EXPECT_EQ(noValue.status, 2);

  // Help that was asked for goes to stdout with status 0, leaves stderr empty and needs no data
  // directory.
  CliRun help = RunCli(scratch, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: dorv-cli", 0), 0u);
  EXPECT_NE(help.out.find("new-catalog PATH"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

// The commands as the general help lists them.
std::vector<std::string> CommandsOfHelp(const std::string& help) {
  std::vector<std::string> commands;
  // The 10 skips the heading itself, "commands:" and its newline. The heading must be present for
  // the offset to make sense.
  std::istringstream in(help.substr(help.find("commands:\n") + 10));
  // The list ends at the first blank line, so the option sections after it are not read as
  // commands.
  for (std::string line; std::getline(in, line) && !line.empty();) {
    // A command line is indented by two blanks; one with three or more continues the description
    // above. In "  add CATALOG" the next blank is at 5, so 3 characters from position 2 give
    // "add".
    if (line.rfind("   ", 0) != 0) commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return commands;
}

TEST_F(DorvCli, EveryCommandAnswersHelpWithItsUsageOptionsAndAnExample) {
  const std::vector<std::string> commands = CommandsOfHelp(RunCli(scratch, {"--help"}).out);
  // Guards the loop below, which would pass without testing anything if the help could not be
  // split into commands.
  ASSERT_GE(commands.size(), 20u);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // Help must win in every position, even in the last form, where a stray argument comes before
    // -h.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {command, "--help"}, {"-h", command}, {"help", command}, {command, "x", "-h"}}) {
      CliRun run = RunCli(scratch, args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out.rfind("usage: dorv-cli [--data DIR] " + command, 0), 0u) << run.out;
      // The blank after the command means that the example has to show at least one argument.
      EXPECT_NE(run.out.find("\nexample:\n  dorv-cli " + command + " "), std::string::npos)
          << run.out;
      // The options the general help gives this command are all in its own help.
      const std::string all = RunCli(scratch, {"--help"}).out;
      // Not every command needs an options section; one without it skips the comparison.
      const size_t section = all.find("\n" + command + " options:\n");
      if (section != std::string::npos) {
        // Steps over the heading: one newline, the command, and the 10 characters of " options:"
        // with its newline, hence the size plus 11.
        std::istringstream in(all.substr(section + command.size() + 11));
        for (std::string line; std::getline(in, line) && !line.empty();) {
          // Only lines that start an option are compared, each with its description on that line;
          // continuation lines are passed over.
          if (line.rfind("  --", 0) == 0) {
            EXPECT_NE(run.out.find(line), std::string::npos) << line;
          }
        }
      }
    }
  }
}

// Options may follow the arguments, and "--" makes what follows arguments, in every command.
TEST_F(DorvCli, OptionsAfterArgumentsAndDoubleDash) {
  TestMedia disc{"Disc 1"};
  // A file named like an option, so that search can reach it only through "--".
  disc.root = {FolderLine("Docs"), FileLine("-rf", 5), FileLine("a.txt", 10)};
  disc.blocks = {{"Docs", {FileLine("b.txt", 20)}}};
  dorv::test::WriteCatalog(data / "Catalogs/Home", {disc});
  struct Case {
    std::vector<std::string> args, same;  // two command lines with one output
    std::string shows;                    // part of it
  };
  // The duplicates row expects no particular text, since the three files differ in size; it
  // compares "--min-size 1" with "--min-size=1".
  const std::vector<Case> cases = {
      {{"medias", "Home", "--tsv"}, {"--tsv", "medias", "Home"}, "Disc 1\t"},
      {{"ls", "Home", "Disc 1", "--tsv"}, {"ls", "--tsv", "Home", "Disc 1"}, "\t5\t-rf\n"},
      {{"ls", "Home", "Disc 1", "Docs", "--json"},
       {"ls", "--json", "Home", "Disc 1", "Docs"},
       "\"name\":\"b.txt\""},
      {{"search", "Home", "--", "-rf"}, {"search", "--", "Home", "-rf"}, "-rf "},
      {{"search", "Home", "a.txt", "--tsv"}, {"search", "--tsv", "Home", "a.txt"}, "a.txt\t10\t"},
      {{"props", "Home", "--json", "Disc 1"},
       {"props", "Home", "Disc 1", "--json"},
       "\"name\":\"Disc 1\""},
      {{"catalogs", "--json"}, {"--json", "catalogs"}, "\"name\":\"Home\""},
      {{"duplicates", "Home", "--min-size", "1"}, {"duplicates", "--min-size=1", "Home"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    CliRun run = Cli(c.args), same = Cli(c.same);
    // Status 1 is allowed because a row may find nothing. Status 2 is not, or two command lines
    // refused in the same way would count as equal.
    EXPECT_LE(run.status, 1) << run.err;
    EXPECT_EQ(run.out, same.out);
    EXPECT_EQ(run.status, same.status);
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
  }
  // A name that starts with '-' is a name after "--".
  CliRun created = Cli({"new-catalog", "--", "-x"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_TRUE(fs::exists(data / "Catalogs/-x.dat"));
  EXPECT_EQ(Cli({"new-catalog", "-x"}).status, 2);
}

}  // namespace
