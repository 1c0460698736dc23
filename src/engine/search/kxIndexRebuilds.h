// Rebuilding name indexes in the background: after a writer's change, and
// when a front end has just searched catalogs sequentially because their
// indexes were missing, stale or damaged; the next search of them is answered
// by the index.
#pragma once

#include <string>
#include <vector>

#include "engine/search/kxCatalogSearch.h"

namespace dorv {

// Queues the catalogs whose index is Missing, Stale or Damaged (none when
// indexes are off) and returns at once. One worker thread of the engine
// rebuilds them one after the other (RebuildNameIndex); a catalog already
// waiting is not queued twice, and one that cannot be indexed is skipped (a
// missing or damaged catalog reports its error when it is searched). When the
// program ends, the rebuild under way is finished and the others dropped.
void RebuildIndexesInBackground(const std::vector<TCatalogRef>& catalogs);

// The store's post-commit hook (SetCatalogCommittedHook, kxCatalogHooks.h),
// which TkxProgram installs: once a writer's change of the catalog is
// committed, the index, stale now, is rebuilt on the same worker, so the
// writer's caller waits only for the catalog (a search meanwhile reads the
// catalog sequentially, with the same answer). Nothing when indexes are off.
void RefreshIndexInBackground(const std::string& basePath);

// Waits until the queue is empty and no rebuild is under way.
void WaitForBackgroundRebuilds();

// Before the store moves or deletes the files of a catalog (path its base
// path) or of every catalog in a folder (path the folder), its leaving hook
// (SetCatalogsLeavingHook, kxCatalogHooks.h), installed as soon as a rebuild
// can be queued, drops their waiting rebuilds and waits for one of them under
// way, so that no index is written where a catalog no longer is. A stale or
// missing index is rebuilt wherever the catalog is next searched.

}  // namespace dorv
