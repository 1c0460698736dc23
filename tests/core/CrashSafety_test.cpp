// Crash safety of every write that replaces or extends a catalog or the
// settings: each operation runs in a child process that is killed (SIGKILL)
// at its Nth call of the file-system layer, for every N until the operation
// completes, once before the call and once after half of a write; and, in
// the test process, with the Nth call failing with ENOSPC (once, or from then
// on, as a full disk does). After each interruption the files must be the old
// ones or the new ones, and must open and work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CatalogChecks.h"
#include "CatalogWriter.h"
#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"
#include "engine/store/kxStringList.h"
#include "engine/update/kxMediaUpdate.h"

namespace dorv {
namespace {

using test::NumberedDisc;
using test::ReadFile;
using test::TempDir;
using test::TestMedia;

// As in the program, the name index follows every committed change, so the
// index's writer is among the writers that run into the faults.
[[maybe_unused]] const bool kIndexFollowsCommits =
    (SetCatalogCommittedHook(RefreshIndexInBackground), true);

// How the Nth call of the file-system layer goes wrong.
enum class Fault {
  Kill,          // SIGKILL before the call
  KillTorn,      // a write writes half its bytes, then SIGKILL
  FailOnce,      // the call fails with ENOSPC (a write after half its bytes)
  FailFromThen,  // that call and every later write, create or rename fail: a full disk
};

class FaultyFileSystem final : public TkxPassThroughFileSystem {
 public:
  FaultyFileSystem(Fault fault, int at) : fault_(fault), at_(at) {}
  int calls = 0;
  bool injected = false;

  int Open(const std::string& path, int flags, mode_t mode) override {
    if (Hit((flags & O_CREAT) != 0)) return -1;
    return inner_.Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (HitWrite(size, [&](size_t n) { return inner_.Write(fd, data, n); })) return -1;
    return inner_.Write(fd, data, size);
  }
  ssize_t PWrite(int fd, const void* data, size_t size, off_t offset) override {
    if (HitWrite(size, [&](size_t n) { return inner_.PWrite(fd, data, n, offset); })) return -1;
    return inner_.PWrite(fd, data, size, offset);
  }
  int Fsync(int fd) override { return Hit(false) ? -1 : inner_.Fsync(fd); }
  int Close(int fd) override {
    // A failed close still releases the descriptor.
    if (Hit(false)) {
      inner_.Close(fd);
      return -1;
    }
    return inner_.Close(fd);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Hit(true) ? -1 : inner_.Rename(from, to);
  }
  int Unlink(const std::string& path) override { return Hit(false) ? -1 : inner_.Unlink(path); }
  int Truncate(int fd, off_t size) override { return Hit(false) ? -1 : inner_.Truncate(fd, size); }

 private:
  // True when this call fails (errno set); kills the process for Kill.
  bool Hit(bool allocates) {
    ++calls;
    if (fault_ == Fault::FailFromThen && calls > at_) {
      if (!allocates) return false;
      errno = ENOSPC;
      return true;
    }
    if (calls != at_) return false;
    injected = true;
    if (fault_ == Fault::Kill || fault_ == Fault::KillTorn) ::raise(SIGKILL);
    errno = ENOSPC;
    return true;
  }
  template <typename WriteFn>
  bool HitWrite(size_t size, WriteFn&& write) {
    bool tearing = calls + 1 == at_ && size > 1 && fault_ != Fault::Kill;
    if (fault_ == Fault::FailFromThen && calls + 1 > at_) tearing = size > 1;
    if (tearing) {
      // Half of the bytes reach the file before the crash or the full disk.
      if (write(size / 2) < 0) return true;
      if (fault_ == Fault::KillTorn) ::raise(SIGKILL);
    }
    return Hit(true);
  }

