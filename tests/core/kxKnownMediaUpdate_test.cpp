// Updating a media found on a mounted volume: left alone when another
// writer updated it since, rolled back when its volume goes during the walk
// (a real ext4 volume, lazily unmounted by the test as root mid-walk).
#include "engine/watch/kxKnownMediaUpdate.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "LoopVolume.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"

using namespace dorv;
using dorv::test::ReadFile;
using dorv::test::RunTool;
using dorv::test::TempDir;
using dorv::test::TLoopDevice;
using dorv::test::TMount;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Runs `act` once, at the walk's first question whether to stop.
struct ActingProgress final : IkxScanProgress {
  std::function<void()> act;
  void ShowProgress(const TkxScanLabels&) override {}
  bool CancelRequested() override {
    if (act) std::exchange(act, nullptr)();
    return false;
  }
  void ClearCancel() override {}
  bool ConfirmCancel(const std::string&) override { return true; }
};

struct KnownMediaUpdate : ::testing::Test {
  TempDir dir, data;
  TkxPlugins plugins;
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
  std::string base = data / "Home";

  // The media as FindKnownMedias would give it, catalogued from root.
  TkxKnownMedia Catalogue(const std::string& root) {
    catalogBase.CreateCatalogFiles(base);
    TkxAddMediaRequest r;
    r.RootPath = root;
    r.Name = "Stick";
    TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, r, nullptr);
    mediaBase.SetBaseName(base);
    return {"Catalogs\\Home", base, mediaBase.ReadRecord(0), root, root};
  }
  std::string Bytes() { return ReadFile(base + ".dat") + ReadFile(base + ".cat"); }
  std::optional<TkxUpdateResult> Update(const TkxKnownMedia& m, IkxScanProgress* p = nullptr) {
    TkxMediaUpdater updater(catalogBase, mediaBase, plugins);
    return UpdateKnownMedia(updater, mediaBase, m, p);
  }
};

TEST_F(KnownMediaUpdate, AMediaUpdatedSinceItWasFoundIsLeftAlone) {
  const std::string root = dir / "media";
  fs::create_directories(root);
  WriteFile(root + "/a.txt", "a");
  const TkxKnownMedia found = Catalogue(root);
  WriteFile(root + "/b.txt", "b");
  // Another watcher was first: its update changed the record.
  TkxKnownMedia other = found;
  other.Record.DateAdded -= 1;
  const std::string before = Bytes();
  EXPECT_FALSE(Update(other).has_value());
  EXPECT_EQ(Bytes(), before);
  const auto result = Update(found);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Comparison.Totals.FilesAdded, 1);
  // Found before that update, the media needs no second one.
  EXPECT_FALSE(Update(found).has_value());
}

TEST_F(KnownMediaUpdate, AVolumeUnmountedDuringTheWalkLeavesTheCatalogAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop device needs root";
  const std::string image = dir / "vol.img";
  fs::resize_file((WriteFile(image, ""), image), uintmax_t(8) << 20);
  ASSERT_TRUE(RunTool("mkfs.ext4", {"-q", "-L", "Stick", image}));
  TLoopDevice loop(image);
  ASSERT_TRUE(loop.Attached());
  const std::string point = dir / "mnt";
  fs::create_directories(point);
  TMount mount("mount", {"-t", "ext4", loop.Path(), point});
  ASSERT_TRUE(mount.Mounted());
  for (const char* folder : {"one", "two", "three"}) {
    fs::create_directories(point + "/" + folder);
    WriteFile(point + "/" + folder + "/f.txt", folder);
  }
  const TkxKnownMedia found = Catalogue(point);
  WriteFile(point + "/fresh.txt", "fresh");
  const std::string before = Bytes();

  ActingProgress progress;
  // The walk's folders keep a plain unmount off; a lazy one goes through.
  bool detached = false;
  progress.act = [&] { detached = ::umount2(point.c_str(), MNT_DETACH) == 0; };
  try {
    Update(found, &progress);
    ADD_FAILURE() << "the update went through";
  } catch (const EkxError& e) {
    EXPECT_NE(std::string(e.what()).find("was unmounted"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(detached);
  EXPECT_EQ(Bytes(), before);
}

}  // namespace
