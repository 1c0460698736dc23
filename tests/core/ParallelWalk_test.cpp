// The walk on several threads against the walk on one: for every tree of the
// table the media section (lines and their order), the counters and the
// skipped archives must be the same byte for byte. Then a cancel in the middle
// of a walk on several threads, and the choice of the number of threads.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "FakeVolumeRoot.h"
#include "TestSupport.h"
#include "engine/acquisition/kxPreviousListings.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaBase.h"

namespace dorv {
namespace {

namespace fs = std::filesystem;
using test::BinDir;
using test::TempDir;
using test::WriteFile;

// The size is what the walk gets to count; the bytes themselves are filler.
void Touch(const std::string& path, size_t size) { WriteFile(path, std::string(size, 'x')); }

// A chain of `levels` folders "d", each with a file, made through descriptors
// so that no path exceeds PATH_MAX.
void Chain(const std::string& root, int levels) {
  // The ASSERT macros return from this function alone, so after a failure here the caller still
  // goes on with whatever part of the chain exists.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    // The names cycle through f0 to f6 and the files stay empty.
    int file = ::openat(fd, ("f" + std::to_string(i % 7)).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    // The child is looked up relative to fd, so it has to be opened before fd is closed. Closing
    // fd at each level keeps one folder open at a time however long the chain is.
    int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  ::close(fd);
}

// Folders `fanOut` wide and `depth` deep with `files` files each, names in
// mixed case so the sort order is not the order of creation.
void Generated(const std::string& folder, int depth, int fanOut, int files) {
  for (int f = 0; f < files; ++f) {
    // 7919 and 1000 share no factor, so the numbers stay distinct for up to 1000 files: f = 0, 1,
    // 2, 3 gives file0, File919, file838, File757. Sizes run from 0 to 12 bytes, so the first file
    // is empty.
    Touch(folder + "/" + (f % 2 ? "File" : "file") + std::to_string(f * 7919 % 1000) + ".txt",
          size_t(f % 13));
  }
  if (depth == 0) return;
  for (int d = 0; d < fanOut; ++d) {
    // The numbers count down while the folders are made: a fanOut of 3 gives dir3, Dir2, Dir1.
    // Several trees below use Dir1, Dir2 and Dir2/dir3 by name, so changing this scheme breaks
    // them.
    const std::string sub = folder + "/" + (d % 3 ? "Dir" : "dir") + std::to_string(fanOut - d);
    ::mkdir(sub.c_str(), 0755);
    Generated(sub, depth - 1, fanOut, files);
  }
}

struct Tree {
  const char* name;
  std::function<void(const std::string&)> make;
};

// Each maker fills an empty media folder. Generated(r, 3, 6, 9) makes 6 + 36 + 216 = 258 folders
// and, with the root's own files, 259 * 9 = 2331 files.
const Tree kTrees[] = {
    {"generated", [](const std::string& r) { Generated(r, 3, 6, 9); }},
    // Past every depth at which a thread keeps its folders open.
    {"deep", [](const std::string& r) { Chain(r, 300); }},
    {"wide",
     [](const std::string& r) {
       for (int i = 0; i < 3000; ++i) Touch(r + "/w" + std::to_string(i), size_t(i % 5));
       for (int i = 0; i < 150; ++i) {
         ::mkdir((r + "/s" + std::to_string(i)).c_str(), 0755);
         Touch(r + "/s" + std::to_string(i) + "/in", 1);
       }
     }},
    {"unreadable and empty folders",
     [](const std::string& r) {
       Generated(r, 2, 3, 2);
       ::mkdir((r + "/locked").c_str(), 0755);
       // The file has to be made before the chmod below: with mode 0 a process without root rights
       // can neither list the folder nor create anything in it.
       Touch(r + "/locked/hidden", 3);
       ::chmod((r + "/locked").c_str(), 0);
       ::mkdir((r + "/Dir1/empty").c_str(), 0755);
     }},
    {"links",
     [](const std::string& r) {
       Generated(r, 2, 3, 2);
       // "self" resolves to Dir1 and "up" to the media root, so following either leads back to a
       // folder already on the path. loopA and loopB point at each other and never resolve.
       fs::create_symlink(".", r + "/Dir1/self");
       fs::create_symlink("..", r + "/Dir1/up");
       fs::create_symlink("loopB", r + "/loopA");
       fs::create_symlink("loopA", r + "/loopB");
       fs::create_symlink("/etc", r + "/outside");
       fs::create_directory_symlink(r + "/Dir2", r + "/Dir2/again");
     }},
    {"names that clean to the same line",
     [](const std::string& r) {
       // A ';' separates the fields of a catalog line and a line feed would split it, so such
       // names are stored altered. Siblings like "a;b" and "a,b" can then give equal lines, and
       // their order must not depend on which thread finishes first.
       for (const char* d : {"a;b", "a,b", "c\\d", "c_d",
                             "\xAF"
                             "x"}) {
         ::mkdir((r + "/" + d).c_str(), 0755);
         for (const char* f : {"p;q", "p,q", "e\nf"}) Touch(r + "/" + d + "/" + f, 2);
       }
     }},
    {"archives, damaged ones among them",
     [](const std::string& r) {
       Generated(r, 2, 3, 1);
       for (const char* d : {"", "/Dir1", "/Dir2/dir3", "/Dir2"}) {
         WriteFile(r + d + "/good.fak", "a\\b.txt;01022003100000;7\nc.txt;01022003100000;1");
         // The date field reads as 32/13/2004 25:00:00, which the conversion rejects with an
         // error.
         WriteFile(r + d + "/bad.fak", "#!count\na.txt;32132004250000;5");
         WriteFile(r + d + "/empty.fak", "");
       }
     }},
};

class ParallelWalk : public ::testing::Test {
 protected:
  // The plug-in is copied to a folder of its own, so FakeArc is the one library LoadAll finds
  // there.
  ParallelWalk() {
    fs::copy_file(BinDir() + "/../tests/fakeplugins/FakeArc.so", pluginDir / "FakeArc.so");
    plugins.LoadAll(pluginDir.Path());
  }

  struct Walked {
    TkxMediaSection section;
    TkxRangeTotals counters;
  };
  Walked Walk(const std::string& root, unsigned threads, bool dirsOnly, bool usePlugins,
              IkxScanProgress* progress = nullptr) {
    TkxScanner scanner(catalogBase, mediaBase, plugins);
    Walked w;
    w.section =
        scanner.CatalogDrive(progress, dirsOnly, usePlugins, w.counters, "M", root, {}, threads);
    return w;
  }

  // The order of these members matters: catalogBase is constructed from plugins, and plugins is
  // destroyed before the folder its library was loaded from.
  TempDir pluginDir;
  TkxPlugins plugins;
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
};

TEST_F(ParallelWalk, EveryTreeGivesTheSequentialWalksSectionByteForByte) {
  for (const Tree& tree : kTrees) {
    SCOPED_TRACE(tree.name);
    TempDir media;
    tree.make(media.Path());
    for (bool dirsOnly : {false, true}) {
      const Walked one = Walk(media.Path(), 1, dirsOnly, true);
      // Two empty results would compare equal, so the reference walk must have found something.
      ASSERT_GT(one.counters.Folders + one.counters.Files, 0);
      for (unsigned threads : {2u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, folders only " +
                     std::to_string(dirsOnly));
        const Walked many = Walk(media.Path(), threads, dirsOnly, true);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole sections.
        EXPECT_TRUE(many.section.Text == one.section.Text);
        EXPECT_EQ(many.counters, one.counters);
        // An ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(many.section.Skipped.size(), one.section.Skipped.size());
        for (size_t i = 0; i < one.section.Skipped.size(); ++i) {
          EXPECT_EQ(many.section.Skipped[i].Path, one.section.Skipped[i].Path);
          EXPECT_EQ(many.section.Skipped[i].Reason, one.section.Skipped[i].Reason);
        }
      }
    }
    ::chmod((media / "locked").c_str(), 0755);  // so the folder can be removed
  }
}

// Sets the time of everything below root (root too) to one long past, so
// that a change made afterwards gives its folder another time, however soon.
void SetTimesLongPast(const std::string& root) {
  const struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    ::utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  ::utimensat(AT_FDCWD, root.c_str(), times, 0);
}

// Names added to and removed from the folders right below root: those
// folders change, the ones below them do not.
void ChangeTopFolders(const std::string& root) {
  for (const auto& e : fs::directory_iterator(root)) {
    if (!fs::is_directory(e.symlink_status()) || ::access(e.path().c_str(), W_OK | X_OK) != 0) {
      continue;
    }
    Touch(e.path() / "added.txt", 4);
    for (const auto& inner : fs::directory_iterator(e.path())) {
      if (fs::is_regular_file(inner.symlink_status()) && inner.path().filename() != "added.txt") {
        fs::remove(inner.path());
        break;
      }
    }
  }
}

// A walk that keeps the listings of the folders whose time did not change
// gives the section of a walk that reads every folder, on any number of
// threads: for an unchanged tree, where every folder below the root keeps
// its listing, and once names changed in the folders right below the root.
TEST_F(ParallelWalk, KeptListingsGiveTheSectionOfAFullWalk) {
  for (const Tree& tree : kTrees) {
    SCOPED_TRACE(tree.name);
    TempDir media;
    tree.make(media.Path());
    SetTimesLongPast(media.Path());
    for (bool dirsOnly : {false, true}) {
      SCOPED_TRACE("folders only " + std::to_string(dirsOnly));
      const Walked first = Walk(media.Path(), 1, dirsOnly, true);
      for (int round = 0; round < 2; ++round) {
        const Walked full = Walk(media.Path(), 3, dirsOnly, true);
        for (unsigned threads : {1u, 8u}) {
          SCOPED_TRACE(std::to_string(threads) + " threads, round " + std::to_string(round));
          TkxPreviousListings previous(first.section.Text);
          TkxScanner scanner(catalogBase, mediaBase, plugins);
          scanner.SetPreviousListings(&previous);
          Walked kept;
          kept.section = scanner.CatalogDrive(nullptr, dirsOnly, true, kept.counters, "M",
                                              media.Path(), {}, threads);
          EXPECT_TRUE(kept.section.Text == full.section.Text);
          EXPECT_EQ(kept.counters, full.counters);
          if (round == 0 && full.counters.Folders > 0) {
            EXPECT_GT(kept.section.FoldersNotRelisted, 0);
          }
        }
        if (round == 0 && !dirsOnly) ChangeTopFolders(media.Path());
      }
    }
    ::chmod((media / "locked").c_str(), 0755);  // so the folder can be removed
  }
}

// Asks to cancel after `cancelAfter` folders and answers `confirm`; called by
// the walk from several threads, one at a time.
struct CancelAfter final : IkxScanProgress {
  int cancelAfter = 1;
  bool confirm = true;
  int folders = 0, questions = 0;
  bool flag = false;
  void ShowProgress(const TkxScanLabels&) override {}
  bool CancelRequested() override {
    // Equality, not >=, raises the flag once: after ClearCancel later folders do not raise it
    // again, so a declined cancel is asked about a single time.
    if (++folders == cancelAfter) flag = true;
    return flag;
  }
  void ClearCancel() override { flag = false; }
  bool ConfirmCancel(const std::string&) override {
    ++questions;
    return confirm;
  }
};

// The count includes the descriptor the iterator itself holds on /proc/self/fd. It is there on
// each call, so differences between two counts are unaffected.
int OpenDescriptors() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

TEST_F(ParallelWalk, ACancelStopsEveryThreadAndADeclinedOneChangesNothing) {
  TempDir media;
  Generated(media.Path(), 3, 6, 2);
  const Walked plain = Walk(media.Path(), 1, false, true);
  // Taken after a complete walk, so descriptors that a first walk might leave open for good do not
  // look like a leak.
  const int descriptors = OpenDescriptors();
  // The tree has 259 folders with its root, so even 60 is reached well before the end.
  for (int after : {1, 5, 60}) {
    SCOPED_TRACE(after);
    CancelAfter cancel;
    cancel.cancelAfter = after;
    // The exception has to reach the calling thread, whichever thread noticed the cancel.
    EXPECT_THROW(Walk(media.Path(), 4, false, true, &cancel), ECancelAdd);
    // Four threads can see the flag, yet the user is asked once.
    EXPECT_EQ(cancel.questions, 1);
    // Branches still queued when the walk stopped closed their folders.
    EXPECT_EQ(OpenDescriptors(), descriptors);

    CancelAfter decline;
    decline.cancelAfter = after;
    decline.confirm = false;
    const Walked declined = Walk(media.Path(), 4, false, true, &decline);
    EXPECT_EQ(decline.questions, 1);
    EXPECT_TRUE(declined.section.Text == plain.section.Text);
    EXPECT_EQ(declined.counters, plain.counters);
  }
}

// The add on every thread writes the catalog files the add on one thread
// writes, byte for byte, for a tree with ZIP files made by zip (one under a
// name of its own, one cut short).
TEST_F(ParallelWalk, AnAddOnManyThreadsWritesTheFilesOfAnAddOnOne) {
  TempDir media, data;
  Generated(media.Path(), 3, 5, 4);
  const std::string dir1 = media / "Dir1", dir2 = media / "dir5/Dir4";
  ASSERT_EQ(std::system(("cd '" + dir1 +
                         "' && zip -qr photos.zip dir2 && zip -qr data.bin Dir3 && "
                         "cd '" +
                         dir2 + "' && zip -qr inner.zip . && head -c 300 inner.zip > cut.zip")
                            .c_str()),
            0);
  TkxPlugins real;
  real.LoadAll(test::PluginsDir());
  std::string catalogs[2];
  for (unsigned threads : {1u, 8u}) {
    TkxCatalogBase base(real);
    TkxMediaBase medias;
    const std::string path = data / ("C" + std::to_string(threads));
    base.CreateCatalogFiles(path);
    TkxAddMediaRequest request;
    request.RootPath = media.Path();
    request.Name = "M";
    request.Threads = threads;
    request.Clock = [] { return 45000.5; };
    const TkxAddMediaResult r =
        TkxScanner(base, medias, real).AddMediaToCatalog(path, request, nullptr);
    EXPECT_GT(r.Record.Archives, 2);
    catalogs[threads == 1 ? 0 : 1] = test::ReadFile(path + ".cat") + "\n--\n" +
                                     test::ReadFile(path + ".tre") + "\n--\n" +
                                     test::ReadFile(path + ".dat").substr(0, 417);
  }
  EXPECT_TRUE(catalogs[0] == catalogs[1]);
  EXPECT_NE(catalogs[0].find("\xAF"
                             "Dir1\\photos.zip"),
            std::string::npos);
  EXPECT_NE(catalogs[0].find("\xAF"
                             "Dir1\\data.bin"),
            std::string::npos);
}

TEST_F(ParallelWalk, ThreadsFollowTheLimitElseTheKindOfVolume) {
  TempDir dir;
  test::FakeVolumeRoot fake(dir / "sys");
  const std::string mnt = dir / "mnt";
  for (const char* m : {"cd", "nas", "disk", "smb"}) fs::create_directories(mnt + "/" + m);
  fake.Put("proc/self/mountinfo",
           test::FakeVolumeRoot::MountLine(30, "11:0", mnt + "/cd", "iso9660", "/dev/sr0") +
               test::FakeVolumeRoot::MountLine(31, "0:50", mnt + "/nas", "nfs4", "srv:/x") +
               test::FakeVolumeRoot::MountLine(32, "8:1", mnt + "/disk", "ext4", "/dev/sda1") +
               test::FakeVolumeRoot::MountLine(33, "0:51", mnt + "/smb", "cifs", "//srv/x"));
  // hardware_concurrency may return 0 when the number is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Limit 0 leaves the choice to the volume: one thread for the optical and network mounts, one
  // per core for the disk and for a folder under no listed mount. Another limit is used as it
  // stands, not as a cap: "cd" with 4 gives 4.
  const struct {
    const char* folder;
    unsigned limit, threads;
  } cases[] = {{"cd", 0, 1},   {"nas", 0, 1},  {"smb", 0, 1}, {"disk", 0, cores},
               {"disk", 1, 1}, {"disk", 3, 3}, {"cd", 4, 4},  {"nowhere", 0, cores}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " limit " + std::to_string(c.limit));
    EXPECT_EQ(TkxScanner::WalkThreadsFor(mnt + "/" + c.folder, c.limit, fake.root), c.threads);
  }
}

}  // namespace
}  // namespace dorv
