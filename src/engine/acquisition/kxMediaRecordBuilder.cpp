/*
 * Fills one media record in separate steps: the user's description, the results of a walk, and the
 * byte ranges of the media's sections. Each step assigns its own fields and leaves the others as
 * they were, so a step that is not called keeps what the starting record held.
 */
#include "engine/acquisition/kxMediaRecordBuilder.h"

#include <algorithm>
#include <ctime>

#include "engine/store/kxDates.h"
#include "engine/store/kxFields.h"

namespace dorv {

namespace {

double CurrentDateTime() {
  const time_t now = ::time(nullptr);
  struct tm t {};
  ::localtime_r(&now, &t);
  // struct tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1. A leap
  // second may give tm_sec 60, which is stored as 59.
  return DateTimeFromParts(TDateParts{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                      t.tm_min, std::min(t.tm_sec, 59)});
}

}  // namespace

uint8_t ScanFlagsFor(bool directoriesOnly, bool usePlugins) {
  return uint8_t(kScanFlagsKept | (directoriesOnly ? kScanFlagFoldersOnly : 0) |
                 (usePlugins ? kScanFlagArchives : 0));
}

void TkxMediaRecordBuilder::Describe(const std::string& name, uint8_t mediaType,
                                     const std::string& mediaTypeText,
                                     const std::string& comments) {
  record_.Name = name;
  record_.MediaType = mediaType;
  record_.MediaTypeText = mediaTypeText;
  record_.Comments = SemicolonsToCommas(comments);
}

const TkxVolumePlace& TkxMediaRecordBuilder::Walked(const std::string& rootPath,
                                                    const TkxVolumeRoot& volumes,
                                                    const TkxRangeTotals& counters,
                                                    bool directoriesOnly, bool usePlugins,
                                                    const std::function<double()>& clock) {
  // Kept in a member because a reference to it is returned: it lives as long as the builder, and
  // the next call overwrites it.
  place_ = VolumePlaceOf(rootPath, volumes);
  MediaRecord& r = record_;
  r.VolumeLabel = place_.Label;
  r.SerialNumber = place_.Serial;
  r.FreeBytes = DriveFreeBytes(rootPath);
  r.DateAdded = clock ? clock() : CurrentDateTime();
  r.Files = counters.Files;
  r.Folders = counters.Folders;
  r.Size = counters.Bytes;
  r.FilesInArchives = counters.FilesInArchives;
  r.FoldersInArchives = counters.FoldersInArchives;
  r.BytesInArchives = counters.BytesInArchives;
  r.Archives = counters.Archives;
  r.ArchiveBytes = counters.ArchiveBytes;
  r.ScanFlags = ScanFlagsFor(directoriesOnly, usePlugins);
  return place_;
}

void TkxMediaRecordBuilder::Place(int64_t catStart, int64_t catLength, int64_t treStart,
                                  int64_t treLength) {
  record_.CatStart = int32_t(catStart);
  // Ends are inclusive: 200 bytes from 1000 end at 1199. The casts do not check the range;
  // AddMediaToCatalog refuses ends above INT32_MAX before it calls this.
  record_.CatEnd = int32_t(catStart + catLength - 1);
  record_.TreStart = int32_t(treStart);
  record_.TreEnd = int32_t(treStart + treLength - 1);
}

}  // namespace dorv
