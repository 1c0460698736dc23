/*
 * Finds a media again in a freshly read table and keeps the pair of serial number and date
 * distinct among live records. FindSameMedia searches by name first, then compares that pair.
 */
#include "engine/store/kxMediaIdentity.h"

#include "engine/store/kxErrors.h"

namespace dorv {

int32_t FindLiveMedia(const std::vector<MediaRecord>& records, const std::string& name) {
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].Deleted && records[i].Name == name) return int32_t(i);
  }
  return -1;
}

int32_t FindSameMedia(const std::vector<MediaRecord>& records, const MediaRecord& seen) {
  const int32_t i = FindLiveMedia(records, seen.Name);
  if (i < 0) throw EkxError("Media not found: " + seen.Name);
  const MediaRecord& now = records[size_t(i)];
  // DateAdded is compared as stored: both come from the same 8 bytes.
  if (now.SerialNumber != seen.SerialNumber || now.DateAdded != seen.DateAdded) {
    throw EkxError("The media " + seen.Name +
                   " was replaced by another program meanwhile; nothing was changed.");
  }
  return i;
}

double UniqueDateAdded(const std::vector<MediaRecord>& records, const std::string& serial,
                       double dateAdded, int32_t except) {
  // Dates count in days, so a millisecond is 1/86400000.
  constexpr double kMillisecond = 1.0 / (24.0 * 60 * 60 * 1000);
  // Each step rescans the whole table, since the new date may collide with a record already
  // passed. With d and d + 1 ms taken, the result is d + 2 ms. An except of -1 matches no index,
  // so no record is left out.
  for (;;) {
    bool taken = false;
    for (size_t i = 0; i < records.size(); ++i) {
      const MediaRecord& r = records[i];
      if (int32_t(i) != except && !r.Deleted && r.SerialNumber == serial &&
          r.DateAdded == dateAdded) {
        taken = true;
        break;
      }
    }
    if (!taken) return dateAdded;
    dateAdded += kMillisecond;
  }
}

}  // namespace dorv
