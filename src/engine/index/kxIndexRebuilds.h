// Rebuilding name indexes in the background: after a writer's change, and
// when a front end has just searched catalogs sequentially because their
// indexes were missing, stale or damaged; the next search of them is answered
// by the index.
#pragma once

#include <string>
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

// What a writer calls once its change of the catalog is committed: the index,
// stale now, is rebuilt on the same worker, so the writer's caller waits only
// for the catalog (a search meanwhile reads the
// catalog sequentially, with the same answer). Nothing when indexes are off.
void RefreshIndexInBackground(const std::string& basePath);

// Waits until the queue is empty and no rebuild is under way.
void WaitForBackgroundRebuilds();

// Drops a waiting rebuild of the catalog and waits for one under way: before
// its files are moved or deleted, so that no index is written where the
// catalog no longer is. A stale or missing index is rebuilt wherever the
// catalog is next searched.
void SettleBackgroundRebuild(const std::string& basePath);

}  // namespace dorv
