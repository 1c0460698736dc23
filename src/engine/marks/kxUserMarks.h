// What the user knows of a media and its entries and the discs do not: tags
// (words), a note and a rating from 0 to 5 on the media itself, on each
// folder and on each file; on the media also its location ("Shelf 2, box
// 7") and whether the watch updates it when its volume is mounted.
//
// They live in the catalog's side store (kxFactsStore.h, tables of
// kxMarksSchema.h), keyed like facts by the media's identity (serial number
// and date added) and the entry's path within the media as the contents file
// has it ("Photos\2019\IMG_0001.jpg"; "" is the media itself). Unlike facts
// they are the user's: an update carries them for every path that is still
// there (kxMarksCarry.h), changed or not; they go with their entry, and all
// of a media's with the media, when it is deleted. Every read goes through a
// live record, so the marks of a deleted media are never shown.
//
// An edit is made under the catalog's writer lock (the media found again
// there by its name and serial, kxMediaIdentity.h, so that one updated
// meanwhile is still found) in one transaction of the store: an update cannot
// carry the media's marks away between the reading of its record and the
// write, and two programs tagging at once both keep what they added.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/facts/kxFactsStore.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

// An entry's marks; the default is an entry without any.
struct TkxMarks {
  std::vector<std::string> Tags;  // sorted, case ignored (FoldName)
  std::string Note;
  int Rating = 0;  // 0: not rated
  bool Empty() const { return Tags.empty() && Note.empty() && Rating == 0; }
};

// A media's own marks beyond those of TkxMarks.
struct TkxMediaMarks {
  std::string Location;
  bool AutoUpdate = false;  // updated by the watch when its volume is mounted
};

// What an edit changes; what it leaves out stays as it is.
struct TkxMarksEdit {
  std::vector<std::string> AddTags, RemoveTags;
  std::optional<std::string> Note;  // "" clears it
  std::optional<int> Rating;        // 0-5; 0 clears it
  // Of the media itself, whatever the path.
  std::optional<std::string> Location;
  std::optional<bool> AutoUpdate;
};

inline constexpr size_t kMaxTagBytes = 100;
inline constexpr size_t kMaxNoteBytes = 64 * 1024;
inline constexpr size_t kMaxLocationBytes = 1024;

// Raises EkxError for a tag that is no word: empty, longer than kMaxTagBytes,
// holding a blank or a control character, or starting with '+' or '-' (the
// command line's signs) or ending with ':'.
void CheckTag(std::string_view tag);

// The marks of the entry at path of media (a live record); none when the
// store has none.
TkxMarks MarksOf(TkxFactsStore& store, const MediaRecord& media, const std::string& path);
// Every marked entry of media by path ("" the media itself).
std::unordered_map<std::string, TkxMarks> AllMarksOf(TkxFactsStore& store,
                                                     const MediaRecord& media);
TkxMediaMarks MediaMarksOf(TkxFactsStore& store, const MediaRecord& media);
// Every tag of the live records of `records` with the number of entries
// (the medias themselves counted) that have it, in the tag's first spelling.
std::map<std::string, int64_t> TagCounts(TkxFactsStore& store,
                                         const std::vector<MediaRecord>& records);

// The same reads from the catalog at basePath; none when it has no store.
TkxMarks MarksOf(const std::string& basePath, const MediaRecord& media, const std::string& path);
TkxMediaMarks MediaMarksOf(const std::string& basePath, const MediaRecord& media);

// Applies edit to the entry at path of the media `seen` (as the caller read
// it) of the catalog at basePath, under the writer lock, creating the store
// when the catalog has none. Raises EkxError for a tag, note, rating or
// location that cannot be kept, and as FindSameMedia does when the media is
// gone or was replaced by one of another serial meanwhile; nothing is changed
// then. Returns the marks the entry has now.
TkxMarks EditMarks(const std::string& basePath, const MediaRecord& seen, const std::string& path,
                   const TkxMarksEdit& edit);

}  // namespace dorv
