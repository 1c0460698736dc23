// Files with a single copy: those whose name and size (the duplicates' rule,
// kxDuplicates.h) are found on no other media of the node, and for every
// media the share of its bytes that does have a copy elsewhere. Two copies on
// the same media are still one media's worth: losing that disk loses both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/kxCatalogSearch.h"

namespace dorv {

// A media is known by its catalog and its name; medias of the same name in
// two catalogs are two medias.
struct TMediaCopyShare {
  std::string Catalog;
  std::string Media;
  int64_t Files = 0;
  int64_t Bytes = 0;
  int64_t CopiedFiles = 0;  // files with a copy on another media
  int64_t CopiedBytes = 0;
  // CopiedBytes as a percentage of Bytes, rounded down; 100 for a media
  // without bytes (nothing on it can be lost).
  int CopiedPercent() const;
};

struct TSingleCopyReport {
  // The files found on one media only, as search result lines, in tree and
  // file order.
  TMoxLines Lines;
  // Every media that holds files, in tree and file order.
  std::vector<TMediaCopyShare> Medias;
  bool Stopped = false;  // the walk was stopped: nothing is reported
};

// Raises what ListAllFiles raises.
TSingleCopyReport FindSingleCopies(const std::vector<TCatalogRef>& catalogs,
                                   const TSearchControl& control = {});

}  // namespace dorv
