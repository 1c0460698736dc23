// dorv-cli add / ls / props / rename / edit / delete end to end over a real
// temporary tree.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "CatalogChecks.h"
#include "CatalogWriter.h"
#include "CliRunner.h"
#include "LoopVolume.h"
#include "TestSupport.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRemoval.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

extern char** environ;

using namespace dorv;
using dorv::test::ArchiveFixture;
using dorv::test::CliRun;
using dorv::test::ReadFile;
using dorv::test::RunCli;
using dorv::test::TempDir;
using dorv::test::TestMedia;
using dorv::test::WriteCatalog;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// gtest builds a new fixture for each test, so the folders start empty: data is the program's data
// folder and media the tree to be catalogued.
struct DorvCliMedia : ::testing::Test {
  TempDir scratch, data, media;
  CliRun Cli(std::vector<std::string> args) {
    // The option goes in front of the command name; args is a copy, so the caller's list stays as
    // it was.
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  }
};

// Splits text at end and drops the separators. A separator at the very end adds no empty line, but
// two in a row do: "a\r\n\r\nb\r\n" gives "a", "" and "b".
TStringList Lines(const std::string& text, const std::string& end) {
  TStringList lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find(end, pos);
    // A last line without a separator runs to the end of the text; pos then passes the size and
    // the loop stops.
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + end.size();
  }
  return lines;
}

// The blocks of one contents section in file order, each with its entry
// lines and the offset of its first entry line.
struct Block {
  // Path inside the media with '\' between folders; empty for the top folder.
  std::string path;
  // Counted in bytes from the start of the contents file, which is also the start of the only
  // media here.
  int64_t offset = 0;
  TStringList lines;
};

