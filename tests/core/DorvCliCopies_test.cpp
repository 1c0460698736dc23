// dorv-cli duplicates and unique, run as the built program over catalogs made
// by the test catalog writer.
#include <gtest/gtest.h>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::TempDir;
using dorv::test::TestMedia;

namespace {

// In the packed DOS form the date fills the upper 16 bits with the day in the lowest of them, so
// this is the same time of day one day later.
constexpr uint32_t kLater = dorv::test::kTestDosTime + (1u << 16);

class DorvCliCopies : public ::testing::Test {
 protected:
  // The catalogs are written once for the whole suite, since the commands under test only read
  // them. Three names meet in more than one place: the movie with different case, a.jpg on all
  // three medias, and notes.txt with different times. Only b.jpg has a single copy.
  static void SetUpTestSuite() {
    data_ = new TempDir;
    TestMedia disk{"Disk"};
    disk.root = {FolderLine("Photos"), FileLine("movie.mkv", 3 << 20), FileLine("notes.txt", 100),
                 FileLine("empty", 0)};
    disk.blocks = {{"Photos", {FileLine("a.jpg", 2048), FileLine("b.jpg", 512)}}};
    TestMedia backup{"Backup"};
    backup.root = {FileLine("MOVIE.MKV", 3 << 20), FileLine("a.jpg", 2048),
                   FileLine("notes.txt", 100, kLater), FileLine("empty", 0)};
    dorv::test::WriteCatalog(*data_ / "Catalogs/Home/Disks", {disk, backup});
    TestMedia stick{"Stick"};
    stick.root = {FileLine("a.jpg", 2048)};
    dorv::test::WriteCatalog(*data_ / "Catalogs/Home/Sticks", {stick});
  }
  static void TearDownTestSuite() {
    // Held by pointer so that the folder is removed when the suite ends, not at program exit.
    delete data_;
    data_ = nullptr;
  }
  CliRun Cli(std::vector<std::string> args) {
    return dorv::test::RunCliOn(scratch_, *data_, std::move(args));
  }
  // Shared by all tests of the suite, while scratch_ is new for each test.
  static TempDir* data_;
  TempDir scratch_;
};

TempDir* DorvCliCopies::data_ = nullptr;

struct CopiesCase {
  std::vector<std::string> args;
  int status;
  // Compared as a whole, so the order of groups and of rows within them counts too. The err field
  // needs only to occur somewhere.
  const char* out;
  const char* err;  // a part of stderr
};

TEST_F(DorvCliCopies, CommandsOverTheNodes) {
  // Names match without regard to case. The reclaimable size counts all copies but one: 3145728
  // for the movie, 2 x 2048 for a.jpg and 100 for notes.txt, together 3149924 bytes or 3 MB. The
  // file named empty forms no group, yet unique counts it as having a copy, hence 4 of 5 files on
  // Disk. Its 512 bytes without a copy out of 3148388 leave 99.98 percent, shown as 99. What
  // counts as a copy depends on the catalogs asked for: within Home/Sticks alone a.jpg has none.
  // Status 1 means nothing found, 2 a wrong call.
  const CopiesCase cases[] = {
      {{"duplicates", "Home", "--tsv"},
       0,
       "1\tmovie.mkv\t3145728\tDisk\t\tHome\\Disks\n"
       "1\tMOVIE.MKV\t3145728\tBackup\t\tHome\\Disks\n"
       "2\ta.jpg\t2048\tDisk\tPhotos\\\tHome\\Disks\n"
       "2\ta.jpg\t2048\tBackup\t\tHome\\Disks\n"
       "2\ta.jpg\t2048\tStick\t\tHome\\Sticks\n"
       "3\tnotes.txt\t100\tDisk\t\tHome\\Disks\n"
       "3\tnotes.txt\t100\tBackup\t\tHome\\Disks\n",
       "Groups: 3\nFiles: 7\nReclaimable: 3 MB\n"},
      {{"duplicates", "--by", "name,size,time", "Home/Disks", "--min-size", "1K", "--tsv"},
       0,
       "1\tmovie.mkv\t3145728\tDisk\t\tHome\\Disks\n"
       "1\tMOVIE.MKV\t3145728\tBackup\t\tHome\\Disks\n"
       "2\ta.jpg\t2048\tDisk\tPhotos\\\tHome\\Disks\n"
       "2\ta.jpg\t2048\tBackup\t\tHome\\Disks\n",
       "Groups: 2\n"},
      {{"duplicates", "Home", "--min-size", "3M", "--tsv"},
       0,
       "1\tmovie.mkv\t3145728\tDisk\t\tHome\\Disks\n"
       "1\tMOVIE.MKV\t3145728\tBackup\t\tHome\\Disks\n",
       "Reclaimable: 3 MB"},
      {{"duplicates", "Home/Sticks"}, 1, "", "Groups: 0\nFiles: 0\n"},
      {{"unique", "Home", "--tsv"},
       0,
       "b.jpg\t512\tDisk\tPhotos\\\t2024-06-15 12:30\tHome\\Disks\n",
       "Single copies: 1 files, 512\n"
       "Disk (Home\\Disks): 99% of 3 MB has a copy elsewhere (4 of 5 files)\n"
       "Backup (Home\\Disks): 100% of 3 MB has a copy elsewhere (4 of 4 files)\n"
       "Stick (Home\\Sticks): 100% of 2 KB has a copy elsewhere (1 of 1 files)\n"},
      {{"unique", "Home/Sticks", "--media", "stick", "--tsv"},
       0,
       "a.jpg\t2048\tStick\t\t2024-06-15 12:30\tHome\\Sticks\n",
       "Stick (Home\\Sticks): 0% of 2 KB has a copy elsewhere (0 of 1 files)"},
      {{"unique", "Home", "--media", "Nowhere"}, 2, "", "Media not found: Nowhere"},
      {{"duplicates", "Home", "--min-size", "12Q"}, 2, "", "--min-size takes a size"},
      {{"duplicates", "Home", "--by", "size"}, 2, "", "--by takes one of"},
      {{"unique", "Home", "--by", "name,size"}, 2, "", "unique: unknown option --by"},
      {{"duplicates", "Missing"}, 2, "", "Catalog not found: Catalogs\\Missing"},
  };
  for (const CopiesCase& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

TEST_F(DorvCliCopies, AlignedColumnsWithReadableSizes) {
  // The limit includes files of exactly that size: 2K is 2048 bytes, so a.jpg stays and notes.txt
  // with 100 bytes drops out.
  const CliRun run = Cli({"duplicates", "Home", "--min-size", "2K"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1  movie.mkv  3 MB  Disk             Home\\Disks\n"
            "1  MOVIE.MKV  3 MB  Backup           Home\\Disks\n"
            "2  a.jpg      2 KB  Disk    Photos\\  Home\\Disks\n"
            "2  a.jpg      2 KB  Backup           Home\\Disks\n"
            "2  a.jpg      2 KB  Stick            Home\\Sticks\n");
}

}  // namespace
