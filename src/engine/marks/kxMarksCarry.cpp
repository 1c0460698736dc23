/*
 * Re-keys rows of the tags, marks and media_marks tables when the media or the path they belong to
 * changes. SectionPaths turns a contents section into the set of paths that still exist;
 * CarryMarks holds the marked paths against that set, moves the rows and deletes those whose path
 * is not in it. MoveMarksOfPath copies the rows of one path to another and then deletes the source
 * rows.
 */
#include "engine/marks/kxMarksCarry.h"

#include <vector>

#include "engine/facts/kxSqlite.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

using sqlite::TStatement;

// The distinct paths of row media in the marks and tags tables.
std::vector<std::string> MarkedPaths(TkxFactsStore& store, int64_t media) {
  std::vector<std::string> paths;
  TStatement select(store.Database(), store.FilePath(),
                    "SELECT path FROM marks WHERE media=?1 UNION SELECT path FROM tags WHERE "
                    "media=?1");
  // ?1 stands in both halves of the UNION, so one Bind serves the two.
  select.Bind(1, media);
  while (select.Step()) paths.push_back(select.Text(0));
  return paths;
}

}  // namespace

std::unordered_set<std::string> SectionPaths(std::string_view section) {
  std::unordered_set<std::string> paths;
  ForEachSectionEntry(
      section, [&](const std::string& block, const TkxEntryFields& fields, std::string_view) {
        paths.insert(EntryPath(block, fields.Name));
      });
  return paths;
}

void CarryMarks(TkxFactsStore& store, int64_t from, int64_t to,
                const std::unordered_set<std::string>& paths) {
  sqlite3* db = store.Database();
  const std::string& file = store.FilePath();
  std::vector<std::string> gone;
  // The list is made before any row moves, because afterwards `from` has no rows left to read. The
  // empty path is the media itself and is not looked up in `paths`.
  for (std::string& path : MarkedPaths(store, from)) {
    if (!path.empty() && paths.count(path) == 0) gone.push_back(std::move(path));
  }
  // This case must return here: the statements below begin by deleting the media_marks row of
  // `to`, which would be the very row to keep.
  if (from == to) {
    TStatement dropMarks(db, file, "DELETE FROM marks WHERE media=? AND path=?");
    TStatement dropTags(db, file, "DELETE FROM tags WHERE media=? AND path=?");
    for (const std::string& path : gone) {
      dropMarks.Bind(1, from).Bind(2, path).Run();
      dropTags.Bind(1, from).Bind(2, path).Run();
    }
    return;
  }
  // Whatever the new row has already (nothing, unless a stale identity is
  // taken again) gives way to what the user gave the media.
  TStatement(db, file, "DELETE FROM media_marks WHERE media=?").Bind(1, to).Run();
  // A plain UPDATE without a conflict clause, so it counts on the delete above having freed `to`.
  TStatement(db, file, "UPDATE media_marks SET media=? WHERE media=?")
      .Bind(1, to)
      .Bind(2, from)
      .Run();
  // OR REPLACE lets the carried row win where `to` already has one that conflicts with it.
  TStatement(db, file, "UPDATE OR REPLACE marks SET media=? WHERE media=?")
      .Bind(1, to)
      .Bind(2, from)
      .Run();
  TStatement(db, file, "UPDATE OR REPLACE tags SET media=? WHERE media=?")
      .Bind(1, to)
      .Bind(2, from)
      .Run();
  // The paths no longer there were carried too: they go now.
  TStatement dropMarks(db, file, "DELETE FROM marks WHERE media=? AND path=?");
  TStatement dropTags(db, file, "DELETE FROM tags WHERE media=? AND path=?");
  for (const std::string& path : gone) {
    dropMarks.Bind(1, to).Bind(2, path).Run();
    dropTags.Bind(1, to).Bind(2, path).Run();
  }
}

void MoveMarksOfPath(TkxFactsStore& store, int64_t fromMedia, const std::string& fromPath,
                     int64_t toMedia, const std::string& toPath) {
  // Without this return the rows would be copied onto themselves and then deleted as the source.
  if (fromMedia == toMedia && fromPath == toPath) return;
  sqlite3* db = store.Database();
  const std::string& file = store.FilePath();
  TStatement(db, file,
             "INSERT OR IGNORE INTO tags(media, path, tag) SELECT ?, ?, tag FROM tags WHERE "
             "media=? AND path=?")
      .Bind(1, toMedia)
      .Bind(2, toPath)
      .Bind(3, fromMedia)
      .Bind(4, fromPath)
      .Run();
  TStatement(db, file, "DELETE FROM tags WHERE media=? AND path=?")
      .Bind(1, fromMedia)
      .Bind(2, fromPath)
      .Run();
  // When fromPath has no row the SELECT gives nothing and toPath keeps its own. Otherwise both
  // columns are replaced together: ('', 4) moved over ('old', 2) leaves ('', 4).
  TStatement(db, file,
             "INSERT OR REPLACE INTO marks(media, path, note, rating) SELECT ?, ?, note, rating "
             "FROM marks WHERE media=? AND path=?")
      .Bind(1, toMedia)
      .Bind(2, toPath)
      .Bind(3, fromMedia)
      .Bind(4, fromPath)
      .Run();
  TStatement(db, file, "DELETE FROM marks WHERE media=? AND path=?")
      .Bind(1, fromMedia)
      .Bind(2, fromPath)
      .Run();
}

}  // namespace dorv
