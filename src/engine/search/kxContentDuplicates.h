// Duplicates by content: the files of a catalog, a catalog folder or all
// catalogs whose content hashes (engine/hashes/kxHashStore.h) and sizes are
// equal, whatever their names, medias and catalogs. Only files outside
// archives have hashes; a file whose entry has no hash for its size and time
// is left out and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxDuplicates.h"

namespace dorv {

struct TContentDuplicateReport {
  // As name-and-size duplicates have it: result lines group after group,
  // largest reclaimable bytes first.
  TDuplicateReport Report;
  size_t Hashed = 0;     // files of at least minSize with a hash
  size_t NotHashed = 0;  // files of at least minSize without one
};

// Raises the errors of a damaged or missing catalog, of a side store that
// cannot be read, before anything is returned. control's StopRequested is
// asked between medias (Stopped, no groups).
TContentDuplicateReport FindContentDuplicates(const std::vector<TCatalogRef>& catalogs,
                                              int64_t minSize, const TSearchControl& control = {});

}  // namespace dorv
