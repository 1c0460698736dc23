/*
 * Reads and edits tags, notes and ratings of entries, and the location and update flag of a media,
 * in the store's tables. The readers ask the store for the media's row and give back empty marks
 * when its id is negative; the overloads that take a base path open the store and pass on to them.
 * EditMarks checks the whole edit first, finds the media again under the catalog lock, changes the
 * tables in one transaction and reads the entry back. TagKey decides which spellings are one tag,
 * for sorting, counting and editing alike.
 */
#include "engine/marks/kxUserMarks.h"

#include <algorithm>

#include "engine/facts/kxSqlite.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaIdentity.h"
#include "engine/store/kxNames.h"

namespace dorv {

namespace {

using sqlite::TStatement;
using sqlite::TTransaction;

// Tags are told apart without regard to case, in every alphabet the names
// know (FoldName): "Été" and "été" are one tag.
std::string TagKey(std::string_view tag) { return FoldName(tag, true); }

// Spellings with the same key compare as equal, and std::sort leaves the order among them open.
void SortTags(std::vector<std::string>& tags) {
  std::sort(tags.begin(), tags.end(),
            [](const std::string& a, const std::string& b) { return TagKey(a) < TagKey(b); });
}

// The date is compared with ==, so a row counts only when the store gives back the exact double of
// the record. Rows kept under an earlier date of the same serial do not match.
bool IsLive(const std::vector<MediaRecord>& records, const std::string& serial, double date) {
  return std::any_of(records.begin(), records.end(), [&](const MediaRecord& r) {
    return !r.Deleted && r.SerialNumber == serial && r.DateAdded == date;
  });
}

// The limit counts bytes, not characters, and a text of exactly `most` bytes passes.
void CheckText(std::string_view text, size_t most, const char* what) {
  if (text.size() > most) {
    throw EkxError(std::string(what) + " is longer than " + std::to_string(most) +
                   " bytes; nothing was changed.");
  }
  if (text.find('\0') != std::string_view::npos) {
    throw EkxError(std::string(what) + " holds a NUL character; nothing was changed.");
  }
}

}  // namespace

void CheckTag(std::string_view tag) {
  const std::string shown(tag);
  if (tag.empty()) throw EkxError("A tag needs at least one character.");
  if (tag.size() > kMaxTagBytes) {
    throw EkxError("The tag " + shown + " is longer than " + std::to_string(kMaxTagBytes) +
                   " bytes.");
  }
  for (const char c : tag) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // below; as unsigned they are let through, so accented letters are allowed.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) {
      throw EkxError("A tag is one word, without blanks or control characters: \"" + shown + "\".");
    }
  }
  // front() and back() need a tag that is not empty, which the first check has made certain.
  if (tag.front() == '+' || tag.front() == '-' || tag.back() == ':') {
    throw EkxError("A tag does not start with '+' or '-' nor end with ':': \"" + shown + "\".");
  }
}

TkxMarks MarksOf(TkxFactsStore& store, const MediaRecord& media, const std::string& path) {
  TkxMarks marks;
  const int64_t id = store.MediaRow(media, false);
  if (id < 0) return marks;
  sqlite3* db = store.Database();
  TStatement row(db, store.FilePath(), "SELECT note, rating FROM marks WHERE media=? AND path=?");
  row.Bind(1, id).Bind(2, path);
  if (row.Step()) {
    marks.Note = row.Text(0);
    marks.Rating = int(row.Integer(1));
  }
  // Tags do not depend on a marks row: an entry with tags alone keeps the default note and rating.
  TStatement tags(db, store.FilePath(), "SELECT tag FROM tags WHERE media=? AND path=?");
  tags.Bind(1, id).Bind(2, path);
  while (tags.Step()) marks.Tags.push_back(tags.Text(0));
  // The query has no ORDER BY, so the order promised in TkxMarks is made here.
  SortTags(marks.Tags);
  return marks;
}

