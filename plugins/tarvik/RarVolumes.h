// Which files make up a RAR archive. libarchive reads a multi-volume set
// correctly only when it is given every volume in order; with volumes missing
// it ends early without any error, and a later volume opened alone repeats
// entries of the set. So the plug-in gathers the volumes itself.
#pragma once

#include <string>
#include <vector>

namespace dorv::plugin {

// The volumes of the archive whose first volume is `path`, in order:
//   name.part1.rar, name.part2.rar ...  (any number of digits: part01,
//                                         part0001 ...; the width is kept)
//   name.rar, name.r00, name.r01 ... name.r99, name.s00 ... name.z99
// Gathering stops at the first volume that is not there: the set ends there.
// Case is kept from `path` ("X.PART1.RAR" continues with "X.PART2.RAR").
// Empty when `path` is a later volume (name.part2.rar and up, name.r00 and
// up): it is listed with its first volume.
std::vector<std::string> CollectRarVolumes(const std::string& path);

}  // namespace dorv::plugin