TEST_F(DorvCliMedia, CataloguesATreeEndToEnd) {
  // The tree: nested folders, hidden files, a link loop, a FIFO, an
  // unreadable folder, awkward names, two archives and a sparse 3 GiB file.
  fs::create_directories(media / "data/deep/deeper");
  WriteFile(media / "data/deep/deeper/leaf.txt", "leaf");
  WriteFile(media / ".hidden", "h");
  fs::create_directories(media / ".hiddendir");
  WriteFile(media / ".hiddendir/x", "x");
  // The link points at the folder that holds it, so a scan that followed it would go round without
  // end.
  fs::create_directory_symlink(".", media / "loop");
  ASSERT_EQ(::mkfifo((media / "pipe").c_str(), 0644), 0);
  fs::create_directories(media / "locked");
  // Written while the folder is still open to the test; the chmod after it takes all access away.
  WriteFile(media / "locked/secret", "s");
  ::chmod((media / "locked").c_str(), 0);
  // These names hold the field separator, the path separator and a line break. They are expected
  // back as "semi,colon", "back_slash" and "new_line", since the raw bytes would split a record or
  // a path.
  for (const char* dir : {"semi;colon", "back\\slash", "new\nline"}) {
    fs::create_directories(media / dir);
    WriteFile(media / (std::string(dir) + "/inside.txt"), "in");
  }
  fs::copy_file(ArchiveFixture("test_read_format_rar.rar"), media / "data/pack.rar");
  // This archive lies in a folder whose name gets changed, so the paths of its inner blocks must
  // carry the changed name too.
  fs::copy_file(ArchiveFixture("test_read_format_zip.zip"), media / "semi;colon/pack.zip");
  {
    // ftruncate sets the size without writing data. The cast comes before the shift because 3 <<
    // 30 = 3221225472 does not fit a 32-bit int.
    int fd = ::open((media / "big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
    ::close(fd);
  }

  ASSERT_EQ(Cli({"new-catalog", "Test"}).status, 0);
  // No --name is given, so the media must be named "1", and the ';' in the comments must be
  // recorded as ','.
  CliRun added = Cli({"add", "Test", media.Path(), "--comments", "a;b", "--type", "2"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err, "");  // no terminal: no progress line
  EXPECT_EQ(added.out.rfind("Added media 1 to Catalogs\\Test:", 0), 0u) << added.out;

  const std::string base = data / "Catalogs/Test";
  const std::string cat = ReadFile(base + ".cat"), tre = ReadFile(base + ".tre");
  // The check needs the same plugins as the program, to tell by name which entries are archives
  // when it works out the block order.
  TkxPlugins plugins(dorv::test::PluginsDir());
  TkxMediaBase mediaBase;
  mediaBase.SetBaseName(base);
  ASSERT_EQ(mediaBase.RecordCount(), 1);
  const MediaRecord r = mediaBase.ReadRecord(0);
  EXPECT_EQ(r.Name, "1");
  EXPECT_EQ(r.Comments, "a,b");
  EXPECT_EQ(r.MediaType, 2);
  EXPECT_EQ(r.DriveLetter, '/');
  EXPECT_EQ(r.CatStart, 0);
  // The end offsets are inclusive: the single media fills both files, so a contents file of 500
  // bytes gives CatEnd 499.
  EXPECT_EQ(r.CatEnd, int32_t(cat.size()) - 1);
  EXPECT_EQ(r.TreStart, 0);
  EXPECT_EQ(r.TreEnd, int32_t(tre.size()) - 1);

  // Contents file: CR LF lines, none empty; header, label, serial.
  ASSERT_EQ(cat.substr(cat.size() - 2), "\r\n");
  TStringList catLines = Lines(cat, "\r\n");
  for (const std::string& l : catLines) {
    // This also makes it valid to read the first byte of each line further down.
    ASSERT_FALSE(l.empty());
    ASSERT_EQ(l.find_first_of("\r\n"), std::string::npos);
  }
  // The header is the byte 1E and the name padded with blanks. The literal is split because
  // "\x1e1" would be read as one longer hex escape.
  EXPECT_EQ(catLines[0],
            "\x1e"
            "1          ");
  // An empty label is written as "-", which keeps the rule that no line is empty.
  EXPECT_EQ(catLines[1], r.VolumeLabel.empty() ? "-" : r.VolumeLabel);
  EXPECT_EQ(catLines[2], r.SerialNumber);
  // The top folder has no block line of its own, so its block exists from the start.
  std::vector<Block> blocks(1);
  int64_t pos = 0;
  for (size_t i = 0; i < catLines.size(); ++i) {
    pos += int64_t(catLines[i].size()) + 2;
    if (i == 2) blocks[0].offset = pos;
    if (i < 3) continue;
    // The byte AF opens a new block and the rest of the line is its path. pos already lies behind
    // this line, so it is the offset of the block's first entry.
    if (catLines[i][0] == '\xAF') {
      blocks.push_back({catLines[i].substr(1), pos, {}});
    } else {
      // An entry has three fields, with the name first and the packed size, or D for a folder,
      // last.
      ASSERT_EQ(FieldCount(catLines[i], ';'), 3) << catLines[i];
      blocks.back().lines.push_back(catLines[i]);
    }
  }
  // Each block sorted, identical lines once.
  for (const Block& b : blocks) {
    for (size_t i = 1; i < b.lines.size(); ++i) {
      // Strictly less, so a repeated line fails as well as one out of order.
      EXPECT_LT(CompareText(b.lines[i - 1], b.lines[i]), 0) << b.path;
    }
  }
  // Block order: depth first through the sorted entries; every folder
  // outside archives has a block, archives have one when listed.
  std::map<std::string, const Block*> byPath;
  // The map points into blocks, which must not grow from here on. Equal sizes afterwards prove
  // that no two blocks share a path.
  for (const Block& b : blocks) byPath[b.path] = &b;
  ASSERT_EQ(byPath.size(), blocks.size());
  std::vector<std::string> expected;
  // Rebuilds the expected block order from the entries alone: a child is noted before its own
  // entries are walked. inArc tells that path lies in an archive, where another archive is not
  // expected to be opened.
  std::function<void(const std::string&, bool)> walk = [&](const std::string& path, bool inArc) {
    for (const std::string& line : byPath.at(path)->lines) {
      std::string name = FirstField(line, ';');
      std::string child = path.empty() ? name : path + "\\" + name;
      bool folder = LastField(line, ';') == "D";
      bool archive = !folder && plugins.IsArchiveFile(name) && !inArc;
      if (folder && !inArc) {
        EXPECT_TRUE(byPath.count(child)) << child;
      }
      // A folder inside an archive, or an archive that was not listed, may lack a block, and then
      // there is nothing to walk into.
      if ((folder || archive) && byPath.count(child)) {
        expected.push_back(child);
        walk(child, inArc || archive);
      }
    }
  };
  walk("", false);
  std::vector<std::string> actual;
  // Starts at 1 because the walk begins in the top folder and never notes it as a child.
  for (size_t i = 1; i < blocks.size(); ++i) actual.push_back(blocks[i].path);
  EXPECT_EQ(actual, expected);

  // Tree file: the header, then one line per block with the offset of its
  // first entry line.
  TStringList treLines = Lines(tre, "\r\n");
  ASSERT_EQ(treLines.size(), blocks.size() + 1);
  EXPECT_EQ(treLines[0], catLines[0]);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(FirstField(treLines[i + 1], ';'), blocks[i].path);
    EXPECT_EQ(UnpackNumber(LastField(treLines[i + 1], ';')), blocks[i].offset) << blocks[i].path;
  }

  // The entries themselves.
  auto entry = [&](const std::string& path, const std::string& name) -> std::string {
    // at() throws for a path without a block, so a missing block fails the test, while a missing
    // entry gives a word that is neither a size nor D.
    for (const std::string& l : byPath.at(path)->lines) {
      if (FirstField(l, ';') == name) return LastField(l, ';');
    }
    return "missing";
  };
  EXPECT_EQ(entry("", "big.bin"), PackNumber(int64_t(3) << 30));
  EXPECT_EQ(entry("", ".hidden"), PackNumber(1));
  EXPECT_EQ(entry("", ".hiddendir"), "D");
  // The size 1 is the length of the link's target, ".".
  EXPECT_EQ(entry("", "loop"), PackNumber(1));  // the link itself, never followed
  EXPECT_EQ(entry("", "pipe"), PackNumber(0));
  EXPECT_EQ(entry("", "locked"), "D");
  // Root can read the folder despite its mode and sees the one file. For other users the block
  // must still exist, but empty.
  EXPECT_EQ(byPath.at("locked")->lines.size(), geteuid() == 0 ? 1u : 0u);
  EXPECT_EQ(entry("semi,colon", "inside.txt"), PackNumber(2));
  EXPECT_EQ(entry("back_slash", "inside.txt"), PackNumber(2));
  EXPECT_EQ(entry("new_line", "inside.txt"), PackNumber(2));
  EXPECT_EQ(entry("data\\pack.rar\\testdir", "test.txt"), PackNumber(20));
  EXPECT_EQ(entry("semi,colon\\pack.zip", "dir"), "D");
  EXPECT_EQ(entry("semi,colon\\pack.zip", "file1"), PackNumber(18));
  EXPECT_FALSE(byPath.count("loop"));

  // The counters agree with what the contents file holds.
  TkxCatalogBase catalogBase(plugins);
  catalogBase.SetBaseName(base);
  TkxRangeTotals totals;
  // The range starts behind the three header lines, so only entries and block lines are counted,
  // and it ends at the inclusive CatEnd.
  catalogBase.RangeTotals(int32_t(blocks[0].offset), r.CatEnd, false, totals);
  EXPECT_EQ(test::RecordCounters(r), totals);
  EXPECT_EQ(r.Archives, 2);
  // big.bin alone has exactly 3 GiB, so the total must exceed it once the other files are added; a
  // 32-bit sum could not hold it.
  EXPECT_GT(r.Size, int64_t(3) << 30);

  // ls shows an archive's inner folders, with '/' or '\'.
  CliRun ls = Cli({"ls", "Test", "1", "data/pack.rar"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  TStringList shown = Lines(ls.out, "\n");
  ASSERT_EQ(shown.size(), 4u) << ls.out;
  EXPECT_NE(shown[0].find("<DIR>  testdir"), std::string::npos) << ls.out;
  EXPECT_NE(shown[1].find("<DIR>  testemptydir"), std::string::npos) << ls.out;
  EXPECT_EQ(
      Cli({"ls", "Test", "1", "data\\pack.rar\\testdir"}).out.find("test.txt") != std::string::npos,
      true);
  CliRun root = Cli({"ls", "Test", "1"});
  EXPECT_NE(root.out.find("<DIR>  data\n"), std::string::npos) << root.out;
  // Sizes are shown with a dot between groups of three digits: 3221225472 becomes 3.221.225.472.
  EXPECT_NE(root.out.find("3.221.225.472  big.bin\n"), std::string::npos) << root.out;

  CliRun props = Cli({"props", "Test", "1"});
  ASSERT_EQ(props.status, 0) << props.err;
  EXPECT_NE(props.out.find("Archives:            2\n"), std::string::npos) << props.out;
  EXPECT_NE(props.out.find("Comments:            a,b\n"), std::string::npos) << props.out;
}

TEST_F(DorvCliMedia, AddsNamesSkipsAndDeletes) {
  WriteFile(media / "a.txt", "a");
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  EXPECT_EQ(Cli({"add", "C", media.Path(), "--no-archives"}).status, 0);
  CliRun second = Cli({"add", "C", media.Path(), "--dirs-only", "--name", "Two"});
  EXPECT_EQ(second.status, 0) << second.err;
  // The next number follows the largest numeric name.
  EXPECT_EQ(Cli({"add", "C", media.Path()}).out.rfind("Added media 2 ", 0), 0u);
  // Errors and usage errors.
  EXPECT_EQ(Cli({"add", "C", media.Path(), "--name", "Two"}).status, 2);
  EXPECT_EQ(Cli({"add", "C", media / "none"}).status, 2);
  EXPECT_EQ(Cli({"add", "Nope", media.Path()}).status, 2);
  EXPECT_EQ(Cli({"add", "C", media.Path(), "--type", "9"}).status, 2);
  EXPECT_EQ(Cli({"ls", "C", "1", "--dirs-only"}).status, 2);
  EXPECT_EQ(Cli({"ls", "C", "9"}).status, 2);
  EXPECT_EQ(Cli({"ls", "C", "1", "no/such"}).status, 2);

  CliRun deleted = Cli({"delete", "C", "Two"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(Cli({"medias", "C"}).out.find("Two"), std::string::npos);
  EXPECT_EQ(Cli({"props", "C", "Two"}).status, 2);
  EXPECT_EQ(Cli({"ls", "C", "2"}).status, 0);
}

// The three files of a catalog, to tell whether a refused command wrote.
std::string CatalogBytes(const std::string& base) {
  // The bytes are compared, not the file times. The '|' marks the borders between the three files
  // in the joined text.
  return ReadFile(base + ".dat") + '|' + ReadFile(base + ".cat") + '|' + ReadFile(base + ".tre");
}

// The media names of a catalog, each checked against its header line in the
// contents file and in the tree file: the two must always agree.
TStringList NamesWithHeaders(const std::string& base) {
  const std::string cat = ReadFile(base + ".cat"), tre = ReadFile(base + ".tre");
  TkxMediaBase mediaBase;
  mediaBase.SetBaseName(base);
  TStringList names;
  for (int32_t i = 0; i < mediaBase.RecordCount(); ++i) {
    const MediaRecord r = mediaBase.ReadRecord(i);
    // Takes the line at the offset stored in the record. If a rename moved the contents without
    // correcting the offsets, some other text would be found here.
    const std::string catHeader =
        cat.substr(size_t(r.CatStart), cat.find("\r\n", r.CatStart) - r.CatStart);
    const std::string treHeader =
        tre.substr(size_t(r.TreStart), tre.find("\r\n", r.TreStart) - r.TreStart);
    EXPECT_EQ(catHeader[0], '\x1e') << r.Name;
    // The header pads the name with blanks, so they are trimmed before comparing with the record.
    EXPECT_EQ(TrimSpaces(catHeader.substr(1)), r.Name);
    EXPECT_EQ(treHeader, catHeader);
    names.push_back(r.Name);
  }
  return names;
}

TEST_F(DorvCliMedia, RenamesAndEditsOrRefusesWithoutWriting) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string says;   // the start of stdout (status 0) or a part of stderr
    TStringList names;  // afterwards; empty: the three files are unchanged
  };
  const std::string longName = "A name longer than its header";
  const std::vector<Case> cases = {
      {"rename in place",
       {"rename", "C", "Disc 1", "Holidays"},
       0,
       "Renamed media Disc 1 to Holidays in Catalogs\\C\n",
       {"Holidays", "Disc 2"}},
      {"rename past the header's room",
       {"rename", "C", "Disc 1", longName},
       0,
       "Renamed media Disc 1 to " + longName,
       {longName, "Disc 2"}},
      {"only the case changes",
       {"rename", "C", "Disc 1", "DISC 1"},
       0,
       "Renamed",
       {"DISC 1", "Disc 2"}},
      {"catalog path with '/'",
       {"rename", "Catalogs/C", "Disc 2", "Two"},
       0,
       "Renamed",
       {"Disc 1", "Two"}},
      {"name of another media, other case",
       {"rename", "C", "Disc 1", "disc 2"},
       2,
       "The catalog Catalogs\\C already has a media named \"Disc 2\".\r\n"
       "Choose another name; the media keeps the name \"Disc 1\".",
       {}},
      {"empty name",
       {"rename", "C", "Disc 1", ""},
       2,
       "A media needs a name. The media keeps the name \"Disc 1\".",
       {}},
      {"blank name", {"rename", "C", "Disc 1", "   "}, 2, "A media needs a name.", {}},
      {"control byte", {"rename", "C", "Disc 1", "a\nb"}, 2, "control characters", {}},
      {"name over 32 bytes",
       {"rename", "C", "Disc 1", std::string(33, 'x')},
       2,
       "at most 32 bytes",
       {}},
      {"unknown media", {"rename", "C", "Disc 9", "X"}, 2, "Media not found: Disc 9", {}},
      {"unknown catalog",
       {"rename", "Nope", "Disc 1", "X"},
       2,
       "Catalog not found: Catalogs\\Nope",
       {}},
      {"rename takes no --comments",
       {"rename", "C", "Disc 1", "X", "--comments", "c"},
       2,
       "rename: unknown option --comments",
       {}},
      {"edit",
       {"edit", "C", "Disc 2", "--type", "5", "--comments", "x; y"},
       0,
       "Edited media Disc 2 in Catalogs\\C\n",
       {"Disc 1", "Disc 2"}},
      {"edit needs a field", {"edit", "C", "Disc 2"}, 2, "edit needs --type", {}},
      {"edit with a type out of range",
       {"edit", "C", "Disc 2", "--type", "8"},
       2,
       "--type takes",
       {}},
      {"comments over 255 bytes",
       {"edit", "C", "Disc 2", "--comments", std::string(256, 'c')},
       2,
       "at most 255 bytes",
       {}},
      {"edit of an unknown media",
       {"edit", "C", "Disc 9", "--type", "1"},
       2,
       "Media not found",
       {}},
      {"edit takes no --name",
       {"edit", "C", "Disc 2", "--name", "X"},
       2,
       "edit: unknown option --name",
       {}},
  };
  const std::string base = data / "Catalogs/C";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMedia one("Disc 1"), two("Disc 2");
    one.root = {dorv::test::FileLine("a.txt", 5)};
    two.root = {dorv::test::FolderLine("Docs")};
    two.blocks = {{"Docs", {dorv::test::FileLine("b.txt", 7)}}};
    WriteCatalog(base, {one, two});
    const std::string before = CatalogBytes(base);
    CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.out.rfind(c.says, 0), 0u) << run.out;
      EXPECT_EQ(NamesWithHeaders(base), c.names);
      // Both medias still list their contents.
      EXPECT_NE(Cli({"ls", "C", c.names[0]}).out.find("a.txt"), std::string::npos);
      EXPECT_NE(Cli({"ls", "C", c.names[1], "Docs"}).out.find("b.txt"), std::string::npos);
    } else {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      EXPECT_EQ(CatalogBytes(base), before);
    }
  }
  const std::string help = Cli({"--help"}).out;
  EXPECT_NE(help.find("rename CATALOG MEDIA NEWNAME"), std::string::npos) << help;
  EXPECT_NE(help.find("edit CATALOG MEDIA "), std::string::npos) << help;
  EXPECT_NE(help.find("edit options"), std::string::npos) << help;
  // The edited fields, and only those.
  WriteCatalog(base, {TestMedia("Disc 1")});
  ASSERT_EQ(Cli({"edit", "C", "Disc 1", "--type-text", "DVD-R", "--comments", "x; y"}).status, 0);
  TkxMediaBase mediaBase;
  mediaBase.SetBaseName(base);
  const MediaRecord r = mediaBase.ReadRecord(0);
  EXPECT_EQ(r.Comments, "x; y");
  EXPECT_EQ(r.MediaTypeText, "DVD-R");
  EXPECT_EQ(r.MediaType, 0);
  ASSERT_EQ(Cli({"edit", "C", "Disc 1", "--type", "7"}).status, 0);
  mediaBase.SetBaseName(base);
  EXPECT_EQ(mediaBase.ReadRecord(0).MediaType, 7);
  EXPECT_EQ(mediaBase.ReadRecord(0).Comments, "x; y");
}

// Ctrl-C, a real SIGINT to the real process, while it waits for another writer of the
// catalog: it ends with 130 and the catalog stays as it was.
TEST_F(DorvCliMedia, CtrlCEndsWith130AndChangesNothing) {
  WriteFile(media / "a.txt", "a");
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Old"}).status, 0);
  WriteFile(media / "b.txt", "bb");
  const std::string base = data / "Catalogs/C";
  const std::vector<std::vector<std::string>> commands = {
      {"add", "C", media.Path(), "--name", "New"},
      {"update", "C", "Old", media.Path()},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const std::string before = CatalogBytes(base);
    CliRun run;
    {
      TkxCatalogLock otherWriter(TkxCatalogFiles::Of(base));
      std::vector<std::string> args = {"--data", data.Path()};
      args.insert(args.end(), command.begin(), command.end());
      dorv::test::TCliProcess process(scratch, command[0], args);
      ASSERT_TRUE(process.Started());
      ASSERT_TRUE(process.WaitForErr(kCatalogBusyMessage)) << process.Wait().err;
      process.Signal(SIGINT);
      run = process.Wait();
    }
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("stopped; the catalog was not changed"), std::string::npos) << run.err;
    EXPECT_EQ(CatalogBytes(base), before);
    EXPECT_EQ(NamesWithHeaders(base), TStringList{"Old"});
  }
}

