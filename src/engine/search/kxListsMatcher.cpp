#include "engine/search/kxListsMatcher.h"

#include <algorithm>
#include <cstring>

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

void TkxListsMatcher::FileFact(std::string&& path, TkxFact&& fact) {
  if (factKeys_.size() > 1) {
    mediaFacts_[std::move(path)].push_back(std::move(fact));
    return;
  }
  // One key gives each path once: no gathering by path first.
  const size_t slash = path.rfind('\\');
  const size_t cut = slash == std::string::npos ? 0 : slash + 1;
  TFolderFacts& folder = folderFacts_[path.substr(0, cut)];
  path.erase(0, cut);
  folder.Files.push_back({std::move(path), {std::move(fact)}});
}

void TkxListsMatcher::ReadFacts(const MediaRecord& r) {
  for (const auto& keyTerms : factKeys_) {
    const std::string& key = keyTerms.first;
    const std::vector<const TkxFactTerm*>& terms = keyTerms.second;
    auto keep = [&](std::string&& path, TkxFactValue&& value) {
      FileFact(std::move(path), {key, std::move(value)});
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
            FileFact(std::move(path), {key, v});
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
  // By folder, each folder's files in the order of their names' hashes: an
  // entry line is then told apart by a hash and a few comparisons of
  // numbers within its block.
  for (auto& [path, facts] : mediaFacts_) {
    const size_t slash = path.rfind('\\');
    const size_t cut = slash == std::string::npos ? 0 : slash + 1;
    folderFacts_[path.substr(0, cut)].Files.push_back({path.substr(cut), std::move(facts)});
  }
  mediaFacts_.clear();
  for (auto& [folder, facts] : folderFacts_) {
    for (size_t cut = folder.size();
         cut > 0 && factFolders_.insert(folder.substr(0, cut)).second;) {
      cut = folder.rfind('\\', cut - 2) + 1;  // npos + 1: the media's root
    }
    factFolders_.insert(std::string());
    std::vector<std::pair<size_t, size_t>> order;  // (hash, index in Files)
    order.reserve(facts.Files.size());
    for (size_t i = 0; i < facts.Files.size(); ++i) {
      order.emplace_back(std::hash<std::string_view>{}(facts.Files[i].first), i);
    }
    std::sort(order.begin(), order.end());
    std::vector<std::pair<std::string, TkxFactList>> files;
    files.reserve(order.size());
    for (const auto& [hash, i] : order) {
      facts.Hashes.push_back(hash);
      facts.Mask |= uint64_t(1) << (hash & 63);
      files.push_back(std::move(facts.Files[i]));
    }
    facts.Files = std::move(files);
  }
}

const TkxFactList* TkxListsMatcher::FactsOfFile(std::string_view name) {
  const TFolderFacts* files = currentFacts_;
  if (std::memchr(name.data(), '\\', name.size()) != nullptr) {
    const size_t slash = name.rfind('\\');
    // A name holding '\' (a catalog written elsewhere) was filed under the
    // folder its path names up to the last '\'.
    path_.assign(folder_);
    path_.append(name.substr(0, slash + 1));
    auto folder = folderFacts_.find(path_);
    files = folder == folderFacts_.end() ? nullptr : &folder->second;
    name.remove_prefix(slash + 1);
  }
  if (files == nullptr) return nullptr;
  const size_t hash = std::hash<std::string_view>{}(name);
  if ((files->Mask & (uint64_t(1) << (hash & 63))) == 0) return nullptr;
  auto it = std::lower_bound(files->Hashes.begin(), files->Hashes.end(), hash);
  for (; it != files->Hashes.end() && *it == hash; ++it) {
    const auto& file = files->Files[size_t(it - files->Hashes.begin())];
    if (file.first == name) return &file.second;
  }
  return nullptr;
}

void TkxListsMatcher::EnterFolder() {
  auto it = folderFacts_.find(folder_);
  currentFacts_ = it == folderFacts_.end() ? nullptr : &it->second;
  folderMayHold_ = currentFacts_ != nullptr || factFolders_.count(folder_) != 0;
}

void TkxListsMatcher::SetMedia(std::string_view media) {
  media_.assign(media);
  folderFacts_.clear();
  factFolders_.clear();
  currentFacts_ = nullptr;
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
  EnterFolder();
  folderKey_.Set(folder_);
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

void TkxListsMatcher::SetFolder(std::string_view blockPath) {
  folder_.assign(blockPath);
  if (!folder_.empty()) folder_.push_back('\\');
  EnterFolder();
  folderKey_.Set(folder_);
  pathKey_.SetJoined(mediaKey_, ":\\", folderKey_);
}

bool TkxListsMatcher::Holds(const TkxEntryFields& entry, int64_t folderBytes) {
  const bool isFolder = entry.IsFolder();
  const TkxFactList* fileFacts = isFolder ? nullptr : FactsOfFile(entry.Name);
  // Only a file with a fact the terms can match is found: the others are
  // told apart before anything is folded.
  if (factBound_ && fileFacts == nullptr) return false;
  if (needName_) nameKey_.Set(entry.Name);
  TEntryFacts facts;
  facts.IsFolder = isFolder;
  facts.Name = entry.Name;
  facts.Time = entry.Time;
  facts.Size = entry.Size;
  facts.Folder = folder_;
  facts.Media = media_;
  facts.FolderBytes = folderBytes;
  facts.Facts = fileFacts;
  if (!mediaMarks_.empty()) {
    path_.assign(folder_);
    path_.append(entry.Name);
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
