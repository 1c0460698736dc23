#include "engine/search/kxListsMatcher.h"

#include "engine/store/kxNames.h"

namespace dorv {

TkxListsMatcher::TkxListsMatcher(const TSearchParametersLists& lists) : lists_(lists) {
  bool plainKeys = false, exactKeys = false;
  for (const auto& list : lists) {
    for (const auto& c : list) {
      needName_ = needName_ || (!c.Entry && c.Field != sfPath && c.Field != sfMedia);
      if (!c.Entry) (c.MatchAccents ? exactKeys : plainKeys) = true;
      needFolderSizes_ = needFolderSizes_ || (c.Entry && c.Dirs && c.Entry->NeedsFolderSizes());
    }
  }
  for (TkxFoldedKey* k : {&mediaKey_, &folderKey_, &pathKey_, &nameKey_}) {
    k->Need(plainKeys, exactKeys);
  }
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

void TkxListsMatcher::SetMedia(std::string_view media) {
  media_.assign(media);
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
  if (!folder_.empty()) folder_.push_back('\\');
  folderKey_.Set(folder_);
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

bool TkxListsMatcher::Holds(const TkxEntryFields& entry, int64_t folderBytes) {
  const bool isFolder = entry.IsFolder();
  if (needName_) nameKey_.Set(entry.Name);
  TEntryFacts facts{isFolder, entry.Name, entry.Time, entry.Size, folder_, media_};
  facts.FolderBytes = folderBytes;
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
