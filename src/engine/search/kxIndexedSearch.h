// Name searches answered from the catalogs' name indexes (kxNameIndex.h)
// alone, for a front end that must answer while the user types, and the
// cheap state of one catalog's index.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxNameIndex.h"
#include "engine/search/kxSearchCriteria.h"

namespace dorv {

// Searches through each catalog's name index only (never the sequential pass): catalogs without a
// usable index are listed in Unindexed (their positions in `catalogs`). Lines as SearchCatalogs
// gives them, in the same order, at most maxHits; Truncated when there were more.
struct TIndexedOutcome {
  TMoxLines Lines;
  bool Truncated = false;
  std::vector<size_t> Unindexed;
};
TIndexedOutcome SearchCatalogsIndexed(const TSearchParametersLists& lists,
                                      const std::vector<TCatalogRef>& catalogs, size_t maxHits,
                                      const TSearchControl& control = {});

// A query the indexes cannot narrow (a list without a name word of three bytes or more, a folder
// size criterion) lists every catalog in Unindexed; so does an index found damaged while it is
// read, and nothing of that catalog is shown.

// The index state of one catalog, cheap (no full read): Ready, Missing, Stale, Damaged, Off
// (setting). Stale: built from another state of the catalog than the one readers see now. Damaged:
// not an index of this version, or its own checksum fails.
TIndexState IndexStateOf(const TCatalogRef& catalog);

}  // namespace dorv
