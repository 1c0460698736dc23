// dorv-cli export: a catalog (or every catalog of a folder), one media, or the hits of a
// search, written as CSV, JSON Lines or an HTML report by the engine's writers
// (kxExport.h), to standard output or whole to a file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/export/kxExport.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxNames.h"

namespace dorv::cli {

int RunExport(CliContext& context) {
  const CliOptions& options = context.Options();
  const auto format = ExportFormatByName(options.Value("format", "csv"));
  if (!format) throw ECliUsage("--format takes one of: csv, json, html");
  const bool search = options.Has("search");
  if (search && options.args.size() > 1) {
    throw ECliUsage("export: --search exports the hits in NODE; give no MEDIA with it");
  }
  const std::string path = NormalizeCatalogPath(context.Arg(0));
  TkxCatFolder& root = context.ReadingProgram().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* node = root.FindByPathName(path);
  if (node == nullptr) throw EkxError("Catalog not found: " + path);
  const std::vector<TCatalogRef> catalogs = CatalogsOf(*node);

  std::string text;
  if (search) {
    TSearchRequest request;
    request.Catalogs = catalogs;
    request.Steps.push_back(TSearchStep{TSearchAction::New, options.Value("search"), {}});
    const TSearchRun run = RunSearchRequest(request);
    if (run.Lines.empty()) {
      std::fprintf(stderr, "%s\n", TkxMessages().Text(msg::SNoMatchFound).c_str());
      return kExitNothingFound;
    }
    text = ExportResults(run.Lines, nullptr, *format,
                         "Search for " + options.Value("search") + " in " + path);
  } else {
    std::vector<TkxExportMedia> medias;
    TkxMediaBase mediaBase;
    for (const TCatalogRef& catalog : catalogs) {
      mediaBase.SetBaseName(catalog.BasePath);
      const std::vector<MediaRecord> records = mediaBase.ReadAllRecords();
      if (options.args.size() > 1) {
        const int i = FindTypedMedia(records, context.Arg(1));
        if (i >= 0) medias.push_back({catalog.Name, catalog.BasePath, records[size_t(i)]});
        continue;
      }
      for (const MediaRecord& r : records) {
        if (!r.Deleted) medias.push_back({catalog.Name, catalog.BasePath, r});
      }
    }
    if (options.args.size() > 1 && medias.empty()) {
      throw EkxError("Media not found: " + context.Arg(1));
    }
    const std::string title =
        options.args.size() > 1 ? NameToUtf8(medias.front().Record.Name) : path;
    text = ExportMedias(medias, *format, title);
  }
  if (options.Has("output")) {
    // Whole or not at all: a report cut short by a full disk would pass for a short media.
    WriteFileAtomically(options.Value("output"), text);
  } else if (std::fwrite(text.data(), 1, text.size(), context.Out()) != text.size()) {
    throw EkxError(std::string("cannot write the output: ") + std::strerror(errno));
  }
  return kExitDone;
}

}  // namespace dorv::cli
