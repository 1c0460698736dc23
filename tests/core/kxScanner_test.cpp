#include "engine/acquisition/kxScanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "CatalogChecks.h"
#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/archives/kxPlugins.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"

using namespace dorv;
using dorv::test::BinDir;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

const std::string kCrLf = "\r\n";

// A progress object that asks to cancel after `cancelAfter` folders and
// answers the question with `confirm`.
struct ScriptedProgress final : IkxScanProgress {
  int cancelAfter = 1;
  bool confirm = true;
  int folders = 0, questions = 0, shown = 0;
  bool flag = false;
  void ShowProgress(const TkxScanLabels&) override { ++shown; }
  bool CancelRequested() override {
    if (++folders == cancelAfter) flag = true;
    return flag;
  }
  void ClearCancel() override { flag = false; }
  bool ConfirmCancel(const std::string& question) override {
    ++questions;
    EXPECT_EQ(question,
              "Are you sure you want to cancel adding this media ?\r\rNote: if You Cancel, this "
              "media will not be catalogued.");
    return confirm;
  }
  int writings = 0;
  std::function<void()> onWriting;
  void WritingStarts() override {
    ++writings;
    if (onWriting) onWriting();
  }
};

using Catalog = test::CatalogFiles;

class ScannerTest : public ::testing::Test {
 protected:
  ScannerTest() {
    // As in the program, the name index follows each add.
    SetCatalogCommittedHook(RefreshIndexInBackground);
    fs::copy_file(BinDir() + "/../tests/fakeplugins/FakeArc.so", pluginDir / "FakeArc.so");
    plugins.LoadAll(pluginDir.Path());
  }

  // A fresh catalog named name in the data folder; returns its base path.
  std::string NewCatalog(const std::string& name) {
    std::string base = data / name;
    catalogBase.CreateCatalogFiles(base);
    return base;
  }
  static Catalog Files(const std::string& base) { return test::ReadCatalogFiles(base); }
  // Adds the folder root as media name to the catalog at base. The fixed clock gives each added
  // record the same DateAdded, which lets records of separate runs be compared whole. An exception
  // from the scanner passes straight to the caller and skips the wait for the rebuilds.
  TkxAddMediaResult Add(const std::string& base, const std::string& root, const std::string& name,
                        IkxScanProgress* progress = nullptr, bool dirsOnly = false,
                        bool usePlugins = true) {
    TkxAddMediaRequest request;
    request.RootPath = root;
    request.Name = name;
    request.DirectoriesOnly = dirsOnly;
    request.UsePlugins = usePlugins;
    request.Clock = [] { return 45000.5; };
    TkxScanner scanner(catalogBase, mediaBase, plugins);
    TkxAddMediaResult r = scanner.AddMediaToCatalog(base, request, progress);
    // The index's writer is done before a test plays a crashed writer.
    WaitForBackgroundRebuilds();
    return r;
  }
  static std::string Line(const std::string& name, const std::string& size) {
    return name + ";" + size;
  }

  // Member order matters: the folders are destroyed after the engine objects that work in them,
  // and plugins has to exist before catalogBase is built from it.
  TempDir pluginDir, data, media;
  TkxPlugins plugins;
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
};

// The add tells its watcher once that the writes begin: after the walk and
// the checks under the lock, with the catalog's files still untouched. An add
// refused under the lock never tells it.
TEST_F(ScannerTest, TellsOnceWhenTheWritesBegin) {
  WriteFile(media / "a.txt", "abc");
  const std::string base = NewCatalog("Writes");
  const Catalog before = Files(base);
  ScriptedProgress watch;
  watch.cancelAfter = -1;
  Catalog atStart;
  watch.onWriting = [&] { atStart = Files(base); };
  Add(base, media.Path(), "One", &watch);
  EXPECT_EQ(watch.writings, 1);
  EXPECT_GE(watch.folders, 1);
  EXPECT_EQ(atStart, before);
  EXPECT_NE(Files(base), before);

  ScriptedProgress refused;
  refused.cancelAfter = -1;
  EXPECT_THROW(Add(base, media.Path(), "One", &refused), EkxError);
  EXPECT_EQ(refused.writings, 0);
}

