/*
 * Keeps what is known of each media's files in one SQLite database and offers whole-media writes,
 * path moves and lookups. Calls that take a media first turn its record into a medias row through
 * MediaId; facts, thumbnails, hashes and marks refer to that row by cascading foreign keys, so
 * deleting it clears them. WriteMediaFacts, CarryMediaFacts and MovePaths each run in one
 * TTransaction, so an exception part-way leaves the store as it was. Lookups never create a row
 * and give an empty result for an unknown media. Cascades work on a connection from OpenToWrite,
 * which turns foreign keys on.
 */
#include "engine/facts/kxFactsStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "engine/facts/kxMarksSchema.h"
#include "engine/facts/kxSqlite.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

using sqlite::Exec;
using sqlite::Fail;
using sqlite::OpenDatabase;
using sqlite::TStatement;
using sqlite::TTransaction;

// The value column of facts has no declared type, so SQLite keeps each value as it was bound: a
// year stays an integer, a duration a real. IF NOT EXISTS lets the whole text run at every opening
// for writing.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS store_version(version INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS medias("
    "  id INTEGER PRIMARY KEY,"
    "  serial TEXT NOT NULL,"
    "  date_added REAL NOT NULL,"
    "  UNIQUE(serial, date_added));"
    "CREATE TABLE IF NOT EXISTS facts("
    "  media INTEGER NOT NULL REFERENCES medias(id) ON DELETE CASCADE,"
    "  path TEXT NOT NULL,"
    "  key TEXT NOT NULL,"
    "  value NOT NULL,"
    "  PRIMARY KEY(media, path, key)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS facts_by_value ON facts(media, key, value);"
    "CREATE TABLE IF NOT EXISTS thumbnails("
    "  media INTEGER NOT NULL REFERENCES medias(id) ON DELETE CASCADE,"
    "  path TEXT NOT NULL,"
    "  jpeg BLOB NOT NULL,"
    "  PRIMARY KEY(media, path)) WITHOUT ROWID;"
    // Content hashes (engine/hashes/kxHashStore.h), with the entry's size and
    // DOS time they were taken for; found by content for duplicates and
    // copies.
    "CREATE TABLE IF NOT EXISTS hashes("
    "  media INTEGER NOT NULL REFERENCES medias(id) ON DELETE CASCADE,"
    "  path TEXT NOT NULL,"
    "  size INTEGER NOT NULL,"
    "  time INTEGER NOT NULL,"
    "  hash BLOB NOT NULL,"
    "  PRIMARY KEY(media, path)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS hashes_by_content ON hashes(hash, size);";

// The schema version of an open store; 0 when it has none yet.
int StoreVersion(sqlite3* db, const std::string& path) {
  // Looking in sqlite_master first keeps a new, empty database from failing on a store_version
  // table it does not have.
  TStatement exists(db, path,
                    "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                    "name='store_version'");
  if (!exists.Step() || exists.Integer(0) == 0) return 0;
  TStatement version(db, path, "SELECT max(version) FROM store_version");
  // On an empty store_version, max() still yields one row, whose NULL reads as 0.
  return version.Step() ? int(version.Integer(0)) : 0;
}

bool IsLive(const MediaRecord& media, const std::vector<MediaRecord>& live) {
  return std::any_of(live.begin(), live.end(), [&](const MediaRecord& r) {
    return !r.Deleted && r.SerialNumber == media.SerialNumber && r.DateAdded == media.DateAdded;
  });
}

}  // namespace

std::string TkxFactsStore::PathFor(const std::string& basePath) { return basePath + ".db"; }

std::unique_ptr<TkxFactsStore> TkxFactsStore::OpenToRead(const std::string& basePath) {
  const std::string path = PathFor(basePath);
  struct stat st {};
  // A missing file ends here with null, before SQLite is involved; a file that exists but fails to
  // open raises instead.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // Read-write without creating: a reader of a store in WAL mode takes part
  // in its shared-memory index. A folder it may not write falls back to
  // reading only.
  sqlite3* db = nullptr;
  try {
    db = OpenDatabase(path, SQLITE_OPEN_READWRITE);
  } catch (const EkxError&) {
    db = OpenDatabase(path, SQLITE_OPEN_READONLY);
  }
  // The store owns the handle from here on, so a throw in StoreVersion or the null return below
  // closes it.
  std::unique_ptr<TkxFactsStore> store(new TkxFactsStore(db, path));
  const int version = StoreVersion(db, path);
  // Version 0, a database without a version, is turned away here as well as a later one.
  if (version != kVersion) return nullptr;
  return store;
}

