// The commands of dorv-cli. Each command group lives in a file of its own
// (CliCatalogCommands.cpp, ...) and adds its entries to the table in main.cpp.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "engine/acquisition/kxDrives.h"
#include "engine/facts/kxFactsReading.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxTrashFileOperations.h"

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
  // The settings of the data directory's Dorv.Ini, read once (defaults when
  // the file is missing). Program() switches the archive families off that
  // they name, as the windows do.
  const TkxSettings& Settings();
  // Where volumes are read, with the OEM code page of the settings.
  TkxVolumeRoot Volumes();
  // --data DIR, or the program's own data folder when not given.
  const std::string& DataDir();

 private:
  CliOptions options_;
  std::FILE* out_;
  TkxProgram& MakeProgram(bool loadPlugins);
  // Deleted catalogs and folders go to the desktop's trash, as in the windows.
  TkxTrashFileOperations fileOps_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TkxSettings> settings_;
};

// A command: what the parser reads (its name, arguments and options) and what its help says.
struct CliCommand : CliCommandDef {
  const char* summary;  // one line for the usage text
  const char* details;  // more lines for the command's --help, each ending in '\n'; or ""
  const char* example;  // one command line
  int (*run)(CliContext& context);  // the exit status (kExit...)
};

// The table of commands (CliCommandTable.cpp).
std::span<const CliCommand> Commands();

// Exit statuses, as grep has them.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNothingFound = 1;   // search, duplicates, unique, locate
inline constexpr int kExitFailure = 2;        // a usage error, a missing catalog, damage, I/O
inline constexpr int kExitInterrupted = 130;  // Ctrl-C: nothing was changed

// True once the user pressed Ctrl-C during a command that changes a catalog (see
// TInterruptGuard); the walks and the lock waits stop on it.
bool Interrupted();
// Sets Interrupted() as Ctrl-C does; safe in a signal handler (the watch's SIGTERM).
void RequestInterrupt();
// While it lives, Ctrl-C sets Interrupted() instead of ending the process at once, so that
// the command can stop where nothing is half written.
class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;
  // Forgets a Ctrl-C that was asked about and answered "go on".
  static void Clear();
};

// The index in records of the live media named typed (UTF-8, which finds the media of a
// catalog made on Windows too); -1 when there is none (CliMediaCommands.cpp).
int FindTypedMedia(const std::vector<MediaRecord>& records, std::string_view typed);

// The entry typedPath ('/' or '\\' between names) of the media Arg(1) of the catalog
// Arg(0): the media's record, the entry line and the path the side store keys it by, read
// from one committed state (CliMediaCommands.cpp). An empty path is the media itself when
// mediaItself (Line and StoredPath empty), a usage error otherwise.
struct TFoundEntry {
  std::string Base;
  MediaRecord Record;
  std::string Line;
  std::string StoredPath;
  std::string Catalog;       // its tree path ("Catalogs\Home")
  std::string CatalogField;  // the catalog as search results name it
};
TFoundEntry FindMediaEntry(CliContext& context, const std::string& typedPath,
                           bool mediaItself = false);
// The same for the catalog and media typed.
TFoundEntry FindMediaEntry(CliContext& context, const std::string& catalog,
                           const std::string& media, const std::string& typedPath,
                           bool mediaItself);

// Collections (CliCollectionCommands.cpp).
int RunCollection(CliContext& context);
int RunCollections(CliContext& context);

// The user's marks (CliMarksCommands.cpp).
int RunTag(CliContext& context);
int RunNote(CliContext& context);
int RunRate(CliContext& context);
int RunTags(CliContext& context);

// The name index (CliIndexCommand.cpp).
int RunIndex(CliContext& context);

// Catalog commands (CliCatalogCommands.cpp).
int RunCatalogs(CliContext& context);
int RunNewCatalog(CliContext& context);
int RunNewFolder(CliContext& context);
int RunMedias(CliContext& context);
int RunMoveCatalog(CliContext& context);
int RunRenameCatalog(CliContext& context);
int RunRenameFolder(CliContext& context);
int RunDeleteCatalog(CliContext& context);
int RunDeleteFolder(CliContext& context);

// Export (CliExportCommand.cpp).
int RunExport(CliContext& context);

// Media commands (CliMediaCommands.cpp).
int RunVolumes(CliContext& context);
int RunAdd(CliContext& context);
int RunLs(CliContext& context);
int RunProps(CliContext& context);
int RunInfo(CliContext& context);
int RunThumbnail(CliContext& context);
// After an add or update with --metadata: how many files have facts, which
// could not be read and why, and why the side store did not take them.
void ReportFacts(bool read, size_t withFacts, const std::vector<TkxFactsProblem>& problems,
                 const std::string& storeError);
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

// Watching the mounts and updating the mounted medias (CliWatchCommand.cpp).
int RunWatch(CliContext& context);
int RunUpdateMounted(CliContext& context);

// Catalogs as a read-only file system (CliMountCommand.cpp).
int RunMount(CliContext& context);

// Search (CliSearchCommands.cpp).
int RunSearch(CliContext& context);
// Raises ECliUsage for the options of a search that RunSearch would refuse before it
// searches (steps without words, values an option does not take).
void CheckSearchArgs(const CliOptions& options);

// Content hashes (CliHashCommands.cpp): hash a media's files, verify a media.
int RunHash(CliContext& context);
int RunVerify(CliContext& context);
int RunWhere(CliContext& context);
// The hash pass of add and update --hash, and of hash: the media named media
// (its exact name) of the catalog at base, read from root; reports on stderr
// and returns the exit status (kExitInterrupted after Ctrl-C).
int HashCataloguedMedia(CliContext& context, const std::string& base, const std::string& media,
                        const std::string& root);

// Duplicates and single copies (CliCopiesCommands.cpp).
int RunDuplicates(CliContext& context);
int RunUnique(CliContext& context);

}  // namespace dorv::cli
