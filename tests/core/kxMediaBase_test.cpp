/*
 * Checks the media table, a .dat file of fixed 451-byte records that TkxMediaBase reads and writes
 * by index or by name. The fixture starts with an empty table; the tests append records made by
 * Record, then compare the raw bytes or what the table reads back. SetBaseName picks the file and
 * comes before the other calls, and it is repeated when a test has changed the file behind the
 * object. Later tests cover damaged tables, upper-case file names and a disk that fills up during
 * compaction.
 */
#include "engine/store/kxMediaBase.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FaultyFileSystem.h"
#include "TestSupport.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"

using namespace dorv;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::WriteFile;

namespace {

// Fields scaled by n make a mix-up between records show. Size starts at 5000000000, above the
// 32-bit range, and 45000.5 has an exact double form, so comparing it for equality holds.
MediaRecord Record(const std::string& name, int32_t n = 1) {
  MediaRecord r;
  r.Name = name;
  r.VolumeLabel = "LABEL" + std::to_string(n);
  r.SerialNumber = "1a2b-3c4d";
  r.MediaType = 7;
  r.MediaTypeText = "DVD-ROM - DVD+R";
  r.Comments = "comment " + std::to_string(n);
  r.Files = 10 * n;
  r.Folders = 2 * n;
  r.Size = 5000000000LL * n;
  r.FilesInArchives = 3;
  r.FoldersInArchives = 4;
  r.BytesInArchives = 5;
  r.Archives = 6;
  r.ArchiveBytes = 7;
  r.FreeBytes = 8;
  r.DateAdded = 45000.5;
  r.CatStart = 100 * n;
  r.TreStart = 200 * n;
  r.CatEnd = 100 * n + 99;
  r.TreEnd = 200 * n + 99;
  return r;
}

// Fields sit at unaligned offsets such as 373, so the bytes are copied out rather than read
// through a cast pointer.
int32_t Int32At(const std::string& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);  // the test machine is little-endian
  return v;
}

class MediaBaseTest : public ::testing::Test {
 protected:
  // The empty file must exist first: a missing .dat is an error, not an empty table.
  void SetUp() override {
    base = dir / "Cat";
    WriteFile(base + ".dat", "");
    media.SetBaseName(base);
  }
  // Declared first, hence destroyed last, after the table that works in it.
  TempDir dir;
  std::string base;
  TkxMediaBase media;
};

}  // namespace

TEST_F(MediaBaseTest, RecordsAreWrittenFieldByFieldAtTheirOffsets) {
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(media.AppendRecord(Record("Disc " + std::to_string(i), i)), i - 1);
  std::string bytes = ReadFile(base + ".dat");
  ASSERT_EQ(bytes.size(), 3u * 451);
  // Starts at byte 902. A text field is a length byte plus fixed room: Name takes 1 + 32 bytes
  // from offset 1, which puts VolumeLabel at 34.
  const size_t r = 2 * 451;  // the third record
  EXPECT_EQ(bytes[r + 0], '/');
  EXPECT_EQ(bytes[r + 1], 6);  // Name length
  EXPECT_EQ(bytes.substr(r + 2, 6), "Disc 3");
  EXPECT_EQ(bytes[r + 8], 0);  // zero fill past the length
  EXPECT_EQ(bytes[r + 34], 6);
  EXPECT_EQ(bytes.substr(r + 35, 6), "LABEL3");
  // The length byte is a literal of its own because a hex escape would swallow the hex digits that
  // follow it.
  EXPECT_EQ(bytes.substr(r + 55, 10), std::string("\x09") + "1a2b-3c4d");
  EXPECT_EQ(static_cast<unsigned char>(bytes[r + 65]), 7);
  EXPECT_EQ(bytes.substr(r + 66, 16), std::string("\x0F") + "DVD-ROM - DVD+R");
  EXPECT_EQ(bytes.substr(r + 117, 10), std::string("\x09") + "comment 3");
  EXPECT_EQ(Int32At(bytes, r + 373), 30);
  EXPECT_EQ(Int32At(bytes, r + 377), 6);
  int64_t size;
  std::memcpy(&size, bytes.data() + r + 381, 8);
  EXPECT_EQ(size, 15000000000LL);
  EXPECT_EQ(Int32At(bytes, r + 389), 3);
  EXPECT_EQ(Int32At(bytes, r + 393), 4);
  EXPECT_EQ(Int32At(bytes, r + 405), 6);
  double added;
  std::memcpy(&added, bytes.data() + r + 425, 8);
  EXPECT_EQ(added, 45000.5);
  EXPECT_EQ(Int32At(bytes, r + 433), 300);
  EXPECT_EQ(Int32At(bytes, r + 437), 600);
  EXPECT_EQ(Int32At(bytes, r + 441), 399);
  EXPECT_EQ(Int32At(bytes, r + 445), 699);
  EXPECT_EQ(bytes[r + 449], 0);
  EXPECT_EQ(bytes[r + 450], 0);

  // A second object has no record cached yet, so this read must come from the file.
  TkxMediaBase fresh;
  fresh.SetBaseName(base);
  EXPECT_EQ(fresh.ReadRecord(2), Record("Disc 3", 3));
}

