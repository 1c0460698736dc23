// TkxFactsStore: the side store of a catalog, one SQLite database
// <base>.db beside the catalog's three files, holding the facts of its files
// (kxFacts.h). The three files never refer to it: a catalog without the store
// is a catalog whose files have no facts, and a program that does not know the
// store reads the catalog as before.
//
// Facts are keyed by the media's identity, its record's serial number and the
// date it was added (no rename or edit changes them, no deletion of another
// media moves them, every update sets the date anew), and by the file's path
// within the media; never by an offset into the catalog's files. A media's
// facts are written in one transaction, after the catalog's own commit:
//  - a crash before the store's commit leaves the media without facts;
//  - facts whose media is no longer a live record of the catalog (deleted, or
//    an add that was rolled back) are never shown, since every read goes
//    through a live record, and the next writer removes them.
// The database is in WAL mode with a busy timeout, so a reader and a writer
// in two processes go on together. Thumbnails (kxThumbnails.h) are kept the
// same way, by media and path. The schema and its version are described
// in docs/file-formats.md, section 8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/facts/kxFacts.h"
#include "engine/store/kxMediaRecord.h"

struct sqlite3;

namespace dorv {

// What a write brings anew.
struct TkxFreshParts {
  bool Facts = true;
  bool Thumbnails = true;
};

class TkxFactsStore {
 public:
  // The version of the schema this code reads and writes.
  static constexpr int kVersion = 1;
  // The store of the catalog at basePath: basePath + ".db" (with SQLite's
  // "-wal" and "-shm" files beside it while it is in use).
  static std::string PathFor(const std::string& basePath);
  // The store for reading; null when the catalog has none, or one of a later
  // schema version (its facts are not shown). Raises EkxError when the file is
  // there but is no store this code can read.
  static std::unique_ptr<TkxFactsStore> OpenToRead(const std::string& basePath);
  // The store for writing, created when missing. Raises EkxError for a store
  // of a later version or one that cannot be opened or written.
  static std::unique_ptr<TkxFactsStore> OpenToWrite(const std::string& basePath);
  ~TkxFactsStore();
  TkxFactsStore(const TkxFactsStore&) = delete;
  TkxFactsStore& operator=(const TkxFactsStore&) = delete;

  // In one transaction: media's facts become exactly `files` (a file not
  // listed has none), its content hashes none (this is the add's write: a
  // media added again within the second keeps no row of the one before),
  // and the facts of every media that is not one of live
  // (the catalog's records, read under its writer lock; those marked deleted
  // do not count) are removed.
  void WriteMediaFacts(const MediaRecord& media, const std::vector<TkxFileFacts>& files,
                       const std::vector<MediaRecord>& live);
  // In one transaction: the facts of `from` that `keep` says are still true
  // become those of `to` (an update gives a media a new date added), the
  // files of `fresh` get their facts (replacing what they had), and the
  // facts of medias not in live are removed as above.
  // parts says what fresh holds: its files' facts, their thumbnails or both
  // are replaced, the other part kept.
  // carryRows, when given, carries the rows of the store's other tables: it
  // is called inside the same transaction with the medias rows of from and
  // to (the same row when the update kept the identity), before from's row
  // is dropped; it is not called when from has no row.
  using TCarryRows = std::function<void(int64_t fromRow, int64_t toRow)>;
  void CarryMediaFacts(const MediaRecord& from, const MediaRecord& to,
                       const std::vector<std::string>& keep, const std::vector<TkxFileFacts>& fresh,
                       const std::vector<MediaRecord>& live, TkxFreshParts parts = {},
                       const TCarryRows& carryRows = {});

  // In one transaction: the rows of media at each move's first path, in
  // every table keyed by media and path (facts, thumbnails and whatever
  // else the store holds of a file), go to its second path: a file that
  // moved keeps what the store knows of it. Nothing for a media the store
  // does not know.
  void MovePaths(const MediaRecord& media,
                 const std::vector<std::pair<std::string, std::string>>& moves);

  // The facts of the file at path (components joined by '\') of media, in
  // the order of FactKeys(); empty when it has none.
  TkxFactList FactsOf(const MediaRecord& media, const std::string& path);
  // The stored thumbnail (JPEG bytes) of the file at path; "" when none.
  std::string ThumbnailOf(const MediaRecord& media, const std::string& path);
  // Every file of media that has facts, sorted by path (without thumbnails).
  std::vector<TkxFileFacts> AllFactsOf(const MediaRecord& media);
  // The facts of media's files under the given keys only, each handed to
  // take(path, fact) in no particular order: what a search by those keys
  // reads, through the index by key rather than the whole media.
  void FactsWithKeys(const MediaRecord& media, const std::vector<std::string>& keys,
                     const std::function<void(std::string&& path, TkxFact&& fact)>& take);

  // For the store's other tables (written through kxSqlite.h): the open
  // database, its file, and the row of media in the medias table (-1 when it
  // has none and create is false). A table keyed by that row must reference
  // medias(id) ON DELETE CASCADE so that pruning a media removes its rows; a
  // row that must outlive an update is carried to the new row before
  // CarryMediaFacts drops the old one.
  sqlite3* Database() const { return db_; }
  const std::string& FilePath() const { return path_; }
  int64_t MediaRow(const MediaRecord& media, bool create) { return MediaId(media, create); }

 private:
  explicit TkxFactsStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  void Prune(const std::vector<MediaRecord>& live);
  int64_t MediaId(const MediaRecord& media, bool create);
  void InsertFacts(int64_t media, const std::vector<TkxFileFacts>& files);
  sqlite3* db_;
  std::string path_;
};

}  // namespace dorv
