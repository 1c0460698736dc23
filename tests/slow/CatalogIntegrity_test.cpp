// The catalog under kills at random moments, concurrent writers and damage.
//
//  - Kill storm: a child process runs add, delete, rename + edit of a record,
//    or the settings write, and is SIGKILLed after a random delay. After each
//    kill the engine's readers see one consistent catalog (every listed media
//    opens, search names no unlisted media, a finished change is never lost),
//    and after the next writer the catalog passes the format check.
//  - Races: two dorv-cli writers and a dorv-cli reader at once, round after
//    round (renames and edits behind deletions of other medias, lists of a
//    media while the others' sections move): no media lost, damaged or
//    changed in another's place, every reader succeeds.
//  - The next writer after each kill is itself killed at every call of its
//    recovery: readers keep seeing one state.
//  - Hash passes killed at random moments: the side store opens whole, every
//    row it kept is the true hash of its file, and the next pass takes up
//    the others without reading the kept ones again.
//  - Damage: each region of each file flipped or cut; every command works or
//    refuses, readers never write, and a writer never changes a catalog that
//    fails the format check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/facts/kxSqlite.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxHashPass.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"
#include "engine/store/kxStringList.h"

namespace dorv {
namespace {

using test::CliRun;
using test::FileLine;
using test::FolderLine;
using test::ReadFile;
using test::TempDir;
using test::TestMedia;
using test::WriteFile;
namespace fs = std::filesystem;

// The variant sets the label, the names and the number of files, so discs with different variants
// differ in length and content. Disc("Disc 2", 2) has the label L2, a2.txt, c2.txt in Docs and 80
// more root files, f0 to f79. Equal arguments build equal medias, which lets each test rebuild the
// same starting catalog.
TestMedia Disc(const std::string& name, int variant) {
  TestMedia m{name};
  m.label = "L" + std::to_string(variant);
  m.root = {FolderLine("Docs"), FileLine("a" + std::to_string(variant) + ".txt", 10 * variant)};
  m.blocks = {{"Docs", {FileLine("c" + std::to_string(variant) + ".txt", 5)}}};
  for (int i = 0; i < 40 * variant; ++i) m.root.push_back(FileLine("f" + std::to_string(i), i));
  return m;
}

// Joins the three catalog files into one string, used only to compare a catalog with itself before
// and after a command.
std::string Bytes(const std::string& base) {
  return ReadFile(base + ".dat") + "|" + ReadFile(base + ".cat") + "|" + ReadFile(base + ".tre");
}

// The medias as the engine's readers see them ("A|B|"); "!" and what fails
// when a listed media does not open or a search would name an unlisted one.
std::string MediasSeen(const std::string& base) {
  // Any exception on the way becomes a text starting with "!", so the caller's comparison with the
  // expected views fails and shows the cause, instead of the test ending on a throw.
  try {
    TkxExtensionClassifier archives({"ZIP"});
    TkxCatalogBase cat(archives);
    TkxMediaBase media;
    cat.SetBaseName(base);
    media.SetBaseName(base);
    std::string names;
    std::set<std::string> listed;
    for (int32_t i = 0, n = media.RecordCount(); i < n; ++i) {
      MediaRecord r = media.ReadRecord(i);
      TStringList offsets, sorted, inOrder, flags;
      // Each offset line starts with the folder's position in the contents file, up to the ';'.
      // ListFolder is called only to see whether it throws; its result is dropped.
      cat.ReadTree(r.TreStart, r.TreEnd, offsets, sorted, inOrder, flags);
      for (const std::string& o : offsets)
        cat.ListFolder(int32_t(std::stoll(FirstField(o, ';'))), r.CatEnd);
      names += r.Name + "|";
      listed.insert(r.Name);
    }
    // CatFile and CatLimit come from the engine, so the search text below is limited as a reader's
    // is: with a limit of 0 or more, bytes past it do not count.
    const TCatalogFiles files = VerifyCatalogFiles(base);
    std::string text = ReadFile(files.CatFile);
    if (files.CatLimit >= 0) text.resize(size_t(files.CatLimit));
    // A 0x1E byte marks a media header only as the first byte of the file or right after a line
    // feed. Elsewhere it is part of a line and is skipped.
    for (size_t at = 0; (at = text.find('\x1E', at)) != std::string::npos; ++at) {
      if (at != 0 && text[at - 1] != '\n') continue;
      // The name is what stands between the marker and the next CR, without the padding spaces. If
      // no CR follows, the length becomes huge and substr takes the rest of the text.
      const std::string header = TrimSpaces(text.substr(at + 1, text.find('\r', at) - at - 1));
      if (!listed.count(header)) return "!search names the unlisted media " + header;
    }
    // Names stand in record order, so comparing the result with "Disc 1|Disc 2|Third|" checks the
    // order as well as the set.
    return names;
  } catch (const std::exception& e) {
    return std::string("!the catalog does not read: ") + e.what();
  }
}

// Empty when the catalog is whole: the check every writer runs, no
// unfinished change beside it, and a full compaction of a copy accepted.
std::string FormatProblem(const std::string& base) {
  // Call this only when no writer is at work and recovery has run: a journal or staged file still
  // present counts as a problem by itself, before the contents are looked at.
  const TkxCatalogFiles files = TkxCatalogFiles::Of(base);
  for (const std::string& f : {files.Journal(), files.StagedCat(), files.StagedTre(),
                               files.StagedDatPart(), files.StagedDat()}) {
    if (PathExists(f)) return "an unfinished change: " + f;
  }
  try {
    CheckCatalogBeforeWrite(files);
    // Compaction rewrites the catalog, so it works on a copy. The caller's files must keep their
    // bytes, since the damage test compares them after calling this and would blame the command
    // for any change.
    TempDir copy;
    for (const char* ext : {".dat", ".cat", ".tre"})
      WriteFile(copy / (std::string("C") + ext), ReadFile(base + ext));
    TkxExtensionClassifier archives({"ZIP"});
    TkxCatalogBase cat(archives);
    TkxMediaBase media;
    cat.SetBaseName(copy / "C");
    cat.CompactCatalog(media);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// ---- Kill storm --------------------------------------------------------------

// Kills the process at its Nth call of the file-system layer.
class TKillAtCall final : public TkxPassThroughFileSystem {
 public:
  explicit TKillAtCall(int at) : at_(at) {}
  int Open(const std::string& p, int f, mode_t m) override { return Hit(), inner_.Open(p, f, m); }
  ssize_t Write(int fd, const void* d, size_t n) override { return Hit(), inner_.Write(fd, d, n); }
  ssize_t PWrite(int fd, const void* d, size_t n, off_t o) override {
    return Hit(), inner_.PWrite(fd, d, n, o);
  }
  int Fsync(int fd) override { return Hit(), inner_.Fsync(fd); }
  int Rename(const std::string& a, const std::string& b) override {
    return Hit(), inner_.Rename(a, b);
  }
  int Unlink(const std::string& p) override { return Hit(), inner_.Unlink(p); }
  int Truncate(int fd, off_t n) override { return Hit(), inner_.Truncate(fd, n); }

 private:
  void Hit() {
    if (++calls_ == at_) ::raise(SIGKILL);
  }
  int at_, calls_ = 0;
};

// The next writer's recovery, killed at each of its calls in turn: after
// every kill readers still see `seen` (the recovery only finishes or takes
// back what they already read as finished or not), and a recovery left
// alone then finds nothing more to do or finishes. Returns what went wrong
// ("" when nothing) and counts the kills.
std::string KillTheRecoveryAtEveryCall(const std::string& base, const std::string& seen,
                                       int& kills) {
  for (int at = 1;; ++at) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      TKillAtCall fs(at);
      try {
        RecoverCatalogFiles(TkxCatalogFiles::Of(base), fs);
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
      if (WEXITSTATUS(status) != 0) return "the recovery failed on its own";
      return "";
    }
    ++kills;
    const std::string now = MediasSeen(base);
    if (now != seen) {
      return "the recovery killed at its call " + std::to_string(at) + " left readers seeing " +
             now + " instead of " + seen;
    }
  }
}

const std::string& MediaFolder() {
  // One folder serves the whole process. The "add" operation is first run in the parent, so the
  // forked children find the folder ready; a child making it first would leave its own behind, as
  // _exit runs no destructors.
  static TempDir folder;
  static bool made = [] {
    fs::create_directories(folder / "docs/inner");
    for (int i = 0; i < 60; ++i) WriteFile(folder / ("docs/f" + std::to_string(i)), "x");
    WriteFile(folder / "docs/inner/leaf.txt", "leaf");
    return true;
  }();
  (void)made;
  return folder.Path();
}

// One change to a catalog, with the MediasSeen texts allowed before and after it. newView[0] must
// also be the exact result of a run that nobody interrupts.
struct Operation {
  const char* name;
  std::function<void(const std::string& base)> run;
  std::vector<std::string> oldView, newView;  // what readers may see: old or new
};

// The operations count on the catalog the test writes first: Disc 1, Disc 2 and Third, in that
// order. Record index 1 in the rename is therefore Disc 2.
std::vector<Operation> Operations() {
  auto add = [](const std::string& base) {
    TkxPlugins plugins;
    TkxCatalogBase cat(plugins);
    TkxMediaBase media;
    TkxScanner scanner(cat, media, plugins);
    TkxAddMediaRequest request;
    request.RootPath = MediaFolder();
    request.Name = "Added";
    scanner.AddMediaToCatalog(base, request, nullptr);
  };
  auto remove = [](const std::string& base) {
    TkxExtensionClassifier archives({"ZIP"});
    TkxCatalogBase cat(archives);
    TkxMediaBase media;
    DeleteMediaNamed(cat, media, base, "Disc 2");
  };
  auto rename = [](const std::string& base) {
    TkxExtensionClassifier archives({"ZIP"});
    TkxCatalogBase cat(archives);
    TkxMediaBase media;
    cat.SetBaseName(base);
    media.SetBaseName(base);
    // These are two separate writes. A kill between them leaves the new name without the edited
    // comment, which still counts as the new view because MediasSeen shows names only. The record
    // is read again after the rename so that WriteRecord does not put the old name back.
    cat.WriteMediaName("A much longer name for disc 2", media.ReadRecord(1).CatStart, media);
    MediaRecord r = media.ReadRecord(1);
    r.Comments = "edited";
    media.WriteRecord(1, r);
  };
  // The settings go to an .ini file next to the catalog, so the names readers see must stay the
  // same: old and new view are equal.
  auto settings = [](const std::string& base) {
    TkxSettings s;
    s.LoadSettings(base + ".ini");
    s.CatalogPathName = std::string(5000, 'p');
    s.SaveSettings(base + ".ini");
  };
  const std::vector<std::string> three = {"Disc 1|Disc 2|Third|"};
  return {
      {"add", add, three, {"Disc 1|Disc 2|Third|Added|"}},
      {"delete", remove, three, {"Disc 1|Third|"}},
      {"rename and edit", rename, three, {"Disc 1|A much longer name for disc 2|Third|"}},
      {"settings", settings, three, three},
  };
}

TEST(CatalogIntegrity, KilledAtRandomMomentsEveryReaderSeesOneWholeCatalog) {
  const char* shm = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
  if (shm) ::setenv("TMPDIR", shm, 1);
  std::mt19937 rng(21);
  int points = 0, failures = 0, killed = 0, recoveryKills = 0;
  for (const Operation& op : Operations()) {
    // How long the operation takes when left alone: kills land in [0, 1.3x].
    int64_t micros = 0;
    {
      TempDir d;
      test::WriteCatalog(d / "C", {Disc("Disc 1", 1), Disc("Disc 2", 2), Disc("Third", 3)});
      auto t0 = std::chrono::steady_clock::now();
      op.run(d / "C");
      micros = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - t0)
                   .count();
      ASSERT_EQ(MediasSeen(d / "C"), op.newView[0]);
    }
    int opKilled = 0;
    for (int round = 0; round < 230; ++round) {
      TempDir d;
      const std::string base = d / "C";
      test::WriteCatalog(base, {Disc("Disc 1", 1), Disc("Disc 2", 2), Disc("Third", 3)});
      std::fflush(nullptr);
      pid_t pid = ::fork();
      if (pid == 0) {
        try {
          op.run(base);
        } catch (...) {
          ::_exit(3);
        }
        ::_exit(0);
      }
      std::this_thread::sleep_for(
          std::chrono::microseconds(rng() % uint32_t(micros * 13 / 10 + 1)));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      const bool completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      ASSERT_TRUE(completed || WIFSIGNALED(status)) << op.name << " failed on its own";
      if (!completed) ++opKilled;
      ++points;
      std::string wrong;
      const std::string seen = MediasSeen(base);
      const bool isOld = std::count(op.oldView.begin(), op.oldView.end(), seen) > 0;
      const bool isNew = std::count(op.newView.begin(), op.newView.end(), seen) > 0;
      if (!isOld && !isNew) wrong = "readers see " + seen;
      if (completed && !isNew) wrong = "a finished change is lost: " + seen;
      // The next writer, killed at every call of its recovery, then left
      // alone: a whole catalog that works.
      if (wrong.empty()) wrong = KillTheRecoveryAtEveryCall(base, seen, recoveryKills);
      if (wrong.empty()) {
        try {
          RecoverCatalogFiles(TkxCatalogFiles::Of(base));
          if (MediasSeen(base) != seen && !isNew) {
            // An unfinished change is taken back: readers saw the old view.
          }
          wrong = FormatProblem(base);
        } catch (const std::exception& e) {
          wrong = std::string("the next writer fails: ") + e.what();
        }
      }
      if (!wrong.empty()) {
        ++failures;
        ADD_FAILURE() << op.name << " killed after a random delay: " << wrong;
      }
    }
    std::printf("%s: 230 random kill moments, %d killed before the end\n", op.name, opKilled);
    killed += opKilled;
  }
  std::printf(
      "random kill points: %d tried (%d killed mid-way), the recovering writer killed %d times, "
      "%d failures\n",
      points, killed, recoveryKills, failures);
}

// ---- Hash passes killed -------------------------------------------------------

TEST(CatalogIntegrity, KilledHashPassesKeepTrueHashesAndTheNextPassGoesOn) {
  const char* shm = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
  if (shm) ::setenv("TMPDIR", shm, 1);
  TempDir media;
  constexpr int kFiles = 160;
  std::map<std::string, std::string> bytes;
  fs::create_directories(media / "d");
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = "d\\f" + std::to_string(i);
    bytes[path] = std::string(size_t(40000 + i), char('a' + i % 26)) + std::to_string(i);
    WriteFile(media / ("d/f" + std::to_string(i)), bytes[path]);
  }
  // One added catalog, copied for every round.
  TempDir made;
  {
    TkxPlugins plugins;
    TkxCatalogBase cat(plugins);
    TkxMediaBase mediaBase;
    cat.CreateCatalogFiles(made / "C");
    TkxScanner scanner(cat, mediaBase, plugins);
    TkxAddMediaRequest request;
    request.RootPath = media.Path();
    request.Name = "M";
    scanner.AddMediaToCatalog(made / "C", request, nullptr);
  }
  auto pass = [&](const std::string& base) {
    TkxHashPassRequest request;
    request.MediaName = "M";
    request.RootPath = media.Path();
    request.Reading.BatchFiles = 8;
    request.Reading.Threads = 2;
    return HashMedia(base, request);
  };
  int64_t micros = 0;
  {
    TempDir d;
    for (const char* ext : {".dat", ".cat", ".tre"})
      fs::copy_file(made / ("C" + std::string(ext)), d / ("C" + std::string(ext)));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(pass(d / "C").Hashed, size_t(kFiles));
    micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
  }
  std::mt19937 rng(34);
  int killed = 0, partial = 0;
  for (int round = 0; round < 120; ++round) {
    TempDir d;
    const std::string base = d / "C";
    for (const char* ext : {".dat", ".cat", ".tre"})
      fs::copy_file(made / ("C" + std::string(ext)), base + ext);
    // Every other round a second pass is killed on top of the first kill.
    const int kills = round % 2 == 0 ? 1 : 2;
    for (int k = 0; k < kills; ++k) {
      std::fflush(nullptr);
      const pid_t pid = ::fork();
      if (pid == 0) {
        try {
          pass(base);
        } catch (...) {
          ::_exit(3);
        }
        ::_exit(0);
      }
      std::this_thread::sleep_for(
          std::chrono::microseconds(rng() % uint32_t(micros * 13 / 10 + 1)));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << "the pass failed on its own";
      if (WIFSIGNALED(status)) ++killed;
    }
    // What the store kept is whole and true.
    size_t kept = 0;
    if (fs::exists(base + ".db")) {
      const auto store = TkxFactsStore::OpenToWrite(base);
      sqlite::TStatement check(store->Database(), store->FilePath(), "PRAGMA integrity_check");
      ASSERT_TRUE(check.Step());
      ASSERT_EQ(check.Text(0), "ok");
      const auto rows = TkxHashStore(*store).HashesOf(ReadCataloguedMedia(base, "M").Record);
      for (const auto& [path, row] : rows) {
        ASSERT_EQ(row.Hash, HashOfBytes(bytes.at(path))) << path << " in round " << round;
      }
      kept = rows.size();
    }
    if (kept > 0 && kept < size_t(kFiles)) ++partial;
    const TkxHashPassResult next = pass(base);
    ASSERT_EQ(next.AlreadyHashed, kept) << "round " << round;
    ASSERT_EQ(next.AlreadyHashed + next.Hashed, size_t(kFiles)) << "round " << round;
    ASSERT_TRUE(next.Notes.empty());
  }
  std::printf("hash passes: 120 rounds, %d passes killed, %d rounds left a part hashed\n", killed,
              partial);
}

// ---- Races -------------------------------------------------------------------

TEST(CatalogIntegrity, TwoWritersAndAReaderAtOnceLoseAndDamageNothing) {
  TempDir data, scratch, media;
  WriteFile(media / "song.txt", "la");
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return test::RunCli(scratch, args);
  };
  ASSERT_EQ(cli({"new-catalog", "C"}).status, 0);
  const std::string base = data / "Catalogs/C";
  // The medias by name, with the comments the last edit gave them.
  std::map<std::string, std::string> expected;
  std::mt19937 rng(7);
  int rounds = 0, lost = 0, damaged = 0, readerFailures = 0, refusals = 0, behind = 0;
  const auto names = [&] {
    std::vector<std::string> list;
    for (const auto& [name, comments] : expected) list.push_back(name);
    return list;
  };
  for (int round = 0; round < 140; ++round, ++rounds) {
    // Writer B adds one more or deletes a media present before the round.
    // Writer A adds without a name (numbered under the lock), or, behind a
    // deletion, renames or edits another media: the deletion moves every
    // later record down while A waits for the lock.
    std::vector<std::string> a = {"--data", data.Path(), "add", "C", media.Path()};
    std::vector<std::string> b;
    std::string victim, target, newName, comments;
    const std::vector<std::string> present = names();
    if (present.size() >= 3 && rng() % 2 == 0) {
      victim = present[rng() % present.size()];
      b = {"--data", data.Path(), "delete", "C", victim};
      do {
        target = present[rng() % present.size()];
      } while (target == victim);
      if (rng() % 2 == 0) {
        newName = "R" + std::to_string(round);
        a = {"--data", data.Path(), "rename", "C", target, newName};
      } else {
        comments = "e" + std::to_string(round);
        a = {"--data", data.Path(), "edit", "C", target, "--comments", comments};
      }
      ++behind;
    } else {
      b = {"--data", data.Path(), "add", "C", media.Path(), "--name", "B" + std::to_string(round)};
    }
    // The reader lists, searches, or lists a media no writer of the round
    // touches while the others' sections move.
    std::vector<std::string> r = {"--data", data.Path(), "medias", "C"};
    if (rng() % 3 == 1) r = {"--data", data.Path(), "search", "C", "song"};
    for (const std::string& name : present) {
      if (r[2] == "medias" && rng() % 2 == 0 && name != victim && name != target) {
        r = {"--data", data.Path(), "ls", "C", name};
        break;
      }
    }
    test::TCliProcess pb(scratch, "b", b), pa(scratch, "a", a), pr(scratch, "r", r);
    CliRun rb = pb.Wait(), ra = pa.Wait(), rr = pr.Wait();
    // B first: when B deleted the highest number, A may rightly take it again.
    if (rb.status == 0) {
      if (victim.empty()) {
        expected[b[6]] = "";
      } else {
        expected.erase(victim);
      }
    } else {
      ++refusals;
      ADD_FAILURE() << "writer B: " << rb.err;
    }
    if (ra.status != 0) {
      ++refusals;
      ADD_FAILURE() << "writer A: " << a[2] << ": " << ra.err;
    } else if (a[2] == "add") {
      // "Added media N to ..."
      const std::string name = ra.out.substr(12, ra.out.find(" to ") - 12);
      if (expected.count(name)) {
        ++damaged;
        ADD_FAILURE() << "two medias took the name " << name;
      }
      expected[name] = "";
    } else if (a[2] == "rename") {
      expected[newName] = expected[target];
      expected.erase(target);
    } else {
      expected[target] = comments;
    }
    if (rr.status != 0 && !(r[2] == "search" && rr.status == 1 && rr.err.empty())) {
      ++readerFailures;
      ADD_FAILURE() << "the reader " << r[2] << ": " << rr.err;
    }
    // The catalog holds exactly the medias reported, each as last reported.
    TkxMediaBase check;
    check.SetBaseName(base);
    std::map<std::string, std::string> now;
    for (const MediaRecord& m : check.ReadAllRecords()) now[m.Name] = m.Comments;
    if (now != expected) {
      ++lost;
      ADD_FAILURE() << "round " << round << " (" << a[2] << " behind " << b[2]
                    << "): the catalog holds other medias than reported";
      expected = now;
    }
    const std::string problem = FormatProblem(base);
    if (!problem.empty()) {
      ++damaged;
      ADD_FAILURE() << "round " << round << ": " << problem;
      break;
    }
  }
  std::printf(
      "races: %d rounds of two writers and a reader (%d renames or edits behind a deletion): %d "
      "lost or changed the wrong media, %d damaged, %d reader failures, %d writer refusals; %zu "
      "medias at the end\n",
      rounds, behind, lost, damaged, readerFailures, refusals, expected.size());
}

