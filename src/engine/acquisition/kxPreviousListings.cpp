/*
 * Cuts a contents section into listings keyed by block path, then counts folder lines and child
 * blocks for each. The listings are views into the text the object keeps, so they hold only until
 * Release moves that text away.
 */
#include "engine/acquisition/kxPreviousListings.h"

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxLineSplitter.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

TkxPreviousListings::TkxPreviousListings(std::string section) : text_(std::move(section)) {
  const std::string_view text(text_);
  TkxSectionReader reader(text);
  TkxSectionItem line;
  // The listing being read: its key and where its lines start.
  std::string_view key;
  size_t start = 0;
  bool open = false;
  // Files the open listing under the current key, so it must run before key changes. A repeated
  // path keeps its first listing and is marked twice.
  const auto close = [&](size_t end) {
    if (!open) return;
    auto [it, added] = listings_.try_emplace(key, TListing{text.substr(start, end - start)});
    if (!added) it->second.twice = true;
    open = false;
  };
  while (reader.Next(line)) {
    if (line.Kind == TkxSectionLine::Serial) {
      key = {};
      start = size_t(line.Next);
      open = true;
    } else if (line.Kind == TkxSectionLine::Block) {
      close(size_t(line.Offset));
      key = BlockPath(line.Text);
      start = size_t(line.Next);
      open = true;
    }
  }
  // No block line follows the last listing, so the text's end closes it.
  close(text.size());
  for (auto& [path, listing] : listings_) {
    TkxLineSplitter lines(listing.lines);
    std::string_view line;
    TkxEntryFields f;
    while (lines.Next(line)) {
      if (SplitEntryLine(line, f) && f.IsFolder()) ++listing.folders;
    }
  }
  // Block "A\B" counts for "A", and "A" for the root "", which has no parent itself.
  for (auto& [path, listing] : listings_) {
    if (path.empty()) continue;
    const size_t cut = path.rfind('\\');
    const auto parent =
        listings_.find(cut == std::string_view::npos ? std::string_view() : path.substr(0, cut));
    if (parent != listings_.end()) ++parent->second.childBlocks;
  }
}

bool TkxPreviousListings::MayHoldFileBlocks(std::string_view blockPath) const {
  const auto it = listings_.find(blockPath);
  // Unknown and doubled paths answer true, the cautious side. With 2 folders and 3 child blocks,
  // one block must belong to something else.
  return it == listings_.end() || it->second.twice || it->second.childBlocks > it->second.folders;
}

std::optional<std::string_view> TkxPreviousListings::Listing(std::string_view blockPath) const {
  const auto it = listings_.find(blockPath);
  if (it == listings_.end() || it->second.twice) return std::nullopt;
  return it->second.lines;
}

}  // namespace dorv
