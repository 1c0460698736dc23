/*
 * Reads and writes the hash rows of a media in the side store's SQLite database. Each method first
 * turns the media's identity into a row id through the store, except the search by content, which
 * covers every media there. Both writing methods do all their work in one transaction and share
 * the same insert. The reading methods take a negative id to mean that the store has nothing for
 * the media.
 */
#include "engine/hashes/kxHashStore.h"

#include <set>

#include "engine/facts/kxSqlite.h"

namespace dorv {

namespace {

using sqlite::TStatement;
using sqlite::TTransaction;

// Expects path, size, time and hash in this order from column first on: 0 in HashesOf, 2 in
// RowsWith, where serial and date come before them.
TkxHashRow RowOf(TStatement& select, int first) {
  TkxHashRow row;
  row.Path = select.Text(first);
  row.Size = select.Integer(first + 1);
  row.Time = uint32_t(select.Integer(first + 2));
  row.Hash.Assign(select.Blob(first + 3));
  return row;
}

// Opens no transaction itself, so the caller must hold one for the rows to be committed together.
void InsertRows(sqlite3* db, const std::string& path, int64_t media,
                const std::vector<TkxHashRow>& rows) {
  TStatement insert(db, path,
                    "INSERT OR REPLACE INTO hashes(media, path, size, time, hash) "
                    "VALUES(?, ?, ?, ?, ?)");
  for (const TkxHashRow& row : rows) {
    insert.Bind(1, media)
        .Bind(2, row.Path)
        .Bind(3, row.Size)
        .Bind(4, int64_t(row.Time))
        .BindBlob(5, std::string(row.Hash.View()))
        .Run();
  }
}

}  // namespace

void TkxHashStore::Write(const MediaRecord& media, const std::vector<TkxHashRow>& rows) {
  sqlite3* db = store_.Database();
  const std::string& path = store_.FilePath();
  // Begun before MediaRow, so that whatever it writes for the media is committed together with the
  // hashes.
  TTransaction transaction(db, path);
  InsertRows(db, path, store_.MediaRow(media, true), rows);
  transaction.Commit();
}

std::map<std::string, TkxHashRow> TkxHashStore::HashesOf(const MediaRecord& media) {
  std::map<std::string, TkxHashRow> rows;
  const int64_t id = store_.MediaRow(media, false);
  if (id < 0) return rows;
  TStatement select(store_.Database(), store_.FilePath(),
                    "SELECT path, size, time, hash FROM hashes WHERE media=?");
  select.Bind(1, id);
  while (select.Step()) {
    TkxHashRow row = RowOf(select, 0);
    // Copied before the row is moved into the map, since the move may leave row.Path empty.
    std::string key = row.Path;
    rows.emplace(std::move(key), std::move(row));
  }
  return rows;
}

bool TkxHashStore::HasHashes(const MediaRecord& media) {
  const int64_t id = store_.MediaRow(media, false);
  if (id < 0) return false;
  TStatement select(store_.Database(), store_.FilePath(),
                    "SELECT 1 FROM hashes WHERE media=? LIMIT 1");
  select.Bind(1, id);
  return select.Step();
}

// Three cases: different ids move the kept rows, equal ids delete the rows not kept, and a from
// without an id leaves only the fresh rows to write.
void TkxHashStore::Carry(const MediaRecord& from, const MediaRecord& to,
                         const std::vector<std::string>& keep,
                         const std::vector<TkxHashRow>& fresh) {
  sqlite3* db = store_.Database();
  const std::string& path = store_.FilePath();
  TTransaction transaction(db, path);
  const int64_t old = store_.MediaRow(from, false);
  const int64_t id = store_.MediaRow(to, true);
  if (old >= 0 && old != id) {
    // OR REPLACE lets a carried row take the place of one that to already has at that path. Rows
    // of from outside keep stay with the old id.
    TStatement carry(db, path, "UPDATE OR REPLACE hashes SET media=? WHERE media=? AND path=?");
    for (const std::string& p : keep) carry.Bind(1, id).Bind(2, old).Bind(3, p).Run();
  } else if (old == id) {
    const std::set<std::string> kept(keep.begin(), keep.end());
    // The paths are collected first and the select is closed before the deletes, so no row is
    // deleted under a running query. With rows a, b and c and keep a and b, only c is dropped.
    std::vector<std::string> gone;
    {
      TStatement paths(db, path, "SELECT path FROM hashes WHERE media=?");
      paths.Bind(1, id);
      while (paths.Step()) {
        std::string p = paths.Text(0);
        if (kept.count(p) == 0) gone.push_back(std::move(p));
      }
    }
    TStatement drop(db, path, "DELETE FROM hashes WHERE media=? AND path=?");
    for (const std::string& p : gone) drop.Bind(1, id).Bind(2, p).Run();
  }
  // Comes last, so a fresh row wins over a carried one, and a path missing from keep can be
  // dropped and then written anew.
  InsertRows(db, path, id, fresh);
  transaction.Commit();
}

// Compares size as well as hash. The join leaves out hash rows whose media has no row in medias.
std::vector<TkxHashStore::TkxHashHit> TkxHashStore::RowsWith(const TkxContentHash& hash,
                                                             int64_t size) {
  std::vector<TkxHashHit> hits;
  TStatement select(store_.Database(), store_.FilePath(),
                    "SELECT m.serial, m.date_added, h.path, h.size, h.time, h.hash "
                    "FROM hashes h JOIN medias m ON m.id = h.media "
                    "WHERE h.hash=? AND h.size=? ORDER BY m.id, h.path");
  select.BindBlob(1, std::string(hash.View())).Bind(2, size);
  while (select.Step()) {
    TkxHashHit hit;
    hit.Serial = select.Text(0);
    hit.DateAdded = select.Real(1);
    hit.Row = RowOf(select, 2);
    hits.push_back(std::move(hit));
  }
  return hits;
}

}  // namespace dorv
