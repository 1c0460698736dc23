// A whole search from option values: the criteria built by a chain of
// actions (new, add, filter), the pass over the catalogs, and the result
// table ready to sort and print. The command line parses its arguments into
// a TSearchRequest and prints what RunSearchRequest returns; the search window
// uses the same pieces one action at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/MoxTable.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxSearchCriteria.h"

namespace dorv {

class TkxCatalog;

enum class TSearchAction { New, Add, Filter };

struct TSearchStep {
  TSearchAction Action = TSearchAction::New;
  std::string Text;
  TSearchOptions Options;
};

struct TSearchRequest {
  // The node's catalogs in tree order (a catalog node: just itself).
  std::vector<TCatalogRef> Catalogs;
  // Applied in order; a filter narrows the list the previous steps selected,
  // as in the window (the last list opened).
  std::vector<TSearchStep> Steps;
  TSearchControl Control;
  unsigned MaxThreads = 0;
};

struct TSearchRun {
  TSearchParametersLists Lists;
  TMoxLines Lines;
  bool Stopped = false;
  double ElapsedSeconds = 0;
  int64_t TotalSize = 0;  // files only; folders count 0
};

// Raises what SearchCatalogs raises.
TSearchRun RunSearchRequest(const TSearchRequest& request);

// The seven columns of the result table over result lines: 0 "Name", 1
// "Size" (fDorvSize), 2 "Type" (calculated by typeName; none leaves it
// empty), 3 "In Media", 4 "Path", 5 "Modified", 6 "Catalog".
void SetupResultTable(TMoxTable& table, TCalcFieldEvent typeName = {});

// The catalogs a search of a node covers, in tree order: the node itself when
// it is a catalog, then every catalog below it.
std::vector<TCatalogRef> CatalogsOf(TkxCatalog& node);
// Column number of a column title ("name", "size", "type", "media", "path",
// "modified", "catalog"; ASCII case ignored), or -1.
int ResultColumnByName(std::string_view name);

// Sum of the sizes of result lines; folders and sizes that are not numbers
// count 0. The sum stops at INT64_MAX.
int64_t TotalResultSize(const TMoxLines& lines);
// Seconds with exactly two decimals and '.' as separator ("0.25", "12.50").
std::string ElapsedText(double seconds);

}  // namespace dorv
