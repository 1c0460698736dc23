// What the store tells the layers above it about a catalog's files: that a
// writer's change is committed, and that the files are about to be moved or
// deleted. A layer that keeps something derived from the catalogs (the name
// index, search/kxIndexRebuilds.h) installs a hook here, so the store never
// calls up into it.
//
// One hook of each kind at a time, process-wide; installing replaces the one
// before, and null removes it. Hooks may be installed and called from any
// thread; a hook runs on the thread of the writer that calls it, after the
// installing call has returned, and must not raise.
#pragma once

#include <functional>
#include <string>

namespace dorv {

using TkxCatalogHook = std::function<void(const std::string& path)>;

// Called with the base path of a catalog once a writer that changes its media
// sections (an add, an update, a removal) has committed: the catalog's files
// are complete and new.
void SetCatalogCommittedHook(TkxCatalogHook hook);
void CatalogCommitted(const std::string& basePath);

// Called before the files of one catalog (path its base path) or of every
// catalog in a folder (path the folder) are moved or deleted; returns once
// the layer above writes nothing there any more.
void SetCatalogsLeavingHook(TkxCatalogHook hook);
void CatalogsLeaving(const std::string& path);

}  // namespace dorv
