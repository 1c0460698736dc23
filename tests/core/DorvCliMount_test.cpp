// dorv-cli mount end to end, through a real FUSE mount: find over the mount
// lists what find lists over the catalogued tree (names, sizes, times, the
// contents of a ZIP as a folder); files read their real bytes while the
// media is there, fail with ENOMEDIUM once it is gone and with EIO when they
// changed; nothing can be written; the catalog's facts are extended
// attributes; medias added, updated and deleted by another dorv-cli show
// without remounting. Skipped where /dev/fuse or fusermount3 is missing or
// the mount is refused (no privileges).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::CliRun;
using dorv::test::RunCli;
using dorv::test::RunProgram;
using dorv::test::TCliProcess;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Times are even seconds: the catalog keeps two-second steps.
constexpr time_t kTime = 1718454600;  // 15 June 2024 12:30:00 UTC

// One entry of a tree to catalogue: a folder (size -1) or a file of size
// bytes; a ZIP row is made of the rows marked with its name as zip.
struct TreeRow {
  // Relative to the root given to MakeTree, or to the top of the archive when zip is set. An
  // ending of ".zip" makes MakeTree build an archive instead of a plain file.
  std::string path;
  // Ignored for a path ending in ".zip": the archive is as large as bsdtar makes it, so the tables
  // put 0 there.
  int64_t size;  // -1: a folder
  time_t time;
  // Must equal the path of the archive's own row. An archive inside another is a row marked with
  // the outer name, and its contents are marked with the inner one.
  std::string zip = {};  // the row belongs to the ZIP of that name
};

// Access and modification time both get zero nanoseconds, so find prints the same fraction for the
// real tree and for the mount. A failed ASSERT here only leaves this helper; the caller goes on.
void SetTime(const std::string& path, time_t t) {
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The fifth field of a mountinfo line is the mount point: "41 29 0:37 / /tmp/m rw" gives /tmp/m.
// It is compared as text with the kernel's resolved path, so mountPoint has to be free of symbolic
// links.
bool IsMounted(const std::string& mountPoint) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, dev, root, point;
    fields >> id >> parent >> dev >> root >> point;
    if (point == mountPoint) return true;
  }
  return false;
}

// Sets error to the errno of the open or read that failed, or to 0. A folder opens without trouble
// and fails only at the read, with EISDIR, so both places have to report.
std::string ReadAll(const std::string& path, int& error) {
  error = 0;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    error = errno;
    return {};
  }
  std::string data;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, size_t(n));
  // Taken before close, which may overwrite errno.
  if (n < 0) error = errno;
  ::close(fd);
  return data;
}

// Repeats every 61 bytes from seed on: with 'b', byte 0 is 'b', byte 1 is 'c' and byte 61 is 'b'
// again. As 61 divides no power of two, data served from a block-sized wrong offset does not
// match.
std::string Bytes(size_t size, char seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = char(seed + char(i % 61));
  return data;
}

// A test builds trees below media, catalogues them into data with Cli, and only then mounts on
// mountDir; scratch takes the output of the programs that are run. TearDown comes before the
// members are destroyed, so the mount is gone by the time the TempDir objects go.
struct DorvCliMount : ::testing::Test {
  TempDir scratch, data, media, mountDir;
  // Stays empty when SetUp skips, which tells Unmount that there is nothing to undo.
  std::string mountPoint;
  // Set by Mount alone; null in a test that mounts in the background.
  std::unique_ptr<TCliProcess> server;

  void SetUp() override {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
    if (::access("/usr/bin/fusermount3", X_OK) != 0 && ::access("/bin/fusermount3", X_OK) != 0) {
      GTEST_SKIP() << "fusermount3 is not installed";
    }
    // Resolved once here, because IsMounted compares it with the resolved paths of mountinfo.
    mountPoint = fs::canonical(mountDir.Path()).string();
    ASSERT_EQ(Cli({"new-catalog", "Music/C"}).status, 0);
  }
  void TearDown() override { Unmount(); }