  Fault fault_;
  int at_;
};

// One operation under test: writes the starting files, runs the operation
// through a file-system layer, and judges the files afterwards.
struct Scenario {
  std::string name;
  std::function<void(const std::string& dir)> setup;
  std::function<void(const std::string& dir, IkxFileSystem& fs)> run;
  // "old" or "new" when the files are the old or the new ones and work; else
  // what is wrong.
  std::function<std::string(const std::string& dir)> check;
};

// ---- The catalog: deleting a media (the compaction) ----

using CatalogBytes = test::CatalogFiles;

constexpr int kVictim = 1;

// The medias as the engine's readers see them ("A|B|"), or what fails: every
// listed media's sections must open (its folders list) and a search must name
// only listed medias.
std::string MediaNamesSeen(const std::string& base) {
  try {
    TkxExtensionClassifier archives({"ZIP", "RAR"});
    TkxCatalogBase cat(archives);
    TkxMediaBase media;
    cat.SetBaseName(base);
    media.SetBaseName(base);
    std::string names;
    std::vector<std::string> listed;
    for (int32_t i = 0, n = media.RecordCount(); i < n; ++i) {
      MediaRecord r = media.ReadRecord(i);
      TStringList offsets, sorted, inOrder, flags;
      cat.ReadTree(r.TreStart, r.TreEnd, offsets, sorted, inOrder, flags);
      cat.ListFolder(int32_t(std::stoll(FirstField(offsets[0], ';'))), r.CatEnd);
      names += r.Name + "|";
      listed.push_back(r.Name);
    }
    const TCatalogFiles files = VerifyCatalogFiles(base);
    std::string text = ReadFile(files.CatFile);
    if (files.CatLimit >= 0) text.resize(size_t(files.CatLimit));
    for (size_t at = 0; (at = text.find('\x1E', at)) != std::string::npos; ++at) {
      if (at != 0 && text[at - 1] != '\n') continue;
      std::string header = TrimSpaces(text.substr(at + 1, text.find('\r', at) - at - 1));
      if (std::find(listed.begin(), listed.end(), header) == listed.end())
        return "a search names the unlisted media " + header;
    }
    return names;
  } catch (const std::exception& e) {
    return std::string("the catalog does not read: ") + e.what();
  }
}

Scenario DeleteMediaScenario() {
  static CatalogBytes before, after;
  {
    TempDir d;
    test::WriteCatalog(
        d / "C", {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2), NumberedDisc("Third", 3)});
    before = test::ReadCatalogFiles(d / "C");
    test::WriteCatalog(d / "N", {NumberedDisc("Disc 1", 1), NumberedDisc("Third", 3)});
    after = test::ReadCatalogFiles(d / "N");
  }
  Scenario s;
  s.name = "DeleteMedia";
  s.setup = [](const std::string& dir) {
    test::WriteCatalog(dir + "/Catalogs/C", {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2),
                                             NumberedDisc("Third", 3)});
  };
  s.run = [](const std::string& dir, IkxFileSystem& fs) {
    TkxExtensionClassifier archives({"ZIP", "RAR"});
    TkxCatalogBase cat(archives, fs);
    TkxMediaBase media(fs);
    DeleteMedia(cat, media, dir + "/Catalogs/C", kVictim);
  };
  s.check = [](const std::string& dir) -> std::string {
    const std::string base = dir + "/Catalogs/C";
    // Readers first: they see the old or the new medias, and write nothing.
    CatalogBytes onDisk = test::ReadCatalogFiles(base);
    std::string view = MediaNamesSeen(base);
    if (view != "Disc 1|Disc 2|Third|" && view != "Disc 1|Third|")
      return "readers see the medias " + view;
    if (test::ReadCatalogFiles(base) != onDisk) return "a reader changed the files";
    // The next writer completes a replacement past its commit point.
    try {
      RecoverCatalogFiles(TkxCatalogFiles::Of(base));
    } catch (const std::exception& e) {
      return std::string("the next writer cannot recover: ") + e.what();
    }
    TkxExtensionClassifier archives({"ZIP", "RAR"});
    TkxCatalogBase cat(archives);
    TkxMediaBase media;
    CatalogBytes now = test::ReadCatalogFiles(base);
    if (now == after) return view == "Disc 1|Third|" ? "new" : "readers saw the old medias";
    // Nothing is marked in place: an interrupted deletion leaves the old bytes.
    if (now != before) return "neither the old nor the new catalog";
    if (view != "Disc 1|Disc 2|Third|") return "readers saw the new medias";
    try {
      DeleteMedia(cat, media, base, kVictim);
      WaitForBackgroundRebuilds();
    } catch (const std::exception& e) {
      return std::string("the old catalog no longer compacts: ") + e.what();
    }
    if (test::ReadCatalogFiles(base) != after)
      return "the deletion run again gives another catalog";
    return "old";
  };
  return s;
}

