// Real volumes for tests that run as root: image files made by real mkfs
// tools, attached to free loop devices, mounted by the kernel or a FUSE
// program; everything is detached again when the objects go.
#pragma once

#include <memory>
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

// An 8 MiB ext4 image (mkfs.ext4) on a loop device, with a UUID of its own so
// that tests run at once on one machine never see one serial twice; mounted
// and unmounted again by the test.
class TExt4Volume {
 public:
  TExt4Volume(const std::string& image, const std::string& label);
  // Whether the image was made and attached.
  bool Attached() const { return loop_ && loop_->Attached(); }
  // Mounts the volume at `at` (made when missing); false when it fails.
  bool Mount(const std::string& at);
  void Unmount() { mount_.reset(); }
  const std::string& Point() const { return point_; }  // the last mount point
  const std::string& Uuid() const { return uuid_; }

 private:
  std::unique_ptr<TLoopDevice> loop_;
  std::unique_ptr<TMount> mount_;
  std::string point_, uuid_;
};

}  // namespace dorv::test
