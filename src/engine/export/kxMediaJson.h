// A media's record as one JSON object (JSON Lines), for the command line and the exports.
//
// Keys: name, catalog, size, files, folders (sizes in bytes, counts of the media itself),
// type (the type's name), type_number, type_text, serial, label, comments, date_added
// (ISO 8601 with the local offset), free, archives, archive_bytes, folders_in_archives,
// files_in_archives, bytes_in_archives; with the user's marks (kxUserMarks.h) also
// location, auto_update, tags (an array), note and rating.
#pragma once

#include <string>
#include <string_view>

#include "engine/marks/kxUserMarks.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

std::string MediaJson(const MediaRecord& record, std::string_view catalog);
std::string MediaJson(const MediaRecord& record, std::string_view catalog,
                      const TkxMediaMarks& mediaMarks, const TkxMarks& marks);

}  // namespace dorv
