/*
 * Re-reads a catalogued media from disk and checks both the list of changes and the catalog files
 * that result. Most of the flow is the same: write a tree, add it to a catalog, change the tree,
 * update, then compare with a snapshot taken before or with a catalog freshly made from the
 * changed tree. File times are pinned and the clock is fixed, because either would otherwise make
 * two equal catalogs differ. The last test takes the same path through the command line.
 */
#include "engine/update/kxMediaUpdate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CatalogChecks.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxMediaBase.h"

using namespace dorv;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Every change as dorv-cli --list prints it.
std::vector<std::string> Listed(const TkxMediaComparison& c) {
  // Paths in a comparison are separated by backslashes, so they are turned round here, and a
  // folder gets a closing slash: the removed folder docs\old becomes "- docs/old/".
  std::vector<std::string> lines;
  for (const TkxMediaChange& ch : c.Changes) {
    std::string path = ch.Path;
    std::replace(path.begin(), path.end(), '\\', '/');
    lines.push_back(std::string(1, ChangeSign(ch.Kind)) + " " + path +
                    (IsFolderChange(ch.Kind) ? "/" : ""));
  }
  return lines;
}

// Sets access and modification time alike, with no nanoseconds. The ASSERT leaves just this helper
// when it fails; the calling test runs on with the failure recorded.
void SetTime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

constexpr time_t kDay = 86400;
constexpr time_t kThen = 1500000000;

// A tree, then the same tree changed in every way an update tells.
void WriteFirstTree(const std::string& root) {
  fs::create_directories(root + "/docs/old");
  WriteFile(root + "/keep.txt", "kept");
  WriteFile(root + "/grow.txt", "a");
  WriteFile(root + "/touch.txt", "t");
  WriteFile(root + "/gone.txt", "g");
  WriteFile(root + "/kind", "a file, later a folder");
  WriteFile(root + "/docs/inner.txt", "i");
  WriteFile(root + "/docs/old/o.txt", "o");
  // The times are set after all the writes, since creating an entry gives the folder that holds it
  // a new time.
  for (const char* f : {"keep.txt", "grow.txt", "touch.txt", "gone.txt", "kind", "docs/inner.txt",
                        "docs/old/o.txt", "docs/old", "docs"}) {
    SetTime(root + "/" + f, kThen);
  }
}
// Starts from the tree of WriteFirstTree. Each step aims at one kind of change, so grow.txt gets
// its old time back and differs in size alone (1 byte, then 3), while touch.txt keeps its content
// and moves by a day.
void ChangeTree(const std::string& root) {
  WriteFile(root + "/grow.txt", "abc");  // size
  SetTime(root + "/grow.txt", kThen);
  SetTime(root + "/touch.txt", kThen + kDay);  // time
  fs::remove(root + "/gone.txt");              // file removed
  WriteFile(root + "/new.txt", "n");           // file added
  fs::remove(root + "/kind");                  // file -> folder
  fs::create_directory(root + "/kind");
  fs::remove_all(root + "/docs/old");          // folder removed with its file
  fs::create_directories(root + "/docs/new");  // folder added with its file
  WriteFile(root + "/docs/new/n.txt", "n");
}

// The root's entries come first by name, then those of docs, then the contents of its sub-folders.
// An entry that turns from file to folder is told as a removal and an addition, the removal first.
// The folder docs is not listed, although its own time changed when entries came and went in it.
const std::vector<std::string> kEveryChange = {
    "- gone.txt",  "~ grow.txt",  "- kind",      "+ kind/",          "+ new.txt",
    "~ touch.txt", "+ docs/new/", "- docs/old/", "+ docs/new/n.txt", "- docs/old/o.txt",
};

// Asks to cancel from the first query on and confirms it. ClearCancel leaves the request standing,
// and the question is kept so that the test can check its wording.
struct ScriptedCancel final : IkxScanProgress {
  std::string question;
  void ShowProgress(const TkxScanLabels&) override {}
  bool CancelRequested() override { return true; }
  void ClearCancel() override {}
  bool ConfirmCancel(const std::string& q) override {
    question = q;
    return true;
  }
};

