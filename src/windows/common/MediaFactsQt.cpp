#include "windows/common/MediaFactsQt.h"

#include <exception>

#include "engine/facts/kxFactsStore.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"

namespace dorv {

TMediaFacts::TMediaFacts() = default;
TMediaFacts::~TMediaFacts() = default;

void TMediaFacts::Close() {
  store_.reset();
  record_ = {};
  facts_.clear();
  thumbnails_.clear();
  marks_.clear();
  marksRead_ = false;
}

void TMediaFacts::Reopen() {
  const std::string base = basePath_, name = mediaName_;
  Open(base, name);
}

const TkxMarks& TMediaFacts::MarksOf(const std::string& path) {
  static const TkxMarks kNone;
  if (!marksRead_ && store_) {
    marksRead_ = true;
    try {
      marks_ = AllMarksOf(*store_, record_);
    } catch (const std::exception&) {
      // Locked past the busy timeout or damaged: shown without marks.
    }
  }
  auto it = marks_.find(path);
  return it != marks_.end() ? it->second : kNone;
}

void TMediaFacts::Open(const std::string& basePath, const std::string& mediaName) {
  Close();
  basePath_ = basePath;
  mediaName_ = mediaName;
  try {
    std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToRead(basePath);
    if (!store) return;
    for (const MediaRecord& r : ReadMediaTable(TkxCatalogFiles::Of(basePath).Dat)) {
      if (!r.Deleted && r.Name == mediaName) {
        record_ = r;
        store_ = std::move(store);
        return;
      }
    }
  } catch (const std::exception&) {
    // A damaged store or media table: the files show without facts, and
    // the catalog's own windows say what is wrong with its files.
    Close();
  }
}

const TkxFactList& TMediaFacts::FactsOf(const std::string& path) {
  auto it = facts_.find(path);
  if (it != facts_.end()) return it->second;
  TkxFactList facts;
  if (store_) {
    try {
      facts = store_->FactsOf(record_, path);
    } catch (const std::exception&) {
      // Locked past the busy timeout or damaged: no facts for this file.
    }
  }
  return facts_.emplace(path, std::move(facts)).first->second;
}

const QPixmap& TMediaFacts::ThumbnailOf(const std::string& path) {
  auto it = thumbnails_.find(path);
  if (it != thumbnails_.end()) return it->second;
  QPixmap picture;
  if (store_) {
    try {
      const std::string jpeg = store_->ThumbnailOf(record_, path);
      if (!jpeg.empty()) {
        picture.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), uint(jpeg.size()),
                             "JPEG");
      }
    } catch (const std::exception&) {
    }
  }
  return thumbnails_.emplace(path, std::move(picture)).first->second;
}

}  // namespace dorv
