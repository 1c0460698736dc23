// Real volumes for tests that run as root: image files made by real mkfs
// tools, attached to free loop devices, mounted by the kernel or a FUSE
// program; everything is detached again when the objects go.
#pragma once

#include <string>
#include <vector>

namespace dorv::test {

// The path of an installed tool (looked for in the sbin and bin folders);
// empty when it is not installed.
std::string FindTool(const std::string& name);

// Runs the tool with args, without a shell; true when it exits with 0.
// Standard output goes to *out when given (standard error is dropped).
bool RunTool(const std::string& tool, const std::vector<std::string>& args,
             std::string* out = nullptr);

// An image file attached to the first free loop device.
class TLoopDevice {
 public:
  explicit TLoopDevice(const std::string& image);
  ~TLoopDevice();
  TLoopDevice(const TLoopDevice&) = delete;
  TLoopDevice& operator=(const TLoopDevice&) = delete;
  bool Attached() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }  // "/dev/loop3"
  std::string Name() const;                          // "loop3"
  std::string MajorMinor() const;                    // "7:3"

 private:
  std::string path_;
};

// A mount made by running a program (mount, ntfs-3g, fuseiso, ...) whose
// last argument is the mount point; unmounted when the object goes.
class TMount {
 public:
  TMount(const std::string& tool, std::vector<std::string> args);
  ~TMount();
  TMount(const TMount&) = delete;
  TMount& operator=(const TMount&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string point_;
  bool mounted_ = false;
};

}  // namespace dorv::test