// Lines of a CR LF text.
TStringList Lines(const std::string& text) {
  TStringList lines;
  size_t pos = 0;
  while (pos < text.size()) {
    // The terminator belongs to the line it ends, so the last CR LF adds no empty line. For
    // "a\r\nb\r\n" the ends are found at 1 and 4, pos goes 0, 3, 6, and 6 is the size: two lines.
    size_t nl = text.find(kCrLf, pos);
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 2;
  }
  return lines;
}

// name;packed time;size without the time.
std::string NameAndSize(const std::string& line) {
  return FirstField(line, ';') + ";" + LastField(line, ';');
}

TEST_F(ScannerTest, EmptyRootGivesThreeLinesAndARootLinePastThem) {
  std::string base = NewCatalog("Empty");
  TkxAddMediaResult r = Add(base, media.Path(), "Blank");
  Catalog c = Files(base);
  TStringList cat = Lines(c.cat);
  ASSERT_EQ(cat.size(), 3u);
  // The literal is split after \x1e because a hex escape takes in every hex digit that follows,
  // and the B and a of Blank are hex digits. The label is padded with blanks to 11 characters.
  EXPECT_EQ(cat[0],
            "\x1e"
            "Blank      ");
  EXPECT_EQ(cat[2].size(), 9u);  // the serial
  // The root line has an empty name and the offset where the root's entries would start. With no
  // entries this is the size of the contents file, one past its last byte.
  EXPECT_EQ(c.tre,
            "\x1e"
            "Blank      \r\n;" +
                PackNumber(int64_t(c.cat.size())) + kCrLf);
  EXPECT_EQ(r.RecordNumber, 0);
  EXPECT_EQ(r.Record.CatStart, 0);
  // CatEnd and TreEnd are inclusive, hence the size minus 1. The media is the first in the
  // catalog, so its range starts at 0.
  EXPECT_EQ(r.Record.CatEnd, int32_t(c.cat.size()) - 1);
  EXPECT_EQ(r.Record.TreEnd, int32_t(c.tre.size()) - 1);
  EXPECT_EQ(r.Record.Files + r.Record.Folders + r.Record.Archives, 0);
  EXPECT_EQ(r.Record.DateAdded, 45000.5);
  EXPECT_EQ(mediaBase.ReadRecord(0), r.Record);
  // A range whose start is one past its end must read as an empty folder, not as an error; this is
  // the range the root line above leads to.
  EXPECT_TRUE(catalogBase.ListFolder(r.Record.CatEnd + 1, r.Record.CatEnd).empty());
}