class MediaUpdateTest : public ::testing::Test {
 protected:
  std::string Catalog(const std::string& name) {
    const std::string base = data / name;
    catalogBase.CreateCatalogFiles(base);
    return base;
  }
  // The type text and comments are derived from the name, so adding the same tree under the same
  // name to two catalogs gives equal records. The volumes member is read at the time of the call;
  // a test that redirects it must do so before adding.
  void Add(const std::string& base, const std::string& root, const std::string& name,
           bool dirsOnly = false, uint8_t type = 3) {
    TkxAddMediaRequest r;
    r.RootPath = root;
    r.Name = name;
    r.MediaType = type;
    r.MediaTypeText = "Type " + name;
    r.Comments = "About " + name;
    r.DirectoriesOnly = dirsOnly;
    r.Volumes = volumes;
    r.Clock = [] { return 45000.5; };
    TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, r, nullptr);
  }
  // Uses the same fixed clock as Add, so an updated record can equal a freshly added one.
  // FullReread stays at its default here; a test that wants it builds its own request.
  TkxUpdateResult Update(const std::string& base, const std::string& name, const std::string& root,
                         bool dryRun = false, IkxScanProgress* progress = nullptr) {
    TkxUpdateRequest r;
    r.MediaName = name;
    r.RootPath = root;
    r.DryRun = dryRun;
    r.Volumes = volumes;
    r.Clock = [] { return 45000.5; };
    return TkxMediaUpdater(catalogBase, mediaBase, plugins).UpdateMedia(base, r, progress);
  }
  // The files with every record's free bytes (the volume's, as it is now) zeroed.
  static test::CatalogFiles Files(const std::string& base) {
    // The free space of a live disk can move between two scans and would make equal catalogs
    // differ. The field is 8 bytes at offset 417 of a record, so the second one is at 417 +
    // kMediaRecordSize. The loop condition keeps the replacement inside the data when the last
    // record is short.
    test::CatalogFiles f = test::ReadCatalogFiles(base);
    for (size_t at = 417; at + 8 <= f.dat.size(); at += kMediaRecordSize)
      f.dat.replace(at, 8, 8, '\0');
    return f;
  }

  // Trees go into dir and catalogs into data, so a scan does not meet the catalog files it is
  // writing.
  TempDir dir, data;
  // Must stay above catalogBase: members are built in the order of declaration, and catalogBase is
  // built from plugins.
  TkxPlugins plugins;
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
  TkxVolumeRoot volumes;
};

// An update of the middle media leaves the catalog an add of the changed
// tree in that place would have written, and tells every change in order.
TEST_F(MediaUpdateTest, ATreeChangedInEveryWayGivesTheCatalogOfAFreshAdd) {
  const std::string before = dir / "m", after = dir / "after", other = dir / "o";
  fs::create_directories(other + "/x");
  WriteFile(other + "/x/y.txt", std::string(3000, 'y'));
  WriteFirstTree(before);
  const std::string updated = Catalog("U");
  // Medias on both sides show that the update leaves its neighbours intact, above all what is
  // stored behind a media whose contents change in size.
  Add(updated, other, "First");
  Add(updated, before, "Middle");
  Add(updated, other, "Last");
  ChangeTree(before);

  const test::CatalogFiles old = Files(updated);
  // The dry run has to come before the real one: once the update is written there is nothing left
  // to list, and the two lists could not be compared.
  const TkxUpdateResult dry = Update(updated, "Middle", before, /*dryRun=*/true);
  EXPECT_FALSE(dry.Written);
  EXPECT_EQ(Files(updated), old) << "a dry run wrote";

  const TkxUpdateResult r = Update(updated, "Middle", before);
  EXPECT_TRUE(r.Written);
  // Records count from 0: First is 0, Middle 1 and Last 2.
  EXPECT_EQ(r.RecordNumber, 1);
  EXPECT_EQ(Listed(r.Comparison), kEveryChange);
  EXPECT_EQ(Listed(dry.Comparison), kEveryChange);
  // Added are new.txt and docs/new/n.txt; removed are gone.txt, the file kind and docs/old/o.txt;
  // changed are grow.txt and touch.txt. The folders added are kind and docs/new, the one removed
  // is docs/old.
  const TkxChangeTotals totals{/*FilesAdded*/ 2, /*FilesRemoved*/ 3, /*FilesChanged*/ 2,
                               /*FoldersAdded*/ 2, /*FoldersRemoved*/ 1};
  EXPECT_EQ(r.Comparison.Totals, totals);

  const std::string fresh = Catalog("F");
  Add(fresh, other, "First");
  Add(fresh, before, "Middle");
  Add(fresh, other, "Last");
  EXPECT_EQ(Files(updated), Files(fresh));
  CheckCatalogBeforeWrite(TkxCatalogFiles::Of(updated));

  // Nothing changed since: an update finds nothing and writes the same.
  const TkxUpdateResult again = Update(updated, "Middle", before);
  EXPECT_TRUE(again.Comparison.Changes.empty());
  EXPECT_EQ(Files(updated), Files(fresh));
}

