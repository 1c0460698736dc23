// dorv-cli watch and update-mounted over real ext4 volumes on loop devices,
// mounted and unmounted by the test (as root; skipped otherwise).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "CliRunner.h"
#include "LoopVolume.h"
#include "TestSupport.h"

using namespace dorv;
using dorv::test::CliRun;
using dorv::test::ReadFile;
using dorv::test::RunCli;
using dorv::test::RunTool;
using dorv::test::TCliProcess;
using dorv::test::TempDir;
using dorv::test::TExt4Volume;
using dorv::test::TLoopDevice;
using dorv::test::TMount;
using dorv::test::WaitUntil;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

struct DorvCliWatch : ::testing::Test {
  TempDir scratch, data, places;
  std::unique_ptr<TExt4Volume> stick;

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting loop devices needs root";
    if (dorv::test::FindTool("mkfs.ext4").empty()) GTEST_SKIP() << "mkfs.ext4 is not installed";
    stick = std::make_unique<TExt4Volume>(places / "stick.img", "Stick");
    ASSERT_TRUE(stick->Attached());
    // Catalogued at one mount point, then a file comes while the catalog
    // does not look.
    ASSERT_TRUE(stick->Mount(places / "first"));
    WriteFile(stick->Point() + "/old.txt", "old");
    ASSERT_EQ(Cli({"new-catalog", "Home"}).status, 0);
    const CliRun add = Cli({"add", "Home", stick->Point(), "--name", "Stick"});
    ASSERT_EQ(add.status, 0) << add.err;
    WriteFile(stick->Point() + "/fresh.txt", "fresh");
  }
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  }
  bool Listed(const std::string& name) {
    return Cli({"ls", "Home", "Stick"}).out.find(name) != std::string::npos;
  }
};

// A catalogued volume mounted again at another mount point is known there and
// updated; an unknown one is new; SIGTERM ends the watch with 0.
TEST_F(DorvCliWatch, UpdatesAKnownVolumeMountedElsewhereAndTellsANewOne) {
  ASSERT_FALSE(Listed("fresh.txt"));
  TExt4Volume other(places / "other.img", "Backup");
  ASSERT_TRUE(other.Attached());
  // Stopped before the volumes go, so nothing of the watch holds them.
  TCliProcess watch(scratch, "watch", {"--data", data.Path(), "watch", "--update"});
  ASSERT_TRUE(watch.WaitForErr("watching the mounts")) << watch.Wait().err;
  stick->Unmount();
  ASSERT_TRUE(watch.WaitForOut("unmounted\t" + places / "first")) << watch.Wait().out;
  ASSERT_TRUE(stick->Mount(places / "second"));
  ASSERT_TRUE(watch.WaitForOut("updated\tCatalogs\\Home\tStick\tadded 1\tremoved 0\tchanged 0\n"))
      << watch.Wait().out;
  EXPECT_TRUE(Listed("fresh.txt"));
  // What the update found is kept for the user to read later.
  const std::string kept = "changes\tCatalogs\\Home\tStick\t" + data / "Updates/";
  ASSERT_TRUE(watch.WaitForOut(kept)) << watch.Wait().out;
  ASSERT_TRUE(other.Mount(places / "third"));
  ASSERT_TRUE(watch.WaitForOut("new\t" + places / "third" + "\tBackup\t")) << watch.Wait().out;
  watch.Signal(SIGTERM);
  const CliRun run = watch.Wait();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("known\tCatalogs\\Home\tStick\t" + places / "second" + "\n"),
            std::string::npos)
      << run.out;
  const size_t at = run.out.find(kept);
  ASSERT_NE(at, std::string::npos) << run.out;
  const size_t from = run.out.rfind('\t', at + kept.size()) + 1;
  const std::string file = run.out.substr(from, run.out.find('\n', from) - from);
  EXPECT_EQ(ReadFile(file),
            "Updated media Stick of Catalogs\\Home from " + places / "second" +
                ": 1 file added, 0 removed, 0 changed; 0 folders added, 0 removed\n+ fresh.txt\n");
  // The catalogued volume is not new anywhere.
  EXPECT_EQ(run.out.find("new\t" + places / "second"), std::string::npos) << run.out;
}

