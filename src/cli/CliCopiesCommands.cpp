// dorv-cli duplicates and unique: the same files across medias, and the files
// that have no second copy.
//
//   dorv-cli duplicates NODE [--by name,size|name,size,time] [--min-size SIZE] [--tsv]
//   dorv-cli unique NODE [--media MEDIA] [--tsv]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/search/MoxTable.h"
#include "engine/search/kxDuplicates.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSingleCopies.h"
#include "engine/search/kxSizeText.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::cli {

const char* const kDuplicatesSummary =
    "files that are the same by name and size on other medias or in other\n"
    "    places; one file a line: group, name, size, media, path, catalog; the\n"
    "    groups with the most bytes to reclaim first, totals on stderr\n"
    "      --by name,size|name,size,time    what makes two files the same\n"
    "                                        (default name,size)\n"
    "      --min-size SIZE                  leave out smaller files; K, M, G\n"
    "                                        (powers of 1024); default 1 byte\n"
    "      --tsv                            tab-separated, size in bytes";
const char* const kUniqueSummary =
    "files found on one media only (no copy of the same name and size on\n"
    "    another media of NODE); one a line: name, size, media, path, modified,\n"
    "    catalog; per media the share of its bytes with a copy elsewhere on stderr\n"
    "      --media MEDIA                    only the files of that media\n"
    "      --tsv                            tab-separated, size in bytes";

namespace {

struct TCopiesArgs {
  std::string node;
  bool tsv = false;
  TDuplicateOptions duplicates;
  std::string media;
  bool haveMedia = false;
};

TCopiesArgs ParseCopiesArgs(const std::vector<std::string>& args, bool duplicates) {
  TCopiesArgs parsed;
  bool haveNode = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw ECliUsage(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--tsv") {
      parsed.tsv = true;
    } else if (duplicates && arg == "--by") {
      const std::string& rule = value();
      if (SameTextAscii(rule, "name,size")) {
        parsed.duplicates.Rule = TDuplicateRule::NameSize;
      } else if (SameTextAscii(rule, "name,size,time")) {
        parsed.duplicates.Rule = TDuplicateRule::NameSizeTime;
      } else {
        throw ECliUsage("--by takes one of: name,size, name,size,time");
      }
    } else if (duplicates && arg == "--min-size") {
      const std::string& text = value();
      const auto bytes = ParseSizeWithSuffix(text);
      if (!bytes) throw ECliUsage("--min-size takes a size such as 700, 512K, 1.5M or 2G: " + text);
      parsed.duplicates.MinSize = *bytes;
    } else if (!duplicates && arg == "--media") {
      parsed.media = value();
      parsed.haveMedia = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw ECliUsage("unknown " + std::string(duplicates ? "duplicates" : "unique") + " option " +
                      arg);
    } else if (!haveNode) {
      parsed.node = NormalizeCatalogPath(arg);
      haveNode = true;
    } else {
      throw ECliUsage("one NODE only: " + arg);
    }
  }
  if (!haveNode) throw ECliUsage("a catalog or catalog folder is needed");
  return parsed;
}

std::vector<TCatalogRef> NodeCatalogs(CliContext& context, const std::string& nodePath) {
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* node = root.FindByPathName(nodePath);
  if (node == nullptr) throw EkxError("Catalog not found: " + nodePath);
  return CatalogsOf(*node);
}

// Tabs and line breaks would break a line of output.
std::string OneField(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

size_t DisplayWidth(const std::string& text) {
  size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

// Rows of cells as tab-separated lines, or in columns padded to their widest
// cell (the columns in rightAligned padded on the left).
void PrintRows(std::FILE* out, const std::vector<std::vector<std::string>>& rows, bool tsv,
               std::initializer_list<size_t> rightAligned) {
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
      const size_t pad = widths[c] - DisplayWidth(row[c]);
      const bool right =
          std::find(rightAligned.begin(), rightAligned.end(), c) != rightAligned.end();
      if (right) line.append(pad, ' ');
      line += row[c];
      if (!right) line.append(pad, ' ');
    }
    if (!tsv) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

std::string SizeCell(int64_t bytes, bool tsv) {
  return tsv ? std::to_string(bytes) : FormatByteSize(bytes);
}

}  // namespace

int RunDuplicates(CliContext& context) {
  const TCopiesArgs args = ParseCopiesArgs(context.Options().args, true);
  const TDuplicateReport report = FindDuplicates(NodeCatalogs(context, args.node), args.duplicates);

  std::vector<std::vector<std::string>> rows;
  rows.reserve(report.Lines.size());
  for (size_t g = 0; g < report.Groups.size(); ++g) {
    const TDuplicateGroup& group = report.Groups[g];
    for (uint32_t i = group.First; i < group.First + group.Count; ++i) {
      TkxResultFields f;
      SplitResultLine(report.Lines[i], f);
      rows.push_back({std::to_string(g + 1), OneField(std::string(f.Name)),
                      SizeCell(group.Size, args.tsv), OneField(std::string(f.Media)),
                      OneField(std::string(f.Folder)), OneField(std::string(f.Catalog))});
    }
  }
  PrintRows(context.Out(), rows, args.tsv, {0, 2});
  std::fprintf(stderr, "Groups: %s\nFiles: %s\nReclaimable: %s\n",
               GroupThousands(std::to_string(report.Groups.size())).c_str(),
               GroupThousands(std::to_string(report.Lines.size())).c_str(),
               FormatByteSize(report.Reclaimable).c_str());
  return 0;
}

int RunUnique(CliContext& context) {
  const TCopiesArgs args = ParseCopiesArgs(context.Options().args, false);
  const TSingleCopyReport report = FindSingleCopies(NodeCatalogs(context, args.node));
  // Media names compare as the search compares them; blanks that pad a name
  // in the catalog are not part of it.
  const std::string wanted = CopyNameKey(TrimSpaces(args.media));
  auto chosen = [&](std::string_view media) {
    return !args.haveMedia || CopyNameKey(media) == wanted;
  };
  if (args.haveMedia && std::none_of(report.Medias.begin(), report.Medias.end(),
                                     [&](const TMediaCopyShare& m) { return chosen(m.Media); })) {
    throw EkxError("Media not found: " + args.media);
  }

  TMoxTable table;
  SetupResultTable(table);
  table.SetLines(&report.Lines);
  std::vector<std::vector<std::string>> rows;
  int64_t files = 0, bytes = 0;
  for (int r = 0; r < table.RowCount(); ++r) {
    if (!chosen(table.GetFieldText(3, r))) continue;
    TkxResultFields f;
    SplitResultLine(report.Lines[size_t(r)], f);
    const int64_t size = UnpackNumber(f.Size);
    ++files;
    bytes = size > INT64_MAX - bytes ? INT64_MAX : bytes + size;
    rows.push_back({OneField(table.GetFieldText(0, r)), SizeCell(size, args.tsv),
                    OneField(table.GetFieldText(3, r)), OneField(table.GetFieldText(4, r)),
                    OneField(table.GetFieldText(5, r)), OneField(table.GetFieldText(6, r))});
  }
  PrintRows(context.Out(), rows, args.tsv, {1});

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
  return 0;
}

}  // namespace dorv::cli
