#include "engine/search/kxListsMatcher.h"

#include <algorithm>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxNames.h"

namespace dorv {

TkxListsMatcher::TkxListsMatcher(const TSearchParametersLists& lists, const std::string& basePath)
    : lists_(lists) {
  bool plainKeys = false, exactKeys = false;
  for (const auto& list : lists) {
    for (const auto& c : list) {
      needName_ = needName_ || (!c.Entry && c.Field != sfPath && c.Field != sfMedia);
      if (!c.Entry) (c.MatchAccents ? exactKeys : plainKeys) = true;
      needFolderSizes_ = needFolderSizes_ || (c.Entry && c.Dirs && c.Entry->NeedsFolderSizes());
      needFacts_ = needFacts_ || (c.Entry && c.Entry->NeedsFacts());
      if (c.Entry) {
        for (const TkxFactTerm& term : c.Entry->Limits().Facts) {
          if (term.Key &&
              std::find(factKeys_.begin(), factKeys_.end(), term.Key->Name) == factKeys_.end())
            factKeys_.push_back(term.Key->Name);
        }
      }
      needMarks_ = needMarks_ || (c.Entry && c.Entry->NeedsMarks());
    }
  }
  if ((needFacts_ || needMarks_) && !basePath.empty()) {
    store_ = TkxFactsStore::OpenToRead(basePath);
    if (store_) records_ = ReadMediaTable(TkxCatalogFiles::Of(basePath).Dat);
  }
  for (TkxFoldedKey* k : {&mediaKey_, &folderKey_, &pathKey_, &nameKey_}) {
    k->Need(plainKeys, exactKeys);
  }
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

TkxListsMatcher::~TkxListsMatcher() = default;

void TkxListsMatcher::SetMedia(std::string_view media) {
  media_.assign(media);
  mediaFacts_.clear();
  mediaMarks_.clear();
  location_.clear();
  if (store_) {
    // Only a live record's facts and marks: those of a deleted media are
    // never shown.
    for (const MediaRecord& r : records_) {
      if (!r.Deleted && SameMediaName(r.Name, media_)) {
        if (needFacts_) {
          // Only the keys the criteria test, through the store's index by
          // key: a search by one fact reads a fraction of the media's rows.
          store_->FactsWithKeys(r, factKeys_, [this](std::string&& path, TkxFact&& fact) {
            mediaFacts_[std::move(path)].push_back(std::move(fact));
          });
        }
        if (needMarks_) {
          mediaMarks_ = AllMarksOf(*store_, r);
          location_ = MediaMarksOf(*store_, r).Location;
        }
        break;
      }
    }
  }
  // A ';' in a media name would shift the fields of the result line: it
  // reads ',' there, as in entry names (SameFieldName finds the media again).
  mediaField_ = NameAsField(media_);
  mediaKey_.Set(media_);
  folder_.clear();
  folderKey_.Set(folder_);
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

void TkxListsMatcher::SetFolder(std::string_view blockPath) {
  folder_.assign(blockPath);
  // The media's root stays empty, while "Photos" becomes "Photos\", the form in which paths are
  // compared.
  if (!folder_.empty()) folder_.push_back('\\');
  folderKey_.Set(folder_);
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

bool TkxListsMatcher::Holds(const TkxEntryFields& entry, int64_t folderBytes) {
  const bool isFolder = entry.IsFolder();
  if (needName_) nameKey_.Set(entry.Name);
  TEntryFacts facts;
  facts.IsFolder = isFolder;
  facts.Name = entry.Name;
  facts.Time = entry.Time;
  facts.Size = entry.Size;
  facts.Folder = folder_;
  facts.Media = media_;
  facts.FolderBytes = folderBytes;
  if ((!mediaFacts_.empty() && !isFolder) || !mediaMarks_.empty()) {
    path_.assign(folder_);
    path_.append(entry.Name);
    if (!isFolder) {
      auto it = mediaFacts_.find(path_);
      if (it != mediaFacts_.end()) facts.Facts = &it->second;
    }
    // A folder's own marks: a tag on a folder finds the folder.
    auto marked = mediaMarks_.find(path_);
    if (marked != mediaMarks_.end()) facts.Marks = &marked->second;
  }
  facts.Location = location_;
  for (const auto& list : lists_) {
    bool holds = !list.empty();
    for (const auto& c : list) {
      const TkxFoldedKey& key = c.Field == sfPath    ? pathKey_
                                : c.Field == sfMedia ? mediaKey_
                                                     : nameKey_;
      if (!(c.Entry ? MatchesEntry(c, facts) : Matches(c, isFolder, key.Key(c.MatchAccents)))) {
        holds = false;
        break;
      }
    }
    if (holds) return true;
  }
  return false;
}

}  // namespace dorv
