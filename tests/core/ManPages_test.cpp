// The manual pages follow the programs' --help: every command and option the usage text
// names has an entry of its own (a tagged paragraph) in the page, and groff reads the pages
// without a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::BinDir;
using dorv::test::CliRun;
using dorv::test::ReadFile;
using dorv::test::RunProgram;
using dorv::test::TempDir;

namespace {

std::string Page(const std::string& name) {
  return ReadFile(std::string(DORV_SOURCE_DIR) + "/packaging/man/" + name + ".1.in");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words of the tags of a page's tagged paragraphs (the line after each .TP), with the
// font changes, quotes and escaped hyphens of roff taken out.
std::vector<std::set<std::string>> Tags(const std::string& page) {
  std::vector<std::set<std::string>> tags;
  const std::vector<std::string> lines = Lines(page);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::string tag = std::regex_replace(lines[i + 1], std::regex(R"(\\f[BIRP])"), " ");
    tag = std::regex_replace(tag, std::regex(R"(\\-)"), "-");
    tag = std::regex_replace(tag, std::regex(R"(^\.[A-Z]+ )"), " ");
    std::set<std::string> words;
    std::istringstream in(std::regex_replace(tag, std::regex(R"([",|\[\]])"), " "));
    for (std::string word; in >> word;) words.insert(word);
    tags.push_back(words);
  }
  return tags;
}

bool HasTagWith(const std::vector<std::set<std::string>>& tags, const std::string& word) {
  for (const auto& tag : tags) {
    if (tag.count(word)) return true;
  }
  return false;
}

// The options a usage text names: "-h", "--data", "-platform", ...
std::set<std::string> OptionsOf(const std::string& usage) {
  std::set<std::string> options;
  static const std::regex option(R"((^|[\s,|\[])(--?[a-z][a-z-]*))");
  for (const std::string& line : Lines(usage)) {
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
      options.insert((*it)[2]);
    }
  }
  return options;
}

// The commands of dorv-cli's usage text: the first word of each line of "commands:".
std::set<std::string> CommandsOf(const std::string& usage) {
  std::set<std::string> commands;
  bool inCommands = false;
  for (const std::string& line : Lines(usage)) {
    if (!line.empty() && line[0] != ' ') inCommands = line == "commands:";
    if (inCommands && line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      commands.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return commands;
}

CliRun Help(const TempDir& scratch, const std::string& program) {
  return RunProgram(scratch, BinDir() + "/" + program, {"--help"}, {});
}

TEST(ManPages, EveryCommandAndOptionOfTheCliHasAnEntry) {
  TempDir scratch;
  CliRun cli = Help(scratch, "dorv-cli");
  ASSERT_EQ(cli.status, 0);
  const auto cliTags = Tags(Page("dorv-cli"));
  const std::set<std::string> commands = CommandsOf(cli.out);
  ASSERT_GE(commands.size(), 10u) << cli.out;
  for (const std::string& command : commands) {
    EXPECT_TRUE(HasTagWith(cliTags, command)) << "dorv-cli(1) has no entry for " << command;
  }
  const std::set<std::string> cliOptions = OptionsOf(cli.out);
  ASSERT_GE(cliOptions.size(), 20u);
  for (const std::string& option : cliOptions) {
    EXPECT_TRUE(HasTagWith(cliTags, option)) << "dorv-cli(1) has no entry for " << option;
  }
}

TEST(ManPages, EveryOptionOfTheProgramHasAnEntry) {
#ifndef DORV_BUILDS_PROGRAM
  GTEST_SKIP() << "a build without the windows";
#endif
  TempDir scratch;
  CliRun program = Help(scratch, "dorv");
  ASSERT_EQ(program.status, 0);
  const auto programTags = Tags(Page("dorv"));
  for (const std::string& option : OptionsOf(program.out)) {
    EXPECT_TRUE(HasTagWith(programTags, option)) << "dorv(1) has no entry for " << option;
  }
}

TEST(ManPages, GroffReadsThemWithoutWarnings) {
  const std::string groff = "/usr/bin/groff";
  if (::access(groff.c_str(), X_OK) != 0) GTEST_SKIP() << "no groff";
  TempDir scratch;
  for (const char* name : {"dorv", "dorv-cli"}) {
    const std::string page = std::string(DORV_SOURCE_DIR) + "/packaging/man/" + name + ".1.in";
    CliRun run = RunProgram(scratch, groff, {"-man", "-ww", "-z", "-Tutf8", page}, {});
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_EQ(run.err, "") << name;
  }
}

}  // namespace