TEST_F(ScannerTest, DirectoriesOnlyAndArchiveFlags) {
  fs::create_directories(media / "sub/deeper");
  WriteFile(media / "top.txt", "12345");
  // An archive's size is that of its text: 6 + 1 + 14 + 1 + 1 = 23 bytes here and 22 for
  // inner.fak, whose entry name is one letter shorter.
  WriteFile(media / "top.fak", "in.txt;01022003100000;7");
  WriteFile(media / "sub/inner.fak", "x.txt;01022003100000;9");
  WriteFile(media / "sub/plain.txt", "1");

  struct Case {
    bool dirsOnly, usePlugins;
    TStringList nameAndSizes;  // the media's lines after the serial, times left out
    int32_t archives, files;
    int64_t archiveBytes, size;
  };
  // The totals follow from the file sizes. Archive bytes are 23 + 22 = 45 and the whole is 23 + 5
  // + 22 + 1 = 51; with directories only, just the root's files remain, 23 + 5 = 28. What an
  // archive contains adds nothing to Files or Size.
  const Case cases[] = {
      {false,
       true,
       {Line("sub", "D"), Line("top.fak", PackNumber(23)), Line("top.txt", PackNumber(5)),
        "\xAFsub;", Line("deeper", "D"), Line("inner.fak", PackNumber(22)),
        Line("plain.txt", PackNumber(1)), "\xAFsub\\deeper;", "\xAFsub\\inner.fak;",
        Line("x.txt", PackNumber(9)), "\xAFtop.fak;", Line("in.txt", PackNumber(7))},
       2,
       4,
       45,
       51},
      // Files at the root are recorded, below it folders only.
      {true,
       true,
       {Line("sub", "D"), Line("top.fak", PackNumber(23)), Line("top.txt", PackNumber(5)),
        "\xAFsub;", Line("deeper", "D"), "\xAFsub\\deeper;", "\xAFtop.fak;",
        Line("in.txt", PackNumber(7))},
       1,
       2,
       23,
       28},
      // Without plug-ins archive bytes still count, Archives stays 0.
      {false,
       false,
       {Line("sub", "D"), Line("top.fak", PackNumber(23)), Line("top.txt", PackNumber(5)),
        "\xAFsub;", Line("deeper", "D"), Line("inner.fak", PackNumber(22)),
        Line("plain.txt", PackNumber(1)), "\xAFsub\\deeper;"},
       0,
       4,
       45,
       51},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(n);
    // Each case gets a catalog of its own, C0 to C2, so its media starts at the top of the
    // contents file.
    std::string base = NewCatalog("C" + std::to_string(n++));
    TkxAddMediaResult r = Add(base, media.Path(), "M", nullptr, k.dirsOnly, k.usePlugins);
    TStringList cat = Lines(ReadFile(base + ".cat"));
    TStringList got;
    // The first three lines are the media's header, ending with the serial. A block line carries a
    // path and no time or size, so it is taken whole with a ';' added, while an entry line loses
    // its time.
    for (size_t i = 3; i < cat.size(); ++i) {
      got.push_back(cat[i][0] == '\xAF' ? cat[i] + ";" : NameAndSize(cat[i]));
    }
    EXPECT_EQ(got, k.nameAndSizes);
    EXPECT_EQ(r.Record.Archives, k.archives);
    EXPECT_EQ(r.Record.Files, k.files);
    EXPECT_EQ(r.Record.ArchiveBytes, k.archiveBytes);
    EXPECT_EQ(r.Record.Size, k.size);
    // The same in each case: sub and sub\deeper are counted even when files below the root are
    // left out.
    EXPECT_EQ(r.Record.Folders, 2);
    EXPECT_TRUE(r.Skipped.empty());
  }
}

// A ZIP under a name no plug-in claims is known by its first bytes and
// listed by the ZIP plug-in (an empty one counts as an archive with no
// block); a file that only starts like one stays plain, as does every such
// file once the ZIP family is off.
TEST_F(ScannerTest, AZipUnderANameOfItsOwnIsListedByItsSignature) {
  plugins.LoadAll(test::PluginsDir());
  WriteFile(media / "inner.txt", "x");
  ASSERT_EQ(
      std::system(
          ("cd '" + media.Path() +
           "' && zip -q data.bin inner.txt && cp data.bin noext && zip -q empty.zip inner.txt && "
           "zip -qd empty.zip inner.txt && mv empty.zip empty && rm inner.txt")
              .c_str()),
      0);
  WriteFile(media / "fake.bin", "PK is not the whole signature");
  WriteFile(media / "short", "PK");
  const auto Block = [](const char* name) { return "\xAF" + std::string(name); };
  const struct {
    const char* familiesOff;
    TStringList blocks;  // the block lines of the media, in order
    int32_t archives;
  } cases[] = {
      {"", {Block("data.bin"), Block("noext")}, 3},
      {"ZipFamily", {}, 0},
  };
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.familiesOff);
    plugins.SetFamiliesOff(k.familiesOff);
    const std::string base = NewCatalog("S" + std::to_string(n++));
    const TkxAddMediaResult r = Add(base, media.Path(), "M");
    TStringList blocks;
    const TStringList cat = Lines(ReadFile(base + ".cat"));
    for (size_t i = 3; i < cat.size(); ++i) {
      if (cat[i][0] == '\xAF') {
        blocks.push_back(cat[i]);
        ASSERT_LT(i + 1, cat.size());
        EXPECT_EQ(NameAndSize(cat[i + 1]), Line("inner.txt", PackNumber(1)));
      }
    }
    EXPECT_EQ(blocks, k.blocks);
    EXPECT_EQ(r.Record.Archives, k.archives);
    EXPECT_EQ(r.Record.Files, 5);
    EXPECT_EQ(r.Record.FilesInArchives, int64_t(k.blocks.size()));
    EXPECT_TRUE(r.Unread.empty());
  }
}

