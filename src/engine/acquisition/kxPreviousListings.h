// TkxPreviousListings: a media's listings as the catalog holds them, by
// block path, for a walk that takes a folder's listing from them instead of
// reading the folder again when the folder's modification time is the one
// its line records (TkxScanner::SetPreviousListings).
//
// Contract:
//  - Built from one contents section (header, label and serial lines, then
//    entry and block lines, each ended by CR LF), which it keeps.
//  - Listing("") is the root's entry lines (those between the serial line
//    and the first block line); Listing(path) those after the block line of
//    path up to the next block line, each with its line end. A path whose
//    block the section holds twice (names that clean to the same text) has
//    no listing: which folder it was is not known.
//  - HasBlock tells whether the section holds a block of that path at all,
//    an archive's among them; MayHoldFileBlocks whether a listing's files
//    may have blocks (more blocks right below it than it has folders).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dorv {

class TkxPreviousListings {
 public:
  explicit TkxPreviousListings(std::string section);
  TkxPreviousListings(const TkxPreviousListings&) = delete;
  TkxPreviousListings& operator=(const TkxPreviousListings&) = delete;

  std::optional<std::string_view> Listing(std::string_view blockPath) const;
  bool HasBlock(std::string_view blockPath) const { return listings_.count(blockPath) != 0; }
  // False when every block right below blockPath is one of its folders'
  // (so none of its files has a block: HasBlock need not be asked for them).
  bool MayHoldFileBlocks(std::string_view blockPath) const;
  // Gives the section back; nothing is left to look up.
  std::string Release() {
    listings_.clear();
    return std::move(text_);
  }

 private:
  struct TListing {
    std::string_view lines;
    bool twice = false;
    int folders = 0;      // folder lines in it
    int childBlocks = 0;  // blocks right below it
  };
  std::string text_;
  std::unordered_map<std::string_view, TListing> listings_;
};

}  // namespace dorv
