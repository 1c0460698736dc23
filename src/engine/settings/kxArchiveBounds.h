// The bounds each top-level archive is listed under while a media is added,
// from the [Archives] section of "Dorv.Ini" in the data directory. Read at
// each add, never written unless the user puts them there:
//   [Archives]  NestingDepth=16    archives inside archives listed this deep
//               MaxEntries=1000000 entry lines per top-level archive
//               MaxMegabytes=1024  MiB decompressed to read nested archives
//               MaxSeconds=30      time per top-level archive
// A missing, unreadable or non-positive value gives its default (the values
// above, which are the plug-ins' own).
#pragma once

#include <string>

#include "dorv/kxPluginInterface.h"

namespace dorv {

kxListingBounds LoadArchiveBounds(const std::string& dataDir);

}  // namespace dorv
