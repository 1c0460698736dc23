// The catalog's file set: the writer lock (waiting, giving up, liveness),
// the recovery the next writer runs, read-only catalogs, the check before
// writing and the room a deletion needs.
#include "engine/store/kxCatalogFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogRewrite.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"
#include "engine/store/kxStringList.h"

namespace dorv {
namespace {

using test::CliRun;
using test::FileLine;
using test::NumberedDisc;
using test::ReadFile;
using test::TempDir;
using test::TestMedia;
using test::WriteFile;

// Every entry of a folder, hidden ones included, sorted.
TStringList ListAll(const std::string& folder) {
  TStringList names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so the exact list comparison in the recovery test
  // needs this sort. It is a plain byte order, in which ".C.lock" comes before "C.dat".
  std::sort(names.begin(), names.end());
  return names;
}

// The three files joined into one string, so that one comparison of the value before and after a
// call shows that none of them changed.
std::string Bytes(const std::string& base) {
  return ReadFile(base + ".dat") + "|" + ReadFile(base + ".cat") + "|" + ReadFile(base + ".tre");
}

// Another program holding the writer lock: its own open file description.
class OtherWriter {
 public:
  explicit OtherWriter(const std::string& base) {
    // O_CREAT because the lock file need not exist yet. O_CLOEXEC keeps a command started by a
    // test from inheriting this description; an inherited copy would hold the lock even after
    // Release closed ours.
    fd_ = ::open(TkxCatalogFiles::Of(base).Lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~OtherWriter() { Release(); }
  // Closing the only descriptor of the description drops its flock. Setting fd_ to -1 lets a test
  // release early and the destructor call this again without closing a descriptor number that
  // something else has taken since.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The lock waiting as a writer sees it; onWait runs when the writer starts to wait.
class WaitingPolicy {
 public:
  // Keeps the policy in force until now and puts it back on destruction, so policies can nest as
  // long as they end in reverse order, as locals of one scope do.
  explicit WaitingPolicy(int timeoutMs, std::function<void()> onWait = {})
      : old_(CatalogLockWaiting()) {
    TkxLockWaiting w;
    w.TimeoutMs = timeoutMs;
    // The callback holds this object's address: the policy must stay where it is while installed,
    // and may not be copied or moved.
    w.OnWait = [this, onWait](const std::string& message) {
      ++waits;
      said = message;
      if (onWait) onWait();
    };
    SetCatalogLockWaiting(w);
  }
  ~WaitingPolicy() { SetCatalogLockWaiting(old_); }
  int waits = 0;
  std::string said;

 private:
  TkxLockWaiting old_;
};

struct CatalogFilesTest : ::testing::Test {
  TempDir dir;
  // Built from dir, so it has to be declared after it; members are initialized in order of
  // declaration.
  std::string base = dir / "Catalogs/C";
  void SetUp() override {
    test::WriteCatalog(base, {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2)});
  }
};

TEST_F(CatalogFilesTest, ASecondWriterWaitsSaysSoOnceAndGivesUpWithoutChangingAnything) {
  const std::string before = Bytes(base);
  OtherWriter other(base);
  // Short, because this first deletion is meant to run into the timeout: the other writer keeps
  // the lock throughout.
  WaitingPolicy policy(300);
  TkxExtensionClassifier archives;
  TkxCatalogBase cat(archives);
  TkxMediaBase media;
  try {
    DeleteMedia(cat, media, base, 0);
    FAIL() << "the deletion did not wait for the lock";
  } catch (const EkxError& e) {
    EXPECT_NE(std::string(e.what()).find("Another program is still changing this catalog"),
              std::string::npos)
        << e.what();
  }
  // One call for the whole wait, not one for each new try at the lock.
  EXPECT_EQ(policy.waits, 1);
  EXPECT_EQ(policy.said, kCatalogBusyMessage);
  EXPECT_EQ(Bytes(base), before);

  // Once the other writer is done, the waiting one goes ahead, whatever its
  // callback left in errno (the windows show a text and a cursor there).
  WaitingPolicy patient(10000, [&] {
    other.Release();
    errno = EIO;
  });
  // Everything runs on this one thread: the lock is freed from inside the callback, so the
  // deletion succeeds only if it tries the lock again after the callback returns. The 10000 ms are
  // just an upper limit.
  DeleteMedia(cat, media, base, 0);
  EXPECT_EQ(patient.waits, 1);
  media.SetBaseName(base);
  EXPECT_EQ(media.RecordCount(), 1);
}

TEST_F(CatalogFilesTest, TheCommandLineSaysOnceThatItWaits) {
  TempDir scratch;
  OtherWriter other(base);
  test::TCliProcess cli(scratch, "delete", {"--data", dir.Path(), "delete", "C", "Disc 1"});
  // The lock may be released only after the message was seen. Released earlier, the command could
  // get it at its first try and have nothing to say.
  EXPECT_TRUE(cli.WaitForErr("Waiting for another program"));
  other.Release();
  CliRun run = cli.Wait();
  EXPECT_EQ(run.status, 0) << run.err;
  // Compared whole, not searched, so a message printed twice would fail. The three escaped bytes
  // are the UTF-8 ellipsis.
  EXPECT_EQ(run.err, "Waiting for another program that is changing this catalog\xE2\x80\xA6\n");
  EXPECT_EQ(run.out, "Deleted media Disc 1 from Catalogs\\C\n");
}

TEST_F(CatalogFilesTest, TheNextWriterTakesBackACrashedAddWhateverProcessItNames) {
  const std::string before = Bytes(base);
  const TkxCatalogFiles files = TkxCatalogFiles::Of(base);
  // A journal naming a live process (this one) and appended tails: the lock
  // is free, so the add crashed.
  WriteFile(files.Journal(), "cat=" + std::to_string(ReadFile(base + ".cat").size()) +
                                 "\ntre=" + std::to_string(ReadFile(base + ".tre").size()) +
                                 "\ndat=" + std::to_string(ReadFile(base + ".dat").size()) +
                                 "\npid=" + std::to_string(::getpid()) + "\n");
  // The journal was written first, so its cat= value is the size of the whole catalog. This half
  // media lies beyond it, and cutting the file back to the noted size gives the old bytes again.
  WriteFile(base + ".cat", ReadFile(base + ".cat") +
                               "\x1E"
                               "Half\r\n");
  // Leftovers of crashed whole-file and staged writes.
  for (const std::string& f :
       {files.Dat + ".tmp123", files.Cat + ".tmp9", files.Journal() + ".tmp77",
        files.Index + ".tmp5", files.StagedCat(), files.StagedDatPart()}) {
    WriteFile(f, "x");
  }
  // The name starts with "C.dat" and holds ".tmp", yet it belongs to another file. Only "C.dat"
  // followed directly by the temporary suffix is a leftover of this catalog; a looser match would
  // delete a user's file.
  WriteFile(dir / "Catalogs/C.datafile.tmp1", "not ours");
  EXPECT_TRUE(RecoverCatalogFiles(files));
  EXPECT_EQ(Bytes(base), before);
  // The journal, the temporary files and the incomplete staged set are gone. The lock file stays,
  // as does the foreign file.
  EXPECT_EQ(ListAll(dir / "Catalogs"), (TStringList{".C.lock", ExtractFileName(files.Cat), "C.dat",
                                                    "C.datafile.tmp1", "C.tre"}));
  // False means there was nothing to recover: the first run left no trace that a second one would
  // act on.
  EXPECT_FALSE(RecoverCatalogFiles(files));
}

// Leftovers of a crash are checked before they are acted on: a journal or a
// staged set that does not fit its files is set aside (renamed, never
// deleted), the complete old files stay the catalog, and the writer says so;
// readers read that same catalog before the writer comes.
TEST_F(CatalogFilesTest, LeftoversThatDoNotFitAreSetAsideAndTheOldFilesKept) {
  // The staged files are copied from a catalog in a folder of its own, which survives the removal
  // of Catalogs before each case.
  const TkxCatalogFiles files = TkxCatalogFiles::Of(base);
  TempDir other;
  test::WriteCatalog(other / "N", {NumberedDisc("Disc 2", 2)});  // Disc 1 deleted
  // Notes sizes that are wrong by choice. The table holds two records of 451 bytes, 902 in all: a
  // datCut of 100 notes 802, inside the second record, while a cut of one record notes 451, a
  // valid table that no longer agrees with the two medias in the other files.
  const auto journal = [&](int64_t catExtra, int64_t datCut) {
    WriteFile(files.Journal(),
              "cat=" + std::to_string(int64_t(ReadFile(files.Cat).size()) + catExtra) +
                  "\ntre=" + std::to_string(ReadFile(files.Tre).size()) + "\ndat=" +
                  std::to_string(int64_t(ReadFile(files.Dat).size()) - datCut) + "\npid=1\n");
  };
  // The text and tree files are staged whole and only the table is cut, so the table alone
  // decides: 0 bytes leave it empty, 200 end inside its single 451-byte record.
  const auto staged = [&](size_t datBytes) {
    WriteFile(files.StagedCat(), ReadFile(other / "N.cat"));
    WriteFile(files.StagedTre(), ReadFile(other / "N.tre"));
    WriteFile(files.StagedDat(), ReadFile(other / "N.dat").substr(0, datBytes));
  };
  struct Case {
    const char* what;
    std::function<void()> leave;
    TStringList setAside;
  };
  const std::vector<Case> cases = {
      {"a journal noting a size larger than its file", [&] { journal(1000, 0); }, {".dat.add"}},
      {"a journal cutting the table inside a record", [&] { journal(0, 100); }, {".dat.add"}},
      {"a journal cutting the table to one media, the other files not",
       [&] { journal(0, kMediaRecordSize); },
       {".dat.add"}},
      {"a staged table cut to nothing past the commit point",
       [&] { staged(0); },
       {".cat.new", ".tre.new", ".dat.new"}},
      {"a staged table cut inside its record",
       [&] { staged(200); },
       {".cat.new", ".tre.new", ".dat.new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from a fresh catalog; otherwise the .aside files of the case before would
    // satisfy the checks below.
    std::filesystem::remove_all(dir / "Catalogs");
    SetUp();
    const std::string before = Bytes(base);
    c.leave();
    TkxMediaBase media;
    media.SetBaseName(base);
    // Read before any recovery ran, with the leftovers still in place: a reader must not take a
    // staged table for the catalog.
    EXPECT_EQ(media.RecordCount(), 2) << "readers read the old files";
    try {
      RecoverCatalogFiles(files);
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL would
      // leave the test here.
      ADD_FAILURE() << "the leftovers were acted on silently";
    } catch (const EkxLeftoversSetAside& e) {
      for (const std::string& ext : c.setAside) {
        EXPECT_NE(std::string(e.what()).find(base + ext + ".aside"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(Bytes(base), before);
    for (const std::string& ext : c.setAside) {
      EXPECT_TRUE(PathExists(base + ext + ".aside")) << ext;
      EXPECT_FALSE(PathExists(base + ext)) << ext;
    }
    EXPECT_FALSE(RecoverCatalogFiles(files)) << "the next writer finds a whole catalog";
    media.SetBaseName(base);
    EXPECT_EQ(media.RecordCount(), 2);
  }
  // Neither the staged set nor the old files hold: nothing is touched.
  staged(200);
  // 300 bytes end inside the first record, so the old table is now as unusable as the staged one.
  // With no whole set to fall back on, recovery throws and leaves both where they are, the staged
  // table under its own name.
  WriteFile(files.Dat, ReadFile(files.Dat).substr(0, 300));
  const std::string before = Bytes(base);
  EXPECT_THROW(RecoverCatalogFiles(files), EkxError);
  EXPECT_EQ(Bytes(base), before);
  EXPECT_TRUE(PathExists(files.StagedDat()));
}

// A lock that cannot be taken at all (a network share without a lock
// service) is no other writer: the real reason is given at once.
TEST_F(CatalogFilesTest, ALockTheSystemRefusesIsReportedAtOnce) {
  class TNoLocks final : public TkxPassThroughFileSystem {
   public:
    // Only the lock call is replaced; the others go through to the real file system. It fails as
    // flock does, with -1 and errno, but with a code other than the EWOULDBLOCK of a lock that
    // someone holds.
    int Flock(int, int) override {
      errno = ENOLCK;
      return -1;
    }
  } noLocks;
  const std::string before = Bytes(base);
  // A long timeout on purpose: if the refusal were taken for a busy lock, the wait would be
  // counted and the test would hang for up to a minute.
  WaitingPolicy policy(60000);
  TkxExtensionClassifier archives;
  TkxCatalogBase cat(archives, noLocks);
  TkxMediaBase media;
  try {
    DeleteMedia(cat, media, base, 0);
    FAIL() << "the deletion went ahead without the lock";
  } catch (const EkxError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The catalog cannot be locked for writing (No locks available; a network share "
              "without a lock service?); nothing was changed: " +
                  TkxCatalogFiles::Of(base).Lock);
  }
  EXPECT_EQ(policy.waits, 0);
  EXPECT_EQ(Bytes(base), before);
}

TEST_F(CatalogFilesTest, AnAddOnACutOffCatalogIsRefusedWithTheDamageMessage) {
  WriteFile(base + ".cat", ReadFile(base + ".cat").substr(0, ReadFile(base + ".cat").size() - 3));
  const std::string before = Bytes(base);
  TempDir media;
  WriteFile(media / "f.txt", "f");
  TkxPlugins plugins;
  TkxCatalogBase cat(plugins);
  TkxMediaBase mediaBase;
  TkxScanner scanner(cat, mediaBase, plugins);
  TkxAddMediaRequest request;
  request.RootPath = media.Path();
  request.Name = "New";
  try {
    scanner.AddMediaToCatalog(base, request, nullptr);
    FAIL() << "the add went ahead";
  } catch (const EkxError& e) {
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("The catalog is damaged and was left unchanged", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(Bytes(base), before);
}

// A tmpfs mounted on a folder of the test (root only).
class Mount {
 public:
  Mount(const std::string& path, const char* options) : path_(path) {
    if (::geteuid() == 0) ok_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
  }
  ~Mount() {
    // MNT_DETACH takes the mount out of the tree even if something still has a file open on it.
    // Declare a Mount after its TempDir, so that it is gone before the folder is removed.
    if (ok_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Ok() const { return ok_; }
  bool MakeReadOnly() {
    // A remount needs only the target and the flags. The kernel refuses it while a file on the
    // disk is open for writing, so earlier commands must have ended.
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string path_;
  bool ok_ = false;
};

TEST(CatalogFilesReadOnly, ACatalogOnAReadOnlyDiskListsExploresAndSearchesAndRefusesWrites) {
  TempDir data, scratch, media;
  // Only the data folder lies on the mount; the scratch folder and the media to be added stay
  // writable.
  Mount disk(data.Path(), "size=4m");
  if (!disk.Ok()) GTEST_SKIP() << "needs root and a tmpfs mount";
  WriteFile(media / "song.txt", "la");
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return test::RunCli(scratch, args);
  };
  ASSERT_EQ(cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(cli({"add", "C", media.Path(), "--name", "Disc"}).status, 0);
  const std::string before = Bytes(data / "Catalogs/C");
  // Clearing write permission would not do here, as the test runs as root, who passes permission
  // checks. A read-only mount refuses root too.
  ASSERT_TRUE(disk.MakeReadOnly());

  const std::vector<std::vector<std::string>> reads = {{"catalogs"},
                                                       {"medias", "C"},
                                                       {"props", "C", "Disc"},
                                                       {"ls", "C", "Disc"},
                                                       {"search", "C", "song"}};
  for (const auto& args : reads) {
    CliRun run = cli(args);
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
  }
  EXPECT_NE(cli({"search", "C", "song"}).out.find("song.txt"), std::string::npos);
  const std::vector<std::vector<std::string>> writes = {{"add", "C", media.Path(), "--name", "Two"},
                                                        {"delete", "C", "Disc"}};
  for (const auto& args : writes) {
    CliRun run = cli(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_NE(run.err.find("read-only"), std::string::npos) << args[0] << ": " << run.err;
  }
  EXPECT_EQ(Bytes(data / "Catalogs/C"), before);
}

TEST(CatalogFilesRoom, ADeletionOnAFullDiskSaysHowMuchRoomItNeeds) {
  TempDir folder;
  Mount disk(folder.Path(), "size=256k");
  if (!disk.Ok()) GTEST_SKIP() << "needs root and a tmpfs mount";
  const std::string base = folder / "C";
  TestMedia big = NumberedDisc("Big", 3);
  // Makes the media that is kept outgrow the room left below: the 1500 names take 10890 bytes and
  // their semicolons 3000, and time, size and line end add at least one byte each, together over
  // 18000 against 16384 free.
  for (int i = 0; i < 1500; ++i) big.root.push_back(FileLine("file" + std::to_string(i), i));
  test::WriteCatalog(base, {big, NumberedDisc("Small", 4)});
  const std::string before = Bytes(base);
  // Fill the disk up to a few pages.
  {
    int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    std::string block(4096, 'f');
    // Ends at the first short or failed write, which is how the full disk shows itself.
    while (::write(fd, block.data(), block.size()) == ssize_t(block.size())) {
    }
    // The offset at the end is the filler's size; cutting 4 * 4096 bytes off it gives 16384 back
    // to the disk.
    ASSERT_EQ(::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - 4 * 4096), 0);
    ::close(fd);
  }
  TkxExtensionClassifier archives;
  TkxCatalogBase cat(archives);
  TkxMediaBase media;
  try {
    // Record 1 is Small, so Big has to be written again, and its copy is what does not fit.
    DeleteMedia(cat, media, base, 1);
    FAIL() << "the deletion did not see the full disk";
  } catch (const EkxError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("it needs "), std::string::npos) << what;
    EXPECT_NE(what.find(" bytes free"), std::string::npos) << what;
  }
  EXPECT_EQ(Bytes(base), before);
}

// Replacing a catalog's files keeps what the user set on them: each file's
// mode, and a symbolic link stays a link whose target gets the new contents.
TEST(CatalogFileReplacement, KeepsModesAndReplacesLinkedFilesAtTheirTarget) {
  namespace fs = std::filesystem;
  TempDir dir;
  // Resolves links in the path of the temporary folder itself, so the links made below are the
  // only ones involved.
  const std::string top = fs::canonical(dir.Path()).string();
  const std::string base = top + "/Cat";
  fs::create_directories(top + "/elsewhere");
  test::WriteCatalog(base, {NumberedDisc("1", 1), NumberedDisc("2", 2), NumberedDisc("3", 3)});
  struct Case {
    const char* ext;
    bool linked;
    fs::perms mode;
  };
  // Three different modes, so that one taken from the wrong file shows. 0664 also shows a mode
  // left to file creation, which a usual umask of 022 would turn into 0644.
  const Case cases[] = {{".cat", false, fs::perms(0600)},
                        {".tre", true, fs::perms(0640)},
                        {".dat", true, fs::perms(0664)}};
  for (const Case& c : cases) {
    if (c.linked) {
      fs::rename(base + c.ext, top + "/elsewhere/Cat" + c.ext);
      // The relative target is resolved from the folder of the link, not from the working
      // directory.
      fs::create_symlink("elsewhere/Cat" + std::string(c.ext), base + c.ext);
    }
    // Follows a link, so the mode lands on the target; the check reads it back the same way
    // through fs::status, while is_symlink looks at the link itself.
    fs::permissions(base + c.ext, c.mode);
  }
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.ext);
      EXPECT_EQ(fs::is_symlink(base + c.ext), c.linked);
      EXPECT_EQ(fs::status(base + c.ext).permissions() & fs::perms::all, c.mode);
    }
    // Nothing staged or temporary is left beside the links or their targets.
    for (const std::string& folder : {top, top + "/elsewhere"}) {
      for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // "Cat.dat" has 7 characters, so a longer name such as "Cat.dat.tmp1" fails although it
        // starts with "Cat.".
        EXPECT_TRUE(name == "elsewhere" || name == ".Cat.lock" ||
                    (name.size() == 7 && name.rfind("Cat.", 0) == 0))
            << name;
      }
    }
  };
  TkxPlugins plugins;
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
  DeleteMedia(catalogBase, mediaBase, base, 1);  // a replacement of all three
  check("deletion");
  EXPECT_EQ(mediaBase.RecordCount(), 2);
  // Measured at the target and not through the link: two of the three 451-byte records remain, 902
  // bytes.
  EXPECT_EQ(fs::file_size(top + "/elsewhere/Cat.dat"), 2u * 451u);
  MediaRecord r = mediaBase.ReadRecord(0);
  r.Comments = "changed";
  mediaBase.WriteRecord(0, r);  // a whole-file replacement of the table
  check("record");
  mediaBase.SetBaseName(base);
  EXPECT_EQ(mediaBase.ReadRecord(0).Comments, "changed");
}

}  // namespace
}  // namespace dorv
