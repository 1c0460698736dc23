/*
 * Runs one search over the catalogs in turn, each appending to the same Lines, so that maxHits
 * bounds them all together. A stop ends the loop with the lines gathered so far; catalogs not
 * reached by then are not listed in Unindexed.
 */
#include "engine/search/kxIndexedSearch.h"

#include <algorithm>

#include "engine/search/kxNameIndex.h"

namespace dorv {

TIndexedOutcome SearchCatalogsIndexed(const TSearchParametersLists& lists,
                                      const std::vector<TCatalogRef>& catalogs, size_t maxHits,
                                      const TSearchControl& control) {
  TIndexedOutcome outcome;
  for (size_t i = 0; i < catalogs.size(); ++i) {
    if (control.StopRequested && control.StopRequested()) break;
    // With maxHits 100 and 70 lines held, room is 30. At room 0 the next catalog is still
    // searched: its first match sets truncated, which tells exactly maxHits from more.
    const size_t room = maxHits - std::min(maxHits, outcome.Lines.size());
    if (outcome.Truncated) {
      // Nothing more is shown; the catalogs left are only told apart.
      if (NameIndexState(catalogs[i].BasePath) != TIndexState::Ready)
        outcome.Unindexed.push_back(i);
      continue;
    }
    bool truncated = false;
    const TIndexAnswer answer =
        SearchByNameIndex(lists, catalogs[i].Name, catalogs[i].BasePath, outcome.Lines,
                          control.StopRequested, room, truncated);
    if (answer == TIndexAnswer::Stopped) break;
    if (answer != TIndexAnswer::Answered) outcome.Unindexed.push_back(i);
    if (answer == TIndexAnswer::Answered && control.Progress)
      control.Progress(100, catalogs[i].Name);
    outcome.Truncated = outcome.Truncated || truncated;
  }
  return outcome;
}

TIndexState IndexStateOf(const TCatalogRef& catalog) { return NameIndexState(catalog.BasePath); }

}  // namespace dorv
