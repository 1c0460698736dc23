// TMediaFacts: the facts and thumbnails of one catalogued media's files, read
// from its catalog's side store (engine/facts/kxFactsStore.h) for the windows
// that show them with the media absent: the explorer's columns, thumbnails
// and preview, the properties of a file, a search hit's tooltip.
//
// It reads only through the media's live record, found by its name in the
// catalog's media table when Open is called: facts of a media that is no
// longer in the catalog are never shown. A catalog without a store, or with
// one this program cannot read, simply has no facts; nothing is raised. What
// was read is kept until the next Open, so a list scrolled back and forth
// asks the store once per file.
#pragma once

#include <QPixmap>
#include <map>
#include <memory>
#include <string>

#include "engine/facts/kxFacts.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

class TkxFactsStore;

class TMediaFacts {
 public:
  TMediaFacts();
  ~TMediaFacts();
  TMediaFacts(const TMediaFacts&) = delete;
  TMediaFacts& operator=(const TMediaFacts&) = delete;

  // The media named mediaName of the catalog at basePath; forgets what was
  // read before. Reads the media table and opens the store (when there is
  // one); an error of either leaves it without facts.
  void Open(const std::string& basePath, const std::string& mediaName);
  // Forgets everything (no media).
  void Close();
  // The store is open for a live media.
  bool HasStore() const { return store_ != nullptr; }

  // The facts of the file at path within the media (components joined by
  // '\'), in the order of FactKeys(); empty when it has none.
  const TkxFactList& FactsOf(const std::string& path);
  // Its thumbnail, decoded; a null pixmap when it has none.
  const QPixmap& ThumbnailOf(const std::string& path);

 private:
  std::unique_ptr<TkxFactsStore> store_;
  MediaRecord record_;
  std::map<std::string, TkxFactList> facts_;
  std::map<std::string, QPixmap> thumbnails_;
};

}  // namespace dorv
