// Rebuilding name indexes in the background: a front end that has just
// searched catalogs sequentially because their indexes were missing, stale or
// damaged hands them here, and the next search of them is answered by the
// index.
#pragma once

#include <vector>

#include "search/kxCatalogSearch.h"

namespace dorv {

// Queues the catalogs whose index is Missing, Stale or Damaged (none when
// indexes are off) and returns at once. One worker thread of the engine
// rebuilds them one after the other (RebuildNameIndex); a catalog already
// waiting is not queued twice, and one that cannot be indexed is skipped (a
// missing or damaged catalog reports its error when it is searched). When the
// program ends, the rebuild under way is finished and the others dropped.
void RebuildIndexesInBackground(const std::vector<TCatalogRef>& catalogs);

// Waits until the queue is empty and no rebuild is under way.
void WaitForBackgroundRebuilds();

}  // namespace dorv
