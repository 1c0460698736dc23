// The entries of a hand-picked collection as the search window shows hits:
// one search result line each (kxCatalogLines.h), read from the catalogs as
// the caller's tree has them loaded. An entry whose catalog, media or path is
// no longer there is not left out: it gets a line of its own whose size field
// is kGoneSize, so that a list shows it as gone and nothing opens it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/collections/kxCollections.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {

class IkxArchiveClassifier;
class TkxCatalog;

// One result line per entry of collection, in its order; root is the tree's
// root (its path name "Catalogs"), archives tells archive files as the
// catalogs' reader needs it (the plug-in host). Damage in one catalog shows that catalog's
// entries as gone and raises nothing.
std::vector<std::string> CollectionHitLines(TkxCatalog& root, const IkxArchiveClassifier& archives,
                                            const TkxCollection& collection);

}  // namespace dorv
