#include "engine/hashes/kxRotatingDevices.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace dorv {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string BlockDeviceFolder(dev_t dev, const std::string& sysRoot) {
  if (major(dev) == 0) return "";  // anonymous: tmpfs, overlay, FUSE, NFS, btrfs
  const std::string link =
      sysRoot + "/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  char resolved[PATH_MAX];
  if (::realpath(link.c_str(), resolved) == nullptr) return "";
  std::string folder = resolved;
  // A partition's folder lies in its disk's and has no queue of its own.
  if (Exists(folder + "/partition")) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    folder.resize(slash);
  }
  return folder;
}

bool IsRotatingDevice(dev_t dev, const std::string& sysRoot) {
  const std::string folder = BlockDeviceFolder(dev, sysRoot);
  if (folder.empty()) return false;
  std::ifstream in(folder + "/queue/rotational");
  char c = '0';
  return in.get(c) && c == '1';
}

}  // namespace dorv
