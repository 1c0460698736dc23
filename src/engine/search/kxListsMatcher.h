// The test of one entry line against search lists, with the keys of the
// media and folder it stands in kept between lines. The sequential pass and
// the name index (which reads only candidate lines) both decide with it, so
// their answers cannot differ.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/facts/kxFactsStore.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/search/kxFoldedKey.h"
#include "engine/search/kxSearchCriteria.h"
#include "engine/store/kxCatalogLines.h"

namespace dorv {

class TkxListsMatcher {
 public:
  // lists must outlive the matcher. basePath names the catalog searched,
  // whose side store (kxFactsStore.h) answers the criteria on facts; without
  // it, or without a store, no file has facts.
  explicit TkxListsMatcher(const TSearchParametersLists& lists, const std::string& basePath = {});
  ~TkxListsMatcher();
  // A criterion asks for facts of files.
  bool NeedsFacts() const { return needFacts_; }
  // A criterion asks for the user's marks (kxUserMarks.h).
  bool NeedsMarks() const { return needMarks_; }

  // A criterion needs a folder's catalogued size (TkxFolderSizes).
  bool NeedsFolderSizes() const { return needFolderSizes_; }

  // The media the next entries belong to (the header's name, trimmed); the
  // folder goes back to the media's root.
  void SetMedia(std::string_view media);
  // The folder of the next entries: a block path, without its trailing '\'.
  void SetFolder(std::string_view blockPath);

  // Whether the entry is found by at least one list. folderBytes is the
  // entry's catalogued size when it is a folder and NeedsFolderSizes().
  bool Holds(const TkxEntryFields& entry, int64_t folderBytes = 0);

  const std::string& Media() const { return media_; }
  // The media name and folder as a result line holds them.
  const std::string& MediaField() const { return mediaField_; }
  const std::string& Folder() const { return folder_; }

 private:
  const TSearchParametersLists& lists_;
  bool needName_ = false, needFolderSizes_ = false, needFacts_ = false, needMarks_ = false;
  // With criteria on facts or marks: the store, the catalog's live records,
  // and the facts and marks of the current media by path.
  std::unique_ptr<TkxFactsStore> store_;
  std::vector<std::string> factKeys_;  // the keys the criteria test
  std::vector<MediaRecord> records_;
  std::unordered_map<std::string, TkxFactList> mediaFacts_;
  std::unordered_map<std::string, TkxMarks> mediaMarks_;
  std::string location_;
  std::string path_;
  std::string media_, mediaField_, folder_;
  TkxFoldedKey mediaKey_, folderKey_, pathKey_, nameKey_;
};

}  // namespace dorv
