/*
 * Starts programs with their output sent to files, then collects exit status and text. The
 * one-shot functions all go through Run, which spawns and reaps in one call, while TCliProcess
 * keeps the two steps apart so a test can act in between. Files let a test read output while the
 * program runs, and no full pipe can block it.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace dorv::test {

namespace {

// Starts exe with args, standard output and error going to the two files;
// -1 when it cannot be started.
pid_t Spawn(const std::string& exe, std::vector<std::string> args, char* const* envp,
            const std::string& outPath, const std::string& errPath) {
  // These opens happen in the child. O_TRUNC clears what an earlier run left, since Run uses the
  // same two file names each time.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  args.insert(args.begin(), exe);
  // Holds pointers into the strings of args, so exe has to be inserted before they are collected.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself. ADD_FAILURE marks the test failed but lets it go
  // on.
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    return -1;
  }
  return pid;
}

// Blocks until the process ends, and reads the files only then, when its output is complete. A pid
// that was never started gives status -1 and empty texts.
CliRun Reap(pid_t pid, const std::string& outPath, const std::string& errPath) {
  CliRun run;
  if (pid <= 0) return run;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

CliRun Run(const TempDir& scratch, const std::string& exe, std::vector<std::string> args,
           char* const* envp) {
  std::string outPath = scratch / "stdout", errPath = scratch / "stderr";
  return Reap(Spawn(exe, std::move(args), envp, outPath, errPath), outPath, errPath);
}

}  // namespace

TCliProcess::TCliProcess(const TempDir& scratch, const std::string& prefix,
                         std::vector<std::string> args)
    : outPath_(scratch / (prefix + ".out")), errPath_(scratch / (prefix + ".err")) {
  pid_ = Spawn(BinDir() + "/dorv-cli", std::move(args), environ, outPath_, errPath_);
}

TCliProcess::~TCliProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// Does not reap, so pid_ stays valid and Wait can still collect the end.
void TCliProcess::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void TCliProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool TCliProcess::WaitForErr(const std::string& text) { return WaitForText(errPath_, text); }

bool TCliProcess::WaitForOut(const std::string& text) { return WaitForText(outPath_, text); }

bool TCliProcess::WaitForText(const std::string& path, const std::string& text) {
  auto said = [&] { return ReadFile(path).find(text) != std::string::npos; };
  auto ended = [&] {
    // Looks without reaping, so Wait() still collects the status.
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 for a running child and leaves si_pid at 0, which is why
    // info is zeroed first.
    return pid_ <= 0 || waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
  };
  WaitUntil([&] { return said() || ended(); });
  // Read once more, because the process may print the text and end between the two checks.
  return said();
}

CliRun TCliProcess::Wait() {
  CliRun run = Reap(pid_, outPath_, errPath_);
  // Once reaped, the pid may be given to another process; clearing it keeps Kill, Signal and the
  // destructor from hitting that one.
  pid_ = -1;
  return run;
}

CliRun RunCli(const TempDir& scratch, std::vector<std::string> args) {
  return Run(scratch, BinDir() + "/dorv-cli", std::move(args), environ);
}

CliRun RunCliOn(const TempDir& scratch, const TempDir& data, std::vector<std::string> args) {
  args.insert(args.begin(), {"--data", data.Path()});
  return RunCli(scratch, std::move(args));
}

CliRun RunProgram(const TempDir& scratch, const std::string& exe, std::vector<std::string> args,
                  const std::vector<std::string>& env) {
  // A copy, because envp needs writable pointers; it outlives the call to Run that uses them.
  std::vector<std::string> entries = env;
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  return Run(scratch, exe, std::move(args), envp.data());
}

}  // namespace dorv::test