std::unordered_map<std::string, TkxMarks> AllMarksOf(TkxFactsStore& store,
                                                     const MediaRecord& media) {
  std::unordered_map<std::string, TkxMarks> all;
  const int64_t id = store.MediaRow(media, false);
  if (id < 0) return all;
  sqlite3* db = store.Database();
  TStatement rows(db, store.FilePath(), "SELECT path, note, rating FROM marks WHERE media=?");
  rows.Bind(1, id);
  while (rows.Step()) {
    // The map makes the entry when a path is first met, here or in the tags loop below, so a path
    // found in just one of the two tables is listed too.
    TkxMarks& marks = all[rows.Text(0)];
    marks.Note = rows.Text(1);
    marks.Rating = int(rows.Integer(2));
  }
  TStatement tags(db, store.FilePath(), "SELECT path, tag FROM tags WHERE media=?");
  tags.Bind(1, id);
  while (tags.Step()) all[tags.Text(0)].Tags.push_back(tags.Text(1));
  for (auto& [path, marks] : all) SortTags(marks.Tags);
  return all;
}

TkxMediaMarks MediaMarksOf(TkxFactsStore& store, const MediaRecord& media) {
  TkxMediaMarks marks;
  const int64_t id = store.MediaRow(media, false);
  if (id < 0) return marks;
  TStatement row(store.Database(), store.FilePath(),
                 "SELECT location, auto_update FROM media_marks WHERE media=?");
  row.Bind(1, id);
  if (row.Step()) {
    marks.Location = row.Text(0);
    marks.AutoUpdate = row.Integer(1) != 0;
  }
  return marks;
}

std::map<std::string, int64_t> TagCounts(TkxFactsStore& store,
                                         const std::vector<MediaRecord>& records) {
  // Counted by the folded tag, shown in the first spelling met.
  std::map<std::string, std::pair<std::string, int64_t>> folded;
  // The fixed order makes the first spelling the same on every call: the one from the lowest
  // medias id, then by path and tag.
  TStatement all(store.Database(), store.FilePath(),
                 "SELECT t.tag, m.serial, m.date_added FROM tags t JOIN medias m ON m.id=t.media "
                 "ORDER BY m.id, t.path, t.tag");
  while (all.Step()) {
    // Skipped before anything is counted, so a media that is not live gives neither a number nor a
    // spelling.
    if (!IsLive(records, all.Text(1), all.Real(2))) continue;
    std::string tag = all.Text(0);
    // If media 1 has "Été" and media 2 has "été", both land under one key; the first sets the
    // spelling "Été" and the count ends at 2.
    auto& entry = folded[TagKey(tag)];
    if (entry.first.empty()) entry.first = std::move(tag);
    ++entry.second;
  }
  std::map<std::string, int64_t> counts;
  for (auto& [key, entry] : folded) counts[entry.first] += entry.second;
  return counts;
}

TkxMarks MarksOf(const std::string& basePath, const MediaRecord& media, const std::string& path) {
  auto store = TkxFactsStore::OpenToRead(basePath);
  return store ? MarksOf(*store, media, path) : TkxMarks{};
}

TkxMediaMarks MediaMarksOf(const std::string& basePath, const MediaRecord& media) {
  auto store = TkxFactsStore::OpenToRead(basePath);
  return store ? MediaMarksOf(*store, media) : TkxMediaMarks{};
}

