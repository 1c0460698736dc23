// The side store's tables of what the user knows of a media and its entries
// (their reading and writing: engine/marks/kxUserMarks.h). Made, when
// missing, by every writer of the store (TkxFactsStore::OpenToWrite), so
// that a store written before them gets them; docs/file-formats.md, section
// 8, describes them.
//
// Every row is keyed by the medias row of its media, ON DELETE CASCADE: a
// media pruned from the store loses its marks with it, and an update carries
// them to the media's new identity before the old row goes.
#pragma once

namespace dorv {

inline constexpr const char* kMarksSchema =
    "CREATE TABLE IF NOT EXISTS marks("
    "  media INTEGER NOT NULL REFERENCES medias(id) ON DELETE CASCADE,"
    "  path TEXT NOT NULL,"
    "  note TEXT NOT NULL DEFAULT '',"
    "  rating INTEGER NOT NULL DEFAULT 0 CHECK(rating BETWEEN 0 AND 5),"
    "  PRIMARY KEY(media, path)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS tags("
    "  media INTEGER NOT NULL REFERENCES medias(id) ON DELETE CASCADE,"
    "  path TEXT NOT NULL,"
    "  tag TEXT NOT NULL COLLATE NOCASE,"
    "  PRIMARY KEY(media, path, tag)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS tags_by_tag ON tags(tag);"
    "CREATE TABLE IF NOT EXISTS media_marks("
    "  media INTEGER PRIMARY KEY REFERENCES medias(id) ON DELETE CASCADE,"
    "  location TEXT NOT NULL DEFAULT '',"
    "  auto_update INTEGER NOT NULL DEFAULT 0);";

}  // namespace dorv
