/*
 * Checks the texts for media type numbers and the file that stores sub-type names in 52-byte
 * records. The sub-type tests build the expected bytes with Record, then compare them with the
 * file or with what SubTypesOf returns. SubTypesOf reads the file as it stands, so a test can swap
 * the contents behind the object and needs no Open first.
 */
#include "engine/store/kxMediaTypes.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxStringList.h"

using namespace dorv;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::WriteFile;

namespace {
// Byte 0 is the type, byte 1 the length, and the name is padded with zeros to 50 bytes: Record(0,
// "CD-R") is 0, 4, the four letters and 46 zeros. A lengthByte of 0 or more replaces the real
// length, which lets a test store a wrong one.
std::string Record(int type, std::string_view name, int lengthByte = -1) {
  std::string r(52, '\0');
  r[0] = char(type);
  r[1] = char(lengthByte < 0 ? int(name.size()) : lengthByte);
  r.replace(2, name.size(), name);
  return r.substr(0, 52);
}
}  // namespace

TEST(kxMediaTypes, TypeTexts) {
  const char* dialog[] = {"CD-ROM",          "Hard Disk (HD)",   "Zip Disk",      "Audio CD",
                          "Floppy Disk 3.5", "Floppy Disk 5.25", "Network Drive", "DVD-ROM"};
  const char* names[] = {"CD-ROM",   "Hard Disk (HD)",  "ZIP DISK",
                         "CD-Audio", "Floppy Disk 3.5", "Floppy Disk 5.25",
                         "NetWork",  "DVD-ROM",         "RAM DISK"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(MediaTypeDialogText(i), dialog[i]);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(MediaTypeName(i), names[i]);
  // Number 8 has a name, RAM DISK, but no dialog text, so the two lists end at different numbers.
  EXPECT_EQ(MediaTypeDialogText(8), "");
  EXPECT_EQ(MediaTypeName(9), "");
  EXPECT_EQ(MediaTypeName(-1), "");
  EXPECT_EQ(ComposeMediaTypeText(7, "DVD+R"), "DVD-ROM - DVD+R");
  EXPECT_EQ(ComposeMediaTypeText(1, ""), "Hard Disk (HD)");
}

TEST(kxMediaTypes, NewFileHoldsTheTenDefaultRecordsInOrder) {
  TempDir dir;
  TkxMediaSubTypes sub(dir / "Dorv.mdt");
  sub.Open();
  std::string expected = Record(0, "CD-R") + Record(0, "CD-RW") + Record(2, "100 MB") +
                         Record(2, "250 MB") + Record(2, "1 GB") + Record(7, "DVD-R") +
                         Record(7, "DVD+R") + Record(7, "DVD-RW") + Record(7, "DVD+RW") +
                         Record(7, "DVD-RAM");
  EXPECT_EQ(ReadFile(dir / "Dorv.mdt"), expected);
  // The file keeps the order of writing while SubTypesOf sorts: 100 MB is stored before 1 GB but
  // listed after it.
  EXPECT_EQ(sub.SubTypesOf(0), (TStringList{"CD-R", "CD-RW"}));
  EXPECT_EQ(sub.SubTypesOf(1), TStringList{});
  EXPECT_EQ(sub.SubTypesOf(2), (TStringList{"1 GB", "100 MB", "250 MB"}));  // blank before digits
  EXPECT_EQ(sub.SubTypesOf(7), (TStringList{"DVD+R", "DVD+RW", "DVD-R", "DVD-RAM", "DVD-RW"}));
  EXPECT_EQ(sub.SubTypesOf(300), TStringList{});
  EXPECT_EQ(dorv::ListFiles(dir.Path(), "*"), TStringList{"Dorv.mdt"});
  // An existing file is opened as it is.
  WriteFile(dir / "Dorv.mdt", Record(3, "x"));
  sub.Open();
  EXPECT_EQ(ReadFile(dir / "Dorv.mdt"), Record(3, "x"));
}

TEST(kxMediaTypes, NamesOnceIgnoringCaseFirstSpellingWins) {
  TempDir dir;
  TkxMediaSubTypes sub(dir / "Dorv.mdt");
  sub.Open();
  sub.AddSubType(0, "cd-r");
  sub.AddSubType(0, "Blu-ray");
  sub.AddSubType(0, "CD-R");
  sub.AddSubType(1, "a");
  EXPECT_EQ(sub.SubTypesOf(0), (TStringList{"Blu-ray", "CD-R", "CD-RW"}));
  EXPECT_EQ(sub.SubTypesOf(1), TStringList{"a"});
  // Ten defaults and four adds make 14 records: a repeated name is still appended, and SubTypesOf
  // drops the repeats as it reads.
  EXPECT_EQ(ReadFile(dir / "Dorv.mdt").size(), 14u * 52);
  // Names are cut to 50 bytes, never inside a UTF-8 character.
  sub.AddSubType(4, std::string(60, 'x'));
  // 49 + 2 + 1 bytes: a cut at 50 would split the two-byte character, so the name ends at 49.
  sub.AddSubType(5, std::string(49, 'y') + "\xC3\xA9z");
  EXPECT_EQ(sub.SubTypesOf(4), TStringList{std::string(50, 'x')});
  EXPECT_EQ(sub.SubTypesOf(5), TStringList{std::string(49, 'y')});
  EXPECT_THROW(sub.AddSubType(256, "x"), EkxError);
}

TEST(kxMediaTypes, DamagedFileReadsWithoutCrashing) {
  TempDir dir;
  const std::string path = dir / "Dorv.mdt";
  TkxMediaSubTypes sub(path);
  // A length byte beyond 50 reads 50 bytes; a partial last record is ignored.
  WriteFile(path, Record(0, std::string(50, 'L'), 255) + Record(0, "ok") +
                      Record(0, "tail").substr(0, 30));
  EXPECT_EQ(sub.SubTypesOf(0), (TStringList{std::string(50, 'L'), "ok"}));
  // Appending drops the damaged tail so records stay aligned.
  sub.AddSubType(0, "new");
  // The file had 52 + 52 + 30 bytes; the last 30 go and the new record starts at 104.
  EXPECT_EQ(ReadFile(path).size(), 3u * 52);
  EXPECT_EQ(sub.SubTypesOf(0), (TStringList{std::string(50, 'L'), "new", "ok"}));
  // A missing file or a folder in its place is an I/O error.
  TkxMediaSubTypes missing(dir / "none.mdt");
  EXPECT_THROW(missing.SubTypesOf(0), EInOutError);
  TkxMediaSubTypes folder(dir.Path());
  EXPECT_THROW(folder.Open(), EInOutError);
}