// A folder whose time did not change keeps its listing: a file changed in
// place there is not seen (and the update says how many folders it kept),
// while its sub-folders and its archives are looked at again; a full re-read
// sees everything and gives the catalog of a fresh add.
TEST_F(MediaUpdateTest, AFolderWhoseTimeDidNotChangeKeepsItsListingUntilAFullReread) {
  plugins.LoadAll(test::PluginsDir());
  const std::string root = dir / "m";
  fs::create_directories(root + "/a/sub");
  fs::create_directories(root + "/b");
  WriteFile(root + "/a/inplace.txt", "first");
  WriteFile(root + "/a/sub/gone.txt", "g");
  WriteFile(root + "/a/one.txt", "1");
  WriteFile(root + "/b/b.txt", "b");
  // The archive holds one.txt at the time of the add. The second zip call below puts inplace.txt
  // into it, which the update must tell as an entry inside the archive.
  ASSERT_EQ(std::system(("cd '" + root + "/a' && zip -q arc.zip one.txt").c_str()), 0);
  for (const char* f : {"a/inplace.txt", "a/sub/gone.txt", "a/one.txt", "a/arc.zip", "b/b.txt",
                        "a/sub", "a", "b"}) {
    SetTime(root + "/" + f, kThen);
  }
  const std::string base = Catalog("C");
  Add(base, root, "M");

  WriteFile(root + "/a/inplace.txt", "changed in place");  // a's time stays
  // Size and time both differ from the catalogued ones now, so a plain comparison of the file
  // would notice; it stays unseen because the listing of its folder is reused.
  SetTime(root + "/a/inplace.txt", kThen + kDay);
  ASSERT_EQ(std::system(("cd '" + root + "/a' && zip -q arc.zip inplace.txt").c_str()), 0);
  fs::remove(root + "/a/sub/gone.txt");  // a/sub changes
  WriteFile(root + "/b/new.txt", "n");   // b changes
  SetTime(root + "/a", kThen);           // zip's temporary file changed it

  const TkxUpdateResult quick = Update(base, "M", root);
  // The one folder is a. An entry left a/sub and one joined b, which moved their times, so both
  // are listed anew. The root is not in the count, though its own entries did not change.
  EXPECT_EQ(quick.FoldersNotRelisted, 1);
  EXPECT_EQ(Listed(quick.Comparison),
            (std::vector<std::string>{"~ a/arc.zip", "+ a/arc.zip/inplace.txt", "- a/sub/gone.txt",
                                      "+ b/new.txt"}));
  EXPECT_NE(NotRelistedText(quick.FoldersNotRelisted).find("1 folder whose"), std::string::npos);

  TkxUpdateRequest full;
  full.MediaName = "M";
  full.RootPath = root;
  full.FullReread = true;
  full.Volumes = volumes;
  full.Clock = [] { return 45000.5; };
  const TkxUpdateResult all =
      TkxMediaUpdater(catalogBase, mediaBase, plugins).UpdateMedia(base, full, nullptr);
  EXPECT_EQ(all.FoldersNotRelisted, 0);
  // The quick update has already written its four changes, so the full one has just the file it
  // passed over left to tell.
  EXPECT_EQ(Listed(all.Comparison), std::vector<std::string>{"~ a/inplace.txt"});
  const std::string fresh = Catalog("F");
  Add(fresh, root, "M");
  EXPECT_EQ(Files(base), Files(fresh));
}

TEST_F(MediaUpdateTest, TheOptionsOfTheAddAreKept) {
  const std::string root = dir / "m";
  fs::create_directories(root + "/sub");
  WriteFile(root + "/top.txt", "t");
  const std::string base = Catalog("C");
  Add(base, root, "Dirs", /*dirsOnly=*/true);
  WriteFile(root + "/sub/below.txt", "b");  // not catalogued with folders only
  fs::create_directory(root + "/sub/deeper");

  // The request says nothing about folders only; the option has to come from the record that the
  // add wrote.
  const TkxUpdateResult r = Update(base, "Dirs", root);
  EXPECT_TRUE(r.Options.DirectoriesOnly);
  EXPECT_EQ(Listed(r.Comparison), std::vector<std::string>{"+ sub/deeper/"});
  // kScanFlagsKept marks that the record stores its options, so they need not be worked out from
  // the contents.
  EXPECT_EQ(r.Record.ScanFlags, kScanFlagsKept | kScanFlagFoldersOnly | kScanFlagArchives);
}