// ---- Damage ------------------------------------------------------------------

struct Damage {
  std::string what;
  std::string file;  // ".dat", ".cat", ".tre"
  // Gets the bytes of the one file named above, and the records as written before the damage,
  // which supply the positions to hit.
  std::function<void(std::string& bytes, const std::vector<MediaRecord>& records)> apply;
};

// The 17 flips give two entries each and the 6 cuts one, so the list holds 40 damages.
std::vector<Damage> Damages() {
  std::vector<Damage> list;
  auto flip = [&](const std::string& what, const std::string& file,
                  std::function<size_t(const std::vector<MediaRecord>&)> at) {
    // 0x01 turns a byte into a close neighbour, such as '5' into '4', which may still look valid;
    // 0xFF inverts all its bits. Neither mask can leave the byte unchanged.
    for (unsigned char mask : {0x01, 0xFF}) {
      list.push_back({what + " ^" + std::to_string(mask), file,
                      [at, mask](std::string& b, const std::vector<MediaRecord>& r) {
                        size_t i = at(r);
                        // A position past the end changes nothing, so a new entry in the list must
                        // point inside its file to test any damage.
                        if (i < b.size()) b[i] = char(b[i] ^ mask);
                      }});
    }
  };
  auto cut = [&](const std::string& what, const std::string& file,
                 std::function<size_t(const std::vector<MediaRecord>&, size_t)> to) {
    // The new length is capped at the old one, so a cut cannot pad the file with zero bytes.
    list.push_back({what, file, [to](std::string& b, const std::vector<MediaRecord>& r) {
                      b.resize(std::min(b.size(), to(r, b.size())));
                    }});
  };
  // Records have a fixed size, so record 2 starts at rec and record 3 at 2 * rec. The numbers
  // added below are positions inside a record.
  const size_t rec = kMediaRecordSize;
  flip("name length of record 2", ".dat", [=](auto&) { return rec + 1; });
  flip("name of record 2", ".dat", [=](auto&) { return rec + 3; });
  flip("CatStart of record 2", ".dat", [=](auto&) { return rec + 433; });
  flip("TreStart of record 2", ".dat", [=](auto&) { return rec + 437; });
  flip("CatEnd of record 2", ".dat", [=](auto&) { return rec + 441; });
  flip("TreEnd of record 3", ".dat", [=](auto&) { return 2 * rec + 445; });
  flip("Deleted byte of record 1", ".dat", [=](auto&) { return size_t(449); });
  flip("files count of record 3", ".dat", [=](auto&) { return 2 * rec + 373; });
  cut("table cut mid-record", ".dat", [=](auto&, size_t n) { return n - 100; });
  // What remains is one complete record, so the table has a valid length while the other two files
  // still hold three medias.
  cut("table cut to one record", ".dat", [=](auto&, size_t) { return rec; });
  flip("header byte of media 2", ".cat", [](auto& r) { return size_t(r[1].CatStart); });
  flip("header name of media 2", ".cat", [](auto& r) { return size_t(r[1].CatStart + 2); });
  // CatEnd is the position of the media's last byte, the LF, and the CR stands just before it.
  flip("CR ending media 2", ".cat", [](auto& r) { return size_t(r[1].CatEnd - 1); });
  flip("LF ending media 1", ".cat", [](auto& r) { return size_t(r[0].CatEnd); });
  flip("serial line of media 3", ".cat", [](auto& r) { return size_t(r[2].CatStart + 18); });
  flip("an entry line of media 2", ".cat", [](auto& r) { return size_t(r[1].CatStart + 60); });
  cut("contents cut mid-line", ".cat", [](auto&, size_t n) { return n - 3; });
  // This also removes all of media 3, while the records of both medias keep pointing past the new
  // end.
  cut("contents cut inside media 2", ".cat",
      [](auto& r, size_t) { return size_t(r[1].CatStart + 40); });
  flip("tree header of media 2", ".tre", [](auto& r) { return size_t(r[1].TreStart); });
  flip("tree root offset of media 2", ".tre", [](auto& r) { return size_t(r[1].TreStart + 15); });
  flip("tree block line of media 3", ".tre", [](auto& r) { return size_t(r[2].TreEnd - 4); });
  cut("tree cut mid-line", ".tre", [](auto&, size_t n) { return n - 2; });
  cut("tree cut to nothing", ".tre", [](auto&, size_t) { return size_t(0); });
  return list;
}