TEST_F(ScannerTest, ADamagedArchiveIsRecordedWithoutContentsAndNamed) {
  // "#!count": the fake plug-in adds 1, 2 and 3 to its counters.
  WriteFile(media / "bad.fak", "#!count\na.txt;32132004250000;5");
  WriteFile(media / "good.fak", "#!count\nb.txt;01022003100000;7");
  std::string base = NewCatalog("Damaged");
  TkxAddMediaResult r = Add(base, media.Path(), "M");
  ASSERT_EQ(r.Skipped.size(), 1u);
  EXPECT_EQ(r.Skipped[0].Path, media / "bad.fak");
  EXPECT_EQ(r.Skipped[0].Reason, "'32/13/2004 25:00:00' is not a valid date and time");
  TStringList cat = Lines(ReadFile(base + ".cat"));
  ASSERT_EQ(cat.size(), 7u);
  EXPECT_EQ(NameAndSize(cat[3]), Line("bad.fak", PackNumber(30)));
  EXPECT_EQ(cat[5], "\xAFgood.fak");
  // Only the good archive counts, by the lines written (whatever the
  // plug-in added for either).
  EXPECT_EQ(r.Record.Archives, 1);
  EXPECT_EQ(r.Record.FilesInArchives, 1);
  EXPECT_EQ(r.Record.BytesInArchives, 7);
  EXPECT_EQ(r.Record.FoldersInArchives, 0);
}

// A big archive takes a while to list: the progress names it while it is
// read, small ones are not shown one by one.
TEST_F(ScannerTest, TheProgressNamesABigArchiveWhileItIsListed) {
  WriteFile(media / "small.fak", "a.txt;01022003100000;5\n");
  WriteFile(media / "big.fak", "b.txt;01022003100000;7\n" + std::string(size_t(9) << 20, '\n'));
  struct Shown final : IkxScanProgress {
    std::vector<std::string> folders;
    void ShowProgress(const TkxScanLabels& labels) override {
      folders.push_back(labels.CurrentFolder);
    }
    bool CancelRequested() override { return false; }
    void ClearCancel() override {}
    bool ConfirmCancel(const std::string&) override { return false; }
  } shown;
  Add(NewCatalog("Big"), media.Path(), "M", &shown);
  EXPECT_NE(std::find(shown.folders.begin(), shown.folders.end(), media / "big.fak"),
            shown.folders.end());
  EXPECT_EQ(std::find(shown.folders.begin(), shown.folders.end(), media / "small.fak"),
            shown.folders.end());
}