// Records of older programs keep no options: they are read from the counters
// and the contents.
TEST(StoredScanOptions, RecordsWithoutFlagsAreReadFromTheirContents) {
  const std::string head =
      "\x1E"
      "M          \r\n-\r\n1a2b-3c4d\r\n";
  // The \xAF marker is a literal of its own because a hex escape takes in the hex digits that
  // follow it: joined to the next text, the d would become part of the escape.
  const std::string rootFile = "a.txt;1;1\r\n", rootFolder = "d;1;D\r\n",
                    block =
                        "\xAF"
                        "d\r\n";
  // A file inside a folder's block rules out folders only, as in the first case. With a folder but
  // no file below the root, the second reads as folders only; the last two have no folder and do
  // not. Archive bytes without a listed archive mean plugins were off: 500 bytes with 0 archives
  // gives false, with 1 archive true.
  struct Case {
    const char* what;
    int32_t files, folders, archives;
    int64_t archiveBytes;
    std::string section;
    bool dirsOnly, plugins;
  } cases[] = {
      {"plain", 2, 1, 0, 0, head + rootFile + rootFolder + block + "b.txt;1;1\r\n", false, true},
      {"files only in the root", 1, 1, 0, 0, head + rootFile + rootFolder + block, true, true},
      {"archives met, none listed", 1, 0, 0, 500, head + rootFile, false, false},
      {"archives listed", 1, 0, 1, 500, head + rootFile, false, true},
  };
  for (const Case& c : cases) {
    MediaRecord r;
    r.Files = c.files;
    r.Folders = c.folders;
    r.Archives = c.archives;
    r.ArchiveBytes = c.archiveBytes;
    const TkxScanOptions o = StoredScanOptions(r, c.section);
    EXPECT_EQ(o.DirectoriesOnly, c.dirsOnly) << c.what;
    EXPECT_EQ(o.UsePlugins, c.plugins) << c.what;
    // With this flag alone both option bits are clear, so both answers are false, even for the
    // plain case, whose contents gave plugins as true.
    r.ScanFlags = kScanFlagsKept;  // kept flags win
    EXPECT_EQ(StoredScanOptions(r, c.section), (TkxScanOptions{false, false})) << c.what;
  }
}

TEST_F(MediaUpdateTest, ACancelledUpdateChangesNothing) {
  const std::string root = dir / "m";
  WriteFirstTree(root);
  const std::string base = Catalog("C");
  Add(base, root, "M");
  ChangeTree(root);
  // The raw files are compared here, free bytes included, because a cancelled update must not
  // write at all.
  const test::CatalogFiles old = test::ReadCatalogFiles(base);
  ScriptedCancel cancel;
  EXPECT_THROW(Update(base, "M", root, false, &cancel), ECancelUpdate);
  EXPECT_EQ(cancel.question, kCancelUpdateQuestion);
  EXPECT_EQ(test::ReadCatalogFiles(base), old);
}

