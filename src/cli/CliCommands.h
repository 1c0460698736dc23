// The commands of dorv-cli. Each command group lives in a file of its own
// (CliCatalogCommands.cpp, ...) and adds its entries to the table in main.cpp.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "program/kxProgram.h"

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

 private:
  CliOptions options_;
  std::FILE* out_;
  std::unique_ptr<TkxProgram> program_;
};

struct CliCommand {
  const char* name;
  const char* arguments;  // for the usage text
  const char* summary;
  size_t minArgs, maxArgs;
  int (*run)(CliContext& context);  // the exit status
};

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
// Search (CliSearchCommands.cpp).
int RunSearch(CliContext& context);
extern const char* const kSearchSummary;

}  // namespace dorv::cli
