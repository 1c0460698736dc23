// A test of the built dorv-cli over a data folder of its own, empty at the start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "TestSupport.h"

namespace dorv::test {

class TCliDataTest : public ::testing::Test {
 protected:
  // dorv-cli --data <data> args.
  CliRun Cli(std::vector<std::string> args) { return RunCliOn(scratch, data, std::move(args)); }
  TempDir scratch;  // the program's output files
  TempDir data;     // the data folder
};

}  // namespace dorv::test