// ---- Renaming a media (header and record), then editing its record ----

void RenameAndEdit(const std::string& dir, IkxFileSystem& fs) {
  const std::string base = dir + "/Catalogs/C";
  TkxExtensionClassifier archives({"ZIP", "RAR"});
  TkxCatalogBase cat(archives, fs);
  TkxMediaBase media(fs);
  cat.SetBaseName(base);
  media.SetBaseName(base);
  cat.WriteMediaName("Renamed disc", media.ReadRecord(kVictim).CatStart, media);
  MediaRecord r = media.ReadRecord(kVictim);
  r.Comments = "edited";
  media.WriteRecord(kVictim, r);
}

Scenario RenameMediaScenario() {
  static CatalogBytes before, renamed, after;
  {
    TempDir d;
    test::WriteCatalog(d / "Catalogs/C", {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2),
                                          NumberedDisc("Third", 3)});
    before = test::ReadCatalogFiles(d / "Catalogs/C");
    TkxExtensionClassifier archives({"ZIP", "RAR"});
    TkxCatalogBase cat(archives);
    TkxMediaBase media;
    cat.SetBaseName(d / "Catalogs/C");
    media.SetBaseName(d / "Catalogs/C");
    cat.WriteMediaName("Renamed disc", media.ReadRecord(kVictim).CatStart, media);
    renamed = test::ReadCatalogFiles(d / "Catalogs/C");
    RenameAndEdit(d.Path(), RealFileSystem());
    after = test::ReadCatalogFiles(d / "Catalogs/C");
  }
  Scenario s;
  s.name = "RenameAndEditMedia";
  s.setup = [](const std::string& dir) {
    test::WriteCatalog(dir + "/Catalogs/C", {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2),
                                             NumberedDisc("Third", 3)});
  };
  s.run = RenameAndEdit;
  s.check = [](const std::string& dir) -> std::string {
    const std::string base = dir + "/Catalogs/C";
    const std::string view = MediaNamesSeen(base);
    if (view != "Disc 1|Disc 2|Third|" && view != "Disc 1|Renamed disc|Third|")
      return "readers see the medias " + view;
    try {
      RecoverCatalogFiles(TkxCatalogFiles::Of(base));
    } catch (const std::exception& e) {
      return std::string("the next writer cannot recover: ") + e.what();
    }
    CatalogBytes now = test::ReadCatalogFiles(base);
    if (now == after) return "new";
    if (now != before && now != renamed) return "neither the old, the renamed nor the new catalog";
    if ((now == before) != (view == "Disc 1|Disc 2|Third|")) return "readers saw another state";
    try {
      RenameAndEdit(dir, RealFileSystem());
    } catch (const std::exception& e) {
      return std::string("the catalog no longer takes the rename: ") + e.what();
    }
    if (test::ReadCatalogFiles(base) != after) return "the rename run again gives another catalog";
    return "old";
  };
  return s;
}

// ---- The media table: appending a record ----

Scenario AppendRecordScenario() {
  Scenario s;
  s.name = "AppendRecord";
  s.setup = [](const std::string& dir) {
    test::WriteCatalog(dir + "/Catalogs/C", {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2)});
  };
  s.run = [](const std::string& dir, IkxFileSystem& fs) {
    TkxMediaBase media(fs);
    media.SetBaseName(dir + "/Catalogs/C");
    MediaRecord r;
    r.Name = "New";
    r.Comments = std::string(200, 'c');
    media.AppendRecord(r);
  };
  s.check = [](const std::string& dir) -> std::string {
    TkxMediaBase media;
    try {
      media.SetBaseName(dir + "/Catalogs/C");
      int32_t n = media.RecordCount();
      if (n != 2 && n != 3) return "the table holds " + std::to_string(n) + " records";
      if (media.ReadRecord(0).Name != "Disc 1" || media.ReadRecord(1).Name != "Disc 2")
        return "an old record changed";
      if (n == 3 && (media.ReadRecord(2).Name != "New" ||
                     media.ReadRecord(2).Comments != std::string(200, 'c')))
        return "the new record is torn";
      // A torn tail reads as no record and the next append replaces it.
      std::string state = n == 3 ? "new" : "old";
      MediaRecord again;
      again.Name = "Again";
      if (media.AppendRecord(again) != n) return "the next append lands elsewhere";
      if (ReadFile(media.DatFileName()).size() != size_t(n + 1) * kMediaRecordSize)
        return "bytes of a torn record were kept";
      return state;
    } catch (const std::exception& e) {
      return std::string("the table does not work: ") + e.what();
    }
  };
  return s;
}

