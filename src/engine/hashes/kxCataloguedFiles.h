// The files of a catalogued media that have content hashes: every file the
// media's contents section records outside archives (an archive's own file
// is one of them, the entries listed inside it are not), with where each lies
// below the media's root on the real volume; and the reading of one media's
// section from one committed state of its catalog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/kxMediaRecord.h"

namespace dorv {

struct TkxCataloguedFile {
  std::string Path;      // within the media, components joined by '\'
  std::string RealPath;  // below the root it was asked for, '/' between names
  int64_t Size = 0;
  uint32_t Time = 0;  // DOS date and time, as the entry line has it
  std::string Line;   // the entry line itself
};

// The files of a media's contents section (header, label and serial lines,
// then entry and block lines) outside archives, in the section's order.
// rootPath "" gives RealPath ""; lines that are no entries are passed over.
std::vector<TkxCataloguedFile> FilesOutsideArchives(std::string_view section,
                                                    const std::string& rootPath = "");

struct TkxCataloguedMedia {
  MediaRecord Record;
  std::string Section;
  std::vector<MediaRecord> Records;  // the whole table, to tell live medias
};

// The live media named name (exact, as FindLiveMedia has it) of the catalog at
// basePath with its contents section, read as readers read, from one
// committed state. Raises "Media not found: <name>" and the errors of a
// damaged catalog.
TkxCataloguedMedia ReadCataloguedMedia(const std::string& basePath, const std::string& name);

// The live medias of the catalog at basePath, each with its section, in
// table order, from one committed state (Records left empty).
std::vector<TkxCataloguedMedia> ReadCataloguedMedias(const std::string& basePath);

}  // namespace dorv