// Without a root the media's volume is found again by its serial number;
// without that volume, or with a root that is no folder, nothing is written.
TEST_F(MediaUpdateTest, TheVolumeIsFoundByItsSerialOrTheUpdateIsRefused) {
  // The path is resolved first so that links in the temporary folder's path cannot make it differ
  // from the mount point written below.
  const std::string mnt = fs::canonical(dir.Path()).string() + "/mnt";
  fs::create_directories(mnt);
  WriteFile(mnt + "/a.txt", "a");
  // Mounts are now looked up in the made-up mountinfo file. This has to be set before the add,
  // which stores the serial number that later updates search by.
  volumes.Root = dir / "sys-root";
  fs::create_directories(volumes.Root + "/proc/self");
  const std::string mountinfo = volumes.Root + "/proc/self/mountinfo";
  WriteFile(mountinfo, "33 27 0:50 / " + mnt + " rw - nfs4 server:/export rw\n");
  const std::string base = Catalog("C");
  Add(base, mnt, "Net");
  WriteFile(mnt + "/b.txt", "b");

  // A dry run leaves b.txt out of the catalog, so the refusals below start from the state the add
  // left.
  const TkxUpdateResult r = Update(base, "Net", "", /*dryRun=*/true);
  EXPECT_EQ(r.RootPath, mnt);
  EXPECT_EQ(Listed(r.Comparison), std::vector<std::string>{"+ b.txt"});

  const test::CatalogFiles old = test::ReadCatalogFiles(base);
  // The same volume mounted where its root is another folder.
  fs::create_directories(mnt + "-other/x");
  // The serial still matches, but a.txt is not there. The update must refuse this instead of
  // telling the media's whole contents as removed.
  WriteFile(mountinfo, "33 27 0:50 / " + mnt + "-other rw - nfs4 server:/export rw\n");
  try {
    // A try block stands in for EXPECT_THROW because the message is checked too. ADD_FAILURE
    // records the failure without throwing, so the catch does not swallow it.
    Update(base, "Net", "");
    ADD_FAILURE() << "replaced a media by a volume that does not hold it";
  } catch (const EkxError& e) {
    EXPECT_NE(std::string(e.what()).find("does not hold the media's entries"), std::string::npos)
        << e.what();
  }
  // With no mounts at all, the search by serial finds nothing.
  WriteFile(mountinfo, "");
  try {
    Update(base, "Net", "");
    ADD_FAILURE() << "updated a media that is not mounted";
  } catch (const EkxError& e) {
    EXPECT_NE(std::string(e.what()).find("The volume of media Net (serial "), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(Update(base, "Net", dir / "nowhere"), EkxError);
  EXPECT_THROW(Update(base, "Nobody", mnt), EkxError);
  // One comparison covers the four refusals above: none of them may leave a trace.
  EXPECT_EQ(test::ReadCatalogFiles(base), old);
}

TEST(DorvCliUpdate, ListsTheChangesAndTellsTheTotals) {
  TempDir scratch, dataDir, tree;
  WriteFirstTree(tree.Path());
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", dataDir.Path()});
    return test::RunCli(scratch, args);
  };
  ASSERT_EQ(cli({"new-catalog", "Home"}).status, 0);
  ASSERT_EQ(cli({"add", "Home", tree.Path(), "--name", "Disc"}).status, 0);
  ChangeTree(tree.Path());
  const test::CatalogFiles old = test::ReadCatalogFiles(dataDir / "Catalogs/Home");

  test::CliRun dry = cli({"update", "Home", "Disc", tree.Path(), "--dry-run", "--list"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(test::ReadCatalogFiles(dataDir / "Catalogs/Home"), old);
  std::string expected;
  for (const std::string& l : kEveryChange) expected += l + "\n";
  EXPECT_EQ(dry.out, expected);
  // --json: the same changes, one object a line.
  std::string json;
  for (const std::string& l : kEveryChange) {
    // The path is cut out of the listed line: the sign and blank go, and a folder's closing slash
    // too. "+ docs/new/" has 11 characters, so 8 are taken from position 2, giving docs/new.
    const bool folder = l.back() == '/';
    json += std::string("{\"change\":\"") +
            (l[0] == '+'   ? "added"
             : l[0] == '-' ? "removed"
                           : "changed") +
            "\",\"path\":\"" + l.substr(2, l.size() - 2 - (folder ? 1 : 0)) +
            "\",\"is_folder\":" + (folder ? "true" : "false") + "}\n";
  }
  // This is a dry run as well, so the catalog still holds the first tree and the real update
  // further down has the same changes to write.
  EXPECT_EQ(cli({"update", "--json", "Home", "Disc", tree.Path(), "--dry-run"}).out, json);

  test::CliRun run = cli({"update", "Home", "Disc", tree.Path()});
  EXPECT_EQ(run.status, 0) << run.err;
  // The totals go to the error stream, which keeps standard output free for the lists of changes.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("2 files added, 3 removed, 2 changed; 2 folders added, 1 removed"),
            std::string::npos)
      << run.err;
  // The update before this was written, so a repeat lists nothing.
  EXPECT_EQ(cli({"update", "Home", "Disc", tree.Path(), "--list"}).out, "");

  const test::CatalogFiles now = test::ReadCatalogFiles(dataDir / "Catalogs/Home");
  test::CliRun missing = cli({"update", "Home", "Disc", tree / "missing"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("Not a folder: "), std::string::npos) << missing.err;
  EXPECT_EQ(test::ReadCatalogFiles(dataDir / "Catalogs/Home"), now);
}

}  // namespace