// The walk stays on its mount: a folder another mount is mounted on gets its
// own empty block (so it opens like an unreadable folder) and is reported.
// Tests cannot mount, so this walks the machine's /dev, whose shm and pts
// are mounts of their own on most systems.
TEST_F(ScannerTest, MountPointsGetAnEmptyBlockAndAreReported) {
  std::set<std::string> points;
  {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string id, parent, dev, root, point;
      words >> id >> parent >> dev >> root >> point;
      // The fifth field is the mount point. The kernel writes blanks and similar characters in it
      // as backslash escapes, so such points would not compare equal to real paths and are left
      // out. The directory test drops single files that are mounted on their own.
      if (point.rfind("/dev/", 0) == 0 && point.find('\\') == std::string::npos &&
          fs::is_directory(point)) {
        points.insert(point);
      }
    }
  }
  // Only the outermost ones are met: the walk enters none of them.
  std::set<std::string> outer;
  for (const std::string& p : points) {
    // The added "/" keeps the comparison to whole path parts: /dev/shm/x lies below /dev/shm, but
    // /dev/shm2 does not.
    if (std::none_of(points.begin(), points.end(),
                     [&](const std::string& q) { return q != p && p.rfind(q + "/", 0) == 0; })) {
      outer.insert(p);
    }
  }
  if (outer.empty()) GTEST_SKIP() << "no mount below /dev";
  TkxScanner scanner(catalogBase, mediaBase, plugins);
  TkxRangeTotals counters;
  TkxMediaSection section;
  // The section is filled in memory, so this test needs no catalog files.
  scanner.ScanDrive(nullptr, true, false, counters, "/dev", section);
  EXPECT_EQ(std::set<std::string>(section.NotEntered.begin(), section.NotEntered.end()), outer);
  const std::string& text = section.Text;
  for (const std::string& p : outer) {
    SCOPED_TRACE(p);
    // Block paths are relative to the scanned root and use backslashes: dropping the 5 characters
    // of "/dev/" turns /dev/shm into shm.
    std::string block = p.substr(5);
    std::replace(block.begin(), block.end(), '/', '\\');
    // The line end is part of the search text, so a block whose path merely begins with this one
    // is not taken for it.
    const size_t at = text.find(BlockLine(block) + kCrLf);
    ASSERT_NE(at, std::string::npos);
    const size_t next = at + BlockLine(block).size() + 2;
    // Empty: the next line is another block, or the section ends.
    EXPECT_TRUE(next == text.size() || IsBlockLine(std::string_view(text).substr(next)));
  }
}

TEST_F(ScannerTest, RealNamesAreWalkedAndRecordedNamesMadeSafe) {
  // Legal names on disk, but ';' separates the fields of a line, the backslash separates folders
  // and a line break would end the line. They are recorded as ',' and '_'.
  for (const char* dir : {"a;b", "c\\d", "e\nf"}) {
    fs::create_directories(media / dir);
    WriteFile(media / (std::string(dir) + "/in.txt"), "xy");
  }
  WriteFile(media / "c\\d/p;q.fak", "z.txt;01022003100000;3");
  std::string base = NewCatalog("Names");
  TkxAddMediaResult r = Add(base, media.Path(), "M");
  TStringList cat = Lines(ReadFile(base + ".cat"));
  TStringList blocks;
  for (const std::string& l : cat) {
    if (l[0] == '\xAF') blocks.push_back(l.substr(1));
  }
  EXPECT_EQ(blocks, (TStringList{"a,b", "c_d", "c_d\\p,q.fak", "e_f"}));
  // Three in.txt and the archive itself; z.txt inside the archive is not a file of the media. That
  // in.txt could be counted in each folder shows the walk used the real names.
  EXPECT_EQ(r.Record.Files, 4);
  EXPECT_TRUE(r.Skipped.empty());
  EXPECT_EQ(TkxScanner::ListNamesIn(media.Path()), (TStringList{"a;b", "c\\d", "e\nf"}));
}

TEST_F(ScannerTest, CancelWritesNothingAndDecliningChangesNothing) {
  for (int i = 0; i < 3; ++i) {
    fs::create_directories(media / ("d" + std::to_string(i)));
    WriteFile(media / ("d" + std::to_string(i) + "/f.txt"), std::string(size_t(i) + 1, 'x'));
  }
  TempDir other;
  WriteFile(other / "x.txt", "x");
  std::string base = NewCatalog("Cancel");
  Add(base, other.Path(), "Old");
  const Catalog before = Files(base);

  ScriptedProgress cancel;
  cancel.cancelAfter = 2;
  try {
    Add(base, media.Path(), "New", &cancel);
    FAIL() << "no ECancelAdd";
  } catch (const ECancelAdd& e) {
    EXPECT_STREQ(e.what(), "adding media canceled by user. Media Not catalogued.");
  }
  EXPECT_EQ(cancel.questions, 1);
  EXPECT_EQ(cancel.writings, 0);
  EXPECT_EQ(Files(base), before);
  EXPECT_FALSE(fs::exists(base + ".dat.add"));

  ScriptedProgress decline;
  decline.cancelAfter = 2;
  decline.confirm = false;
  TkxAddMediaResult declined = Add(base, media.Path(), "New", &decline);
  EXPECT_EQ(decline.questions, 1);
  EXPECT_GE(decline.shown, 1);  // at least the closing report

  std::string fresh = NewCatalog("Fresh");
  Add(fresh, other.Path(), "Old");
  TkxAddMediaResult plain = Add(fresh, media.Path(), "New");
  Catalog a = Files(base), b = Files(fresh);
  EXPECT_EQ(a.cat, b.cat);
  EXPECT_EQ(a.tre, b.tre);
  declined.Record.FreeBytes = plain.Record.FreeBytes;
  EXPECT_EQ(declined.Record, plain.Record);
}

