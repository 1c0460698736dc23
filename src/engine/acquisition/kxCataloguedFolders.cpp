/*
 * Turns the folder into a volume serial and a path relative to the file system's root, then scans
 * the catalog's records for those matching both.
 */
#include "engine/acquisition/kxCataloguedFolders.h"

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaFolders.h"

namespace dorv {

std::vector<std::string> MediasTakenFrom(const std::string& basePath, const std::string& folder,
                                         const TkxVolumeRoot& volumes) {
  const TkxVolumePlace place = VolumePlaceOf(folder, volumes);
  // Leaves before the media table is read, so a damaged catalog raises nothing here.
  if (place.MountPoint.empty() || place.Serial == kNoSerial) return {};
  TkxMediaBase mediaBase;
  mediaBase.SetBaseName(basePath);
  const std::vector<MediaRecord> records = mediaBase.ReadAllRecords();
  const std::vector<TkxMediaFolder> lines = ReadMediaFolders(TkxCatalogFiles::Of(basePath));
  std::vector<std::string> names;
  for (const MediaRecord& record : records) {
    if (record.Deleted || record.SerialNumber != place.Serial) continue;
    // Whole paths must be equal: a media of "photos/2020" does not count for "photos".
    if (MediaFolderIn(lines, record) == place.Folder) names.push_back(record.Name);
  }
  return names;
}

}  // namespace dorv
