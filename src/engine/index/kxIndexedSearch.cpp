#include "index/kxIndexedSearch.h"

namespace dorv {

TIndexedOutcome SearchCatalogsIndexed(const TSearchParametersLists&,
                                      const std::vector<TCatalogRef>& catalogs, size_t,
                                      const TSearchControl&) {
  // No catalog has an index yet: every one is left to the sequential pass.
  TIndexedOutcome outcome;
  for (size_t i = 0; i < catalogs.size(); ++i) outcome.Unindexed.push_back(i);
  return outcome;
}

TIndexState IndexStateOf(const TCatalogRef&) { return TIndexState::Missing; }

}  // namespace dorv
