// Content hashes on real files: the hash is xxhsum's, a file changing while
// it is read gets none, the kernel's word on rotating disks is taken for
// disks and their partitions, and a stopped hash pass keeps what it
// committed so that the next one goes on from there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "LoopVolume.h"
#include "TestSupport.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxContentHash.h"
#include "engine/hashes/kxHashPass.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/hashes/kxRotatingDevices.h"
#include "engine/store/kxCatalogLines.h"

using dorv::test::FindTool;
using dorv::test::RunCli;
using dorv::test::RunTool;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace dorv {
namespace {

// Pseudo-random bytes by xorshift, the same for the same n and seed, so a test can make a file's
// contents again instead of keeping them. The added 1 gives seed 0 a state of 1; a state of 0
// would stay 0 and yield only zero bytes.
std::string Bytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return s;
}

TEST(kxContentHash, IsWhatXxhsumPrints) {
  if (FindTool("xxhsum").empty()) GTEST_SKIP() << "xxhsum (package xxhash) is needed";
  TempDir dir;
  // Empty, below one read block, across several blocks and not a multiple.
  for (size_t size : {size_t(0), size_t(1), size_t(4097), size_t(3 << 20) + 7}) {
    const std::string path = dir / ("f" + std::to_string(size));
    WriteFile(path, Bytes(size, unsigned(size)));
    std::vector<char> buffer;
    const TkxFileHash h = HashFileContents(path, buffer);
    ASSERT_EQ(h.Outcome, TkxHashOutcome::Hashed) << size;
    std::string out;
    ASSERT_TRUE(RunTool("xxhsum", {"-H2", path}, &out));
    // With -H2 xxhsum prints the 128-bit hash as 32 hex digits, followed by the file's name, which
    // is cut off here.
    EXPECT_EQ(out.substr(0, 32), h.Hash.Hex()) << size;
    // Ties the hash of a file to that of the same bytes in memory, which the hash pass test below
    // uses as its reference.
    EXPECT_EQ(h.Hash, HashOfBytes(Bytes(size, unsigned(size))));
    EXPECT_EQ(h.Size, int64_t(size));
  }
}

// Each change is handed to HashFileContents as a callback and so happens during the call. The
// outcome must be Changed even when the size stays the same.
TEST(kxContentHash, AFileChangedWhileReadGetsNoHash) {
  TempDir dir;
  const std::string path = dir / "growing.bin";
  WriteFile(path, Bytes(2 << 20, 7));
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"appended", [&] { std::ofstream(path, std::ios::app) << "more"; }},
      {"rewritten in place",
       [&] {
         // Replaces the single byte at offset 100, so the length stays at 2 MiB and cannot give
         // the change away.
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100);
         f.put('x');
       }},
      {"cut", [&] { fs::resize_file(path, 1000); }},
  };
  for (const Case& c : cases) {
    // Every case needs the full file again, since the one before has left it altered.
    WriteFile(path, Bytes(2 << 20, 7));
    std::vector<char> buffer;
    const TkxFileHash h = HashFileContents(path, buffer, nullptr, c.change);
    EXPECT_EQ(h.Outcome, TkxHashOutcome::Changed) << c.what;
  }
  std::vector<char> buffer;
  EXPECT_EQ(HashFileContents(dir / "none", buffer).Outcome, TkxHashOutcome::NotRegular);
  fs::create_symlink(path, dir / "link");
  // The link points to an existing regular file, so this outcome shows that links are not
  // followed.
  EXPECT_EQ(HashFileContents(dir / "link", buffer).Outcome, TkxHashOutcome::NotRegular);
  EXPECT_EQ(HashFileContents(dir.Path(), buffer).Outcome, TkxHashOutcome::NotRegular);
}

// Gives "" when the file is missing or empty, which the callers below take as "the kernel does not
// say".
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Reads the "major:minor" text of sysfs, so "8:1" becomes makedev(8, 1). Anything else, the empty
// text included, gives 0, and the caller skips that entry.
dev_t DevOf(const std::string& text) {
  unsigned maj = 0, min = 0;
  if (std::sscanf(text.c_str(), "%u:%u", &maj, &min) != 2) return 0;
  return makedev(maj, min);
}

