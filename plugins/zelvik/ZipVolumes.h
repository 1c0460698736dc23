// Which files make up a ZIP archive. A split set written by "zip -s" is
// name.z01, name.z02 ... with name.zip last; read back to back, in that order,
// they are one ZIP stream.
#pragma once

#include <string>
#include <vector>

namespace dorv::plugin {

// For name.z01 (any case): name.z01, name.z02 ... as long as they follow one
// another, then name.zip (the set's last volume); just name.z01 when
// name.zip is missing. For name.zip: name.zip alone, or nothing when
// name.z01 exists (the set is listed through its first volume). Later
// volumes (name.z02 and up) give nothing.
std::vector<std::string> CollectZipVolumes(const std::string& path);

}  // namespace dorv::plugin
