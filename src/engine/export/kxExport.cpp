/*
 * Turns media or result lines into one string of CSV, JSON lines or an HTML page, built up in
 * memory and returned to the caller. For media, the catalog is read first: ListMedia gathers the
 * folders and entries of one media and sums up its folders, and only then is that media's text
 * appended. CSV and JSON lines write one record per entry, while HTML writes a section per media
 * with a table of folder totals. Result lines skip the catalog and are split straight into fields.
 * Both ways share the same field struct and record writers, and the page start, which needs
 * kPageEnd appended after the body.
 */
#include "engine/export/kxExport.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/export/kxJsonLine.h"
#include "engine/export/kxMediaJson.h"
#include "engine/export/kxResultExport.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxDateText.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaTypes.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// The style of both reports: plain on screen, no colours lost on paper, a media a page.
constexpr const char* kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em}"
    "h1{font-size:14pt}h2{font-size:12pt;margin-top:1.5em}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{border-bottom:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}"
    "td.n,th.n{text-align:right;white-space:nowrap}"
    "dl{display:grid;grid-template-columns:max-content auto;gap:0 1em}dt{font-weight:bold}"
    "dd{margin:0}"
    "@media print{body{margin:0}section{page-break-after:always}"
    "section:last-child{page-break-after:auto}thead{display:table-header-group}}";

std::string PageStart(std::string_view title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         HtmlText(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
         HtmlText(title) + "</h1>\n";
}

const char* const kPageEnd = "</body>\n</html>\n";

// The text is escaped here, so callers pass it raw: "<DIR>" shows as those characters and does not
// become a tag. A number cell gets the class the style aligns right and keeps on one line.
std::string Cell(std::string_view text, bool number = false) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + HtmlText(text) + "</td>";
}

// One entry of a media as a result line's fields.
TkxResultFields EntryFields(const TkxEntryLine& entry, std::string_view folder,
                            std::string_view media, std::string_view catalog) {
  TkxResultFields f;
  f.Name = entry.Name;
  f.Time = entry.Time;
  f.Size = entry.Size;
  f.Folder = folder;
  f.Media = media;
  f.Catalog = catalog;
  return f;
}

// What a folder holds at any depth; an archive counts as one file of its own size.
struct TFolderTotals {
  // The folder itself is not in its own folder count, only the folders below it.
  int64_t bytes = 0, files = 0, folders = 0;
};

// Every folder of a media (not those inside archives) in the tree file's order, with
// what it holds, and every entry, for the writers below.
struct TMediaListing {
  struct Folder {
    std::string path;  // "" for the root, "Data\Photos" below it
    std::vector<TkxEntryLine> entries;
    bool inArchive = false;
    // Stays zero for folders inside archives, which the summing skips.
    TFolderTotals totals;
  };
  std::vector<Folder> folders;
};

