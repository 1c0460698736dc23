// dorv-cli search: the search window's searches from the command line.
//
//   dorv-cli search [OPTIONS] NODE WORDS... [--add [OPTIONS] WORDS...]
//                                           [--filter [OPTIONS] WORDS...]...
//
// NODE is a catalog or a catalog folder. The words of a step are joined by
// blanks into the text the user would type into the search box, so a shell
// argument "two words" gives two words; quote them for the program too
// ('"two words"') to keep them together. Step options start from those of the
// step before (the window's boxes keep their state between actions) and
// change them for that step and the ones after it. Output options may stand
// anywhere.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliSearchOutput.h"
#include "engine/search/MoxTable.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSizeText.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::cli {

namespace {

struct TCliSearch {
  std::string node;
  std::vector<TSearchStep> steps;
  bool tsv = false, json = false;
  int sortColumn = -1;
  bool descending = false;
};

// Returns the position of value in names, compared without regard to ASCII case, and that number
// is stored in the step. The order of the caller's list is therefore part of the meaning: with
// "equal, contains, starts, ends", "contains" gives 1. A value outside the list raises ECliUsage
// naming the choices.
uint8_t Choice(const std::string& option, const std::string& value,
               std::initializer_list<const char*> names) {
  uint8_t i = 0;
  for (const char* name : names) {
    if (SameTextAscii(value, name)) return i;
    ++i;
  }
  std::string list;
  for (const char* name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  throw ECliUsage(option + " takes one of: " + list);
}

// The parsed items in their order: step options change the step being read, --add and
// --filter start the next one, the other options hold for the whole search.
TCliSearch ParseSearch(const std::vector<CliItem>& items) {
  TCliSearch search;
  TSearchStep step;  // the step being read: New first
  bool haveNode = false;
  bool stepHasWords = false;
  auto closeStep = [&](const std::string& next) {
    if (!stepHasWords && step.Options.Limits.Empty()) {
      if (step.Action != TSearchAction::New) throw ECliUsage("no words before " + next);
      throw ECliUsage(haveNode ? "search: missing WORDS" : "search: missing NODE WORDS");
    }
    search.steps.push_back(step);
    step.Text.clear();
    step.Options.Limits = {};
    stepHasWords = false;
  };
  for (const CliItem& item : items) {
    if (item.option.empty()) {
      if (!haveNode) {
        search.node = NormalizeCatalogPath(item.value);
        haveNode = true;
        continue;
      }
      step.Text += (stepHasWords ? " " : "") + item.value;
      stepHasWords = true;
      continue;
    }
    const std::string arg = "--" + item.option;
    const std::string& value = item.value;
    if (arg == "--add" || arg == "--filter") {
      if (!haveNode) throw ECliUsage("search: missing NODE WORDS before " + arg);
      closeStep(arg);
      step.Action = arg == "--add" ? TSearchAction::Add : TSearchAction::Filter;
    } else if (arg == "--dirs") {
      step.Options.Dirs = true;
      step.Options.Files = false;
    } else if (arg == "--files") {
      step.Options.Dirs = false;
      step.Options.Files = true;
    } else if (arg == "--all") {
      step.Options.Dirs = step.Options.Files = true;
    } else if (arg == "--dont") {
      step.Options.Dont = true;
    } else if (arg == "--do") {
      step.Options.Dont = false;
    } else if (arg == "--pos") {
      step.Options.Position = Choice(arg, value, {"equal", "contains", "starts", "ends"});
    } else if (arg == "--field") {
      step.Options.Field = Choice(arg, value, {"name", "path", "media"});
    } else if (arg == "--mode") {
      step.Options.MultiWords = Choice(arg, value, {"normal", "and", "or"});
    } else if (arg == "--exact-accents") {
      step.Options.MatchAccents = true;
    } else if (arg == "--min-size" || arg == "--max-size") {
      const auto bytes = ParseSizeWithSuffix(value);
      if (!bytes) {
        throw ECliUsage(arg + " takes a size such as 1500, 64K, 700M or 4G, not \"" + value + "\"");
      }
      (arg == "--min-size" ? step.Options.Limits.MinSize : step.Options.Limits.MaxSize) = bytes;
    } else if (arg == "--newer" || arg == "--older") {
      const auto day = ParseDay(value);
      if (!day) throw ECliUsage(arg + " takes a date YYYY-MM-DD, not \"" + value + "\"");
      (arg == "--newer" ? step.Options.Limits.From : step.Options.Limits.To) = day;
    } else if (arg == "--kind") {
      const auto kind = SearchKindFromKey(value);
      if (!kind) {
        throw ECliUsage(
            "--kind takes one of: image, audio, video, document, archive, other, "
            "folder");
      }
      step.Options.Limits.Kind = kind;
    } else if (arg == "--regex") {
      try {
        TkxNamePattern check(value);
      } catch (const EkxError& e) {
        throw ECliUsage(e.what());
      }
      step.Options.Limits.Pattern = value;
    } else if (arg == "--tsv") {
      search.tsv = true;
    } else if (arg == "--json") {
      search.json = true;
    } else if (arg == "--sort") {
      search.sortColumn = ResultColumnByName(value);
      if (search.sortColumn < 0) {
        throw ECliUsage("--sort takes one of: name, size, type, media, path, modified, catalog");
      }
    } else if (arg == "--desc") {
      search.descending = true;
    }
  }
  if (search.descending && search.sortColumn < 0) throw ECliUsage("--desc needs --sort");
  if (search.tsv && search.json) throw ECliUsage("--tsv and --json exclude each other");
  closeStep("the end");
  return search;
}

}  // namespace

void CheckSearchArgs(const CliOptions& options) { ParseSearch(options.items); }

int RunSearch(CliContext& context) {
  TCliSearch search = ParseSearch(context.Options().items);
  TkxCatFolder& root = context.ReadingProgram().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* node = root.FindByPathName(search.node);
  if (node == nullptr) throw EkxError("Catalog not found: " + search.node);

  TSearchRequest request;
  request.Catalogs = CatalogsOf(*node);
  request.Steps = search.steps;
  TSearchRun run = RunSearchRequest(request);

  const TkxMessages messages;  // English: the command line has no language choice
  if (run.Lines.empty()) {
    std::fprintf(stderr, "%s\n", messages.Text(msg::SNoMatchFound).c_str());
    return kExitNothingFound;
  }

  const size_t rows = run.Lines.size();
  std::vector<size_t> order;
  if (search.sortColumn >= 0) {
    TMoxTable table;
    // Without the desktop's file types, the type of a result is its extension:
    // --sort type groups the files by kind all the same.
    SetupResultTable(table, [](TMoxField&, int row, TMoxTable& t, std::string& text) {
      if (t.GetFieldText(1, row) == "<DIR>") return;
      text = UpperCaseAscii(ExtractFileExt(t.GetFieldText(0, row)));
    });
    table.SetLines(&run.Lines);
    order.reserve(rows);
    if (search.sortColumn == ResultColumnByName("name")) {
      // Names sort in natural order ("IMG 2" before "IMG 10", "Über" beside
      // "uber").
      std::vector<std::string> names(rows);
      for (int r = 0; r < table.RowCount(); ++r) {
        order.push_back(table.LineOfRow(r));
        names[order.back()] = table.GetFieldText(0, r);
      }
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = CompareNamesNatural(names[a], names[b]);
        return search.descending ? c > 0 : c < 0;
      });
    } else {
      table.SortBy(search.sortColumn);
      if (search.descending) table.SetIndexOrder(ioDescend);
      for (int r = 0; r < table.RowCount(); ++r) order.push_back(table.LineOfRow(r));
    }
  }
  if (!WriteSearchHits(context.Out(), run.Lines, search.sortColumn >= 0 ? &order : nullptr,
                       search.json  ? THitsForm::Json
                       : search.tsv ? THitsForm::Tsv
                                    : THitsForm::Columns)) {
    throw EkxError(std::string("cannot write the output: ") + std::strerror(errno));
  }

  std::fprintf(
      stderr, "%s: %s\n%s: %s\n%s\n", messages.Text(msg::STotalMatches).c_str(),
      GroupThousands(std::to_string(rows)).c_str(), messages.Text(msg::STotalSize).c_str(),
      FormatByteSize(run.TotalSize).c_str(),
      FormatMessageText(messages.Text(msg::SSearchedTime), {ElapsedText(run.ElapsedSeconds)})
          .c_str());
  return 0;
}

}  // namespace dorv::cli
