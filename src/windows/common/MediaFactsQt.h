// TMediaFacts: the facts and thumbnails of one catalogued media's files, and
// the user's marks of its entries (engine/marks/kxUserMarks.h), read from its
// catalog's side store (engine/facts/kxFactsStore.h) for the windows that
// show them with the media absent: the explorer's columns, thumbnails,
// tooltips and preview, the properties of a file, a search hit's tooltip.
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
#include <unordered_map>

#include "engine/facts/kxFacts.h"
#include "engine/marks/kxUserMarks.h"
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
  // The marks of the folder or file at path; none when it has none.
  const TkxMarks& MarksOf(const std::string& path);
  // The media's live record as read by Open (empty without a store).
  const MediaRecord& Record() const { return record_; }
  // Opens the same media again: after the user changed marks (which may have
  // made the store), or another program changed the catalog.
  void Reopen();

 private:
  std::unique_ptr<TkxFactsStore> store_;
  MediaRecord record_;
  std::map<std::string, TkxFactList> facts_;
  std::map<std::string, QPixmap> thumbnails_;
  std::unordered_map<std::string, TkxMarks> marks_;
  bool marksRead_ = false;
  std::string basePath_, mediaName_;
};

}  // namespace dorv
