#include "engine/search/kxListsMatcher.h"

#include <algorithm>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxNames.h"

namespace dorv {

TkxListsMatcher::TkxListsMatcher(const TSearchParametersLists& lists, const std::string& basePath)
    : lists_(lists) {
  bool plainKeys = false, exactKeys = false;
  factBound_ = !lists.empty();
  for (const auto& list : lists) {
    bool listBound = false;
    for (const auto& c : list) {
      listBound = listBound || (c.Entry && !c.Negated && !c.Entry->Limits().Facts.empty());
      needName_ = needName_ || (!c.Entry && c.Field != sfPath && c.Field != sfMedia);
      if (!c.Entry) (c.MatchAccents ? exactKeys : plainKeys) = true;
      needFolderSizes_ = needFolderSizes_ || (c.Entry && c.Dirs && c.Entry->NeedsFolderSizes());
      needFacts_ = needFacts_ || (c.Entry && c.Entry->NeedsFacts());
      if (c.Entry) {
        for (const TkxFactTerm& term : c.Entry->Limits().Facts) {
          if (!term.Key) continue;
          auto it = std::find_if(factKeys_.begin(), factKeys_.end(),
                                 [&](const auto& k) { return k.first == term.Key->Name; });
          if (it == factKeys_.end()) it = factKeys_.insert(factKeys_.end(), {term.Key->Name, {}});
          it->second.push_back(&term);
        }
      }
      needMarks_ = needMarks_ || (c.Entry && c.Entry->NeedsMarks());
    }
    factBound_ = factBound_ && listBound;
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

namespace {

// Beyond this many matching values of a text key, one read of the key's
// rows costs less than a look-up by each value.
constexpr size_t kValuesLookedUp = 256;

bool AnyMatches(const std::vector<const TkxFactTerm*>& terms, const TkxFactValue& value) {
  return std::any_of(terms.begin(), terms.end(),
                     [&](const TkxFactTerm* t) { return t->Matches(value); });
}

// The last character of a date bound one step up: a value whose first
// characters are at most the bound is below it ("2019-07" takes every
// value below "2019-08").
std::string PastPeriod(std::string bound) {
  bound.back() = char(bound.back() + 1);
  return bound;
}

// Bounds that every value one of terms (all on one numeric key or taken)
// matches lies within: the SQL narrows, the terms decide.
TkxFactBounds BoundsOf(const std::vector<const TkxFactTerm*>& terms) {
  TkxFactBounds bounds;
  bool low = true, high = true;
  for (const TkxFactTerm* t : terms) {
    if (t->LowText) {
      if (!bounds.Low || std::get<std::string>(*bounds.Low) > *t->LowText) bounds.Low = *t->LowText;
    } else if (t->Low) {
      if (!bounds.Low || std::get<double>(*bounds.Low) > *t->Low) bounds.Low = *t->Low;
    } else {
      low = false;
    }
    if (t->HighText) {
      const std::string past = PastPeriod(*t->HighText);
      if (!bounds.High || std::get<std::string>(*bounds.High) < past) bounds.High = past;
    } else if (t->High) {
      if (!bounds.High || std::get<double>(*bounds.High) < *t->High) bounds.High = *t->High;
    } else {
      high = false;
    }
  }
  if (!low) bounds.Low.reset();
  if (!high) bounds.High.reset();
  // A date's upper end is a period past the bound; a number's is the bound.
  bounds.HighOpen = bounds.High && std::holds_alternative<std::string>(*bounds.High);
  return bounds;
}

}  // namespace

void TkxListsMatcher::ReadFacts(const MediaRecord& r) {
  for (const auto& [key, terms] : factKeys_) {
    auto keep = [&, k = &key](std::string&& path, TkxFactValue&& value) {
      mediaFacts_[std::move(path)].push_back({*k, std::move(value)});
    };
    const TkxFactKey* known = terms.front()->Key;
    if (known->Type == TkxFactType::Text && std::string_view(known->Name) != "taken") {
      // A text is folded before it is compared, which SQL cannot do: each
      // distinct value is tested once, then the files holding the values
      // found are read by value.
      std::vector<TkxFactValue> found;
      for (TkxFactValue& v : store_->DistinctValues(r, key)) {
        if (AnyMatches(terms, v)) found.push_back(std::move(v));
      }
      if (found.size() <= kValuesLookedUp) {
        for (const TkxFactValue& v : found) {
          store_->PathsWithValue(r, key, v, [&](std::string&& path) {
            mediaFacts_[std::move(path)].push_back({key, v});
          });
        }
        continue;
      }
      store_->FactsWithKey(r, key, {}, [&](std::string&& path, TkxFactValue&& value) {
        if (AnyMatches(terms, value)) keep(std::move(path), std::move(value));
      });
      continue;
    }
    store_->FactsWithKey(r, key, BoundsOf(terms), [&](std::string&& path, TkxFactValue&& value) {
      if (AnyMatches(terms, value)) keep(std::move(path), std::move(value));
    });
  }
  if (!factBound_) return;
  for (const auto& [path, facts] : mediaFacts_) {
    const size_t slash = path.rfind('\\');
    factFolders_.insert(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
  }
}

void TkxListsMatcher::SetMedia(std::string_view media) {
  media_.assign(media);
  mediaFacts_.clear();
  factFolders_.clear();
  mediaMarks_.clear();
  location_.clear();
  if (store_) {
    // Only a live record's facts and marks: those of a deleted media are
    // never shown.
    for (const MediaRecord& r : records_) {
      if (!r.Deleted && SameMediaName(r.Name, media_)) {
        // Only the keys the criteria test, and of them only the values the
        // terms can match, through the store's index by key and value.
        if (needFacts_) ReadFacts(r);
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
  if (!folder_.empty()) folder_.push_back('\\');
  folderKey_.Set(folder_);
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

bool TkxListsMatcher::Holds(const TkxEntryFields& entry, int64_t folderBytes) {
  const bool isFolder = entry.IsFolder();
  if (factBound_) {
    // Only a file with a fact the terms can match is found: the others are
    // told apart by one look-up, before anything is folded.
    if (isFolder) return false;
    path_.assign(folder_);
    path_.append(entry.Name);
    if (mediaFacts_.find(path_) == mediaFacts_.end()) return false;
  }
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