TEST(kxRotatingDevices, TellsWhatTheKernelSaysOfEveryDiskAndPartition) {
  size_t seen = 0;
  for (const auto& entry : fs::directory_iterator("/sys/class/block")) {
    // The entries are symbolic links; resolved, a partition's folder lies inside that of its disk.
    const std::string folder = fs::canonical(entry.path());
    const dev_t dev = DevOf(FirstLine(folder + "/dev"));
    if (dev == 0) continue;
    const bool partition = fs::exists(folder + "/partition");
    // For a partition the parent is the disk, as in .../sda/sda1 to .../sda. The queue folder read
    // next belongs to the disk.
    const std::string disk = partition ? fs::path(folder).parent_path().string() : folder;
    const std::string rotational = FirstLine(disk + "/queue/rotational");
    if (rotational.empty()) continue;
    EXPECT_EQ(BlockDeviceFolder(dev), disk) << folder;
    EXPECT_EQ(IsRotatingDevice(dev), rotational == "1") << folder;
    ++seen;
  }
  if (seen == 0) GTEST_SKIP() << "no block devices in /sys/class/block";
  // Files of memory and of no block device are read on every core.
  EXPECT_FALSE(IsRotatingDevice(makedev(0, 42)));
}

// A catalog of one media made by the real dorv-cli.
struct THashedMedia {
  // Separate folders for the command's scratch files, the program's data and the media itself, so
  // that neither of the others is catalogued as part of the media.
  TempDir scratch, data, media;
  std::string base;
  void Make(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, bytes] : files) {
      fs::create_directories(fs::path(media / path).parent_path());
      WriteFile(media / path, bytes);
    }
    ASSERT_EQ(RunCli(scratch, {"--data", data.Path(), "new-catalog", "C"}).status, 0);
    ASSERT_EQ(
        RunCli(scratch, {"--data", data.Path(), "add", "C", media.Path(), "--name", "M"}).status,
        0);
    // Set only after both commands have succeeded.
    base = data.Path() + "/Catalogs/C";
  }
  // Opens the store anew on each call and so counts what has been committed, not what a running
  // pass still holds. Without a store the count is 0.
  size_t RowCount() {
    const auto store = TkxFactsStore::OpenToRead(base);
    if (!store) return 0;
    return TkxHashStore(*store).HashesOf(ReadCataloguedMedia(base, "M").Record).size();
  }
};

// Two passes over the same 40 files: the first is stopped on purpose, the second has to take up
// only what is left.
TEST(kxHashPass, AStoppedPassKeepsItsBatchesAndTheNextGoesOn) {
  THashedMedia m;
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 40; ++i) files.push_back({"d/f" + std::to_string(i), Bytes(5000, i)});
  m.Make(files);
  TkxHashPassRequest request;
  request.MediaName = "M";
  request.RootPath = m.media.Path();
  request.Reading.Threads = 2;
  request.Reading.BatchFiles = 4;
  // From the tenth file on, the readers wait for the stop, which then
  // drops the files under way.
  std::atomic<size_t> readSoFar{0};
  // Atomic because the reading threads and the code that asks for cancelling share both values.
  std::atomic<bool> stopped{false};
  // Nine files get through; the tenth and later ones wait here, so the pass cannot finish all 40
  // before it is stopped, however fast the machine.
  request.Reading.AfterFirstRead = [&](const std::string&) {
    if (++readSoFar >= 10) {
      while (!stopped.load()) std::this_thread::yield();
    }
  };
  // Asking is what stops the pass: once ten files have been started, the next call sets the flag
  // that also releases the waiting readers.
  request.Reading.Cancel = [&] {
    if (readSoFar.load() >= 10) stopped = true;
    return stopped.load();
  };
  const TkxHashPassResult first = HashMedia(m.base, request);
  ASSERT_TRUE(first.Cancelled);
  // The result may count only hashes that reached the store. The bounds after it require at least
  // one batch of four, yet fewer than all files.
  EXPECT_EQ(m.RowCount(), first.Hashed);
  EXPECT_GE(first.Hashed, 4u);
  EXPECT_LT(first.Hashed, 40u);

  // Both hooks must go: readSoFar is already at 10 or more, so the old Cancel would stop the
  // second pass at its first call.
  request.Reading.Cancel = nullptr;
  request.Reading.AfterFirstRead = nullptr;
  const TkxHashPassResult second = HashMedia(m.base, request);
  EXPECT_FALSE(second.Cancelled);
  EXPECT_EQ(second.AlreadyHashed, first.Hashed);
  EXPECT_EQ(second.Hashed + second.AlreadyHashed, 40u);
  EXPECT_EQ(m.RowCount(), 40u);
  const auto store = TkxFactsStore::OpenToRead(m.base);
  const auto rows = TkxHashStore(*store).HashesOf(ReadCataloguedMedia(m.base, "M").Record);
  // The store writes paths with a backslash, though the file was made as d/f3; its contents come
  // from seed 3.
  EXPECT_EQ(rows.at("d\\f3").Hash, HashOfBytes(Bytes(5000, 3)));
}

