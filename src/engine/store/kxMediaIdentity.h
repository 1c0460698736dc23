// Which media a writer means. A program reads a media table, the user picks a
// media, and only then does the writer take the writer lock; meanwhile
// another program may have deleted an earlier media (every later record moves
// down one place), renamed the media, or deleted it and added another one of
// the same name. A record number read before the lock therefore says nothing;
// the media is found again under the lock by what the user chose it by (its
// name) and checked to be the same media (its serial number and the date it
// was added, which no edit changes and every update sets anew).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/kxMediaRecord.h"

namespace dorv {

// The live record (not marked deleted) named `name`, bytes compared exactly;
// -1 when none.
int32_t FindLiveMedia(const std::vector<MediaRecord>& records, const std::string& name);

// The record of records (read under the writer lock) that is the media
// `seen` (a record as the caller read it before the lock). Raises EkxError
// "Media not found: <name>" when no live media has that name any more, and
// "The media <name> was replaced by another program meanwhile; nothing was
// changed." when the live media of that name is another one.
int32_t FindSameMedia(const std::vector<MediaRecord>& records, const MediaRecord& seen);

// dateAdded, or the first later instant a millisecond apart that no live
// record of records but the one at `except` has together with serial: two
// medias of one volume added within the same second would otherwise share
// their identity (the side store's key, kxFactsStore.h).
double UniqueDateAdded(const std::vector<MediaRecord>& records, const std::string& serial,
                       double dateAdded, int32_t except = -1);

}  // namespace dorv
