/*
 * Works out which files form a ZIP archive from one path, by probing the disk for the neighbouring
 * names. VolumeNumber splits the decision: 1 starts the gathering of a set, a higher number gives
 * an empty list, and 0 means the path is not a numbered volume and stands alone unless a first
 * volume lies beside it.
 */
#include "ZipVolumes.h"

#include <sys/stat.h>

#include <cstdio>

namespace dorv::plugin {

namespace {

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The number of a ".zNN" volume extension (two digits or more), 0 when the
// path has none.
unsigned long VolumeNumber(const std::string& path, size_t& dot) {
  dot = path.rfind('.');
  if (dot == std::string::npos || dot + 3 > path.size() || Lower(path[dot + 1]) != 'z') return 0;
  unsigned long number = 0;
  for (size_t i = dot + 2; i < path.size(); ++i) {
    // Digits start at dot + 2, so this limit allows seven of them; an eighth makes the whole
    // extension count as no volume.
    if (path[i] < '0' || path[i] > '9' || i - dot > 8) return 0;
    number = number * 10 + static_cast<unsigned long>(path[i] - '0');
  }
  return path.size() - dot - 2 >= 2 ? number : 0;
}

}  // namespace

std::vector<std::string> CollectZipVolumes(const std::string& path) {
  size_t dot = 0;
  const unsigned long number = VolumeNumber(path, dot);
  if (number == 0) {
    // name.zip: the last volume of a set when name.z01 is there.
    if (dot != std::string::npos) {
      const bool upper = dot + 1 < path.size() && path[dot + 1] == 'Z';
      if (IsFile(path.substr(0, dot) + (upper ? ".Z01" : ".z01"))) return {};
    }
    return {path};
  }
  if (number != 1) return {};
  const std::string head = path.substr(0, dot + 2);  // "name.z"
  // The digit count of the first volume is kept: name.z001 is followed by name.z002, name.z01 by
  // name.z02.
  const int width = static_cast<int>(path.size() - dot - 2);
  std::vector<std::string> volumes{path};
  for (unsigned long next = 2; next < 100000; ++next) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*lu", width, next);
    std::string volume = head + digits;
    if (!IsFile(volume)) break;
    volumes.push_back(std::move(volume));
  }
  const bool upper = path[dot + 1] == 'Z';
  std::string last = path.substr(0, dot) + (upper ? ".ZIP" : ".zip");
  if (IsFile(last)) volumes.push_back(std::move(last));
  return volumes;
}

}  // namespace dorv::plugin