std::unique_ptr<TkxFactsStore> TkxFactsStore::OpenToWrite(const std::string& basePath) {
  const std::string path = PathFor(basePath);
  std::unique_ptr<TkxFactsStore> store(
      new TkxFactsStore(OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), path));
  sqlite3* db = store->db_;
  TStatement mode(db, path, "PRAGMA journal_mode=WAL");
  if (!mode.Step() || mode.Text(0) != "wal") Fail(db, path, "put in WAL mode");
  mode.Reset();
  // This setting belongs to the connection and has no effect inside a transaction, so it comes
  // before BEGIN. Without it, deleting a medias row would leave the rows that refer to it.
  Exec(db, path, "PRAGMA foreign_keys=ON");
  TTransaction transaction(db, path);
  // Read under the write lock: of two processes creating the same store, the second waits, then
  // sees version 1 and adds no second version row.
  const int version = StoreVersion(db, path);
  if (version > kVersion) {
    throw EkxError("The side store " + path + " is of a later version (" + std::to_string(version) +
                   ") than this program knows (" + std::to_string(kVersion) +
                   "); its facts were left as they are.");
  }
  // Every table is made when missing: a store of this version written
  // before one of them was added gets it.
  Exec(db, path, kSchema);
  Exec(db, path, kMarksSchema);
  if (version == 0) {
    TStatement(db, path, "INSERT INTO store_version(version) VALUES(?)")
        .Bind(1, int64_t(kVersion))
        .Run();
  }
  transaction.Commit();
  return store;
}

// sqlite3_close refuses while a prepared statement remains, so every TStatement on this connection
// must be gone before the store is.
TkxFactsStore::~TkxFactsStore() { sqlite3_close(db_); }

// Finds the row by serial and date; the UNIQUE constraint on the pair means there is at most one.
// With create set, a missing row is inserted.
int64_t TkxFactsStore::MediaId(const MediaRecord& media, bool create) {
  TStatement find(db_, path_, "SELECT id FROM medias WHERE serial=? AND date_added=?");
  find.Bind(1, media.SerialNumber).Bind(2, media.DateAdded);
  if (find.Step()) return find.Integer(0);
  if (!create) return -1;
  TStatement insert(db_, path_, "INSERT INTO medias(serial, date_added) VALUES(?, ?)");
  insert.Bind(1, media.SerialNumber).Bind(2, media.DateAdded).Run();
  // The id column is an INTEGER PRIMARY KEY, hence the rowid itself; it must be read before this
  // connection inserts anything else.
  return sqlite3_last_insert_rowid(db_);
}

// Works inside the caller's transaction. An empty live list removes every media.
void TkxFactsStore::Prune(const std::vector<MediaRecord>& live) {
  std::vector<int64_t> gone;
  {
    // Ids are gathered first and the SELECT is finalized at the end of this block, so no row is
    // deleted from a table still being walked.
    TStatement all(db_, path_, "SELECT id, serial, date_added FROM medias");
    while (all.Step()) {
      MediaRecord r;
      r.SerialNumber = all.Text(1);
      r.DateAdded = all.Real(2);
      if (!IsLive(r, live)) gone.push_back(all.Integer(0));
    }
  }
  TStatement drop(db_, path_, "DELETE FROM medias WHERE id=?");
  for (int64_t id : gone) drop.Bind(1, id).Run();
}

void TkxFactsStore::InsertFacts(int64_t media, const std::vector<TkxFileFacts>& files) {
  // REPLACE lets the last of two facts with the same path and key win instead of failing the
  // write. Keys not in the list stay, so callers clear old rows first where needed.
  TStatement insert(db_, path_,
                    "INSERT OR REPLACE INTO facts(media, path, key, value) VALUES(?, ?, ?, ?)");
  TStatement thumbnail(db_, path_,
                       "INSERT OR REPLACE INTO thumbnails(media, path, jpeg) VALUES(?, ?, ?)");
  for (const TkxFileFacts& file : files) {
    for (const TkxFact& fact : file.Facts) {
      insert.Bind(1, media).Bind(2, file.Path).Bind(3, fact.Key).Bind(4, fact.Value).Run();
    }
    if (!file.Thumbnail.empty()) {
      thumbnail.Bind(1, media).Bind(2, file.Path).BindBlob(3, file.Thumbnail).Run();
    }
  }
}

