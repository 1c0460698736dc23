// TkxHashStore: the content hashes of a catalog's files in its side store
// (kxFactsStore.h, table `hashes`, docs/file-formats.md section 8), keyed as
// the facts are by the media's identity and the file's path. A row holds the
// size and the DOS time the catalog's entry had when the file was read, so a
// hash is only taken for the entry it was read for: an entry whose size or
// time differ from its row's has no hash.
//
// Writes go in transactions of their own: a hash pass commits its rows in
// batches, so a pass that is stopped or killed keeps what it committed. Rows
// of a media that is no live record any more are never read through a live
// record and are removed with the media by the store's next writer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxContentHash.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

struct TkxHashRow {
  std::string Path;  // within the media, components joined by '\'
  int64_t Size = 0;
  uint32_t Time = 0;  // the entry's DOS date and time
  TkxContentHash Hash;
};

class TkxHashStore {
 public:
  // Over an open store; store must outlive this object.
  explicit TkxHashStore(TkxFactsStore& store) : store_(store) {}

  // In one transaction: rows become media's hashes (replacing what their
  // paths had).
  void Write(const MediaRecord& media, const std::vector<TkxHashRow>& rows);
  // Every row of media by path.
  std::map<std::string, TkxHashRow> HashesOf(const MediaRecord& media);
  // Whether media has a row at all.
  bool HasHashes(const MediaRecord& media);
  // In one transaction: the rows of from at the paths of keep become those
  // of to (an update's new identity); with the same identity the rows of the
  // other paths are dropped. fresh rows are written to to as well.
  void Carry(const MediaRecord& from, const MediaRecord& to, const std::vector<std::string>& keep,
             const std::vector<TkxHashRow>& fresh);
  // The rows of every media of the store holding hash with size, as
  // (serial, date added, row); the caller tells live medias from others.
  struct TkxHashHit {
    std::string Serial;
    double DateAdded = 0;
    TkxHashRow Row;
  };
  std::vector<TkxHashHit> RowsWith(const TkxContentHash& hash, int64_t size);

 private:
  TkxFactsStore& store_;
};

}  // namespace dorv
