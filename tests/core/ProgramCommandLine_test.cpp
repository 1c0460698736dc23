// The command lines of both programs before any window: --help and --version print and
// end without a display, and dorv without a display ends with a clear message, not an abort.
#include "windows/program/ProgramCommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::BinDir;
using dorv::test::CliRun;
using dorv::test::RunProgram;
using dorv::test::TempDir;

namespace {

struct Case {
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> env;  // besides HOME and PATH
  int status;
  const char* out;  // the whole standard output, or nullptr to look for outPart
  const char* outPart;
  const char* errPart;
};

TEST(ProgramCommandLine, BeforeAnyWindow) {
  const std::string version = DORV_VERSION;
  const std::string dorvVersion = "dorv " + version + "\n";
  const std::string cliVersion = "dorv-cli " + version + "\n";
  const Case cases[] = {
      {"dorv", {"--version"}, {}, 0, dorvVersion.c_str(), nullptr, ""},
      {"dorv", {"-v"}, {}, 0, dorvVersion.c_str(), nullptr, ""},
      {"dorv", {"-style", "fusion", "--help"}, {}, 0, nullptr, "usage: dorv [OPTION]", ""},
      {"dorv",
       {"--version"},
       {"DISPLAY=:4711", "QT_QPA_PLATFORM=xcb"},
       0,
       dorvVersion.c_str(),
       nullptr,
       ""},
      {"dorv-cli", {"--version"}, {}, 0, cliVersion.c_str(), nullptr, ""},
      // No display at all: say so, status 1.
      {"dorv", {}, {}, 1, "", nullptr, "no display"},
      {"dorv", {"--", "--version"}, {}, 1, "", nullptr, "no display"},
      // A display that cannot be opened: Qt's message, status 1, no abort.
      {"dorv", {}, {"DISPLAY=:4711", "QT_QPA_PLATFORM=xcb"}, 1, "", nullptr, ":4711"},
  };
  TempDir scratch, home;
  for (const Case& c : cases) {
#ifndef DORV_BUILDS_PROGRAM
    if (std::string(c.program) == "dorv") continue;  // a build without the windows
#endif
    const std::string exe = BinDir() + "/" + c.program;
    if (::access(exe.c_str(), X_OK) != 0) {
      ADD_FAILURE() << exe << " was not built";
      continue;
    }
    std::vector<std::string> env = c.env;
    env.push_back("HOME=" + home.Path());
    env.push_back(std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    std::string line = c.program;
    for (const std::string& a : c.args) line += " " + a;
    for (const std::string& e : c.env) line = e + " " + line;
    CliRun run = RunProgram(scratch, exe, c.args, env);
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    if (c.out) {
      EXPECT_EQ(run.out, c.out) << line;
    }
    if (c.outPart) {
      EXPECT_NE(run.out.find(c.outPart), std::string::npos) << line << run.out;
    }
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << line << "\n" << run.err;
  }
}

TEST(ProgramCommandLine, DisplayRules) {
  struct Rule {
    std::vector<std::string> args;
    std::vector<std::string> set;  // the variables that are set
    dorv::TStartAction expected;
  };
  using A = dorv::TStartAction;
  const Rule rules[] = {
      {{}, {}, A::NoDisplay},
      {{}, {"DISPLAY"}, A::Run},
      {{}, {"WAYLAND_DISPLAY"}, A::Run},
      {{}, {"QT_QPA_PLATFORM"}, A::Run},
      {{"-platform", "offscreen"}, {}, A::Run},
      {{"--platform=offscreen"}, {}, A::Run},
      {{"--help", "--version"}, {}, A::PrintHelp},
      {{"--version", "-h"}, {"DISPLAY"}, A::PrintVersion},
  };
  for (const Rule& r : rules) {
    auto env = [&](const char* name) {
      for (const std::string& s : r.set) {
        if (s == name) return std::string("x");
      }
      return std::string();
    };
    EXPECT_EQ(dorv::StartActionFor(r.args, env), r.expected) << r.args.size() << r.set.size();
  }
}

}  // namespace