TEST_F(ScannerTest, DeletingAndAddingAgainEqualsAFreshCatalog) {
  TempDir a, b;
  fs::create_directories(a / "x/y");
  WriteFile(a / "x/y/1.txt", "1");
  WriteFile(a / "x/2.fak", "q\\r.txt;01022003100000;3");
  WriteFile(b / "b.txt", "bb");

  std::string base = NewCatalog("Again");
  Add(base, a.Path(), "M1");
  Add(base, b.Path(), "M2");
  // Removes M1, the first media, so M2 moves to the front. The new M1 then goes behind it, which
  // is the order in which the fresh catalog is built.
  DeleteMedia(catalogBase, mediaBase, base, 0);
  Add(base, a.Path(), "M1");

  std::string fresh = NewCatalog("Fresh");
  Add(fresh, b.Path(), "M2");
  Add(fresh, a.Path(), "M1");
  EXPECT_EQ(ReadFile(base + ".cat"), ReadFile(fresh + ".cat"));
  EXPECT_EQ(ReadFile(base + ".tre"), ReadFile(fresh + ".tre"));
  // The adds to Fresh left the shared mediaBase on that catalog, so it has to be pointed back at
  // base.
  mediaBase.SetBaseName(base);
  ASSERT_EQ(mediaBase.RecordCount(), 2);
  EXPECT_EQ(mediaBase.ReadRecord(1).Name, "M1");
}

TEST_F(ScannerTest, AFailedWriteLeavesTheCatalogAsItWas) {
  for (int i = 0; i < 40; ++i) WriteFile(media / ("file" + std::to_string(i)), "x");
  std::string base = NewCatalog("Full");
  TempDir other;
  Add(base, other.Path(), "Old");
  const Catalog before = Files(base);

  TkxRangeTotals totals;
  TkxScanner dry(catalogBase, mediaBase, plugins);
  // A dry run gives the length of the contents section without touching the catalog. Name, root
  // and options must be those of the real add below, or the budgets would fall in the wrong place.
  const size_t section =
      dry.CatalogDrive(nullptr, false, true, totals, "New", media.Path()).Text.size();
  // Mirrors the journal's text to get its length. Sizes of 120, 40 and 0 would give lines of 8, 7
  // and 6 bytes with their line breaks, 21 in all.
  const size_t journal =
      ("cat=" + std::to_string(before.cat.size()) + "\ntre=" + std::to_string(before.tre.size()) +
       "\ndat=" + std::to_string(before.dat.size()) + "\n")
          .size();
  // The journal, then part of the contents, then part of the tree section.
  for (size_t budget : {size_t(0), journal + 30, journal + section + 5}) {
    SCOPED_TRACE(budget);
    // A new disk for each turn, so the budget is whole again when the scanner starts.
    dorv::test::TFullDisk disk(budget);
    TkxScanner scanner(catalogBase, mediaBase, plugins, disk);
    TkxAddMediaRequest request;
    request.RootPath = media.Path();
    request.Name = "New";
    EXPECT_THROW(scanner.AddMediaToCatalog(base, request, nullptr), EInOutError);
    EXPECT_EQ(Files(base), before);
    EXPECT_FALSE(fs::exists(base + ".dat.add"));
  }
}

