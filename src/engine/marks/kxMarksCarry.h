// Keeping the user's marks (kxUserMarks.h) with their entries when the
// catalog's medias change under them.
//
// An update gives the media a new identity (a new date added): its marks go
// to the new medias row for every path that the new walk still holds, the
// media's own marks, location and flag always; the marks of paths no longer
// there go with the old row. A move found by other means (a file's content
// seen at another path) moves the rows of that one path.
//
// These run inside a transaction of the store that the caller holds (the one
// of TkxFactsStore::CarryMediaFacts, through its carryRows hook), on the
// store's medias rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/facts/kxFactsStore.h"

namespace dorv {

// Every path of a media's contents section (its header, label and serial
// lines, then block and entry lines, kxCatalogLines.h): each folder and
// file, inside archives too, as "block\name" ("name" at the root).
std::unordered_set<std::string> SectionPaths(std::string_view section);

// The marks of the medias row `from` whose paths are in `paths` (and the
// media's own, path "") become those of row `to`, with the media's location
// and flag; when from is to (an update within the second the media was
// added), the marks of the other paths are dropped instead.
void CarryMarks(TkxFactsStore& store, int64_t from, int64_t to,
                const std::unordered_set<std::string>& paths);

// The marks of (fromMedia, fromPath) become those of (toMedia, toPath),
// rows of the medias table; tags are merged with any toPath has, its note
// and rating replaced when fromPath has one. Nothing happens when fromPath
// has none. An update that moves paths calls this before CarryMarks, which
// drops the marks of paths no longer there.
void MoveMarksOfPath(TkxFactsStore& store, int64_t fromMedia, const std::string& fromPath,
                     int64_t toMedia, const std::string& toPath);

}  // namespace dorv