  // Puts --data first, so every command works on this test's own catalogs and never on those of
  // the user running the tests.
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  }
  // Serves the catalogs in the foreground until Unmount. False (after
  // GTEST_SKIP) when the system refuses the mount.
  bool Mount(const std::string& node = "") {
    // Without a node the mount shows the whole catalog tree, so a media is at Music/C/disc; with a
    // catalog as node its medias stand directly in the mount point.
    std::vector<std::string> args = {"--data", data.Path(), "mount", mountPoint, "--foreground"};
    if (!node.empty()) args.push_back(node);
    server = std::make_unique<TCliProcess>(scratch, "mount", args);
    bool ended = false;
    // Waits for either outcome: the mount in the kernel's table, or "Cannot mount" in the server's
    // error output. Watching for the second ends a refused mount at once instead of at the
    // timeout. The error file may not exist at the first polls, hence the access check before
    // reading it.
    EXPECT_TRUE(dorv::test::WaitUntil([&] {
      if (IsMounted(mountPoint)) return true;
      ended = ::access((scratch / "mount.err").c_str(), R_OK) == 0 &&
              dorv::test::ReadFile(scratch / "mount.err").find("Cannot mount") != std::string::npos;
      return ended;
    }));
    // After a timeout neither outcome holds, so this is false too, with the failed expectation
    // above already recorded.
    return !ended && IsMounted(mountPoint);
  }
  // Works for foreground and background mounts, and does nothing where none was made. A plain -u
  // fails while something still uses the mount; -uz then detaches it lazily.
  void Unmount() {
    if (!mountPoint.empty() && IsMounted(mountPoint)) {
      if (RunProgram(scratch, "/bin/fusermount3", {"-u", mountPoint}, {}).status != 0) {
        RunProgram(scratch, "/bin/fusermount3", {"-uz", mountPoint}, {});
      }
    }
    // Only after unmounting: a foreground server runs until its mount is gone, so waiting first
    // would block.
    if (server) {
      server->Wait();
      server.reset();
    }
  }
  std::string Log() { return dorv::test::ReadFile(scratch / "mount.err"); }

  // Makes the rows below root, times last (a folder's time changes with
  // its contents).
  void MakeTree(const std::string& root, const std::vector<TreeRow>& rows) {
    // A copy, because files are made in the order of the table while times are set in another.
    std::vector<TreeRow> sorted = rows;
    for (const TreeRow& r : rows) {
      // Contents of an archive are not files of this tree; the row of the archive picks them up
      // below.
      if (!r.zip.empty()) continue;
      const std::string path = root + "/" + r.path;
      if (r.size < 0) {
        fs::create_directories(path);
      } else if (r.path.ends_with(".zip")) {
        // Beside root and not in it, so the unpacked files are not catalogued with the tree. For
        // root media/disc this is media/zipsrc-pack.zip, and an archive nested in that one gets
        // media/zipsrc-inner.zip, where the tests look for the expected bytes.
        const std::string src = root + "/../zipsrc-" + r.path;
        // Creates each missing part of the path, root included, which bsdtar needs when the
        // archive is the first row.
        fs::create_directories(src);
        std::vector<TreeRow> inside;
        std::vector<std::string> top;
        // Rows of this archive lose their mark and become plain rows of the source folder. With
        // in.txt and inner.zip marked pack.zip and nested.txt marked inner.zip, the call for
        // pack.zip passes on the first two unmarked and nested.txt still marked, so the next level
        // builds inner.zip. One name disappears per level, which ends the recursion.
        for (const TreeRow& z : rows) {
          // The rows of a ZIP inside this one go along, still marked.
          if (!z.zip.empty() && z.zip != r.path) inside.push_back(z);
          if (z.zip != r.path) continue;
          inside.push_back({z.path, z.size, z.time});
          // bsdtar descends into the folders it is given, so naming in/deep.txt besides in would
          // store it twice.
          if (z.path.find('/') == std::string::npos) top.push_back(z.path);
        }
        // Before bsdtar runs, since the archive records the times the source files have at that
        // moment.
        MakeTree(src, inside);
        std::vector<std::string> args = {"--format", "zip", "-C", src, "-cf", path};
        args.insert(args.end(), top.begin(), top.end());
        ASSERT_EQ(RunProgram(scratch, "/usr/bin/bsdtar", args, {}).status, 0);
      } else {
        // A file's folder may have no row of its own, or one further down the table.
        fs::create_directories(fs::path(path).parent_path());
        // The seed follows the path's length, so files differ in content too: a.txt (5) starts
        // with 'f', sub/b.bin (9) with 'j'.
        WriteFile(path, Bytes(size_t(r.size), char('a' + r.path.size() % 20)));
      }
    }
    // Deepest first, so no time is changed again by a later one.
    std::sort(sorted.begin(), sorted.end(),
              [](const TreeRow& a, const TreeRow& b) { return a.path.size() > b.path.size(); });
    // A folder's path is shorter than those of its contents, so sorting by length is enough to
    // reach the contents first.
    for (const TreeRow& r : sorted) {
      if (r.zip.empty()) SetTime(root + "/" + r.path, r.time);
    }
  }

  // find's view of a tree: path, type, time, and the size of files.
  std::vector<std::string> Find(const std::string& root) {
    // %P leaves out the starting folder, so lines from the real tree and from the mount can be
    // compared as they are; -mindepth 1 drops the root itself.
    const CliRun run = RunProgram(scratch, "/usr/bin/find",
                                  {root, "-mindepth", "1", "-printf", "%P|%y|%T@|%s\n"}, {});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) {
      // The size of a folder depends on the file system, so it is cut: "Docs|d|1718454604.0|4096"
      // loses "|4096".
      if (line.find("|d|") != std::string::npos) line.erase(line.rfind('|'));
      lines.push_back(line);
    }
    // find prints in directory order, which differs between the disk and the mount.
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(DorvCliMount, FindOverTheMountListsTheCataloguedTree) {
  struct Case {
    const char* name;
    std::vector<TreeRow> rows;
  };
  // Docs and docs check that names differing only in case stay apart; the rest covers an empty
  // file, an empty folder, a date 400 days back, names beyond ASCII and an archive with a folder
  // inside.
  const Case cases[] = {
      {"plain",
       {{"a.txt", 5, kTime},
        {"empty", 0, kTime + 2},
        {"Docs", -1, kTime + 4},
        {"Docs/big.bin", 300000, kTime + 6},
        {"Docs/Sub", -1, kTime + 8},
        {"Docs/Sub/Nothing", -1, kTime + 10},
        {"docs", -1, kTime + 12},
        {"docs/c.txt", 7, kTime - 86400 * 400}}},
      {"names",
       {{"Café.txt", 3, kTime},
        {"日本語", -1, kTime + 2},
        {"日本語/Straße.jpg", 11, kTime + 4},
        {"a;b.txt", 2, kTime + 6}}},
      {"zip",
       {{"pack.zip", 0, kTime},
        {"x.txt", 9, kTime + 2},
        {"top.txt", 6, kTime + 4, "pack.zip"},
        {"in", -1, kTime + 6, "pack.zip"},
        {"in/deep.txt", 70000, kTime + 8, "pack.zip"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = media / c.name;
    MakeTree(root, c.rows);
    // The media is named after the case, which makes c.name its folder in the mount.
    const CliRun added = Cli({"add", "Music/C", root, "--name", c.name});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  if (!Mount()) GTEST_SKIP() << "the system refused the mount: " << Log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = Find(media / c.name);
    if (std::string(c.name) == "zip") {
      // The archive is a folder of its contents.
      for (std::string& line : expected) {
        // The archive's line loses its size, as Find does for folders. "pack.zip|" has 9
        // characters, so index 9 is the type letter, changed from f to d.
        if (line.starts_with("pack.zip|f|")) line = line.substr(0, line.rfind('|'));
        if (line.starts_with("pack.zip|")) line.replace(9, 1, "d");
      }
      // The folder the archive was packed from stands in for its contents.
      for (const std::string& inner : Find(media / "zipsrc-pack.zip")) {
        expected.push_back("pack.zip/" + inner);
      }
      std::sort(expected.begin(), expected.end());
    }
    // What was catalogued as "a;b.txt" is shown as recorded.
    for (std::string& line : expected) {
      if (line.starts_with("a;b.txt")) line.replace(1, 1, ",");
    }
    // The changed name may belong at another place in the order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Find(mountPoint + "/Music/C/" + c.name), expected);
  }
  // stat and du see the catalogued sizes.
  struct stat st {};
  ASSERT_EQ(::stat((mountPoint + "/Music/C/plain/Docs/big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 300000);
  // st_blocks counts units of 512 bytes, rounded up: 300000 bytes take 586.
  EXPECT_EQ(st.st_blocks, (300000 + 511) / 512);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(::stat((mountPoint + "/Music/C/zip/pack.zip").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(DorvCliMount, Windows1252NamesShowAsUtf8) {
  // Written directly as a catalog file, so the names are stored in Windows-1252 bytes, which
  // adding a folder here would not give.
  dorv::test::WriteCatalog(data / "Catalogs/W", {dorv::test::Windows1252Media()});
  if (!Mount("W")) GTEST_SKIP() << "the system refused the mount: " << Log();
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(mountPoint)) {
    names.push_back(fs::relative(e.path(), mountPoint).string());
  }
  std::sort(names.begin(), names.end());
  // Sorted by UTF-8 bytes: "É" begins with C3 and "€" with E2, so both follow "S".
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Fotos Férias", "Fotos Férias/Café.txt", "Fotos Férias/Férias",
                       "Fotos Férias/Férias/Straße.jpg", "Fotos Férias/Férias/Été.png",
                       "Fotos Férias/Férias/€ 5.txt", "Fotos Férias/Über.doc"}));
}

TEST_F(DorvCliMount, ReadsTheRealBytesWhileTheMediaIsThere) {
  const std::string root = media / "disc";
  // The files of 150000 and 200000 bytes are larger than ReadAll's buffer and take several reads;
  // nested.txt lies two archives deep.
  MakeTree(root, {{"a.txt", 1000, kTime},
                  {"sub", -1, kTime},
                  {"sub/b.bin", 200000, kTime},
                  {"sub/changed.txt", 4, kTime},
                  {"pack.zip", 0, kTime},
                  {"in.txt", 150000, kTime, "pack.zip"},
                  {"inner.zip", 0, kTime, "pack.zip"},
                  {"nested.txt", 5000, kTime, "inner.zip"}});
  ASSERT_EQ(Cli({"add", "Music/C", root, "--name", "disc"}).status, 0);
  // After the add, so the catalog still says 4 bytes while the file now has 10.
  WriteFile(root + "/sub/changed.txt", "other size");
  if (!Mount()) GTEST_SKIP() << "the system refused the mount: " << Log();
  const std::string m = mountPoint + "/Music/C/disc/";
  struct Case {
    std::string path;
    std::string bytes;
    int error;
  };
  // The expected bytes are loaded here, while the folder is still in place; it is renamed further
  // down.
  const Case present[] = {
      {"a.txt", dorv::test::ReadFile(root + "/a.txt"), 0},
      {"sub/b.bin", dorv::test::ReadFile(root + "/sub/b.bin"), 0},
      {"pack.zip/in.txt", dorv::test::ReadFile(media / "zipsrc-pack.zip/in.txt"), 0},
      {"pack.zip/inner.zip/nested.txt", dorv::test::ReadFile(media / "zipsrc-inner.zip/nested.txt"),
       0},
      {"sub/changed.txt", "", EIO},
      {"sub", "", EISDIR},
  };
  for (const Case& c : present) {
    SCOPED_TRACE(c.path);
    int error = 0;
    const std::string bytes = ReadAll(m + c.path, error);
    EXPECT_EQ(error, c.error);
    // Compared with == so that a failure prints a length and not 200000 bytes.
    EXPECT_TRUE(bytes == c.bytes) << bytes.size() << " bytes";
  }
  // The server's log names the file by its catalog path, with backslashes.
  EXPECT_NE(Log().find("sub\\changed.txt"), std::string::npos) << Log();
  // A read from the middle of an archive entry, then further back.
  const int fd = ::open((m + "pack.zip/in.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char piece[10];
  // The second offset lies before the first, which a reader that only moves forward through a
  // compressed entry could not serve.
  for (off_t at : {off_t(100000), off_t(10)}) {
    ASSERT_EQ(::pread(fd, piece, sizeof piece, at), ssize_t(sizeof piece));
    EXPECT_EQ(std::string(piece, sizeof piece), present[2].bytes.substr(size_t(at), sizeof piece));
  }
  ::close(fd);

  // The media's folder gone: no medium, whatever the file.
  fs::rename(root, media / "away");
  // All three were read a moment ago, so data cached then must not answer for the missing media.
  for (const char* path : {"a.txt", "pack.zip/in.txt", "sub/b.bin"}) {
    SCOPED_TRACE(path);
    int error = 0;
    ReadAll(m + path, error);
    EXPECT_EQ(error, ENOMEDIUM);
  }
}

TEST_F(DorvCliMount, NothingCanBeWritten) {
  const std::string root = media / "disc";
  MakeTree(root, {{"a.txt", 3, kTime}, {"sub", -1, kTime}});
  ASSERT_EQ(Cli({"add", "Music/C", root, "--name", "disc"}).status, 0);
  if (!Mount()) GTEST_SKIP() << "the system refused the mount: " << Log();
  const std::string m = mountPoint + "/Music/C/disc/";
  struct Case {
    const char* what;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"open for writing", [&] { return ::open((m + "a.txt").c_str(), O_WRONLY); }},
      {"create", [&] { return ::open((m + "new.txt").c_str(), O_WRONLY | O_CREAT, 0644); }},
      {"mkdir", [&] { return ::mkdir((m + "newdir").c_str(), 0755); }},
      {"mkdir in a catalog", [&] { return ::mkdir((mountPoint + "/Music/C/x").c_str(), 0755); }},
      {"unlink", [&] { return ::unlink((m + "a.txt").c_str()); }},
      {"rmdir", [&] { return ::rmdir((m + "sub").c_str()); }},
      {"rename", [&] { return ::rename((m + "a.txt").c_str(), (m + "b.txt").c_str()); }},
      {"truncate", [&] { return ::truncate((m + "a.txt").c_str(), 0); }},
      {"chmod", [&] { return ::chmod((m + "a.txt").c_str(), 0777); }},
      {"setxattr", [&] { return ::setxattr((m + "a.txt").c_str(), "user.x", "1", 1, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so an EROFS left by the one before cannot pass for this one.
    errno = 0;
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(errno, EROFS);
  }
}

TEST_F(DorvCliMount, TheCatalogsFactsAreExtendedAttributes) {
  const std::string root = media / "disc";
  MakeTree(root, {{"sub", -1, kTime}, {"sub/a.txt", 3, kTime}});
  ASSERT_EQ(Cli({"add", "Music/C", root, "--name", "Disc 1"}).status, 0);
  const CliRun props = Cli({"props", "Music/C", "Disc 1"});
  const size_t at = props.out.find("Serial number:");
  ASSERT_NE(at, std::string::npos);
  // In the output of props the value starts 21 characters after the start of its label, which
  // takes 14 itself, and is 9 long.
  const std::string serial = props.out.substr(at + 21, 9);
  if (!Mount()) GTEST_SKIP() << "the system refused the mount: " << Log();
  auto facts = [&](const std::string& path) {
    std::vector<std::string> out;
    char names[4096];
    const ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
    // listxattr returns the names back to back, each ended by a null byte, so a step is the length
    // plus one. On failure n is -1 and the list stays empty.
    for (ssize_t i = 0; i < n; i += ssize_t(std::strlen(names + i)) + 1) {
      char value[1024];
      const ssize_t v = ::getxattr(path.c_str(), names + i, value, sizeof value);
      // The value has no null at its end, so its length comes from v; a failed read (-1) becomes
      // an empty value instead of a huge size.
      out.push_back(std::string(names + i) + "=" +
                    std::string(value, size_t(std::max<ssize_t>(0, v))));
    }
    return out;
  };
  // The order counts, as facts keeps that of listxattr. Files, folders and the media itself carry
  // the same three; a catalog has only its own name and a catalog folder has none.
  const std::vector<std::string> ofMedia = {"user.dorv.media=Disc 1", "user.dorv.catalog=Music\\C",
                                            "user.dorv.serial=" + serial};
  EXPECT_EQ(facts(mountPoint + "/Music/C/Disc 1/sub/a.txt"), ofMedia);
  EXPECT_EQ(facts(mountPoint + "/Music/C/Disc 1"), ofMedia);
  EXPECT_EQ(facts(mountPoint + "/Music/C"), std::vector<std::string>{"user.dorv.catalog=Music\\C"});
  EXPECT_EQ(facts(mountPoint + "/Music"), std::vector<std::string>{});
  char value[16];
  errno = 0;
  EXPECT_EQ(
      ::getxattr((mountPoint + "/Music/C/Disc 1").c_str(), "user.dorv.none", value, sizeof value),
      -1);
  EXPECT_EQ(errno, ENODATA);
}

TEST_F(DorvCliMount, FollowsWhatAnotherProcessChanges) {
  const std::string one = media / "one", two = media / "two";
  MakeTree(one, {{"a.txt", 3, kTime}});
  MakeTree(two, {{"b.txt", 4, kTime}});
  ASSERT_EQ(Cli({"add", "Music/C", one, "--name", "one"}).status, 0);
  if (!Mount()) GTEST_SKIP() << "the system refused the mount: " << Log();
  const std::string c = mountPoint + "/Music/C/";
  // Looked at first, so the kernel holds it in its caches.
  ASSERT_TRUE(fs::exists(c + "one/a.txt"));
  // Looked up while missing, so the kernel may remember the absence as well; that has to be
  // dropped once the media is added.
  EXPECT_FALSE(fs::exists(c + "two"));

  ASSERT_EQ(Cli({"add", "Music/C", two, "--name", "two"}).status, 0);
  EXPECT_TRUE(dorv::test::WaitUntil([&] {
    std::error_code error;
    return fs::exists(c + "two/b.txt", error);
  }));

  // From 4 bytes to 10, the size the wait below looks for.
  WriteFile(two + "/b.txt", "longer now");
  ASSERT_EQ(Cli({"update", "Music/C", "two", two}).status, 0);
  EXPECT_TRUE(dorv::test::WaitUntil([&] {
    std::error_code error;
    return fs::file_size(c + "two/b.txt", error) == 10;
  }));

  ASSERT_EQ(Cli({"delete", "Music/C", "one"}).status, 0);
  EXPECT_TRUE(dorv::test::WaitUntil([&] {
    std::error_code error;
    // exists is false on other failures too; requiring no error makes sure the folder is really
    // gone.
    return !fs::exists(c + "one", error) && !error;
  }));
  ASSERT_EQ(Cli({"new-catalog", "Music/D"}).status, 0);
  EXPECT_TRUE(dorv::test::WaitUntil([&] {
    std::error_code error;
    return fs::exists(mountPoint + "/Music/D", error);
  }));
  // The update must have replaced "two" and not listed it twice.
  std::vector<std::string> medias;
  for (const auto& e : fs::directory_iterator(c)) medias.push_back(e.path().filename());
  EXPECT_EQ(medias, std::vector<std::string>{"two"});
}

TEST_F(DorvCliMount, WithoutForegroundTheMountIsReadyWhenTheCommandReturns) {
  const std::string root = media / "disc";
  MakeTree(root, {{"a.txt", 3, kTime}});
  ASSERT_EQ(Cli({"add", "Music/C", root, "--name", "disc"}).status, 0);
  // Run without Mount, so server stays null and TearDown finds the mount through mountPoint. With
  // Music as node, its catalog C is at the top.
  const CliRun run = Cli({"mount", mountPoint, "Music"});
  if (run.status != 0 && run.err.find("Cannot mount") != std::string::npos) {
    GTEST_SKIP() << "the system refused the mount: " << run.err;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  // No waiting: the command returned once the mount was in place.
  EXPECT_TRUE(IsMounted(mountPoint));
  EXPECT_TRUE(fs::exists(mountPoint + "/C/disc/a.txt"));
  // A mount point that does not exist, then a node that does not: both are refused with status 2,
  // the second while the first mount is still up.
  EXPECT_EQ(Cli({"mount", mountPoint + "-none", "Music"}).status, 2);
  EXPECT_EQ(Cli({"mount", mountPoint, "No/Such"}).status, 2);
}

}  // namespace
