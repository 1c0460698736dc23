// Writing a catalog's name index (the format: kxNameIndex.h): after every
// change of the catalog (on the background worker, kxIndexRebuilds.h), or on
// demand (dorv-cli index).
#pragma once

#include <cstdint>
#include <string>

#include "engine/search/kxNameIndex.h"
#include "engine/store/kxFileSystem.h"

namespace dorv {

struct TNameIndexBuilt {
  int64_t Entries = 0;
  int64_t Trigrams = 0;
  int64_t Bytes = 0;  // size of the index file
};

// Builds the index of the catalog as the last committed change left it and
// replaces the index file with it (temporary file, fsync, rename), holding
// the writer lock (taken here; a writer that holds it already goes on). Runs
// whatever the setting says. Raises EkxError as the search does for a
// missing or damaged catalog, EInOutError when the file cannot be written;
// an index that was there stays as it was. Safe to run on a worker thread
// while other threads search.
TNameIndexBuilt RebuildNameIndex(const std::string& basePath, IkxFileSystem& fs = RealFileSystem());

}  // namespace dorv
