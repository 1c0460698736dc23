// The hits of dorv-cli search as text: one line per result line, columns
// name, size (or <DIR>), media, path, modified, catalog; aligned in columns
// (sizes right-aligned), tab-separated with the size in bytes, or JSON Lines.
//
// Fields are read in place from the result lines and written through one
// large buffer, so printing a hit costs no string of its own.
#pragma once

#include <cstdio>
#include <vector>

#include "engine/search/MoxLines.h"

namespace dorv::cli {

// Aligned columns for people, tab-separated with sizes in bytes, or JSON Lines
// (kxResultExport.h).
enum class THitsForm { Columns, Tsv, Json };

// Writes the lines in the order given by rows (indexes into lines), or in
// their own order when rows is null. Returns false when writing failed.
bool WriteSearchHits(std::FILE* out, const TMoxLines& lines, const std::vector<size_t>* rows,
                     THitsForm form);

}  // namespace dorv::cli
