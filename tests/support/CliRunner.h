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

// RunCli with "--data <data>" before args: dorv-cli over that data folder.
CliRun RunCliOn(const TempDir& scratch, const TempDir& data, std::vector<std::string> args);

// Runs the program exe with args and exactly the environment env ("NAME=value" each).
CliRun RunProgram(const TempDir& scratch, const std::string& exe, std::vector<std::string> args,
                  const std::vector<std::string>& env);

// One dorv-cli running beside the test (races, kills): started by the
// constructor, its output in files named after `prefix` in scratch.
class TCliProcess {
 public:
  TCliProcess(const TempDir& scratch, const std::string& prefix, std::vector<std::string> args);
  ~TCliProcess();  // kills and reaps a process still running
  TCliProcess(const TCliProcess&) = delete;
  TCliProcess& operator=(const TCliProcess&) = delete;
  // Waits for the end; status -1 when it was killed.
  CliRun Wait();
  void Kill();  // SIGKILL
  void Signal(int signal);
  // Waits until its standard error holds text; false when it ended without.
  bool WaitForErr(const std::string& text);
  // The same for its standard output.
  bool WaitForOut(const std::string& text);
  bool Started() const { return pid_ > 0; }

 private:
  bool WaitForText(const std::string& path, const std::string& text);
  int pid_ = -1;
  std::string outPath_, errPath_;
};

}  // namespace dorv::test
