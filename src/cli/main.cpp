// dorv-cli: the command-line front end over the catalog engine.
//
// Exit status: 0 done, 1 the command failed (message on stderr), 2 the
// command line is wrong (message and usage on stderr).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/settings/kxPaths.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"

namespace dorv::cli {

namespace {

const CliCommand kCommands[] = {
    {"catalogs", "", "show the catalog tree with the number of medias", 0, 0, RunCatalogs},
    {"new-catalog", "PATH", "create an empty catalog (and any missing folders above it)", 1, 1,
     RunNewCatalog},
    {"new-folder", "PATH", "create a catalog folder", 1, 1, RunNewFolder},
    {"medias", "CATALOG",
     "list the medias of a catalog or of all catalogs in a folder: name, type, size, comments", 1,
     1, RunMedias},
    {"volumes", "", "list the mounted volumes: mount point, kind, label, serial, size, free", 0, 0,
     RunVolumes},
    {"add", "CATALOG ROOT", "catalogue the folder or volume ROOT as a new media of CATALOG", 2, 2,
     RunAdd},
    {"ls", "CATALOG MEDIA [FOLDER]", "list a folder of a media (FOLDER with '\\' or '/')", 2, 3,
     RunLs},
    {"props", "CATALOG MEDIA", "show a media's record: label, serial, type, counters", 2, 2,
     RunProps},
    {"rename", "CATALOG MEDIA NEWNAME", "give a media another name (unique in its catalog)", 3, 3,
     RunRename},
    {"edit", "CATALOG MEDIA [OPTS]", "change a media's type, type text or comments", 2, 2, RunEdit},
    {"delete", "CATALOG MEDIA", "delete a media from its catalog", 2, 2, RunDelete},
    {"update", "CATALOG MEDIA [ROOT]",
     "catalogue a media again (from its volume, or from ROOT) and tell what changed", 2, 3,
     RunUpdate},
    {"locate", "CATALOG MEDIA [PATH]",
     "print the real path of a media's root or of PATH on its mounted volume", 2, 3, RunLocate},
    {"search", "[OPTS] NODE WORDS... [--add|--filter [OPTS] WORDS...]...", kSearchSummary, 0,
     size_t(-1), RunSearch},
    {"duplicates", "NODE [OPTS]", kDuplicatesSummary, 1, size_t(-1), RunDuplicates},
    {"unique", "NODE [OPTS]", kUniqueSummary, 1, size_t(-1), RunUnique},
    {"index", "NODE", "build the name index of a catalog or of every catalog in a folder again", 1,
     1, RunIndex},
    {"mount", "MOUNTPOINT [NODE]",
     "show the catalogs (or the folder or catalog NODE) as a read-only file system", 1, 2,
     RunMount},
};

// The --help text; the manual page and the shell completion follow it.
std::string UsageText() {
  std::string text = "usage: dorv-cli [--data DIR] COMMAND [ARGS...]\n\ncommands:\n";
  for (const CliCommand& c : kCommands) {
    std::string head = std::string(c.name) + (*c.arguments ? " " : "") + c.arguments;
    if (head.size() < 22) head.resize(22, ' ');
    text += "  " + head + " " + c.summary + "\n";
  }
  text +=
      "\noptions:\n"
      "  --data DIR             the data directory holding the Catalogs folder\n"
      "                         (default: the program's data folder)\n"
      "  -h, --help             show this text\n"
      "  --version              show the version\n"
      "\nadd options:\n"
      "  --name NAME            the media's name (default: the next free number)\n"
      "  --type N               media type 0-7 (default 0)\n"
      "  --type-text TEXT       type text (default: the type's name)\n"
      "  --comments TEXT        comments\n"
      "  --dirs-only            below the root record folders only\n"
      "  --no-archives          do not list the contents of archives\n"
      "  --threads N            walk with at most N threads, 1-16 (default: one per\n"
      "                         core; one on optical discs and network shares)\n"
      "\nupdate options (the walk's options default to those of the media's add):\n"
      "  --dry-run              tell what changed without writing the catalog\n"
      "  --list                 one line per change on stdout: '+ path', '- path',\n"
      "                         '~ path' (folders end with '/')\n"
      "  --dirs-only            below the root record folders only\n"
      "  --archives             list the contents of archives\n"
      "  --no-archives          do not list the contents of archives\n"
      "\nedit options (at least one; the fields not given keep their values):\n"
      "  --type N               media type 0-7\n"
      "  --type-text TEXT       type text (at most 50 bytes)\n"
      "  --comments TEXT        comments (at most 255 bytes)\n"
      "\nmount options:\n"
      "  --foreground           stay in the foreground (log on stderr) until unmounted\n"
      "\nPATH and CATALOG are catalog paths such as 'Catalogs\\Music\\Rock'; the\n"
      "leading 'Catalogs' may be left out and '/' may stand for '\\' "
      "('Music/Rock').\n";
  return text;
}

void PrintUsage(std::FILE* out) { std::fputs(UsageText().c_str(), out); }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "dorv-cli: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return 2;
}

}  // namespace

TkxProgram& CliContext::Program() { return MakeProgram(true); }

TkxProgram& CliContext::ReadingProgram() { return MakeProgram(false); }

TkxProgram& CliContext::MakeProgram(bool loadPlugins) {
  if (!program_) {
    if (options_.dataDir.empty()) {
      // The program's own data folder (created when missing).
      options_.dataDir = TkxPaths::Resolve(CurrentPathInputs()).DataDir();
    } else if (!DirectoryExists(options_.dataDir)) {
      // A mistyped --data must not create a stray folder.
      throw EkxError("Data directory not found: " + options_.dataDir);
    }
    program_ = std::make_unique<TkxProgram>(options_.dataDir, nullptr, std::string(), loadPlugins);
  }
  return *program_;
}

int Main(int argc, char** argv) {
  // The shell completion's helper reads the words being typed, not options of its own.
  if (argc >= 2 && std::strcmp(argv[1], kCompleteCommand) == 0) {
    return RunComplete(std::vector<std::string>(argv + 2, argv + argc), kCommands, UsageText());
  }
  CliOptions options;
  try {
    options = ParseCommandLine(argc, argv);
  } catch (const ECliUsage& e) {
    return UsageError(e.what());
  }
  if (options.help || options.command == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (options.version) {
    std::printf("dorv-cli %s\n", DORV_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.command.empty()) return UsageError("no command given");
  const CliCommand* command = nullptr;
  for (const CliCommand& c : kCommands) {
    if (options.command == c.name) command = &c;
  }
  if (command == nullptr) return UsageError("unknown command " + options.command);
  if (options.args.size() < command->minArgs || options.args.size() > command->maxArgs) {
    return UsageError(std::string("wrong number of arguments for ") + command->name);
  }
  try {
    CheckCommandOptions(options);
  } catch (const ECliUsage& e) {
    return UsageError(e.what());
  }
  // A second writer of a catalog waits for the first and says so, once.
  TkxLockWaiting waiting = CatalogLockWaiting();
  waiting.OnWait = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
  };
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
      return 1;
    }
    return status;
  } catch (const ECliUsage& e) {
    return UsageError(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dorv-cli: %s\n", e.what());
    return 1;
  }
}

}  // namespace dorv::cli

int main(int argc, char** argv) { return dorv::cli::Main(argc, argv); }
