// Files and bytes per kind of file (kxFileKinds.h) over a byte range of a
// catalog's contents file: the breakdown the properties dialogs of a folder
// and of a media show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/kinds/kxFileKinds.h"
#include "engine/store/kxInterfaces.h"

namespace dorv {

struct TkxKindCount {
  int64_t Files = 0;
  int64_t Bytes = 0;
};

// Indexed by the kind's enum value.
using TkxKindBreakdown = std::array<TkxKindCount, kFileKindCount>;

// Counts the files of the contents file catFile between start and end
// (inclusive, as the media sections and folder ranges give them). The files
// inside catalogued archives are not counted: the archive file stands for
// them, as in the folder's byte total, so the kinds add up to it. inArchive
// tells whether the range begins inside an archive (every block line sets it
// anew); archives tells archives from files. With archiveContents every file
// of the range is counted instead, archive contents included: the breakdown
// of an archive's own contents. Raises EInOutError when the file cannot be
// opened.
TkxKindBreakdown KindBreakdown(const std::string& catFile, int32_t start, int32_t end,
                               bool inArchive, const IkxArchiveClassifier& archives,
                               bool archiveContents = false);

}  // namespace dorv