TEST_F(MediaBaseTest, NamesNumbersAndLookups) {
  EXPECT_EQ(media.RecordCount(), 0);
  EXPECT_EQ(media.NextMediaNumber(), 1);
  EXPECT_EQ(media.IndexOfName("anything"), -1);
  media.AppendRecord(Record("1"));
  media.AppendRecord(Record("7"));
  media.AppendRecord(Record("Holiday"));
  media.AppendRecord(Record("DISC 1"));
  media.AppendRecord(Record("\xC3\x89t\xC3\xA9"));  // Été
  EXPECT_EQ(media.NextMediaNumber(), 8);
  EXPECT_EQ(media.IndexOfName("disc 1"), 3);
  EXPECT_EQ(media.IndexOfName("\xC3\x89T\xC3\xA9"), 4);   // ASCII letters fold
  EXPECT_EQ(media.IndexOfName("\xC3\xA9t\xC3\xA9"), -1);  // accented ones don't
  media.AppendRecord(Record(std::string(40, 'x')));
  EXPECT_EQ(media.ReadRecord(5).Name, std::string(32, 'x'));
  media.AppendRecord(Record("-12"));
  media.AppendRecord(Record("+9"));
  media.AppendRecord(Record("12abc"));
  // +9 counts as 9, hence 10. 12abc is no integer; taken as 12 it would have given 13.
  EXPECT_EQ(media.NextMediaNumber(), 10);
}

// Numbering goes on past the 32-bit range and never proposes a taken name.
TEST(MediaNumbers, NeverWrapAroundNorRepeat) {
  struct Case {
    std::vector<std::string> names;
    int64_t next;
  };
  // The next number is the highest plus one, but at least 1. INT64_MAX has no successor, so there
  // the lowest free number is taken: with 1, 2 and 4 in use, 3.
  const Case cases[] = {
      {{"2147483647"}, 2147483648},
      {{"2147483648", "5"}, 2147483649},
      {{"-2147483648"}, 1},
      {{"9223372036854775806"}, INT64_MAX},
      {{"9223372036854775807", "1", "2", "4"}, 3},
      {{"99999999999999999999"}, 1},  // no integer: counts as 0
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::WriteFile(dir.Path() + "/c.dat", "");
    TkxMediaBase table;
    table.SetBaseName(dir.Path() + "/c");
    for (const std::string& name : c.names) table.AppendRecord(Record(name));
    const int64_t next = table.NextMediaNumber();
    EXPECT_EQ(next, c.next) << c.names[0];
    EXPECT_FALSE(table.NameExists(std::to_string(next))) << c.names[0];
  }
}