// ---- Adding a media: the walk, then the three files appended ----

// The media folder every run adds (made once: the expected catalog holds its
// volume's label and serial).
const std::string& MediaFolder() {
  static TempDir folder;
  static bool made = [] {
    ::mkdir((folder / "docs").c_str(), 0755);
    test::WriteFile(folder / "docs/a.txt", "alpha");
    test::WriteFile(folder / "b.bin", std::string(300, 'b'));
    return true;
  }();
  (void)made;
  return folder.Path();
}

// The free bytes of the volume, noted in each record when its media was
// added, change from one add to the next: left out of comparisons.
CatalogBytes WithoutFreeBytes(CatalogBytes c) {
  for (size_t at = 417; at + 8 <= c.dat.size(); at += kMediaRecordSize)
    c.dat.replace(at, 8, 8, '\0');
  return c;
}

void AddMedia(const std::string& dir, IkxFileSystem& fs) {
  TkxPlugins plugins;
  TkxCatalogBase cat(plugins, fs);
  TkxMediaBase media(fs);
  TkxAddMediaRequest request;
  request.RootPath = MediaFolder();
  request.Name = "Added";
  request.Comments = "new";
  request.Clock = [] { return 45000.5; };
  TkxScanner scanner(cat, media, plugins, fs);
  scanner.AddMediaToCatalog(dir + "/Catalogs/C", request, nullptr);
}

Scenario AddMediaScenario() {
  static CatalogBytes before, after;
  {
    TempDir d;
    test::WriteCatalog(d / "Catalogs/C", {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2)});
    before = test::ReadCatalogFiles(d / "Catalogs/C");
    AddMedia(d.Path(), RealFileSystem());
    WaitForBackgroundRebuilds();
    after = WithoutFreeBytes(test::ReadCatalogFiles(d / "Catalogs/C"));
  }
  Scenario s;
  s.name = "AddMediaToCatalog";
  s.setup = [](const std::string& dir) {
    test::WriteCatalog(dir + "/Catalogs/C", {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2)});
  };
  s.run = AddMedia;
  s.check = [](const std::string& dir) -> std::string {
    const std::string base = dir + "/Catalogs/C";
    const std::string view = MediaNamesSeen(base);
    if (view != "Disc 1|Disc 2|" && view != "Disc 1|Disc 2|Added|")
      return "readers see the medias " + view;
    try {
      RecoverCatalogFiles(TkxCatalogFiles::Of(base));  // the next writer
    } catch (const std::exception& e) {
      return std::string("the next writer cannot recover: ") + e.what();
    }
    CatalogBytes now = WithoutFreeBytes(test::ReadCatalogFiles(base));
    if (now == after) return view == "Disc 1|Disc 2|Added|" ? "new" : "readers missed the add";
    if (now != before) return "neither the old nor the new catalog";
    if (view != "Disc 1|Disc 2|") return "readers saw an add that was taken back";
    // The old catalog takes the same add again.
    try {
      AddMedia(dir, RealFileSystem());
      WaitForBackgroundRebuilds();
    } catch (const std::exception& e) {
      return std::string("the old catalog no longer takes the add: ") + e.what();
    }
    if (WithoutFreeBytes(test::ReadCatalogFiles(base)) != after)
      return "the add run again gives another catalog";
    return "old";
  };
  return s;
}

// ---- The catalog: updating a media in its place ----

void UpdateMedia(const std::string& dir, IkxFileSystem& fs) {
  TkxPlugins plugins;
  TkxCatalogBase cat(plugins, fs);
  TkxMediaBase media(fs);
  TkxUpdateRequest request;
  request.MediaName = "Disc 2";
  request.RootPath = MediaFolder();
  request.Clock = [] { return 45000.5; };
  TkxMediaUpdater(cat, media, plugins, fs).UpdateMedia(dir + "/Catalogs/C", request, nullptr);
}

