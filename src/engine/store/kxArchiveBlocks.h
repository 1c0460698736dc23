// Which blocks of a contents range hold an archive's contents, told from the
// lines as a reader meets them in file order. A block whose path names a
// file of its folder's listing holds that file's contents: the catalog says
// so, whatever the file is called (the walk knows ZIP files by their first
// bytes as well as by extension). Every block below such a block lies in the
// archive too, and so does every path the classifier places in one by its
// extensions. Relies on the order the walk writes: a folder's listing comes
// before the blocks below it; in a catalog ordered otherwise, only the
// classifier's answer is left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/kxInterfaces.h"

namespace dorv {

class TkxArchiveBlocks {
 public:
  // inArchive: the range begins inside an archive.
  TkxArchiveBlocks(const IkxArchiveClassifier& archives, bool inArchive);

  struct TBlock {
    bool InArchive = false;
    // The block holds the contents of a file of its folder (outside any
    // archive) that the classifier does not know by its name: a reader that
    // counted the file as a plain one counts it as the archive now.
    bool FoundArchive = false;
    std::string_view Name;  // that file's name
    int64_t Bytes = 0;      // and its size
  };
  // A block line's path: the block's entries follow.
  TBlock EnterBlock(std::string_view blockPath);
  // An entry line of the block entered last (or of the range's first listing).
  void Entry(std::string_view name, bool isFolder, int64_t bytes);

 private:
  struct TFile {
    uint64_t Hash = 0;  // of the name
    int64_t Bytes = 0;
  };
  struct TLevel {
    std::string Path;
    bool InArchive = false;
    // The files of the listing, outside archives only: a hash and a size
    // each, so a listing of a million files costs no allocation per file.
    // Sorted by hash on the first block that asks.
    std::vector<TFile> Files;
    bool Sorted = false;
  };
  const IkxArchiveClassifier& archives_;
  std::vector<TLevel> levels_;
  std::string name_;
};

}  // namespace dorv
