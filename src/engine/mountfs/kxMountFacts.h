// The facts a mounted entry shows as extended attributes ("user.dorv.*").
//
// Every source of facts is one IkxMountFacts; the tree asks each in turn
// and lists what they add, in that order. The catalog's own facts (media,
// catalog, serial) come from CatalogFacts; a store of further facts about
// entries (hashes, tags, notes, metadata) adds its own source beside it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/store/kxMediaRecord.h"

namespace dorv {

// What the sources know of a node. Record is null for catalog folders and
// catalogs; EntryPath is the entry's path in its media as the contents file
// holds it ('\'-joined, "" for the media itself).
struct TkxFactsSubject {
  std::string CatalogPath;  // below the catalogs root, '\'-joined ("Music\Rock"); "" for folders
  std::string CatalogBase;  // native base path of the catalog; "" for folders
  const MediaRecord* Record = nullptr;
  std::string EntryPath;
  bool Folder = false;
};

using TkxFacts = std::vector<std::pair<std::string, std::string>>;

class IkxMountFacts {
 public:
  virtual ~IkxMountFacts() = default;
  // Appends (full attribute name, value) pairs; values are UTF-8 text.
  virtual void AddFacts(const TkxFactsSubject& subject, TkxFacts& facts) const = 0;
};

// user.dorv.catalog for every node of a catalog; user.dorv.media and
// user.dorv.serial (when the record has one) for the nodes of a media.
class TkxCatalogFacts final : public IkxMountFacts {
 public:
  void AddFacts(const TkxFactsSubject& subject, TkxFacts& facts) const override;
};

}  // namespace dorv