Scenario UpdateMediaScenario() {
  static CatalogBytes before, after;
  auto write = [](const std::string& base) {
    test::WriteCatalog(
        base, {NumberedDisc("Disc 1", 1), NumberedDisc("Disc 2", 2), NumberedDisc("Third", 3)});
  };
  {
    TempDir d;
    write(d / "Catalogs/C");
    before = WithoutFreeBytes(test::ReadCatalogFiles(d / "Catalogs/C"));
    UpdateMedia(d.Path(), RealFileSystem());
    WaitForBackgroundRebuilds();
    after = WithoutFreeBytes(test::ReadCatalogFiles(d / "Catalogs/C"));
  }
  Scenario s;
  s.name = "UpdateMedia";
  s.setup = [write](const std::string& dir) { write(dir + "/Catalogs/C"); };
  s.run = UpdateMedia;
  s.check = [](const std::string& dir) -> std::string {
    const std::string base = dir + "/Catalogs/C";
    const std::string view = MediaNamesSeen(base);
    if (view != "Disc 1|Disc 2|Third|") return "readers see the medias " + view;
    try {
      RecoverCatalogFiles(TkxCatalogFiles::Of(base));  // the next writer
    } catch (const std::exception& e) {
      return std::string("the next writer cannot recover: ") + e.what();
    }
    CatalogBytes now = WithoutFreeBytes(test::ReadCatalogFiles(base));
    if (now == after) return "new";
    if (now != before) return "neither the old nor the new catalog";
    return "old";
  };
  return s;
}

// ---- The settings file ----

const char kOldSettings[] = "[Dorv]\nLanguageID=1031\nLastDrive=/media\n; kept\n[Other]\nKey=1\n";

Scenario SaveSettingsScenario() {
  static std::string after;
  {
    TempDir d;
    test::WriteFile(d / "dorv.ini", kOldSettings);
    TkxSettings s;
    s.LoadSettings(d / "dorv.ini");
    s.LanguageID = 1046;
    s.CatalogPathName = std::string(3000, 'p');
    s.SaveSettings(d / "dorv.ini");
    after = ReadFile(d / "dorv.ini");
  }
  Scenario s;
  s.name = "SaveSettings";
  s.setup = [](const std::string& dir) { test::WriteFile(dir + "/dorv.ini", kOldSettings); };
  s.run = [](const std::string& dir, IkxFileSystem& fs) {
    TkxSettings settings;
    settings.LoadSettings(dir + "/dorv.ini");
    settings.LanguageID = 1046;
    settings.CatalogPathName = std::string(3000, 'p');
    settings.SaveSettings(dir + "/dorv.ini", fs);
  };
  s.check = [](const std::string& dir) -> std::string {
    std::string now = ReadFile(dir + "/dorv.ini");
    if (now != kOldSettings && now != after) return "the settings file is neither old nor new";
    TkxSettings settings;
    settings.LoadSettings(dir + "/dorv.ini");
    if (settings.LanguageID != (now == after ? 1046 : 1031)) return "LanguageID lost";
    return now == after ? "new" : "old";
  };
  return s;
}

std::vector<Scenario> Scenarios() {
  return {DeleteMediaScenario(), AppendRecordScenario(), AddMediaScenario(),
          RenameMediaScenario(), UpdateMediaScenario(),  SaveSettingsScenario()};
}

// Files other than the operation's own left in the folders (temporary files of
// an interrupted write): reported, not a failure, since they are never read.
// Every file (hidden ones included) of the folder and its Catalogs folder.
TStringList AllFiles(const std::string& dir) {
  TStringList files;
  for (const std::string& d : {dir, dir + "/Catalogs"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(d, ec))
      if (e.is_regular_file()) files.push_back(e.path().filename().string());
  }
  return files;
}

size_t Leftovers(const std::string& dir, size_t expected, std::string* names = nullptr) {
  TStringList files = AllFiles(dir);
  if (names != nullptr && files.size() > expected) {
    names->clear();
    for (const std::string& f : files) *names += f + " ";
  }
  return files.size() > expected ? files.size() - expected : 0;
}

enum class Outcome { Completed, Killed, Other };