TEST_F(DorvCliMedia, RenameOfADamagedCatalogWritesNothing) {
  // Without its contents file the header cannot follow the record: the
  // record must not change either.
  const std::string base = data / "Catalogs/C";
  WriteCatalog(base, {TestMedia("Disc 1")});
  fs::remove(base + ".cat");
  const std::string table = ReadFile(base + ".dat");
  CliRun run = Cli({"rename", "C", "Disc 1", "Other"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Cat file not found"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(base + ".dat"), table);
}

// A missing catalog file is named, and nothing of the program's inside.
TEST_F(DorvCliMedia, AMissingCatalogFileIsNamedInTheUsersTerms) {
  const std::string base = data / "Catalogs/C";
  // (Without its ".dat" there is no catalog of that name at all.)
  for (const char* ext : {".cat", ".tre"}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"ls", "C", "Disc 1"}, {"search", "C", "a"}, {"delete", "C", "Disc 1"}}) {
      fs::remove_all(data / "Catalogs");
      WriteCatalog(base, {TestMedia("Disc 1")});
      fs::remove(base + ext);
      const CliRun run = Cli(args);
      EXPECT_EQ(run.status, 2) << ext << " " << args[0];
      EXPECT_NE(run.err.find(" file not found: " + base + "."), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("Tkx"), std::string::npos) << run.err;
    }
  }
}

