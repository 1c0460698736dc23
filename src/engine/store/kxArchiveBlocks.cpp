/*
 * Tells for each block of a listing, met in file order, whether it lies inside an archive. levels_
 * is a stack of the listings on the way down: Entry records files in the top one, and EnterBlock
 * pops to the block's folder, looks its name up there and pushes the block as the new top.
 */
#include "engine/store/kxArchiveBlocks.h"

#include <algorithm>
#include <functional>

namespace dorv {

TkxArchiveBlocks::TkxArchiveBlocks(const IkxArchiveClassifier& archives, bool inArchive)
    : archives_(archives) {
  levels_.push_back({std::string(), inArchive, {}});
}

TkxArchiveBlocks::TBlock TkxArchiveBlocks::EnterBlock(std::string_view blockPath) {
  const size_t slash = blockPath.rfind('\\');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : blockPath.substr(0, slash);
  const std::string_view name =
      slash == std::string_view::npos ? blockPath : blockPath.substr(slash + 1);
  // The walk writes depth first: the block's folder is on the way down, and
  // the range's first listing (whose path the reader may not know) is at the
  // bottom.
  while (levels_.size() > 1 && levels_.back().Path != folder) levels_.pop_back();
  TLevel& parent = levels_.back();
  TBlock block;
  // block.Name views this copy, so it holds until the next EnterBlock, even when the caller reuses
  // its line.
  name_.assign(name);
  block.InArchive = parent.InArchive || archives_.IsInArchive(blockPath);
  if (!parent.InArchive && !parent.Files.empty()) {
    auto byHash = [](const TFile& a, const TFile& b) { return a.Hash < b.Hash; };
    if (!parent.Sorted) {
      std::sort(parent.Files.begin(), parent.Files.end(), byHash);
      parent.Sorted = true;
    }
    const TFile key{std::hash<std::string_view>()(name), 0};
    const auto file = std::lower_bound(parent.Files.begin(), parent.Files.end(), key, byHash);
    if (file != parent.Files.end() && file->Hash == key.Hash) {
      block.InArchive = true;
      // A name the classifier knows could be counted as an archive from its entry line already, so
      // only the others are reported.
      block.FoundArchive = !archives_.IsArchiveFile(name);
      block.Bytes = file->Bytes;
      block.Name = name_;
    }
  }
  levels_.push_back({std::string(blockPath), block.InArchive, {}});
  return block;
}

void TkxArchiveBlocks::Entry(std::string_view name, bool isFolder, int64_t bytes) {
  TLevel& level = levels_.back();
  // Blocks below an archive inherit its state, so nothing needs recording there.
  if (level.InArchive || isFolder) return;
  level.Files.push_back({std::hash<std::string_view>()(name), bytes});
  level.Sorted = false;
}

}  // namespace dorv
