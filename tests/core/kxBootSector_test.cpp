// Volume serials and labels read from boot sectors built here byte by byte,
// one per file system kind, and the sectors that must not pass for one.
#include "engine/acquisition/kxBootSector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestSupport.h"

using namespace dorv;

namespace {

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// 512 bytes: jump, OEM name, 512 bytes per sector and the 0x55 0xAA mark.
std::string Sector(const std::string& oem) {
  std::string s(512, '\0');
  s[0] = char(0xEB);
  s[1] = 0x3C;
  s[2] = char(0x90);
  s.replace(3, 8, oem);
  s[11] = 0x00;
  s[12] = 0x02;
  s[510] = 0x55;
  s[511] = char(0xAA);
  return s;
}

std::string Fat16(uint32_t serial, const std::string& label11) {
  std::string s = Sector("MSDOS5.0");
  s[0x26] = 0x29;
  Put32(s, 0x27, serial);
  s.replace(0x2B, 11, label11);
  s.replace(0x36, 8, "FAT16   ");
  return s;
}

std::string Fat32(uint32_t serial, const std::string& label11) {
  std::string s = Sector("mkfs.fat");
  s[0x42] = 0x29;
  Put32(s, 0x43, serial);
  s.replace(0x47, 11, label11);
  s.replace(0x52, 8, "FAT32   ");
  return s;
}

std::string ExFat(uint32_t serial) {
  std::string s = Sector("EXFAT   ");
  s[11] = s[12] = 0;  // exFAT keeps this range zero
  Put32(s, 0x64, serial);
  return s;
}

std::string Ntfs(uint64_t serial) {
  std::string s = Sector("NTFS    ");
  Put32(s, 0x48, uint32_t(serial));
  Put32(s, 0x4C, uint32_t(serial >> 32));
  return s;
}

TEST(BootSector, SerialAndLabelOfEachKind) {
  struct Case {
    const char* what;
    std::string sector;
    bool ok;
    std::string fileSystem, serial, label;
  };
  std::string noMark = Fat32(0x1A2B3C4D, "DATA       ");
  noMark[511] = 0;
  std::string oddSectorSize = Fat16(0x1A2B3C4D, "DATA       ");
  oddSectorSize[11] = 0x00;
  oddSectorSize[12] = 0x03;  // 768 bytes per sector
  const Case cases[] = {
      {"FAT16", Fat16(0x1A2B3C4D, "MY STICK   "), true, "fat", "1a2b-3c4d", "MY STICK"},
      {"FAT32", Fat32(0xDEADBEEF, "PHOTOS 2024"), true, "fat", "dead-beef", "PHOTOS 2024"},
      {"FAT without a label", Fat32(0x00000001, "NO NAME    "), true, "fat", "0000-0001", ""},
      {"exFAT", ExFat(0x89ABCDEF), true, "exfat", "89ab-cdef", ""},
      // The low 32 bits: what the 16-digit UUID of udev gives (kxDrives.h).
      {"NTFS", Ntfs(0x0123456789ABCDEFull), true, "ntfs", "89ab-cdef", ""},
      {"no 0x55 0xAA", noMark, false, "", "", ""},
      {"sector size not a power of two", oddSectorSize, false, "", "", ""},
      {"ext4 (no boot record)", std::string(512, '\0'), false, "", "", ""},
      {"short read", Fat16(1, "X          ").substr(0, 300), false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TkxBootSectorInfo info;
    ASSERT_EQ(ParseBootSector(c.sector, info), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(info.FileSystem, c.fileSystem);
    EXPECT_EQ(info.Serial, c.serial);
    EXPECT_EQ(info.Label, c.label);
  }
}

TEST(BootSector, ReadFromADeviceFileAndNothingFromWhatIsNotThere) {
  test::TempDir dir;
  const std::string image = dir.Path() + "/sdz1";
  test::WriteFile(image, Fat32(0xCAFEF00D, "BACKUP     ") + std::string(1024, '\x5A'));
  TkxBootSectorInfo info;
  ASSERT_TRUE(ReadBootSector(image, info));
  EXPECT_EQ(info.Serial, "cafe-f00d");
  EXPECT_EQ(info.Label, "BACKUP");
  EXPECT_FALSE(ReadBootSector(dir.Path() + "/missing", info));
  EXPECT_FALSE(ReadBootSector(dir.Path(), info));  // a folder reads nothing
}

}  // namespace
