// The checks a writer runs on what it builds on, and the damage message.
//
// A writer that changes a damaged catalog may make it worse (an add glued to
// a cut-off last line, a deletion that drops the wrong bytes), so every writer
// first runs CheckCatalogBeforeWrite under the writer lock and refuses a
// damaged catalog, changing nothing.
#pragma once

#include <string>

#include "kxEngine/kxCatalogFiles.h"

namespace dorv {

// Raises EkxError "The catalog is damaged and was left unchanged: <what>"
// followed by CR LF and the file concerned.
[[noreturn]] void RaiseCatalogDamage(const std::string& file, const std::string& what);

// True when a media record's name and the name of a header line (after its
// marker byte) are the same media name.
bool SameMediaName(const std::string& recordName, const std::string& headerName);

// Checks the three files against each other without reading them whole: the
// media table holds whole records; the records' contents and tree ranges
// follow one another from offset 0 to the last byte of each file; each range
// starts with a media header (in the contents file, of the record's name) and
// ends with CR LF. An empty table goes with two empty files. Raises the
// damage message otherwise.
void CheckCatalogBeforeWrite(const TkxCatalogFiles& files);

}  // namespace dorv
