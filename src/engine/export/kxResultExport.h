// Result lines (the hits of a search, the files of a duplicates or single-copies report)
// as the text of an export: one JSON object a line, or one CSV record a line.
//
// JSON keys: name, size (bytes; null for a folder), is_folder, media, path (the folder on
// the media, '\' between names, ending in '\'), modified (ISO 8601 with the local offset;
// null when the entry has no date), catalog, and group when the caller numbers groups.
// CSV: the same fields in that order under a header line, RFC 4180 quoting, sizes in bytes
// (empty for a folder), dates as people read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/kxCatalogLines.h"

namespace dorv {

// group 0: none.
std::string ResultJson(const TkxResultFields& fields, int64_t group = 0);

// The CSV header and records; group 0 leaves the group column out.
std::string ResultCsvHeader(bool withGroup = false);
std::string ResultCsv(const TkxResultFields& fields, int64_t group = 0);

// One CSV field: quoted when it holds a comma, a quote or a line break; inner quotes
// doubled. Text that is not UTF-8 is converted as the program shows it.
std::string CsvField(std::string_view text);

}  // namespace dorv