void TkxFactsStore::WriteMediaFacts(const MediaRecord& media,
                                    const std::vector<TkxFileFacts>& files,
                                    const std::vector<MediaRecord>& live) {
  TTransaction transaction(db_, path_);
  // Done before media's own row is made, so this write does not depend on media being in live.
  Prune(live);
  // A media deleted and added again within one second has the old one's
  // identity: the new media starts without anything of the old one, in any
  // of the tables keyed by its row.
  TStatement(db_, path_, "DELETE FROM medias WHERE serial=? AND date_added=?")
      .Bind(1, media.SerialNumber)
      .Bind(2, media.DateAdded)
      .Run();
  const int64_t id = MediaId(media, true);
  InsertFacts(id, files);
  transaction.Commit();
}

void TkxFactsStore::CarryMediaFacts(const MediaRecord& from, const MediaRecord& to,
                                    const std::vector<std::string>& keep,
                                    const std::vector<TkxFileFacts>& fresh,
                                    const std::vector<MediaRecord>& live, TkxFreshParts parts,
                                    const TCarryRows& carryRows) {
  TTransaction transaction(db_, path_);
  // Looked up before the row of to can be made: a from without a row stays -1 even if both share
  // one identity, and then nothing is carried.
  const int64_t old = MediaId(from, false);
  const int64_t id = MediaId(to, true);
  // Must come before the old row is deleted below, since the cascade would take the other tables'
  // rows with it.
  if (old >= 0 && carryRows) carryRows(old, id);
  const std::set<std::string> kept(keep.begin(), keep.end());
  if (old >= 0 && old != id) {
    // Only kept paths change row. With old 4, new 9 and keep holding a.mp3, the facts of a.mp3
    // move to 9, while those of b.mp3 stay at 4 and go when row 4 is deleted.
    TStatement carry(db_, path_, "UPDATE OR REPLACE facts SET media=? WHERE media=? AND path=?");
    TStatement carryThumbnail(db_, path_,
                              "UPDATE OR REPLACE thumbnails SET media=? WHERE media=? AND path=?");
    for (const std::string& path : keep) {
      carry.Bind(1, id).Bind(2, old).Bind(3, path).Run();
      carryThumbnail.Bind(1, id).Bind(2, old).Bind(3, path).Run();
    }
    TStatement(db_, path_, "DELETE FROM medias WHERE id=?").Bind(1, old).Run();
  } else if (old == id) {
    // Updated within the second it was added: the identity is the same, and
    // only the facts of the changed files go.
    std::vector<std::string> changed;
    {
      TStatement paths(db_, path_, "SELECT DISTINCT path FROM facts WHERE media=?");
      paths.Bind(1, id);
      while (paths.Step()) {
        std::string path = paths.Text(0);
        if (kept.count(path) == 0) changed.push_back(std::move(path));
      }
    }
    TStatement drop(db_, path_, "DELETE FROM facts WHERE media=? AND path=?");
    TStatement dropThumbnail(db_, path_, "DELETE FROM thumbnails WHERE media=? AND path=?");
    for (const std::string& path : changed) {
      drop.Bind(1, id).Bind(2, path).Run();
      dropThumbnail.Bind(1, id).Bind(2, path).Run();
    }
  }
  // What was read again replaces what the files had.
  TStatement dropFacts(db_, path_, "DELETE FROM facts WHERE media=? AND path=?");
  TStatement dropThumbnail(db_, path_, "DELETE FROM thumbnails WHERE media=? AND path=?");
  for (const TkxFileFacts& file : fresh) {
    // Deleting first matters because InsertFacts only overwrites equal keys: a song that lost its
    // genre would otherwise keep the old one. Likewise an empty thumbnail writes no row, so the
    // old picture would stay.
    if (parts.Facts) dropFacts.Bind(1, id).Bind(2, file.Path).Run();
    if (parts.Thumbnails) dropThumbnail.Bind(1, id).Bind(2, file.Path).Run();
  }
  InsertFacts(id, fresh);
  // Runs after the writing, so live must already contain to; otherwise the facts just carried are
  // removed again.
  Prune(live);
  transaction.Commit();
}

