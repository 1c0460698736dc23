// The commands of dorv-cli. Each command group lives in a file of its own
// (CliCatalogCommands.cpp, ...) and adds its entries to the table in main.cpp.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "engine/program/kxProgram.h"

namespace dorv::cli {

// What a running command works with: the parsed options, the engine objects
// over the data directory (made on first use) and the output stream.
class CliContext {
 public:
  explicit CliContext(CliOptions options, std::FILE* out = stdout)
      : options_(std::move(options)), out_(out) {}
  const CliOptions& Options() const { return options_; }
  const std::string& Arg(size_t i) const { return options_.args.at(i); }
  std::FILE* Out() const { return out_; }
  // The program's objects over --data DIR. Raises EkxError when the folder
  // does not exist.
  TkxProgram& Program();
  // Program() without the archive plug-ins, for a command that only reads
  // catalogs: loading every plug-in's libraries would cost it more than its
  // work on a small catalog. Called instead of Program(), never with it.
  TkxProgram& ReadingProgram();

 private:
  CliOptions options_;
  std::FILE* out_;
  TkxProgram& MakeProgram(bool loadPlugins);
  std::unique_ptr<TkxProgram> program_;
};

struct CliCommand {
  const char* name;
  const char* arguments;  // for the usage text
  const char* summary;
  size_t minArgs, maxArgs;
  int (*run)(CliContext& context);  // the exit status
};

// The name index (CliIndexCommand.cpp).
int RunIndex(CliContext& context);

// Catalog commands (CliCatalogCommands.cpp).
int RunCatalogs(CliContext& context);
int RunNewCatalog(CliContext& context);
int RunNewFolder(CliContext& context);
int RunMedias(CliContext& context);

// Media commands (CliMediaCommands.cpp).
int RunVolumes(CliContext& context);
int RunAdd(CliContext& context);
int RunLs(CliContext& context);
int RunProps(CliContext& context);
int RunRename(CliContext& context);
int RunEdit(CliContext& context);
int RunDelete(CliContext& context);

// Updating a media (CliUpdateCommand.cpp).
int RunUpdate(CliContext& context);
int RunLocate(CliContext& context);
// The hidden command the shell completion calls (CliComplete.cpp), never in the usage text:
//   dorv-cli complete INDEX WORD...
// WORD... is the command line being typed, from the program's name on, and INDEX the position
// of the word being completed (one past the last word for a new word). It prints the
// candidates for that word, one a line, and exits 0; or exits kCompleteFileName when the word
// is a path of the file system, which the shell completes itself. Commands, their options and
// which options take a value come from the usage text; a command's arguments are completed by
// their names in it: CATALOG and NODE as catalogs and catalog folders, PATH as catalog
// folders, MEDIA as the medias of the CATALOG before it, ROOT as a file name.
inline constexpr const char* kCompleteCommand = "complete";
inline constexpr int kCompleteFileName = 3;
int RunComplete(const std::vector<std::string>& args, std::span<const CliCommand> commands,
                const std::string& usage);

// Catalogs as a read-only file system (CliMountCommand.cpp).
int RunMount(CliContext& context);

// Search (CliSearchCommands.cpp).
int RunSearch(CliContext& context);
extern const char* const kSearchSummary;

// Duplicates and single copies (CliCopiesCommands.cpp).
int RunDuplicates(CliContext& context);
int RunUnique(CliContext& context);
extern const char* const kDuplicatesSummary;
extern const char* const kUniqueSummary;

}  // namespace dorv::cli
