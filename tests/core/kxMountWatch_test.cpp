// The watch of the mount table: a real ext4 volume mounted and unmounted by
// the test (as root), and the stop from another thread.
#include "engine/watch/kxMountWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "LoopVolume.h"
#include "TestSupport.h"

using namespace dorv;
using dorv::test::RunTool;
using dorv::test::TempDir;
using dorv::test::TLoopDevice;
using dorv::test::TMount;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

bool Lists(const std::vector<TkxVolume>& volumes, const std::string& point) {
  return std::any_of(volumes.begin(), volumes.end(),
                     [&](const TkxVolume& v) { return v.MountPoint == point; });
}

TEST(kxMountWatch, StopEndsTheWaitFromAnotherThread) {
  TkxMountWatch watch;
  std::thread stopper([&] { watch.Stop(); });
  TkxMountChanges changes;
  EXPECT_FALSE(watch.WaitForChanges(changes));
  stopper.join();
  // Stopped for good: a later wait ends at once too.
  EXPECT_FALSE(watch.WaitForChanges(changes));
}

// Other tests may mount and unmount meanwhile: the waits go on until this
// volume's change is told.
TEST(kxMountWatch, TellsAVolumeMountedAndUnmounted) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop device needs root";
  TempDir dir;
  const std::string image = dir / "vol.img";
  fs::resize_file((WriteFile(image, ""), image), uintmax_t(8) << 20);
  ASSERT_TRUE(RunTool("mkfs.ext4", {"-q", "-L", "Watched", image}));
  TLoopDevice loop(image);
  ASSERT_TRUE(loop.Attached());
  const std::string point = dir / "mnt";
  fs::create_directories(point);

  TkxMountWatch watch;
  ASSERT_FALSE(Lists(watch.Volumes(), point));
  auto mount =
      std::make_unique<TMount>("mount", std::vector<std::string>{"-t", "ext4", loop.Path(), point});
  ASSERT_TRUE(mount->Mounted());
  TkxMountChanges changes;
  do {
    ASSERT_TRUE(watch.WaitForChanges(changes));
  } while (!Lists(changes.Mounted, point));
  const auto it = std::find_if(changes.Mounted.begin(), changes.Mounted.end(),
                               [&](const TkxVolume& v) { return v.MountPoint == point; });
  EXPECT_EQ(it->Label, "Watched");
  EXPECT_TRUE(Lists(watch.Volumes(), point));

  mount.reset();
  do {
    ASSERT_TRUE(watch.WaitForChanges(changes));
  } while (!Lists(changes.Unmounted, point));
  EXPECT_FALSE(Lists(watch.Volumes(), point));
}

}  // namespace
