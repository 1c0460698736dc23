// Runs the built dorv-cli and collects what it printed.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"

namespace dorv::test {

struct CliRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out, err;
};

// Runs BinDir()/dorv-cli with args; its output goes through files in scratch.
CliRun RunCli(const TempDir& scratch, std::vector<std::string> args);

// Runs the program exe with args and exactly the environment env ("NAME=value" each).
CliRun RunProgram(const TempDir& scratch, const std::string& exe, std::vector<std::string> args,
                  const std::vector<std::string>& env);

}  // namespace dorv::test
