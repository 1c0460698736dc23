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
#include <unordered_set>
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
  // False when no entry of the current folder can be found: every list asks
  // for a fact and no file of the folder has one that can match. The pass
  // then goes on at the next block.
  bool FolderMayHold() const { return !factBound_ || folderMayHold_; }

  // Whether the entry is found by at least one list. folderBytes is the
  // entry's catalogued size when it is a folder and NeedsFolderSizes().
  bool Holds(const TkxEntryFields& entry, int64_t folderBytes = 0);

  const std::string& Media() const { return media_; }
  // The media name and folder as a result line holds them.
  const std::string& MediaField() const { return mediaField_; }
  const std::string& Folder() const { return folder_; }

 private:
  // The current media's facts under factKeys_ that their terms can match.
  void ReadFacts(const MediaRecord& r);
  void EnterFolder();
  void FileFact(std::string&& path, TkxFact&& fact);
  const TkxFactList* FactsOfFile(std::string_view name);
  const TSearchParametersLists& lists_;
  bool needName_ = false, needFolderSizes_ = false, needFacts_ = false, needMarks_ = false;
  // With criteria on facts or marks: the store, the catalog's live records,
  // and the facts (only those one of the criteria's terms on their key can
  // match; by path while they are read) and marks of the current media.
  std::unique_ptr<TkxFactsStore> store_;
  // The keys the criteria test, each with its terms.
  std::vector<std::pair<std::string, std::vector<const TkxFactTerm*>>> factKeys_;
  // Every list holds a criterion on facts that must be met: only a file
  // with such a fact can be found.
  bool factBound_ = false;
  // The facts read, by folder (with its trailing '\') and by name within
  // it; currentFacts_ is the current folder's, null when
  // none of its files has a fact read.
  struct TFolderFacts {
    std::vector<std::pair<std::string, TkxFactList>> Files;  // name, facts
    std::vector<size_t> Hashes;                              // of the names, ascending, one a file
    uint64_t Mask = 0;  // bit (hash % 64) of every name's hash: most misses end there
  };
  std::unordered_map<std::string, TFolderFacts> folderFacts_;
  const TFolderFacts* currentFacts_ = nullptr;
  // The folders of folderFacts_ and every folder above them: a name that
  // holds '\' (a catalog written elsewhere) finds its facts a folder lower.
  std::unordered_set<std::string> factFolders_;
  bool folderMayHold_ = false;
  std::vector<MediaRecord> records_;
  std::unordered_map<std::string, TkxFactList> mediaFacts_;
  std::unordered_map<std::string, TkxMarks> mediaMarks_;
  std::string location_;
  std::string path_;
  std::string media_, mediaField_, folder_;
  TkxFoldedKey mediaKey_, folderKey_, pathKey_, nameKey_;
};

}  // namespace dorv
