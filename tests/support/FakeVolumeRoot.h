// A fake system tree for the drive functions: mountinfo, /dev/disk links and
// /sys entries written under one temporary folder and read through a
// TkxVolumeRoot in place of the machine's own "/". Tests use it to stand for
// mounted volumes, which a test cannot mount.
#pragma once

#include <string>

#include "engine/acquisition/kxDrives.h"

namespace dorv::test {

class FakeVolumeRoot {
 public:
  FakeVolumeRoot() = default;
  explicit FakeVolumeRoot(const std::string& folder) { root.Root = folder; }

  // Where the fake tree lives (root.Root) and what the drive functions take.
  TkxVolumeRoot root;

  // A folder at the path relative to the fake "/".
  void Dir(const std::string& rel) const;
  // A file with the text, creating its folders.
  void Put(const std::string& rel, const std::string& text) const;
  // A symbolic link to target (kept as given, relative or not), creating its
  // folders.
  void Link(const std::string& rel, const std::string& target) const;
  // The mountinfo line of a volume as the kernel writes it, the mount point's
  // blanks as \040: "<id> 27 <majorMinor> / <mountPoint> rw - <fsType> <source> rw".
  static std::string MountLine(int id, const std::string& majorMinor, const std::string& mountPoint,
                               const std::string& fsType, const std::string& source);
};

}  // namespace dorv::test
