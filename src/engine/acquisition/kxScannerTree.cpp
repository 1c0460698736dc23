/*
 * Gathers the parts a tree builder emits for one section into a single string.
 */
#include "engine/acquisition/kxScannerWalk.h"
#include "engine/acquisition/kxTreeSectionBuilder.h"

namespace dorv {

std::string TkxScanner::BuildTreeSection(const std::string& name, int32_t catStart,
                                         std::string_view section) {
  std::string tree;
  // The sink captures tree by reference, so tree is declared first and outlives builder.
  TkxTreeSectionBuilder builder(name, catStart, [&](std::string_view part) { tree.append(part); });
  builder.Feed(section);
  builder.Finish();
  return tree;
}

}  // namespace dorv