TEST_F(MediaBaseTest, MarkDeletedAndCompactKeepTheOthersInOrder) {
  for (int i = 0; i < 3; ++i) media.AppendRecord(Record("M" + std::to_string(i), i + 1));
  // Fills the cache, so that the check after MarkDeleted shows it was dropped; a kept copy would
  // still read as not deleted.
  media.ReadRecord(1);
  media.MarkDeleted(1);
  EXPECT_EQ(media.CachedIndex(), -1);
  EXPECT_TRUE(media.ReadRecord(1).Deleted);
  EXPECT_EQ(media.IndexOfName("M1"), 1);  // deleted records still count for names
  // M1 goes and M2 moves from index 2 to 1, so an index held across Compact may name another
  // record.
  media.Compact();
  EXPECT_EQ(media.RecordCount(), 2);
  EXPECT_EQ(media.ReadRecord(0).Name, "M0");
  EXPECT_EQ(media.ReadRecord(1).Name, "M2");
  media.SetCatRange("m2", 5, 6);
  media.SetTreRange("M2", 7, 8);
  MediaRecord r = media.ReadRecord(1);
  EXPECT_EQ(std::tie(r.CatStart, r.CatEnd, r.TreStart, r.TreEnd), std::make_tuple(5, 6, 7, 8));
  EXPECT_THROW(media.SetCatRange("nope", 1, 2), EInOutError);
}

TEST_F(MediaBaseTest, ErrorsCarryTheirMessages) {
  TkxMediaBase none;
  none.SetBaseName("");
  try {
    none.RecordCount();
    FAIL();
  } catch (const EkxError& e) {
    EXPECT_STREQ(e.what(), "DatFileName missing: TkxMediaBase.VerifyDatFile");
  }
  none.SetBaseName(dir / "Missing");
  try {
    none.RecordCount();
    FAIL();
  } catch (const EkxError& e) {
    EXPECT_EQ(std::string(e.what()), "Dat file not found: " + (dir / "Missing.dat"));
  }
  media.AppendRecord(Record("A"));
  EXPECT_THROW(media.ReadRecord(1), EInOutError);
  EXPECT_THROW(media.ReadRecord(-1), EInOutError);
}

TEST_F(MediaBaseTest, DamagedTablesReadWithinTheirRecords) {
  media.AppendRecord(Record("A"));
  media.AppendRecord(Record("B"));
  std::string bytes = ReadFile(base + ".dat");
  bytes[1] = char(200);           // Name length beyond its 32 bytes
  bytes[117] = char(255);         // the longest comment: fine
  bytes += std::string(98, 'z');  // 1000 bytes: two records and a partial one
  WriteFile(base + ".dat", bytes);
  media.SetBaseName(base);
  // 1000 / 451 gives 2 whole records; the 98 spare bytes don't count as one.
  EXPECT_EQ(media.RecordCount(), 2);
  MediaRecord r = media.ReadRecord(0);
  EXPECT_EQ(r.Name.size(), 32u);
  EXPECT_EQ(r.Comments.size(), 255u);
  // The new record starts at 902, over the partial one, so the file ends at 1353 bytes rather than
  // 1451.
  EXPECT_EQ(media.AppendRecord(Record("C")), 2);
  EXPECT_EQ(ReadFile(base + ".dat").size(), 3u * 451);
  EXPECT_EQ(media.ReadRecord(2).Name, "C");
}

TEST_F(MediaBaseTest, UpperCaseTableNamesAreFound) {
  ::rename((base + ".dat").c_str(), (base + ".DAT").c_str());
  // The file was renamed after SetUp, so it has to be looked up again.
  media.SetBaseName(base);
  EXPECT_EQ(media.AppendRecord(Record("A")), 0);
  EXPECT_EQ(ReadFile(base + ".DAT").size(), 451u);
}

TEST_F(MediaBaseTest, ACompactionThatRunsOutOfSpaceLeavesTheOldTable) {
  for (int i = 0; i < 4; ++i) media.AppendRecord(Record("M" + std::to_string(i), i + 1));
  media.MarkDeleted(0);
  std::string before = ReadFile(base + ".dat");
  // The three records left need 3 * 451 = 1353 bytes, more than the 600 given here, so the
  // compaction can't finish.
  dorv::test::TFullDisk disk(600);
  TkxMediaBase failing(disk);
  failing.SetBaseName(base);
  EXPECT_THROW(failing.Compact(), EInOutError);
  EXPECT_EQ(ReadFile(base + ".dat"), before);
  EXPECT_EQ(dorv::ListFiles(dir.Path(), "*").size(), 1u);  // no temporary left behind
}