TEST_F(ScannerTest, ACrashBetweenTheAppendsIsHiddenFromReadersAndTakenBackByTheNextWriter) {
  std::string base = NewCatalog("Crash");
  Add(base, media.Path(), "Old");
  const Catalog before = Files(base);
  // What a crash after the contents append leaves: the journal and a tail.
  WriteFile(base + ".dat.add", "cat=" + std::to_string(before.cat.size()) +
                                   "\ntre=" + std::to_string(before.tre.size()) +
                                   "\ndat=" + std::to_string(before.dat.size()) + "\n");
  WriteFile(base + ".cat", before.cat + "\x1eHalf       \r\n-\r\n");
  // One full record more in the table than the journal allows: the file now has room for two, yet
  // a reader must count one.
  WriteFile(base + ".dat", before.dat + std::string(kMediaRecordSize, 'r'));
  TkxMediaBase fresh;
  fresh.SetBaseName(base);
  EXPECT_EQ(fresh.RecordCount(), 1);           // the reader stops at the journal's sizes
  EXPECT_TRUE(fs::exists(base + ".dat.add"));  // and writes nothing
  // Cuts the files back to the journal's sizes and then drops the journal; the tail in the
  // contents and the extra record are both gone.
  EXPECT_TRUE(RecoverCatalogFiles(TkxCatalogFiles::Of(base)));  // the next writer
  EXPECT_EQ(Files(base), before);
  EXPECT_FALSE(fs::exists(base + ".dat.add"));
}

TEST_F(ScannerTest, ReadersSeeAnInterruptedRewriteAsDoneAndTheNextWriterCompletesIt) {
  std::string base = NewCatalog("Rewrite");
  Add(base, media.Path(), "Old");
  // Past the commit point of a rewrite only the renames were left to do.
  WriteFile(base + ".dat.new", "");
  WriteFile(base + ".cat.new", "");
  WriteFile(base + ".tre.new", "");
  const Catalog old = Files(base);
  TkxMediaBase fresh;
  fresh.SetBaseName(base);
  // The empty .dat.new is what counts, although .dat itself still holds the record of Old. The
  // next check shows that reading renamed nothing.
  EXPECT_EQ(fresh.RecordCount(), 0);
  EXPECT_EQ(Files(base), old);
  EXPECT_TRUE(RecoverCatalogFiles(TkxCatalogFiles::Of(base)));
  EXPECT_EQ(Files(base), (Catalog{"", "", ""}));
  EXPECT_FALSE(fs::exists(base + ".dat.new"));
}

TEST_F(ScannerTest, MissingFilesAndOversizedMediasAreRefusedBeforeAnyWrite) {
  std::string base = NewCatalog("Refuse");
  fs::remove(base + ".tre");
  WriteFile(media / "f", "1");
  EXPECT_THROW(Add(base, media.Path(), "M"), EkxError);
  EXPECT_EQ(ReadFile(base + ".cat"), "");

  base = NewCatalog("Big");
  // A sparse contents file just under the 2 GiB limit.
  int fd = ::open((base + ".cat").c_str(), O_WRONLY);
  // Leaves 20 bytes below the limit. The header alone needs more: 14 for the label line and 11 for
  // the serial line, each with its CR LF.
  ASSERT_EQ(::ftruncate(fd, off_t(INT32_MAX) - 20), 0);
  ::close(fd);
  try {
    Add(base, media.Path(), "M");
    FAIL() << "accepted";
  } catch (const EkxError& e) {
    // The limit appears in the message with dots between the thousands.
    EXPECT_NE(std::string(e.what()).find("2.147.483.647"), std::string::npos) << e.what();
  }
  EXPECT_EQ(fs::file_size(base + ".cat"), uintmax_t(INT32_MAX) - 20);
  EXPECT_EQ(fs::file_size(base + ".tre"), 0u);
  EXPECT_EQ(fs::file_size(base + ".dat"), 0u);
}

}  // namespace