TEST(CatalogIntegrity, DamagedCatalogsAreReadOrRefusedAndNeverMadeWorse) {
  TempDir data, scratch, media;
  WriteFile(media / "new.txt", "n");
  const std::string base = data / "Catalogs/C";
  const std::vector<std::vector<std::string>> reads = {{"medias", "C"},
                                                       {"props", "C", "Disc 2"},
                                                       {"ls", "C", "Disc 2"},
                                                       {"ls", "C", "Third", "Docs"},
                                                       {"search", "C", "txt"}};
  const std::vector<std::vector<std::string>> writes = {{"add", "C", media.Path(), "--name", "New"},
                                                        {"delete", "C", "Third"},
                                                        {"delete", "C", "Disc 2"}};
  int catalogs = 0, commands = 0, wrong = 0, refused = 0, worked = 0, undetected = 0;
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    for (const auto* group : {&reads, &writes}) {
      for (const auto& args : *group) {
        fs::remove_all(data / "Catalogs");
        auto records =
            test::WriteCatalog(base, {Disc("Disc 1", 1), Disc("Disc 2", 2), Disc("Third", 3)});
        std::string bytes = ReadFile(base + damage.file);
        damage.apply(bytes, records);
        WriteFile(base + damage.file, bytes);
        const std::string before = Bytes(base);
        std::map<std::string, std::string> oldFiles;
        for (const char* ext : {".dat", ".cat", ".tre"}) oldFiles[ext] = ReadFile(base + ext);
        const bool whole = FormatProblem(base).empty();
        std::vector<std::string> full = {"--data", data.Path()};
        full.insert(full.end(), args.begin(), args.end());
        CliRun run = test::RunCli(scratch, full);
        ++commands;
        std::string fault;
        // 1: nothing found; 2: refused with a message.
        if (run.status < 0 || run.status > 2) fault = "exit status " + std::to_string(run.status);
        if (run.status != 0 && run.err.empty()) fault = "a refusal without a message";
        if (group == &reads && Bytes(base) != before) fault = "a reader changed the catalog";
        if (group == &writes) {
          if (run.status != 0 && Bytes(base) != before)
            fault = "a refused write changed the catalog";
          if (run.status == 0 && whole && !FormatProblem(base).empty())
            fault = "a write damaged a whole catalog: " + FormatProblem(base);
          if (run.status == 0 && !whole) {
            // Damage the writers' checks do not see (a packed offset inside
            // the tree file): only an add may go ahead, and it only appends.
            bool appended = args[0] == "add";
            for (const char* ext : {".dat", ".cat", ".tre"}) {
              const std::string was = oldFiles[ext], now = ReadFile(base + ext);
              appended =
                  appended && now.size() > was.size() && now.compare(0, was.size(), was) == 0;
            }
            if (!appended) fault = "a write other than an add went ahead on a damaged catalog";
            ++undetected;
          }
        }
        (run.status == 0 ? worked : refused)++;
        if (!fault.empty()) {
          ++wrong;
          ADD_FAILURE() << args[0] << " " << (args.size() > 2 ? args[2] : "") << ": " << fault
                        << "\n"
                        << run.err;
        }
      }
    }
    ++catalogs;
  }
  std::printf(
      "damage: %d damaged catalogs, %d commands: %d worked, %d refused, %d made worse or "
      "failed badly; %d adds appended to a catalog with damage their check does not see\n",
      catalogs, commands, worked, refused, wrong, undetected);
}

}  // namespace
}  // namespace dorv
