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
  int64_t Entries = 0;   // entries the index's segments hold
  int64_t Trigrams = 0;  // distinct trigrams of the segments written now
  int64_t Bytes = 0;     // size of the manifest and the segments
  int64_t Segments = 0;  // segments of the index
  int64_t Indexed = 0;   // entries read from the catalog for the segments written now
};

// Brings the index up to the catalog as the last committed change left it,
// holding the writer lock (taken here; a writer that holds it already goes
// on). Segments of the index there that still describe their medias exactly
// (and pass every checksum) are kept; the medias no segment describes (added
// or changed since) get a new segment of their own, read from their sections
// alone; medias gone are dropped from the manifest, their entries skipped.
// Segments are merged when four neighbours are of about one size, when there
// are more than twelve, or when most of one's entries belong to medias gone.
// New segments are written first (temporary file, fsync, rename), then the
// manifest (likewise: the commit point), then the segments no longer named
// are removed. Runs whatever the setting says. Raises EkxError as the search
// does for a missing or damaged catalog, EInOutError when a file cannot be
// written; an index that was there stays as it was. Safe to run on a worker
// thread while other threads search.
TNameIndexBuilt RebuildNameIndex(const std::string& basePath, IkxFileSystem& fs = RealFileSystem());

}  // namespace dorv
