// dorv-cli update: catalogue a media again and tell what changed.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/CliCommands.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/export/kxJsonLine.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/update/kxMediaUpdate.h"

namespace dorv::cli {

namespace {

// Ctrl-C stops the walk; on the command line that is the confirmation.
class QuietProgress final : public IkxScanProgress {
 public:
  void ShowProgress(const TkxScanLabels&) override {}
  // Polls the process-wide flag that the SIGINT handler sets; the handler itself does nothing
  // else, so a walk ends only where it asks here.
  bool CancelRequested() override { return Interrupted(); }
  void ClearCancel() override { TInterruptGuard::Clear(); }
  bool ConfirmCancel(const std::string&) override { return true; }

 private:
  // Catches SIGINT for as long as this object lives. Guards are counted, and the last one to go
  // restores the previous handler.
  TInterruptGuard guard_;
};

}  // namespace

// Errors leave as exceptions that Main turns into a message and an exit status: ECliUsage adds the
// hint to the command's help, ECancelUpdate gives kExitInterrupted.
int RunUpdate(CliContext& context) {
  const CliOptions& options = context.Options();
  if (options.Switch("archives") && options.Switch("no-archives")) {
    throw ECliUsage("--archives and --no-archives exclude each other");
  }
  TkxProgram& program = context.Program();
  const std::string path = NormalizeCatalogPath(context.Arg(0));
  TkxCatFolder& root = program.CatalogsRoot();
  // The lookup below searches the tree in memory, so it has to be read from the disk first.
  root.LoadCatalogFromDisk();
  // The cast also yields null when the path names a folder that is not a catalog, so that case
  // ends in the same error as an unknown path.
  auto* catalog = dynamic_cast<TkxCatCatalog*>(root.FindByPathName(path));
  if (catalog == nullptr) throw EkxError("Catalog not found: " + path);
  const std::string base = catalog->GetNativePath();

  TkxUpdateRequest request;
  request.MediaName = context.Arg(1);
  if (options.args.size() > 2) {
    request.RootPath = context.Arg(2);
    if (request.RootPath.empty()) throw EkxError("Not a folder: " + request.RootPath);
  }
  request.DryRun = options.Switch("dry-run");
  request.FullReread = options.Switch("full");
  request.Volumes = context.Volumes();
  request.ReadFacts = options.Switch("metadata");
  request.MakeThumbnails = options.Switch("thumbnails");
  TkxMediaUpdater updater(program.CatalogBase(), program.MediaBase(), program.Plugins());
  // Set only when a switch is given: with neither archives switch, UsePlugins keeps the value the
  // request started with.
  if (options.Switch("dirs-only")) request.DirectoriesOnly = true;
  if (options.Switch("archives")) request.UsePlugins = true;
  if (options.Switch("no-archives")) request.UsePlugins = false;

  TkxUpdateResult result;
  {
    // The block ends the guard's life right after the update, before any output is written.
    QuietProgress progress;
    result = updater.UpdateMedia(base, request, &progress);
  }
  // With both --json and --list, only the JSON is written.
  if (options.Switch("json")) {
    // One object a change: change (added, removed, changed, moved), path ('/' between
    // names), is_folder; a move's old path as from.
    auto slashed = [](std::string path) {
      // Works on its own copy, so the paths in the result keep their backslashes.
      std::replace(path.begin(), path.end(), '\\', '/');
      return path;
    };
    for (const TkxMediaChange& c : result.Comparison.Changes) {
      const char sign = ChangeSign(c.Kind);
      TkxJsonLine json;
      json.Text("change", sign == '+'   ? "added"
                          : sign == '-' ? "removed"
                          : sign == '>' ? "moved"
                                        : "changed")
          .Text("path", slashed(c.Path))
          .Bool("is_folder", IsFolderChange(c.Kind));
      if (c.Kind == TkxChangeKind::FileMoved) json.Text("from", slashed(c.OldPath));
      const std::string line = json.Finish();
      std::fputs(line.c_str(), context.Out());
    }
  } else if (options.Switch("list")) {
    for (const TkxMediaChange& c : result.Comparison.Changes) {
      std::fprintf(context.Out(), "%s\n", ChangeListLine(c).c_str());
    }
  }
  // The summary and the notes after it go to stderr, leaving stdout with nothing but the change
  // lines for a pipe.
  std::fprintf(stderr, "%s media %s of %s from %s: %s\n",
               result.Written ? "Updated" : "Dry run, nothing written: compared",
               request.MediaName.c_str(), catalog->GetPathName().c_str(), result.RootPath.c_str(),
               ChangeTotalsText(result.Comparison.Totals).c_str());
  if (result.FoldersNotRelisted > 0) {
    std::fprintf(stderr, "dorv-cli: %s\n", NotRelistedText(result.FoldersNotRelisted).c_str());
  }
  if (result.Written) {
    ReportFacts(request.ReadFacts || request.MakeThumbnails, result.FilesWithFacts,
                result.FactsProblems, result.FactsStoreError);
  }
  const std::string unread = UnreadItemsReport(result.RootPath, result.Unread, result.Skipped);
  if (!unread.empty()) std::fprintf(stderr, "dorv-cli: %s\n", unread.c_str());
  // A dry run skips hashing even with --hash. Otherwise the hashing's status becomes the
  // command's.
  if (result.Written && options.Switch("hash")) {
    return HashCataloguedMedia(context, base, result.Record.Name, result.RootPath);
  }
  // Unread items and folders not relisted are only reported; they don't alter the exit status.
  return kExitDone;
}

}  // namespace dorv::cli
