// dorv-cli duplicates and unique: the same files across medias, and the files
// that have no second copy.
//
//   dorv-cli duplicates NODE [--by name,size|name,size,time|content] [--min-size SIZE] [--tsv]
//   dorv-cli unique NODE [--media MEDIA] [--tsv]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/export/kxResultExport.h"
#include "engine/search/MoxTable.h"
#include "engine/search/kxContentDuplicates.h"
#include "engine/search/kxDuplicates.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSingleCopies.h"
#include "engine/search/kxSizeText.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDateText.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::cli {

namespace {

// Turns a catalog node into two reports: files that occur more than once, and files that occur a
// single time. Both commands parse their options into one TCopiesArgs, resolve the node to its
// catalogs, let the engine build the report and format its lines as table rows or as JSON. Rows
// and JSON go to the context's output, while totals go to stderr, so that piped output holds data
// only. The exit code tells whether anything was found.
struct TCopiesArgs {
  std::string node;
  bool tsv = false, json = false;
  TDuplicateOptions duplicates;
  // Set by --by content, which runs a different engine search; of duplicates only MinSize then
  // counts.
  bool byContent = false;
  std::string media;
  // Kept apart from media, so that an option given with an empty value still filters instead of
  // passing for no filter.
  bool haveMedia = false;
};

// Serves both commands. Bad values throw ECliUsage here, before any catalog is loaded.
TCopiesArgs ParseCopiesArgs(const CliOptions& options) {
  TCopiesArgs parsed;
  // at() throws std::out_of_range when no node was given, where operator[] would be undefined
  // behaviour.
  parsed.node = NormalizeCatalogPath(options.args.at(0));
  parsed.tsv = options.Switch("tsv");
  parsed.json = options.Switch("json");
  if (parsed.tsv && parsed.json) throw ECliUsage("--tsv and --json exclude each other");
  if (options.Has("by")) {
    const std::string rule = options.Value("by");
    // The rule is compared as a whole and not split at its commas, so "size,name" is refused.
    if (SameTextAscii(rule, "name,size")) {
      parsed.duplicates.Rule = TDuplicateRule::NameSize;
    } else if (SameTextAscii(rule, "name,size,time")) {
      parsed.duplicates.Rule = TDuplicateRule::NameSizeTime;
    } else if (SameTextAscii(rule, "content")) {
      parsed.byContent = true;
    } else {
      throw ECliUsage("--by takes one of: name,size, name,size,time, content");
    }
  }
  if (options.Has("min-size")) {
    const std::string text = options.Value("min-size");
    const auto bytes = ParseSizeWithSuffix(text);
    if (!bytes) throw ECliUsage("--min-size takes a size such as 700, 512K, 1.5M or 2G: " + text);
    parsed.duplicates.MinSize = *bytes;
  }
  parsed.haveMedia = options.Has("media");
  parsed.media = options.Value("media");
  return parsed;
}

// The tree is loaded before the lookup. An unknown path throws instead of giving an empty list, so
// a mistyped node cannot pass for one without results.
std::vector<TCatalogRef> NodeCatalogs(CliContext& context, const std::string& nodePath) {
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* node = root.FindByPathName(nodePath);
  if (node == nullptr) throw EkxError("Catalog not found: " + nodePath);
  return CatalogsOf(*node);
}

// Tabs and line breaks would break a line of output.
std::string OneField(std::string text) {
  // Each character is replaced by one blank, so "a\tb" becomes "a b" and the length stays the
  // same.
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). "é" is C3 A9: C3 counts, A9
// does not, so the width is 1 where size() would give 2.
size_t DisplayWidth(const std::string& text) {
  size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

// Rows of cells as tab-separated lines, or in columns padded to their widest
// cell (the columns in rightAligned padded on the left).
void PrintRows(std::FILE* out, const std::vector<std::vector<std::string>>& rows, bool tsv,
               std::initializer_list<size_t> rightAligned) {
  // Stays empty for TSV, whose branch below never reads it.
  std::vector<size_t> widths;
  if (!tsv) {
    for (const auto& row : rows) {
      widths.resize(std::max(widths.size(), row.size()), 0);
      for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
  }
  std::string line;
  for (const auto& row : rows) {
    line.clear();
    for (size_t c = 0; c < row.size(); ++c) {
      if (tsv) {
        line += (c > 0 ? "\t" : "") + row[c];
        continue;
      }
      if (c > 0) line += "  ";
      // Cannot wrap below zero, as widths holds the maximum over the same rows. With a width of 5
      // the cell "42" gets 3 blanks, on the left in a right-aligned column.
      const size_t pad = widths[c] - DisplayWidth(row[c]);
      const bool right =
          std::find(rightAligned.begin(), rightAligned.end(), c) != rightAligned.end();
      if (right) line.append(pad, ' ');
      line += row[c];
      if (!right) line.append(pad, ' ');
    }
    // Drops the padding after the last cell. TSV lines are left alone, since a blank at their end
    // belongs to the cell.
    if (!tsv) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

// TSV gets the exact byte count, which a program can add up or sort.
std::string SizeCell(int64_t bytes, bool tsv) {
  return tsv ? std::to_string(bytes) : FormatByteSize(bytes);
}

}  // namespace

int RunDuplicates(CliContext& context) {
  const TCopiesArgs args = ParseCopiesArgs(context.Options());
  size_t notHashed = 0;
  TDuplicateReport report;
  if (args.byContent) {
    // This search takes no rule, just the smallest size, and wraps the common report together with
    // a count of the files it left out. Moving the report out lets the code below treat both
    // searches alike.
    TContentDuplicateReport byContent =
        FindContentDuplicates(NodeCatalogs(context, args.node), args.duplicates.MinSize);
    report = std::move(byContent.Report);
    notHashed = byContent.NotHashed;
  } else {
    report = FindDuplicates(NodeCatalogs(context, args.node), args.duplicates);
  }

  std::vector<std::vector<std::string>> rows;
  std::string json;
  rows.reserve(report.Lines.size());
  for (size_t g = 0; g < report.Groups.size(); ++g) {
    const TDuplicateGroup& group = report.Groups[g];
    for (uint32_t i = group.First; i < group.First + group.Count; ++i) {
      TkxResultFields f;
      SplitResultLine(report.Lines[i], f);
      if (args.json) {
        // Groups are numbered from 1, as in the first column of the rows.
        json += ResultJson(f, int64_t(g + 1));
        continue;
      }
      rows.push_back({std::to_string(g + 1), OneField(std::string(f.Name)),
                      SizeCell(group.Size, args.tsv), OneField(std::string(f.Media)),
                      OneField(std::string(f.Folder)), OneField(std::string(f.Catalog))});
    }
  }
  // With --json rows is empty, otherwise json is, so just one of these two writes produces output.
  PrintRows(context.Out(), rows, args.tsv, {0, 2});
  std::fwrite(json.data(), 1, json.size(), context.Out());
  std::fprintf(stderr, "Groups: %s\nFiles: %s\nReclaimable: %s\n",
               GroupThousands(std::to_string(report.Groups.size())).c_str(),
               GroupThousands(std::to_string(report.Lines.size())).c_str(),
               FormatByteSize(report.Reclaimable).c_str());
  if (args.byContent) {
    std::fprintf(stderr, "Not hashed (left out): %s files\n",
                 GroupThousands(std::to_string(notHashed)).c_str());
  }
  return report.Groups.empty() ? kExitNothingFound : kExitDone;
}

int RunUnique(CliContext& context) {
  const TCopiesArgs args = ParseCopiesArgs(context.Options());
  const TSingleCopyReport report = FindSingleCopies(NodeCatalogs(context, args.node));
  // Media names compare as the search compares them; blanks that pad a name
  // in the catalog are not part of it.
  const std::string wanted = CopyNameKey(TrimSpaces(args.media));
  // One test for three uses: whether the media exists, which lines are listed and which shares are
  // printed.
  auto chosen = [&](std::string_view media) {
    return !args.haveMedia || CopyNameKey(media) == wanted;
  };
  // Looks in the report's medias and not in its lines, so a known media without single copies ends
  // as nothing found and not as an error.
  if (args.haveMedia && std::none_of(report.Medias.begin(), report.Medias.end(),
                                     [&](const TMediaCopyShare& m) { return chosen(m.Media); })) {
    throw EkxError("Media not found: " + args.media);
  }

  TMoxTable table;
  SetupResultTable(table);
  // The table gets a pointer, so report must outlive it. Row r is read below together with
  // report.Lines[r], so the table's order must stay that of the lines.
  table.SetLines(&report.Lines);
  std::vector<std::vector<std::string>> rows;
  std::string json;
  int64_t files = 0, bytes = 0;
  for (int r = 0; r < table.RowCount(); ++r) {
    if (!chosen(table.GetFieldText(3, r))) continue;
    TkxResultFields f;
    SplitResultLine(report.Lines[size_t(r)], f);
    const int64_t size = UnpackNumber(f.Size);
    ++files;
    // The sum stops at INT64_MAX instead of overflowing: with 10 bytes left below the limit, a
    // size of 20 sets it to the limit.
    bytes = size > INT64_MAX - bytes ? INT64_MAX : bytes + size;
    if (args.json) {
      json += ResultJson(f);
      continue;
    }
    rows.push_back({OneField(table.GetFieldText(0, r)), SizeCell(size, args.tsv),
                    OneField(table.GetFieldText(3, r)), OneField(table.GetFieldText(4, r)),
                    DosMinuteText(UnpackNumber(f.Time)), OneField(table.GetFieldText(6, r))});
  }
  PrintRows(context.Out(), rows, args.tsv, {1});
  std::fwrite(json.data(), 1, json.size(), context.Out());

  std::fprintf(stderr, "Single copies: %s files, %s\n",
               GroupThousands(std::to_string(files)).c_str(), FormatByteSize(bytes).c_str());
  for (const TMediaCopyShare& m : report.Medias) {
    if (!chosen(m.Media)) continue;
    std::fprintf(stderr, "%s (%s): %d%% of %s has a copy elsewhere (%s of %s files)\n",
                 m.Media.c_str(), m.Catalog.c_str(), m.CopiedPercent(),
                 FormatByteSize(m.Bytes).c_str(),
                 GroupThousands(std::to_string(m.CopiedFiles)).c_str(),
                 GroupThousands(std::to_string(m.Files)).c_str());
  }
  // Counts the lines that passed the media filter, so the code answers for the chosen media alone.
  return files == 0 ? kExitNothingFound : kExitDone;
}

}  // namespace dorv::cli