// Without --update the watch only tells, and Ctrl-C ends it with 130.
TEST_F(DorvCliWatch, ReportsWithoutUpdatingUnlessAsked) {
  TCliProcess watch(scratch, "watch", {"--data", data.Path(), "watch", "Home", "--json"});
  ASSERT_TRUE(watch.WaitForErr("watching the mounts")) << watch.Wait().err;
  stick->Unmount();
  ASSERT_TRUE(stick->Mount(places / "second"));
  ASSERT_TRUE(
      watch.WaitForOut("{\"event\":\"known\",\"catalog\":\"Catalogs\\\\Home\","
                       "\"media\":\"Stick\",\"mount_point\":\"" +
                       places / "second" + "\"}\n"))
      << watch.Wait().out;
  watch.Signal(SIGINT);
  const CliRun run = watch.Wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.out.find("updated"), std::string::npos) << run.out;
  EXPECT_FALSE(Listed("fresh.txt"));
}

// A media set to update automatically is updated at its mount without
// --update, its location and flag kept through the update; set off again it
// is only told.
TEST_F(DorvCliWatch, UpdatesAMediaSetToUpdateAutomaticallyUnasked) {
  ASSERT_EQ(Cli({"edit", "Home", "Stick", "--auto-update", "on", "--location", "drawer"}).status,
            0);
  {
    TCliProcess watch(scratch, "watch", {"--data", data.Path(), "watch", "Home"});
    ASSERT_TRUE(watch.WaitForErr("watching the mounts")) << watch.Wait().err;
    stick->Unmount();
    ASSERT_TRUE(stick->Mount(places / "second"));
    ASSERT_TRUE(watch.WaitForOut("updated\tCatalogs\\Home\tStick\tadded 1\tremoved 0\tchanged 0\n"))
        << watch.Wait().out;
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait().status, 0);
  }
  EXPECT_TRUE(Listed("fresh.txt"));
  const CliRun props = Cli({"props", "Home", "Stick", "--json"});
  EXPECT_NE(props.out.find("\"location\":\"drawer\",\"auto_update\":true"), std::string::npos)
      << props.out;

  ASSERT_EQ(Cli({"edit", "Home", "Stick", "--auto-update", "off"}).status, 0);
  WriteFile(stick->Point() + "/later.txt", "later");
  TCliProcess watch(scratch, "watch2", {"--data", data.Path(), "watch", "Home"});
  ASSERT_TRUE(watch.WaitForErr("watching the mounts")) << watch.Wait().err;
  stick->Unmount();
  ASSERT_TRUE(stick->Mount(places / "third"));
  ASSERT_TRUE(watch.WaitForOut("known\tCatalogs\\Home\tStick\t" + places / "third" + "\n"))
      << watch.Wait().out;
  watch.Signal(SIGTERM);
  const CliRun run = watch.Wait();
  EXPECT_EQ(run.out.find("updated"), std::string::npos) << run.out;
  EXPECT_FALSE(Listed("later.txt"));
}

// update-mounted updates what is mounted now, and finds nothing once the
// volume is gone.
TEST_F(DorvCliWatch, UpdateMountedUpdatesTheMountedMediasOnce) {
  const CliRun run = Cli({"update-mounted"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n', 0) + 1),
            "updated\tCatalogs\\Home\tStick\tadded 1\tremoved 0\tchanged 0\n");
  EXPECT_NE(run.out.find("\nchanges\tCatalogs\\Home\tStick\t" + data / "Updates/"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(Listed("fresh.txt"));
  stick->Unmount();
  const CliRun none = Cli({"update-mounted", "Home"});
  EXPECT_EQ(none.status, 1) << none.err;
  EXPECT_EQ(none.out, "");
}

}  // namespace
