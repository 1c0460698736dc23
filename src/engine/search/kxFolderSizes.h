// The catalogued size of every folder of a contents file: the bytes of the
// files below it at any depth. An archive counts by its own size: the entries
// listed inside it are not added to the folders that hold it (a folder inside
// an archive gets the bytes of the entries below it in the archive).
//
// The contents file lists a folder's entry before its block, so a search that
// tests folders by size reads the file once for these first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dorv {

class TkxFolderSizes {
 public:
  // Reads the first limit bytes of a contents file (all of it when limit is
  // negative). Raises EInOutError when it cannot be read.
  static TkxFolderSizes Read(const std::string& catFile, int64_t limit);

  // The size of the folder at path ("Data\Photos", no trailing '\') of the
  // media-th media header of the file (0-based, headers marked deleted
  // counted); 0 for a folder the file does not hold.
  int64_t Of(size_t media, std::string_view path) const;

 private:
  std::unordered_map<std::string, int64_t> sizes_;  // media number '|' path
};

}  // namespace dorv