// The files are altered after cataloguing, "grown" and "gone" before the pass and "busy" in the
// middle of it. Each gets its own note and no row in the store.
TEST(kxHashPass, NotesFilesThatChangedAndHashesNoneOfThem) {
  THashedMedia m;
  m.Make({{"same", "same bytes"},
          {"grown", "short"},
          {"gone", "soon gone"},
          {"busy", Bytes(1 << 20, 3)},
          {"z.zip", "not really listed"}});
  // Grows the file from the 5 bytes catalogued to 16.
  std::ofstream(m.media / "grown", std::ios::app) << " and longer";
  fs::remove(m.media / "gone");
  TkxHashPassRequest request;
  request.MediaName = "M";
  request.RootPath = m.media.Path();
  request.Reading.AfterFirstRead = [&](const std::string& path) {
    // Appends once reading has begun, so this file still agrees with the catalog when the pass
    // reaches it.
    if (path == m.media / "busy") std::ofstream(path, std::ios::app) << "x";
  };
  const TkxHashPassResult result = HashMedia(m.base, request);
  std::map<std::string, std::string> notes;
  for (const TkxHashNote& n : result.Notes) notes[n.Path] = HashNoteText(n);
  EXPECT_EQ(notes["grown"], "changed since it was catalogued");
  EXPECT_EQ(notes["gone"], "missing");
  EXPECT_EQ(notes["busy"], "changed while it was read");
  EXPECT_EQ(result.Hashed, 2u);  // same, z.zip
  EXPECT_EQ(m.RowCount(), 2u);
}

// Builds a media's section by hand: header lines, the root's entries, then a block for each
// folder. a.zip is a file entry that also has blocks, and what these list is left out at any
// depth, while the archive itself stays.
TEST(kxCataloguedFiles, EntriesInsideArchivesHaveNoHashes) {
  const std::string section =
      MediaHeaderLine("M") + "\r\n-\r\n-\r\n" + FileEntryLine("a.zip", 0, 10) + "\r\n" +
      FolderEntryLine("docs", 0) + "\r\n" + BlockLine("a.zip") + "\r\n" +
      FileEntryLine("in.txt", 0, 3) + "\r\n" + FolderEntryLine("sub", 0) + "\r\n" +
      BlockLine("a.zip\\sub") + "\r\n" + FileEntryLine("deep.txt", 0, 3) + "\r\n" +
      BlockLine("docs") + "\r\n" + FileEntryLine("b.txt", 0, 4) + "\r\n";
  std::vector<std::string> paths;
  // Path keeps the catalog's backslashes; RealPath joins the given root and the path with slashes.
  for (const TkxCataloguedFile& f : FilesOutsideArchives(section, "/mnt/m/")) {
    paths.push_back(f.Path + " " + f.RealPath);
  }
  EXPECT_EQ(paths,
            (std::vector<std::string>{"a.zip /mnt/m/a.zip", "docs\\b.txt /mnt/m/docs/b.txt"}));
}

}  // namespace
}  // namespace dorv