Outcome RunInChild(const Scenario& s, const std::string& dir, Fault fault, int at) {
  // The child has no index worker (fork copies one thread): it only queues.
  WaitForBackgroundRebuilds();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    FaultyFileSystem fs(fault, at);
    try {
      s.run(dir, fs);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Outcome::Killed;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::Completed;
  return Outcome::Other;
}

// The kill and failure loops run hundreds of writes that sync the disk; what
// they test is where the process stops, not the disk, so their folders go to
// a memory file system when there is one.
class FoldersInMemory {
 public:
  FoldersInMemory() {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
  }
  ~FoldersInMemory() {
    if (had_) {
      ::setenv("TMPDIR", old_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

// What running a scenario over a file system came to: whether it raised, and
// the error's message when it did.
struct RunResult {
  bool raised = false;
  std::string message;
};

// Runs the scenario over fs and waits for the index rebuilds it started.
RunResult RunCatching(const Scenario& s, const std::string& dir, IkxFileSystem& fs) {
  RunResult result;
  try {
    s.run(dir, fs);
  } catch (const EkxError& e) {
    result.raised = true;
    result.message = e.what();
  }
  WaitForBackgroundRebuilds();
  return result;
}

struct Tally {
  int points = 0, failures = 0, leftovers = 0;
};

TEST(CrashSafety, KilledAtEveryCallTheFilesAreOldOrNew) {
  FoldersInMemory inMemory;
  Tally total;
  for (const Scenario& s : Scenarios()) {
    for (Fault fault : {Fault::Kill, Fault::KillTorn}) {
      Tally t;
      std::string leftNames;
      for (int at = 1; at < 1000; ++at) {
        TempDir dir;
        s.setup(dir.Path());
        size_t files = AllFiles(dir.Path()).size();
        Outcome o = RunInChild(s, dir.Path(), fault, at);
        ASSERT_NE(o, Outcome::Other) << s.name << " at call " << at;
        std::string state = s.check(dir.Path());
        std::string wrong = state == "old" || state == "new" ? "" : state;
        if (o == Outcome::Completed && state != "new") wrong = "completed but " + state;
        ++t.points;
        if (!wrong.empty()) {
          ++t.failures;
          ADD_FAILURE() << s.name << (fault == Fault::Kill ? " killed" : " torn and killed")
                        << " at call " << at << ": " << wrong;
        }
        if (o == Outcome::Completed) break;
        t.leftovers += Leftovers(dir.Path(), files, &leftNames) > 0 ? 1 : 0;
      }
      std::printf("%s %s: %d kill points, %d failures, %d left a temporary file (%s)\n",
                  s.name.c_str(), fault == Fault::Kill ? "kill" : "torn write + kill", t.points,
                  t.failures, t.leftovers, leftNames.c_str());
      total.points += t.points;
      total.failures += t.failures;
    }
  }
  std::printf("kill points: %d tried, %d failures\n", total.points, total.failures);
}

TEST(CrashSafety, AFullDiskAtEveryCallLeavesTheFilesOldOrNewWithAMessage) {
  FoldersInMemory inMemory;
  Tally total;
  for (const Scenario& s : Scenarios()) {
    for (Fault fault : {Fault::FailOnce, Fault::FailFromThen}) {
      Tally t;
      for (int at = 1; at < 1000; ++at) {
        TempDir dir;
        s.setup(dir.Path());
        FaultyFileSystem fs(fault, at);
        const auto [raised, message] = RunCatching(s, dir.Path(), fs);
        ++t.points;
        std::string state = s.check(dir.Path());
        std::string wrong = state == "old" || state == "new" ? "" : state;
        // Success is only reported for a completed write.
        if (!raised && state != "new") wrong = "reported success but the files are " + state;
        if (raised && message.empty()) wrong = "an error without a message";
        if (!wrong.empty()) {
          ++t.failures;
          ADD_FAILURE() << s.name << " with call " << at << " failing: " << wrong;
        }
        if (!fs.injected && !raised) break;  // past the last call: nothing failed
      }
      std::printf("%s %s: %d points, %d failures\n", s.name.c_str(),
                  fault == Fault::FailOnce ? "one failing call" : "full disk", t.points,
                  t.failures);
      total.points += t.points;
      total.failures += t.failures;
    }
  }
  std::printf("full-disk points: %d tried, %d failures\n", total.points, total.failures);
}

// Every read the writers make goes through the seam: one failing, coming back
// short or ending early at any call is told clearly (a failed read names its
// file) and leaves the files old or new; a short read is read on.
TEST(CrashSafety, AReadGoingWrongAtEveryCallLeavesTheFilesOldOrNewWithAClearError) {
  FoldersInMemory inMemory;
  struct Case {
    test::TFailingRead::Fault fault;
    const char* what;
    enum { Raises, Completes, Either } outcome;
    const char* message;  // what a raised error must say
  } cases[] = {
      {test::TFailingRead::Eio, "a read failing with EIO", Case::Raises, "Input/output error: "},
      {test::TFailingRead::Ended, "a read ending early", Case::Either, ""},
      {test::TFailingRead::Short, "a short read", Case::Completes, ""},
  };
  int points = 0;
  for (const Case& c : cases) {
    for (const Scenario& s : Scenarios()) {
      for (int at = 1; at < 1000; ++at) {
        TempDir dir;
        s.setup(dir.Path());
        test::TFailingRead fs(c.fault, at);
        const auto [raised, message] = RunCatching(s, dir.Path(), fs);
        if (!fs.Injected()) break;  // past the last read
        ++points;
        const std::string state = s.check(dir.Path());
        SCOPED_TRACE(s.name + " with " + c.what + " at read " + std::to_string(at));
        EXPECT_TRUE(state == "old" || state == "new") << state;
        if (!raised) {
          EXPECT_EQ(state, "new");
        }
        if (c.outcome != Case::Either) {
          EXPECT_EQ(raised, c.outcome == Case::Raises) << message;
        }
        if (raised) {
          EXPECT_FALSE(message.empty());
          EXPECT_NE(message.find(c.message), std::string::npos) << message;
          // A failed read names its file.
          if (c.outcome == Case::Raises) {
            EXPECT_NE(message.find(dir.Path()), std::string::npos) << message;
          }
        }
      }
    }
  }
  std::printf("read fault points: %d tried\n", points);
  EXPECT_GT(points, 0);
}

// A small tmpfs mounted for the test (root only): the real system calls
// running out of space, not an injected layer.
class SmallDisk {
 public:
  SmallDisk() {
    if (::geteuid() != 0) return;
    mounted_ = ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  std::string Path() const { return dir_.Path(); }
  void Clear() {
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      std::filesystem::remove_all(e.path());
  }
  // Fills the disk, then frees `pages` pages of 4 KiB again.
  void FillLeaving(int pages) {
    const std::string filler = dir_ / "filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) == ssize_t(block.size())) size += 4096;
    ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, size - off_t(pages) * 4096)), 0);
    ::close(fd);
  }
  void Free() { ::unlink((dir_ / "filler").c_str()); }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

TEST(CrashSafety, ARealFullDiskLeavesTheFilesOldOrNew) {
  SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "needs root and a tmpfs mount";
  Tally total;
  for (const Scenario& s : Scenarios()) {
    Tally t;
    for (int pages = 0; pages < 32; ++pages) {
      disk.Clear();
      s.setup(disk.Path());
      disk.FillLeaving(pages);
      std::string message;
      bool raised = false;
      try {
        s.run(disk.Path(), RealFileSystem());
      } catch (const EkxError& e) {
        raised = true;
        message = e.what();
      }
      WaitForBackgroundRebuilds();
      disk.Free();
      ++t.points;
      std::string state = s.check(disk.Path());
      std::string wrong = state == "old" || state == "new" ? "" : state;
      if (!raised && state != "new") wrong = "reported success but the files are " + state;
      if (raised && message.empty()) wrong = "an error without a message";
      if (!wrong.empty()) {
        ++t.failures;
        ADD_FAILURE() << s.name << " with " << pages << " free pages: " << wrong;
      }
      if (!raised) break;
    }
    std::printf("%s on a full tmpfs: %d points, %d failures\n", s.name.c_str(), t.points,
                t.failures);
    total.points += t.points;
    total.failures += t.failures;
  }
  std::printf("tmpfs points: %d tried, %d failures\n", total.points, total.failures);
}

}  // namespace
}  // namespace dorv
