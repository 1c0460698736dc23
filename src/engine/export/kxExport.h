// Exports: a search's hits, a media or a whole catalog written as CSV, JSON Lines or a
// self-contained HTML report, the same for the command line and for the windows.
//
//   CSV         a header line, then one record a line (RFC 4180: CRLF, fields with commas,
//               quotes or line breaks quoted); sizes in bytes, dates "YYYY-MM-DD HH:MM"
//   JSON Lines  one object a line (kxResultExport.h for the keys of an entry or a hit,
//               kxMediaJson.h for a media)
//   HTML        one page with its style inside, nothing to fetch, printable: for medias, a
//               heading per media with its record, then its folders, each with the bytes,
//               files and folders below it; for a search, a table of the hits
//
// A media's CSV and JSON Lines list its entries, folders before their contents, in the
// contents file's order: name, size (empty or null for a folder), is_folder, media, path
// (the folder holding the entry, '\' between names, ending in '\'; empty for the root),
// modified, catalog. The JSON Lines of a media start with the media's own object (kind
// "media"); entries have kind "entry".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

enum class TkxExportFormat { Csv, JsonLines, Html };

// "csv", "json" (or "jsonl"), "html", in any case; nothing for another name.
std::optional<TkxExportFormat> ExportFormatByName(std::string_view name);
// The usual file extension, with its dot: ".csv", ".jsonl", ".html".
const char* ExportExtension(TkxExportFormat format);

// One media to export: the catalog's path name ("Catalogs\Music"), its base path on disk
// and the media's record (read from the catalog's media table).
struct TkxExportMedia {
  std::string Catalog, BasePath;
  MediaRecord Record;
};

// The medias' export. Reads each catalog's files; raises the damage error or EInOutError
// for a catalog that cannot be read (nothing is half written: the text is returned whole).
std::string ExportMedias(const std::vector<TkxExportMedia>& medias, TkxExportFormat format,
                         std::string_view title);

// The hits of a search (result lines) in the order given by rows (indexes into lines), or
// in their own order when rows is null.
std::string ExportResults(const TMoxLines& lines, const std::vector<size_t>* rows,
                          TkxExportFormat format, std::string_view title);

// text with &, <, >, " and ' written as entities; text that is not UTF-8 converted as the
// program shows it.
std::string HtmlText(std::string_view text);

}  // namespace dorv