TkxMarks EditMarks(const std::string& basePath, const MediaRecord& seen, const std::string& path,
                   const TkxMarksEdit& edit) {
  // Everything is checked before the lock is taken and the store opened, so a refused edit has
  // touched neither.
  for (const std::string& tag : edit.AddTags) CheckTag(tag);
  for (const std::string& tag : edit.RemoveTags) CheckTag(tag);
  if (edit.Note) CheckText(*edit.Note, kMaxNoteBytes, "The note");
  if (edit.Location) CheckText(*edit.Location, kMaxLocationBytes, "The location");
  if (edit.Rating && (*edit.Rating < 0 || *edit.Rating > 5)) {
    throw EkxError("A rating is a number from 0 to 5.");
  }
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  // Held until the function returns. The media table must be read after this point, or the record
  // could be out of date by the time the marks are written.
  TkxCatalogLock lock(files);
  const std::vector<MediaRecord> records = ReadMediaTable(files.Dat);
  // The media updated meanwhile (a new date added, the same name and serial)
  // is still the one the user marks; one replaced by another is refused.
  int32_t at = FindLiveMedia(records, seen.Name);
  if (at < 0 || records[size_t(at)].SerialNumber != seen.SerialNumber) {
    // The result is used as an index without another check, so this relies on FindSameMedia
    // raising when it finds no match.
    at = FindSameMedia(records, seen);
  }
  // From here on the record just read is used and not `seen`, whose date may be an older one and
  // lead to another medias row.
  const MediaRecord media = records[size_t(at)];
  const std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToWrite(basePath);
  sqlite3* db = store->Database();
  const std::string& file = store->FilePath();
  {
    TTransaction transaction(db, file);
    // Asked for inside the transaction, so that a new medias row and the marks that refer to it
    // are committed together.
    const int64_t id = store->MediaRow(media, true);
    // The entry's tags by their keys: a tag added in another case is one it
    // has, a tag removed goes in every case it was given.
    std::map<std::string, std::vector<std::string>> had;
    {
      TStatement tags(db, file, "SELECT tag FROM tags WHERE media=? AND path=?");
      tags.Bind(1, id).Bind(2, path);
      while (tags.Step()) {
        std::string tag = tags.Text(0);
        had[TagKey(tag)].push_back(std::move(tag));
      }
    }
    TStatement add(db, file, "INSERT OR IGNORE INTO tags(media, path, tag) VALUES(?, ?, ?)");
    for (const std::string& tag : edit.AddTags) {
      auto& spellings = had[TagKey(tag)];
      // With "Photo" on the entry, adding "photo" does nothing. Adding "New" and "new" in one edit
      // stores "New" alone, because each insert is also noted in `had`.
      if (!spellings.empty()) continue;
      add.Bind(1, id).Bind(2, path).Bind(3, tag).Run();
      spellings.push_back(tag);
    }
    TStatement remove(db, file, "DELETE FROM tags WHERE media=? AND path=? AND tag=?");
    // Removal comes after adding, so a tag named in both lists ends up removed. The DELETE is
    // given one stored spelling at a time, and the list is cleared so that naming the tag twice
    // does no second round.
    for (const std::string& tag : edit.RemoveTags) {
      auto& spellings = had[TagKey(tag)];
      for (const std::string& spelling : spellings) {
        remove.Bind(1, id).Bind(2, path).Bind(3, spelling).Run();
      }
      spellings.clear();
    }
    if (edit.Note || edit.Rating) {
      // Makes sure the UPDATEs below have a row to change; a row already there keeps the column
      // that the edit leaves out.
      TStatement(db, file, "INSERT OR IGNORE INTO marks(media, path) VALUES(?, ?)")
          .Bind(1, id)
          .Bind(2, path)
          .Run();
      if (edit.Note) {
        TStatement(db, file, "UPDATE marks SET note=? WHERE media=? AND path=?")
            .Bind(1, *edit.Note)
            .Bind(2, id)
            .Bind(3, path)
            .Run();
      }
      if (edit.Rating) {
        TStatement(db, file, "UPDATE marks SET rating=? WHERE media=? AND path=?")
            .Bind(1, int64_t(*edit.Rating))
            .Bind(2, id)
            .Bind(3, path)
            .Run();
      }
      // An entry without note or rating keeps no row.
      TStatement(db, file, "DELETE FROM marks WHERE media=? AND path=? AND note='' AND rating=0")
          .Bind(1, id)
          .Bind(2, path)
          .Run();
    }
    if (edit.Location || edit.AutoUpdate) {
      TStatement(db, file, "INSERT OR IGNORE INTO media_marks(media) VALUES(?)").Bind(1, id).Run();
      if (edit.Location) {
        TStatement(db, file, "UPDATE media_marks SET location=? WHERE media=?")
            .Bind(1, *edit.Location)
            .Bind(2, id)
            .Run();
      }
      if (edit.AutoUpdate) {
        TStatement(db, file, "UPDATE media_marks SET auto_update=? WHERE media=?")
            .Bind(1, int64_t(*edit.AutoUpdate ? 1 : 0))
            .Bind(2, id)
            .Run();
      }
      // As with marks, a row that says nothing is dropped: clearing the location deletes it only
      // if the flag is off too.
      TStatement(db, file,
                 "DELETE FROM media_marks WHERE media=? AND location='' AND auto_update=0")
          .Bind(1, id)
          .Run();
    }
    transaction.Commit();
  }
  // Read after the commit but still under the lock, so no other edit made under that lock can come
  // between the write and the answer.
  return MarksOf(*store, media, path);
}

}  // namespace dorv
