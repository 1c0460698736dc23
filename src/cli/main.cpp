// dorv-cli: the command-line front end over the catalog engine.
//
// Exit status, as grep has it: 0 done or found, 1 nothing found, 2 a wrong command line or
// a failure (message on stderr), 130 stopped by Ctrl-C with nothing changed.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/settings/kxPaths.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/update/kxMediaUpdate.h"

namespace dorv::cli {

namespace {

std::atomic<bool> interrupted{false};
struct sigaction oldInterrupt {};
int guards = 0;

extern "C" void OnInterrupt(int) { interrupted = true; }

std::string CommandHead(const CliCommand& c) {
  return std::string(c.name) + (*c.arguments ? " " : "") + c.arguments;
}

// "  --name NAME            help" with the help's later lines under its first.
std::string OptionLines(const CliOptionDef& o) {
  std::string head = std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
  std::string text = "  " + head;
  if (head.size() < 23) {
    text.append(23 - head.size(), ' ');
  } else {
    text += "\n" + std::string(25, ' ');
  }
  for (char c : std::string(o.help)) {
    text += c;
    if (c == '\n') text += std::string(25, ' ');
  }
  return text + "\n";
}

const char* const kGlobalOptions =
    "  --data DIR             the data directory holding the Catalogs folder\n"
    "                         (default: the program's data folder)\n"
    "  -h, --help             show this text; after a command, that command's help\n"
    "  --version              show the version\n";

const char* const kPathsNote =
    "\nPATH and CATALOG are catalog paths such as 'Catalogs\\Music\\Rock'; the\n"
    "leading 'Catalogs' may be left out and '/' may stand for '\\' "
    "('Music/Rock').\n";

// The --help text; the manual page and the shell completion follow it.
std::string UsageText() {
  std::string text = "usage: dorv-cli [--data DIR] COMMAND [ARGS...] [OPTIONS]\n\ncommands:\n";
  for (const CliCommand& c : Commands()) {
    std::string head = CommandHead(c);
    // A long head puts its summary on the next line, under the others.
    head += head.size() < 22 ? std::string(22 - head.size(), ' ') : "\n" + std::string(24, ' ');
    text += "  " + head + " " + c.summary + "\n";
  }
  text += std::string("\noptions:\n") + kGlobalOptions;
  for (const CliCommand& c : Commands()) {
    if (c.options.empty()) continue;
    text += std::string("\n") + c.name + " options:\n";
    for (const CliOptionDef& o : c.options) text += OptionLines(o);
  }
  text +=
      "\nExit status: 0 done, 1 nothing found, 2 a wrong command line or a failure,\n"
      "130 stopped by Ctrl-C. 'dorv-cli COMMAND --help' shows one command.\n";
  return text + kPathsNote;
}

std::string CommandHelp(const CliCommand& c) {
  std::string text = "usage: dorv-cli [--data DIR] " + CommandHead(c) +
                     (c.options.empty() ? "" : " [OPTIONS]") + "\n\n" + c.summary + "\n";
  if (*c.details) text += std::string("\n") + c.details;
  if (!c.options.empty()) {
    text += "\noptions:\n";
    for (const CliOptionDef& o : c.options) text += OptionLines(o);
  }
  text += std::string("\nexample:\n  ") + c.example + "\n";
  return text;
}

const CliCommand* FindCommand(const std::string& name) {
  for (const CliCommand& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

int UsageError(const std::string& message, const std::string& command = {}) {
  std::fprintf(stderr, "dorv-cli: %s\n", message.c_str());
  if (command.empty()) {
    std::fputs("Try 'dorv-cli --help' for the commands.\n", stderr);
  } else {
    std::fprintf(stderr, "Try 'dorv-cli %s --help' for its usage.\n", command.c_str());
  }
  return kExitFailure;
}

}  // namespace

bool Interrupted() { return interrupted; }

void RequestInterrupt() { interrupted = true; }

TInterruptGuard::TInterruptGuard() {
  if (guards++ > 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, &oldInterrupt);
}

TInterruptGuard::~TInterruptGuard() {
  if (--guards == 0) ::sigaction(SIGINT, &oldInterrupt, nullptr);
}

void TInterruptGuard::Clear() { interrupted = false; }

// Program and ReadingProgram share one object. The first call of either decides whether plugins
// are loaded; a later call of the other returns the same program unchanged.
TkxProgram& CliContext::Program() { return MakeProgram(true); }

TkxProgram& CliContext::ReadingProgram() { return MakeProgram(false); }

const std::string& CliContext::DataDir() {
  if (options_.dataDir.empty()) {
    // The program's own data folder (created when missing).
    options_.dataDir = TkxPaths::Resolve(CurrentPathInputs()).DataDir();
  } else if (!DirectoryExists(options_.dataDir)) {
    // A mistyped --data must not create a stray folder.
    throw EkxError("Data directory not found: " + options_.dataDir);
  }
  return options_.dataDir;
}

const TkxSettings& CliContext::Settings() {
  if (!settings_) {
    auto settings = std::make_unique<TkxSettings>();
    settings->LoadSettings(DataDir() + "/Dorv.Ini");
    settings_ = std::move(settings);
  }
  return *settings_;
}

TkxVolumeRoot CliContext::Volumes() {
  TkxVolumeRoot root;
  root.OemCodePage = Settings().OemCodePage;
  return root;
}

TkxProgram& CliContext::MakeProgram(bool loadPlugins) {
  if (!program_) {
    const std::string& dataDir = DataDir();
    program_ = std::make_unique<TkxProgram>(dataDir, &fileOps_, std::string(), loadPlugins);
    program_->Plugins().SetFamiliesOff(Settings().ArchiveFamiliesOff);
  }
  return *program_;
}

int Main(int argc, char** argv) {
  // The shell completion's helper reads the words being typed, not options of its own.
  if (argc >= 2 && std::strcmp(argv[1], kCompleteCommand) == 0) {
    return RunComplete(std::vector<std::string>(argv + 2, argv + argc), Commands(), UsageText());
  }
  std::vector<CliCommandDef> defs(Commands().begin(), Commands().end());
  CliOptions options;
  try {
    options = ParseCommandLine(argc, argv, defs);
  } catch (const ECliUsage& e) {
    std::string command;
    for (int i = 1; i < argc && command.empty(); ++i) {
      if (FindCommand(argv[i]) != nullptr) command = argv[i];
    }
    return UsageError(e.what(), command);
  }
  const CliCommand* command = FindCommand(options.command);
  if (options.command == "help") {
    // "dorv-cli help search" is "dorv-cli search --help".
    command = options.args.empty() ? nullptr : FindCommand(options.args[0]);
    if (!options.args.empty() && command == nullptr) {
      return UsageError("unknown command '" + options.args[0] + "'");
    }
    options.help = true;
  }
  if (options.help) {
    std::fputs(command != nullptr ? CommandHelp(*command).c_str() : UsageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailure;
  }
  if (options.version) {
    std::printf("dorv-cli %s\n", DORV_VERSION);
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailure;
  }
  if (command == nullptr) return UsageError("no command given");
  // A second writer of a catalog waits for the first and says so, once; Ctrl-C ends the
  // wait with nothing written.
  TkxLockWaiting waiting = CatalogLockWaiting();
  waiting.OnWait = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
  };
  waiting.Cancelled = [] { return Interrupted(); };
  SetCatalogLockWaiting(waiting);
  // A command that changed a catalog leaves its name index to the engine's
  // worker: the process ends once the index is written too.
  struct TIndexesWritten {
    ~TIndexesWritten() { WaitForBackgroundRebuilds(); }
  } indexesWritten;
  try {
    CliContext context(std::move(options));
    int status = command->run(context);
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "dorv-cli: cannot write the output: %s\n", std::strerror(errno));
      return kExitFailure;
    }
    return status;
  } catch (const ECliUsage& e) {
    return UsageError(e.what(), command->name);
  } catch (const ECancelAdd&) {
    std::fputs("dorv-cli: stopped; the catalog was not changed\n", stderr);
    return kExitInterrupted;
  } catch (const ECancelUpdate&) {
    std::fputs("dorv-cli: stopped; the catalog was not changed\n", stderr);
    return kExitInterrupted;
  } catch (const ELockWaitCancelled&) {
    std::fputs("dorv-cli: stopped; the catalog was not changed\n", stderr);
    return kExitInterrupted;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dorv-cli: %s\n", e.what());
    return kExitFailure;
  }
}

}  // namespace dorv::cli

int main(int argc, char** argv) { return dorv::cli::Main(argc, argv); }
