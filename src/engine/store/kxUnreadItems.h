// The unread items side file "<base>.unread": what an add or an update of a
// media could not read (a folder the user may not open, a name that lists
// but cannot be looked at, an archive that could not be listed), kept so
// that the media's Properties can name them later. docs/file-formats.md
// gives the format; a program that does not know the file reads the catalog
// as before.
//
// A media is found in the file by its serial number, the date it was added
// and its counters, which an edit or a rename leaves as they are and every
// update sets anew: lines of a media deleted or updated since belong to no record and
// are never shown, so no rewrite of the catalog needs to carry the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/store/kxMediaRecord.h"

namespace dorv {

// One item: its path below the media's root, and why it could not be read.
struct TkxUnreadNote {
  std::string Path;
  std::string Reason;
  bool operator==(const TkxUnreadNote&) const = default;
};

// The side file of the catalog at basePath (matched without regard to case).
std::string UnreadItemsFile(const std::string& basePath);

// Appends the notes of the media `record` (just committed) to the side file,
// creating it with its mark line. Nothing is written for no notes. Raises
// EInOutError when the file cannot be written.
void AppendUnreadItems(const std::string& basePath, const MediaRecord& record,
                       const std::vector<TkxUnreadNote>& notes);

// The notes of the media `record`, in the order written; none when the file
// is missing, has no mark line, or holds nothing of that media. Lines that do
// not split into four fields, and a last line without its LF, are ignored.
std::vector<TkxUnreadNote> UnreadItemsOf(const std::string& basePath, const MediaRecord& record);

}  // namespace dorv