// Works in two passes: the first reads every folder block and marks those inside archives, the
// second sums. The sums wait because a folder's total needs blocks that come later in the tree.
TMediaListing ListMedia(const TkxExportMedia& media) {
  // Archives are told by the blocks that list their contents: no plug-in is needed.
  const TkxExtensionClassifier noArchives;
  // Opened anew for each media from its own base path, so one export can mix media of several
  // catalogs.
  TkxCatalogBase catalogBase(noArchives);
  catalogBase.SetBaseName(media.BasePath);
  catalogBase.VerifySections();
  const MediaRecord& r = media.Record;
  TStringList paths;
  std::vector<int64_t> offsets;
  catalogBase.ReadTreeLines(r.TreStart, r.TreEnd, paths, offsets);
  TMediaListing listing;
  std::set<std::string> archives;  // paths of archive files: their blocks list contents
  std::map<std::string, size_t> byPath;
  for (size_t i = 0; i < paths.size(); ++i) {
    const int64_t start = offsets[i];
    // A folder block must start after CatStart and at most one past CatEnd: with 100 and 500,
    // offsets 101 to 501 pass, while 100 and 502 throw. The end is widened before 1 is added, so
    // the sum cannot overflow. The throw ends the whole export with no partial text.
    if (start <= r.CatStart || start > int64_t(r.CatEnd) + 1) {
      throw CatalogDamage(catalogBase.TreFileName(), "the tree file places folder \"" + paths[i] +
                                                         "\" outside media \"" + r.Name + "\"");
    }
    TMediaListing::Folder folder;
    folder.path = paths[i];
    // A block whose path equals a file seen earlier lists that file's contents, and so does
    // everything below it. The added backslash keeps "a.zip2" from matching "a.zip". This relies
    // on the folder holding the file coming before the file's own block in the tree.
    for (const std::string& p = folder.path; const auto& a : archives) {
      if (p == a || p.rfind(a + '\\', 0) == 0) folder.inArchive = true;
    }
    for (const std::string& line : catalogBase.ListFolder(int32_t(start), r.CatEnd)) {
      folder.entries.push_back(ReadEntryLine(line));
      const TkxEntryLine& e = folder.entries.back();
      if (!e.IsFolder()) {
        // Every file goes in, archive or not; a file without a block of its own simply never
        // matches a folder path.
        archives.insert(folder.path.empty() ? e.Name : folder.path + '\\' + e.Name);
      }
    }
    // Must come before the push: the current size is the index this folder is about to get, and
    // its path is moved away after.
    byPath.emplace(folder.path, listing.folders.size());
    listing.folders.push_back(std::move(folder));
  }
  // Each folder's own entries, then added to every folder above it.
  for (TMediaListing::Folder& folder : listing.folders) {
    // Contents of an archive are left out, or its bytes would count twice: once as the file and
    // again unpacked.
    if (folder.inArchive) continue;
    TFolderTotals own;
    for (const TkxEntryLine& e : folder.entries) {
      if (e.IsFolder()) {
        ++own.folders;
      } else {
        ++own.files;
        own.bytes += UnpackNumber(e.Size);
      }
    }
    std::string path = folder.path;
    // Adds the folder's own counts to itself and each folder above it. Two files of 10 and 20
    // bytes in "Data\Photos" add 30 bytes and 2 files to "Data\Photos", then "Data", then the root
    // "". The test for the empty path follows the adding, so the root gets its share before the
    // loop ends. A parent without a block is passed over and the climb goes on.
    while (true) {
      auto it = byPath.find(path);
      if (it != byPath.end()) {
        TFolderTotals& t = listing.folders[it->second].totals;
        t.bytes += own.bytes;
        t.files += own.files;
        t.folders += own.folders;
      }
      if (path.empty()) break;
      const size_t cut = path.rfind('\\');
      path = cut == std::string::npos ? std::string() : path.substr(0, cut);
    }
  }
  return listing;
}

// Entries carry their folder with a closing backslash, "Data\" for "Data", while the root stays
// empty.
std::string FolderField(const std::string& path) { return path.empty() ? path : path + '\\'; }

void MediaHtml(const TkxExportMedia& media, const TMediaListing& listing, std::string& out) {
  const MediaRecord& r = media.Record;
  out += "<section>\n<h2>" + HtmlText(r.Name) + "</h2>\n<dl>";
  auto item = [&](const char* label, const std::string& value) {
    out += std::string("<dt>") + label + "</dt><dd>" + HtmlText(value) + "</dd>";
  };
  item("Catalog", media.Catalog);
  item("Type", r.MediaTypeText.empty() ? MediaTypeName(r.MediaType) : r.MediaTypeText);
  item("Label", r.VolumeLabel);
  item("Serial number", r.SerialNumber);
  item("Added", MinuteText(PartsFromDateTime(r.DateAdded)));
  item("Size", FormatByteSize(r.Size) + " (" + GroupThousands(std::to_string(r.Size)) + " bytes)");
  item("Folders", GroupThousands(std::to_string(r.Folders)));
  item("Files", GroupThousands(std::to_string(r.Files)));
  if (!r.Comments.empty()) item("Comments", r.Comments);
  out +=
      "</dl>\n<table>\n<thead><tr><th>Folder</th><th class=\"n\">Size</th>"
      "<th class=\"n\">Bytes</th><th class=\"n\">Files</th><th class=\"n\">Folders</th></tr>"
      "</thead>\n<tbody>\n";
  for (const TMediaListing::Folder& folder : listing.folders) {
    if (folder.inArchive) continue;
    // Depth sets the indent: the root is 0 and gets 6px, "Data" is 1 and gets 22px, "Data\Photos"
    // is 2 and gets 38px.
    const size_t depth = folder.path.empty()
                             ? 0
                             : size_t(std::count(folder.path.begin(), folder.path.end(), '\\')) + 1;
    // For a folder directly under the root rfind gives npos, and npos + 1 wraps to 0, so the whole
    // path is the name. The root has no name of its own and shows the media's.
    const std::string name =
        folder.path.empty() ? r.Name : folder.path.substr(folder.path.rfind('\\') + 1);
    out += "<tr><td style=\"padding-left:" + std::to_string(6 + depth * 16) + "px\">" +
           HtmlText(name) + "</td>" + Cell(FormatByteSize(folder.totals.bytes), true) +
           Cell(GroupThousands(std::to_string(folder.totals.bytes)), true) +
           Cell(GroupThousands(std::to_string(folder.totals.files)), true) +
           Cell(GroupThousands(std::to_string(folder.totals.folders)), true) + "</tr>\n";
  }
  out += "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::optional<TkxExportFormat> ExportFormatByName(std::string_view name) {
  if (SameTextAscii(std::string(name), "csv")) return TkxExportFormat::Csv;
  // Both names choose the same format, whose extension is .jsonl either way.
  if (SameTextAscii(std::string(name), "json") || SameTextAscii(std::string(name), "jsonl")) {
    return TkxExportFormat::JsonLines;
  }
  if (SameTextAscii(std::string(name), "html")) return TkxExportFormat::Html;
  return std::nullopt;
}