namespace {

// The tables whose rows are keyed by a media's row and a path: every such
// table follows a file that moved, whoever added it to the store.
std::vector<std::string> PerPathTables(sqlite3* db, const std::string& path) {
  std::vector<std::string> tables;
  {
    TStatement list(db, path, "SELECT name FROM sqlite_master WHERE type='table'");
    while (list.Step()) tables.push_back(list.Text(0));
  }
  std::vector<std::string> keyed;
  for (const std::string& table : tables) {
    TStatement columns(db, path, "SELECT name FROM pragma_table_info(?)");
    columns.Bind(1, table);
    bool media = false, hasPath = false;
    while (columns.Step()) {
      const std::string column = columns.Text(0);
      media = media || column == "media";
      hasPath = hasPath || column == "path";
    }
    // Of the tables made in OpenToWrite, facts, thumbnails, hashes, marks and tags pass;
    // media_marks has no path column and does not.
    if (media && hasPath) keyed.push_back(table);
  }
  return keyed;
}

// A table name from sqlite_master as an SQL identifier.
std::string QuotedName(const std::string& name) {
  // Inner quotes are doubled, so a"b becomes "a""b". Names need this because SQL cannot bind an
  // identifier.
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

void TkxFactsStore::MovePaths(const MediaRecord& media,
                              const std::vector<std::pair<std::string, std::string>>& moves) {
  // Returns before BEGIN IMMEDIATE, so an empty list never waits for the write lock.
  if (moves.empty()) return;
  TTransaction transaction(db_, path_);
  const int64_t id = MediaId(media, false);
  if (id >= 0) {
    for (const std::string& table : PerPathTables(db_, path_)) {
      const std::string sql =
          "UPDATE OR REPLACE " + QuotedName(table) + " SET path=? WHERE media=? AND path=?";
      TStatement move(db_, path_, sql.c_str());
      // Moves apply in the order given, each to what the earlier ones left: a to b followed by b
      // to c takes the rows of a on to c. REPLACE makes a row already at the target with the same
      // key give way.
      for (const auto& [from, to] : moves) move.Bind(1, to).Bind(2, id).Bind(3, from).Run();
    }
  }
  transaction.Commit();
}

namespace {

// The facts in the order of FactKeys(); keys this code does not know last.
void SortFacts(TkxFactList& facts) {
  // The rank is the key's position in FactKeys(); with ten names there, known keys rank 0 to 9 and
  // an unknown one 10.
  auto rank = [](const TkxFact& f) {
    const auto keys = FactKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
      if (f.Key == keys[i].Name) return i;
    }
    return keys.size();
  };
  // Unknown keys share one rank, and the stable sort keeps them in the order they were read.
  std::stable_sort(facts.begin(), facts.end(),
                   [&](const TkxFact& a, const TkxFact& b) { return rank(a) < rank(b); });
}

}  // namespace

TkxFactList TkxFactsStore::FactsOf(const MediaRecord& media, const std::string& path) {
  TkxFactList facts;
  const int64_t id = MediaId(media, false);
  if (id < 0) return facts;
  TStatement select(db_, path_, "SELECT key, value FROM facts WHERE media=? AND path=?");
  select.Bind(1, id).Bind(2, path);
  while (select.Step()) facts.push_back({select.Text(0), select.Value(1)});
  SortFacts(facts);
  return facts;
}

std::string TkxFactsStore::ThumbnailOf(const MediaRecord& media, const std::string& path) {
  const int64_t id = MediaId(media, false);
  if (id < 0) return "";
  TStatement select(db_, path_, "SELECT jpeg FROM thumbnails WHERE media=? AND path=?");
  select.Bind(1, id).Bind(2, path);
  return select.Step() ? select.Blob(0) : std::string();
}

std::vector<TkxFileFacts> TkxFactsStore::AllFactsOf(const MediaRecord& media) {
  std::vector<TkxFileFacts> files;
  const int64_t id = MediaId(media, false);
  if (id < 0) return files;
  TStatement select(db_, path_, "SELECT path, key, value FROM facts WHERE media=? ORDER BY path");
  select.Bind(1, id);
  while (select.Step()) {
    std::string path = select.Text(0);
    // ORDER BY path puts a file's rows side by side, so comparing with the last entry is enough:
    // rows a, a, b give two files.
    if (files.empty() || files.back().Path != path) files.push_back({std::move(path), {}});
    files.back().Facts.push_back({select.Text(1), select.Value(2)});
  }
  for (TkxFileFacts& file : files) SortFacts(file.Facts);
  return files;
}

void TkxFactsStore::FactsWithKeys(
    const MediaRecord& media, const std::vector<std::string>& keys,
    const std::function<void(std::string&& path, TkxFact&& fact)>& take) {
  const int64_t id = MediaId(media, false);
  if (id < 0) return;
  // INDEXED BY makes the statement fail to prepare if the index is missing, rather than quietly
  // reading the whole media.
  TStatement select(db_, path_,
                    "SELECT path, value FROM facts INDEXED BY facts_by_value "
                    "WHERE media=? AND key=?");
  for (const std::string& key : keys) {
    // Facts arrive one key at a time, and a key listed twice is handed over twice. The SELECT is
    // still open while take runs.
    select.Bind(1, id).Bind(2, key);
    while (select.Step()) take(select.Text(0), {key, select.Value(1)});
    // SQLite rejects binding to a statement that has been stepped and not reset, so the next key
    // depends on this.
    select.Reset();
  }
}

}  // namespace dorv