// A deletion past its commit point whose renames then fail is done: the
// command says so and what the next writer completes, and readers see the
// media gone. An immutable contents file makes the rename over it fail.
TEST_F(DorvCliMedia, ADeletionCommittedButNotPutInPlaceSaysWhatHappened) {
  const std::string base = data / "Catalogs/C";
  WriteCatalog(base, {TestMedia("Disc 1"), TestMedia("Disc 2")});
  const auto setImmutable = [&](bool on) {
    const int fd = ::open((base + ".cat").c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  };
  if (!setImmutable(true)) GTEST_SKIP() << "no immutable files here (needs root on ext4 or xfs)";
  const CliRun run = Cli({"delete", "C", "Disc 1"});
  setImmutable(false);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Deleted media Disc 1 from Catalogs\\C\n");
  EXPECT_NE(run.err.find("The change is made and the catalog reads as changed"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Operation not permitted"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("The next change of this catalog puts them in place."), std::string::npos)
      << run.err;
  EXPECT_EQ(Cli({"medias", "C"}).out.find("Disc 1"), std::string::npos);
  // The next writer puts the files in place.
  ASSERT_EQ(Cli({"rename", "C", "Disc 2", "Two"}).status, 0);
  EXPECT_FALSE(fs::exists(base + ".cat.new"));
  EXPECT_FALSE(fs::exists(base + ".dat.new"));
  EXPECT_NO_THROW(CheckCatalogBeforeWrite(TkxCatalogFiles::Of(base)));
}

// A writer that waits for the lock changes the media it was asked to, or
// none: while it waits, another program deletes a media before it (every
// later record moves down) or the media itself.
TEST_F(DorvCliMedia, AWaitingWriterChangesTheMediaItNamesOrNone) {
  struct Case {
    std::vector<std::string> args;
    const char* meanwhile;  // the media deleted while the writer waits
    int status;
    std::string says;  // the start of stdout (status 0) or stderr
    std::string seen;  // name:comments of every media afterwards
  };
  const std::vector<Case> cases = {
      {{"rename", "C", "Disc 2", "zz"},
       "Disc 1",
       0,
       "Renamed media Disc 2 to zz in Catalogs\\C\n",
       "zz:|Disc 3:|"},
      {{"edit", "C", "Disc 2", "--comments", "x"},
       "Disc 1",
       0,
       "Edited media Disc 2 in Catalogs\\C\n",
       "Disc 2:x|Disc 3:|"},
      {{"rename", "C", "Disc 2", "zz"}, "Disc 2", 2, "Media not found: Disc 2", "Disc 1:|Disc 3:|"},
      {{"edit", "C", "Disc 2", "--comments", "x"},
       "Disc 2",
       2,
       "Media not found: Disc 2",
       "Disc 1:|Disc 3:|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " behind the deletion of " + c.meanwhile);
    // A data folder of its own: the last case's writer may still be leaving.
    TempDir caseData;
    const std::string base = caseData / "Catalogs/C";
    WriteCatalog(base, {TestMedia("Disc 1"), TestMedia("Disc 2"), TestMedia("Disc 3")});
    std::vector<std::string> args = {"--data", caseData.Path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::unique_ptr<test::TCliProcess> writer;
    {
      TkxCatalogLock lock(TkxCatalogFiles::Of(base));
      // A file of its own: the last case's output must not answer for it.
      writer = std::make_unique<test::TCliProcess>(
          scratch, "writer" + std::to_string(&c - cases.data()), args);
      ASSERT_TRUE(writer->WaitForErr("Waiting for another program"));
      TkxExtensionClassifier archives;
      TkxCatalogBase catalogBase(archives);
      TkxMediaBase mediaBase;
      DeleteMediaNamed(catalogBase, mediaBase, base, c.meanwhile);
    }
    const CliRun run = writer->Wait();
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string& said = c.status == 0 ? run.out : run.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(base);
    std::string seen;
    for (const MediaRecord& r : mediaBase.ReadAllRecords()) seen += r.Name + ":" + r.Comments + "|";
    EXPECT_EQ(seen, c.seen);
  }
}

}  // namespace

// Past a commit point the staged files are the catalog: ls reads them as
// medias, props and search do, also before any writer has run.
TEST_F(DorvCliMedia, LsReadsTheCatalogAsTheOtherReadersDoAfterACrash) {
  const std::string base = data / "Catalogs/C";
  TestMedia one("Disc 1"), two("Disc 2");
  two.root = {test::FileLine("kept.txt", 3)};
  WriteCatalog(base, {one, two});
  // What a deletion of Disc 1 staged before it crashed past its commit point.
  WriteCatalog(scratch / "N", {two});
  const TkxCatalogFiles files = TkxCatalogFiles::Of(base);
  WriteFile(files.StagedCat(), ReadFile(scratch / "N.cat"));
  WriteFile(files.StagedTre(), ReadFile(scratch / "N.tre"));
  WriteFile(files.StagedDat(), ReadFile(scratch / "N.dat"));
  const CliRun medias = Cli({"medias", "C"});
  EXPECT_EQ(medias.out.find("Disc 1"), std::string::npos) << medias.out;
  const CliRun ls = Cli({"ls", "C", "Disc 2"});
  EXPECT_EQ(ls.status, 0) << ls.err;
  EXPECT_NE(ls.out.find("kept.txt"), std::string::npos) << ls.out;
}

// One rule for a media marked deleted: shown nowhere and dropped by the next
// rewrite. One mark without the other (the Deleted byte, the header's 0x1F)
// is damage: readers that check the sections say so, and no writer drops the
// media silently.
TEST_F(DorvCliMedia, AMediaMarkedDeletedIsShownNowhereAndOneMarkAloneIsDamage) {
  const std::string base = data / "Catalogs/C";
  struct Case {
    const char* what;
    bool recordMark, headerMark;
  };
  for (const Case& c : {Case{"both marks", true, true}, Case{"the Deleted byte alone", true, false},
                        Case{"the header alone", false, true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data / "Catalogs");
    TestMedia one("Disc 1"), two("Disc 2"), three("Third");
    two.root = {test::FileLine("gone.txt", 3)};
    const auto records = WriteCatalog(base, {one, two, three});
    std::string dat = ReadFile(base + ".dat"), cat = ReadFile(base + ".cat");
    if (c.recordMark) dat[kMediaRecordSize + 449] = 1;
    if (c.headerMark) cat[size_t(records[1].CatStart)] = '\x1F';
    WriteFile(base + ".dat", dat);
    WriteFile(base + ".cat", cat);
    const CliRun search = Cli({"search", "C", "gone"});
    const CliRun rename = Cli({"rename", "C", "Third", "T3"});
    if (c.recordMark && c.headerMark) {
      EXPECT_EQ(Cli({"medias", "C"}).out.find("Disc 2"), std::string::npos);
      EXPECT_NE(Cli({"catalogs"}).out.find("C (2 medias"), std::string::npos)
          << Cli({"catalogs"}).out;
      EXPECT_EQ(search.out.find("gone.txt"), std::string::npos) << search.out;
      EXPECT_EQ(Cli({"ls", "C", "Disc 2"}).status, 2);
      EXPECT_EQ(rename.status, 0) << rename.err;
      EXPECT_EQ(ReadFile(base + ".cat").find("gone.txt"), std::string::npos) << "dropped";
      continue;
    }
    EXPECT_EQ(search.status, 2);
    EXPECT_NE(search.err.find("The catalog is damaged"), std::string::npos) << search.err;
    EXPECT_NE(search.err.find("is marked deleted in the"), std::string::npos) << search.err;
    EXPECT_EQ(rename.status, 2);
    EXPECT_NE(rename.err.find("is marked deleted in the"), std::string::npos) << rename.err;
    EXPECT_EQ(ReadFile(base + ".dat"), dat);
    EXPECT_EQ(ReadFile(base + ".cat"), cat);
  }
}

// A FIFO in place of a catalog file blocks no reader or writer: it is
// refused as what it is.
TEST_F(DorvCliMedia, AFifoInPlaceOfACatalogFileIsRefusedWithoutWaiting) {
  const std::string base = data / "Catalogs/C";
  for (const char* ext : {".cat", ".tre", ".dat"}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"search", "C", "a"}, {"ls", "C", "Disc 1"}, {"delete", "C", "Disc 1"}}) {
      SCOPED_TRACE(std::string(ext) + " " + args[0]);
      fs::remove_all(data / "Catalogs");
      WriteCatalog(base, {TestMedia("Disc 1")});
      fs::remove(base + ext);
      ASSERT_EQ(::mkfifo((base + ext).c_str(), 0644), 0);
      const CliRun run = Cli(args);
      EXPECT_EQ(run.status, 2) << run.out;
      EXPECT_NE(run.err.find(std::string(ext) == ".dat" ? "Catalog not found" : "Not a plain file"),
                std::string::npos)
          << run.err;
    }
  }
}

// An add names at the end every item it could not read, with the reason,
// and adds the media all the same. Permission bits do not bind root: the
// command runs as the user nobody.
TEST_F(DorvCliMedia, AnAddNamesWhatItCouldNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the command as another user";
  const uid_t nobody = 65534;
  WriteFile(media / "ok.txt", "ok");
  fs::create_directories(media / "Locked Folder");
  WriteFile(media / "Locked Folder/x", "x");
  fs::create_directories(media / "Closed");
  WriteFile(media / "Closed/inner.txt", "i");
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  // A copy of the program nobody can reach: the build may lie in a folder
  // only root may enter (a clone in /root).
  fs::create_directories(scratch / "bin");
  fs::copy_file(test::BinDir() + "/dorv-cli", scratch / "bin/dorv-cli");
  fs::copy(test::PluginsDir(), scratch / "bin/plugins", fs::copy_options::recursive);
  for (const std::string& dir : {data.Path(), scratch.Path(), media.Path()}) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
      ASSERT_EQ(::chown(e.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0);
  }
  ::chmod((media / "Locked Folder").c_str(), 0);
  ::chmod((media / "Closed").c_str(), 0444);  // listed, its names not looked at
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open((scratch / "nobody.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((scratch / "nobody.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(126);
    const std::string exe = scratch / "bin/dorv-cli";
    const std::string dataDir = data.Path(), root = media.Path();
    ::execl(exe.c_str(), exe.c_str(), "--data", dataDir.c_str(), "add", "C", root.c_str(), "--name",
            "Disc", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::chmod((media / "Locked Folder").c_str(), 0755);
  ::chmod((media / "Closed").c_str(), 0755);
  const std::string err = ReadFile(scratch / "nobody.err");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_EQ(ReadFile(scratch / "nobody.out").rfind("Added media Disc to Catalogs\\C", 0), 0u);
  const std::string last = err.substr(err.rfind("dorv-cli: "));
  EXPECT_EQ(last,
            "dorv-cli: 2 items could not be read: Closed/inner.txt: permission denied; Locked "
            "Folder: permission denied\n")
      << err;
  // Kept with the media: its properties name them, also after a rename; a
  // media added again under the same name has its own.
  ASSERT_EQ(Cli({"rename", "C", "Disc", "Disc 1"}).status, 0);
  const std::string props = Cli({"props", "C", "Disc 1"}).out;
  EXPECT_NE(props.find("Could not read:      Closed/inner.txt: permission denied\n"
                       "Could not read:      Locked Folder: permission denied\n"),
            std::string::npos)
      << props;
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Disc"}).status, 0);
  EXPECT_EQ(Cli({"props", "C", "Disc"}).out.find("Could not read:"), std::string::npos);
}

// A file named as an archive that is none, and an archive cut short, are
// catalogued with what could be read and named at the end of the add.
TEST_F(DorvCliMedia, AnArchiveThatIsNoneOrCutShortIsNamed) {
  WriteFile(media / "fake.zip", "just some text");
  const std::string zip = ReadFile(test::ArchiveFixture("test_read_format_zip.zip"));
  WriteFile(media / "cut.zip", zip.substr(0, zip.size() / 2));
  WriteFile(media / "whole.zip", zip);
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  const CliRun run = Cli({"add", "C", media.Path(), "--name", "Disc"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string last = run.err.substr(run.err.rfind("dorv-cli: "));
  EXPECT_EQ(last,
            "dorv-cli: 2 items could not be read: cut.zip: not an archive of its kind, or "
            "damaged: read up to the damage; fake.zip: not an archive of its kind, or damaged: "
            "read up to the damage\n")
      << run.err;
}

// The archive families switched off in Dorv.Ini bind the command line as
// they bind the windows: a .jar is then catalogued as a plain file.
TEST_F(DorvCliMedia, AddHonoursTheArchiveFamiliesSwitchedOff) {
  WriteFile(media / "inner.txt", "x");
  ASSERT_EQ(std::system(
                ("cd '" + media.Path() + "' && zip -q lib.jar inner.txt && rm inner.txt").c_str()),
            0);
  const struct {
    const char* familiesOff;
    int searchStatus;  // of the name inside the .jar
  } cases[] = {{"", 0}, {"ZipFamily", 1}, {"Packages", 0}, {"Packages;ZipFamily", 1}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.familiesOff);
    WriteFile(data / "Dorv.Ini",
              std::string("[Dorv]\r\nArchiveFamiliesOff=") + c.familiesOff + "\r\n");
    const std::string catalog = "C" + std::to_string(++n);
    ASSERT_EQ(Cli({"new-catalog", catalog}).status, 0);
    const CliRun add = Cli({"add", catalog, media.Path(), "--name", "Disc"});
    ASSERT_EQ(add.status, 0) << add.err;
    const CliRun found = Cli({"search", catalog, "inner.txt"});
    EXPECT_EQ(found.status, c.searchStatus) << found.out << found.err;
  }
}

// Windows writes a FAT volume's label in the OEM code page; Dorv.Ini's
// OemCodePage names it (850 unless set), for `volumes` and for the label an
// add records alike. The volume is mounted by fusefat with the loop device
// as its source, as a FUSE mount of a block device is read through it.
TEST_F(DorvCliMedia, FatLabelsAreReadInTheConfiguredOemCodePage) {
  using dorv::test::FindTool;
  using dorv::test::RunTool;
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: attaches a loop device and mounts FAT";
  for (const char* tool : {"losetup", "mkfs.vfat", "fusefat"}) {
    if (FindTool(tool).empty()) GTEST_SKIP() << "needs " << tool;
  }
  // A mount table of this test's own (the process runs this test alone):
  // tests that watch the machine's mounts meanwhile never see this volume.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "needs a mount namespace of its own: " << std::strerror(errno);
  }
  const std::string image = scratch / "fat.img";
  WriteFile(image, "");
  fs::resize_file(image, 2u << 20);
  ASSERT_TRUE(RunTool("mkfs.vfat", {"-i", "0E5A0850", "-n", "XTX 2024", image}));
  // This mkfs.vfat refuses bytes above 0x7F in a label: "ÉTÉ 2024" in code
  // page 850 (É is 0x90) goes where it put the label, in the boot sector and
  // in the root folder's label entry.
  std::string bytes = ReadFile(image);
  int patched = 0;
  for (size_t at = bytes.find("XTX 2024   "); at != std::string::npos;
       at = bytes.find("XTX 2024   ", at + 1), ++patched) {
    bytes.replace(at, 3, "\x90T\x90");
  }
  ASSERT_EQ(patched, 2);
  WriteFile(image, bytes);
  dorv::test::TLoopDevice loop(image);
  ASSERT_TRUE(loop.Attached());
  const std::string point = fs::canonical(media.Path()).string();
  dorv::test::TMount mount("fusefat", {"-o", "ro,fsname=" + loop.Path(), loop.Path(), point});
  ASSERT_TRUE(mount.Mounted());

  const struct {
    const char* setting;  // the line in Dorv.Ini
    const char* label;
  } cases[] = {{"", "ÉTÉ 2024"}, {"OemCodePage=CP866\r\n", "РTР 2024"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(data / "Dorv.Ini", std::string("[Dorv]\r\n") + c.setting);
    const CliRun volumes = Cli({"volumes"});
    ASSERT_EQ(volumes.status, 0) << volumes.err;
    EXPECT_NE(volumes.out.find(point + "\tLocal Disk\t" + c.label + "\t0e5a-0850\t"),
              std::string::npos)
        << volumes.out;
    const std::string catalog = "C" + std::to_string(++n);
    ASSERT_EQ(Cli({"new-catalog", catalog}).status, 0);
    const CliRun add = Cli({"add", catalog, point, "--name", "Fat"});
    ASSERT_EQ(add.status, 0) << add.err;
    const CliRun props = Cli({"props", catalog, "Fat"});
    ASSERT_EQ(props.status, 0) << props.err;
    EXPECT_NE(props.out.find(std::string("Volume label:        ") + c.label + "\n"),
              std::string::npos)
        << props.out;
  }
}
