// Reading a catalog back for comparison: its three files as bytes, and the
// eight counters of a media record in the form the catalog's range totals
// take, so one comparison checks all of them and a failure prints them all.
#pragma once

#include <ostream>
#include <string>

#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv::test {

// The bytes of basePath + ".dat", ".cat" and ".tre"; a missing file throws,
// so it never passes for an empty one.
struct CatalogFiles {
  std::string dat, cat, tre;
  bool operator==(const CatalogFiles&) const = default;
};
CatalogFiles ReadCatalogFiles(const std::string& basePath);
// The three sizes, not a dump of every byte.
void PrintTo(const CatalogFiles& files, std::ostream* out);

// Files, folders, bytes, the archives, their packed bytes and what they hold,
// as the record stores them.
TkxRangeTotals RecordCounters(const MediaRecord& record);

}  // namespace dorv::test

namespace dorv {
// Every counter by name, for failure messages.
void PrintTo(const TkxRangeTotals& totals, std::ostream* out);
}  // namespace dorv
