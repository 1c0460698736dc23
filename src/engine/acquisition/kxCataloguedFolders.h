// Whether a folder about to be added is catalogued already: the medias of a
// catalog taken from the same folder of the same volume, told by the
// volume's serial and the folder's place on it (kxDrives.h VolumePlaceOf), as
// an add records them (the record's serial, the media folders side file).
#pragma once

#include <string>
#include <vector>

#include "engine/acquisition/kxDrives.h"

namespace dorv {

// The names of the catalog of basePath's live medias taken from `folder`, in
// table order. None when the folder's volume has no serial to tell it by
// (every such volume shares kNoSerial) or when nothing tells where the
// folder lies. Raises the media table's errors for a missing or damaged
// catalog.
std::vector<std::string> MediasTakenFrom(const std::string& basePath, const std::string& folder,
                                         const TkxVolumeRoot& volumes = {});

}  // namespace dorv
