// Where else a file is: the catalogued copies of a local file across a set
// of catalogs. A media with content hashes (engine/hashes/kxHashStore.h)
// answers by content: its files of the same size and hash, whatever their
// names. A media without any answers by name and size (names compared as
// duplicates compare them, CopyNameKey), and the copy says so.
//
// The catalogs are read when the index is made (the files of medias without
// hashes are held by name and size; hashed ones are looked up in their
// catalog's side store, by its index on hash and size). Entries inside
// archives count as copies only by name and size, on medias without hashes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/hashes/kxContentHash.h"
#include "engine/search/kxCatalogSearch.h"

namespace dorv {

class TkxFactsStore;

struct TkxFoundCopy {
  std::string Catalog;  // the catalog's name as the tree has it
  std::string Media;    // the media's name
  std::string Path;     // within the media, '\' between names
  bool ByContent = true;
};

class TkxCopyIndex {
 public:
  // Raises the errors of a damaged or missing catalog and of a side store
  // that cannot be read.
  explicit TkxCopyIndex(const std::vector<TCatalogRef>& catalogs);
  ~TkxCopyIndex();
  TkxCopyIndex(const TkxCopyIndex&) = delete;
  TkxCopyIndex& operator=(const TkxCopyIndex&) = delete;

  // The copies of a file named name (its last component, UTF-8) of size
  // bytes whose content hash is hash: by content on hashed medias, by name
  // and size on the others; in catalog and media order.
  std::vector<TkxFoundCopy> CopiesOf(std::string_view name, int64_t size,
                                     const TkxContentHash& hash) const;
  // The medias answered by name and size: "catalog / media" each.
  const std::vector<std::string>& MediasWithoutHashes() const { return unhashed_; }
  size_t HashedMedias() const { return hashedMedias_; }

 private:
  struct TCatalog;
  std::vector<std::unique_ptr<TCatalog>> catalogs_;
  std::unordered_map<std::string, std::vector<TkxFoundCopy>> byName_;
  std::vector<std::string> unhashed_;
  size_t hashedMedias_ = 0;
};

}  // namespace dorv