const char* ExportExtension(TkxExportFormat format) {
  switch (format) {
    case TkxExportFormat::Csv:
      return ".csv";
    case TkxExportFormat::JsonLines:
      return ".jsonl";
    case TkxExportFormat::Html:
      return ".html";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new format is not handled.
  return "";
}

// Text that is already valid UTF-8 is kept as it is, and only other bytes go through NameToUtf8.
// Quotes are escaped too, so the result also fits inside an attribute value.
std::string HtmlText(std::string_view text) {
  const std::string utf8 = IsValidUtf8(text) ? std::string(text) : NameToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters, line breaks and tabs included, become spaces, so a comment of
        // several lines runs on as one. Without the cast, bytes of 0x80 and up would be negative
        // where char is signed, and UTF-8 letters would turn into spaces.
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return out;
}

std::string ExportMedias(const std::vector<TkxExportMedia>& medias, TkxExportFormat format,
                         std::string_view title) {
  std::string out;
  if (format == TkxExportFormat::Csv) out = ResultCsvHeader();
  if (format == TkxExportFormat::Html) out = PageStart(title);
  for (const TkxExportMedia& media : medias) {
    const TMediaListing listing = ListMedia(media);
    if (format == TkxExportFormat::Html) {
      MediaHtml(media, listing, out);
      continue;
    }
    if (format == TkxExportFormat::JsonLines) {
      std::string line = MediaJson(media.Record, media.Catalog);
      // Cutting the opening brace lets the kind go in as the first field: {"a":1} becomes
      // {"kind":"media","a":1}. MediaJson must therefore return an object with at least one field,
      // starting at its first character.
      out += "{\"kind\":\"media\"," + line.substr(1);
    }
    // Folders inside archives are written here too, unlike in the HTML table, and folder entries
    // get a record just as files do.
    for (const TMediaListing::Folder& folder : listing.folders) {
      const std::string path = FolderField(folder.path);
      for (const TkxEntryLine& e : folder.entries) {
        const TkxResultFields f = EntryFields(e, path, media.Record.Name, media.Catalog);
        if (format == TkxExportFormat::Csv) {
          out += ResultCsv(f);
        } else {
          out += "{\"kind\":\"entry\"," + ResultJson(f).substr(1);
        }
      }
    }
  }
  if (format == TkxExportFormat::Html) out += kPageEnd;
  return out;
}

std::string ExportResults(const TMoxLines& lines, const std::vector<size_t>* rows,
                          TkxExportFormat format, std::string_view title) {
  std::string out;
  if (format == TkxExportFormat::Csv) out = ResultCsvHeader();
  if (format == TkxExportFormat::Html) {
    out = PageStart(title) +
          "<table>\n<thead><tr><th>Name</th><th class=\"n\">Size</th><th>Media</th>"
          "<th>Path</th><th>Modified</th><th>Catalog</th></tr></thead>\n<tbody>\n";
  }
  // Without rows every line is exported in order. With rows, only the lines they index are, in the
  // order of rows and repeated if an index repeats, so each index must lie within lines. An empty
  // selection still gives the CSV header or an HTML page with an empty table.
  const size_t count = rows ? rows->size() : lines.size();
  for (size_t r = 0; r < count; ++r) {
    TkxResultFields f;
    SplitResultLine(lines[rows ? (*rows)[r] : r], f);
    switch (format) {
      case TkxExportFormat::Csv:
        out += ResultCsv(f);
        break;
      case TkxExportFormat::JsonLines:
        out += ResultJson(f);
        break;
      case TkxExportFormat::Html:
        out += "<tr>" + Cell(f.Name) +
               Cell(f.IsFolder() ? "<DIR>" : GroupThousands(std::to_string(UnpackNumber(f.Size))),
                    true) +
               Cell(f.Media) + Cell(f.Folder) + Cell(DosMinuteText(UnpackNumber(f.Time))) +
               Cell(f.Catalog) + "</tr>\n";
        break;
    }
  }
  if (format == TkxExportFormat::Html) out += std::string("</tbody>\n</table>\n") + kPageEnd;
  return out;
}

}  // namespace dorv
