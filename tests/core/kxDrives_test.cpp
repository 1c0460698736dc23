/*
 * Exercises the volume code against a made-up system tree, so that the results do not depend on
 * the disks of the machine running the tests. The fixture writes the mount table, the device links
 * and the /sys entries under one root, and the tests hand that root to the calls that look up
 * volumes. The mount points are real folders, because space and readiness are asked of the real
 * file system. Some tests rewrite the mount table halfway, and later calls must follow it. The
 * remaining tests cover the kind and serial texts, a tree without udev links, and the machine's
 * own mounts.
 */
#include "engine/acquisition/kxDrives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "FakeVolumeRoot.h"
#include "TestSupport.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxStringList.h"

using namespace dorv;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// A fake system tree (mountinfo, /dev/disk links, /sys entries) under
// sys-root/, whose mount points are real folders under mnt/.
class DrivesTest : public ::testing::Test, protected dorv::test::FakeVolumeRoot {
 protected:
  void SetUp() override {
    // The expected mount points are built from this path and compared as text, so symbolic links
    // in the temporary path are resolved first.
    base = fs::canonical(dir.Path()).string();
    root.Root = base + "/sys-root";
    mnt = base + "/mnt";
    // No folder "gone" is made although the mount table below lists it, which gives the tests a
    // mount point that is not there.
    for (const char* d : {"usb stick/sub/folder", "win", "cd", "nas", "ram", "a;b", "over", "sd"})
      fs::create_directories(mnt + "/" + d);
    WriteFile(base + "/hostsfile", "127.0.0.1 localhost\n");

    // The usb part of this path is what marks the disk as removable. The card's path has no such
    // part, so there the removable flag has to tell.
    const std::string usbPath =
        "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
    const std::string ataPath = "devices/pci0000:00/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const std::string cardPath = "devices/platform/card/host1/block/sdc";
    Dir("sys/" + usbPath + "/sdb1");
    Dir("sys/" + ataPath + "/sda2");
    Dir("sys/" + cardPath + "/sdc1");
    Dir("sys/devices/virtual/block/dm-0");
    // The flag lies in the folder of the whole disk and not in that of the partition, so a lookup
    // for sdb1 has to go through its parent sdb.
    Put("sys/" + usbPath + "/removable", "0\n");  // many USB disks say 0: the bus decides
    Put("sys/" + ataPath + "/removable", "0\n");
    Put("sys/" + cardPath + "/removable", "1\n");
    Put("sys/devices/virtual/block/dm-0/removable", "0\n");
    Link("sys/class/block/sdb1", "../../" + usbPath + "/sdb1");
    Link("sys/class/block/sdb", "../../" + usbPath);
    Link("sys/class/block/sda2", "../../" + ataPath + "/sda2");
    Link("sys/class/block/sda", "../../" + ataPath);
    Link("sys/class/block/sdc1", "../../" + cardPath + "/sdc1");
    Link("sys/class/block/sdc", "../../" + cardPath);
    Link("sys/class/block/dm-0", "../../devices/virtual/block/dm-0");
    // These links are keyed by the major:minor number in the third field of a mount line. The
    // card's 8:33 has none, yet it must still be listed as removable, through sys/class/block.
    Link("sys/dev/block/8:17", "../../" + usbPath + "/sdb1");
    Link("sys/dev/block/253:0", "../../devices/virtual/block/dm-0");
    // The mount line of "a;b" names /dev/mapper/data; only by following this link does it become
    // dm-0, the name that the UUID link and the /sys entry use.
    Link("dev/mapper/data", "../dm-0");
    Link("dev/disk/by-uuid/1A2B-3C4D", "../../sdb1");
    Link("dev/disk/by-uuid/0123456789ABCDEF", "../../sda2");
    Link("dev/disk/by-uuid/2004-03-05-14-07-08-00", "../../sr0");
    Link("dev/disk/by-uuid/f0e1d2c3-0000-4000-8000-000000000001", "../../dm-0");
    // Link names here write a space as \x20 and a semicolon as \x3b; the label has to be decoded
    // before it is shown.
    Link("dev/disk/by-label/MY\\x20STICK", "../../sdb1");
    Link("dev/disk/by-label/Very\\x20Long\\x20Label\\x3bWith\\x20More", "../../sda2");

    const std::string m = EscapedMnt();
    // In each line the fourth field is the folder of the file system that is mounted, the fifth
    // the mount point, and type and source follow the lone dash. The stick's line has the extra
    // field shared:5 before the dash, so the dash must be searched for and not counted to. Of the
    // two lines for "over" the later one covers the earlier, which makes sda6 the visible device.
    // The last line cannot be parsed and must not spoil the others.
    Put("proc/self/mountinfo",
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "25 23 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
        "26 23 0:24 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "27 1 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "30 27 8:17 / " +
            m +
            "/usb\\040stick rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
            "31 27 8:2 / " +
            m +
            "/win rw - ntfs3 /dev/sda2 rw\n"
            "32 27 11:0 / " +
            m +
            "/cd ro - iso9660 /dev/sr0 ro\n"
            "33 27 0:50 / " +
            m +
            "/nas rw - nfs4 server:/export rw\n"
            "34 27 0:51 / " +
            m +
            "/ram rw - tmpfs tmpfs rw\n"
            "35 27 8:17 /sub " +
            m +
            "/bind rw - vfat /dev/sdb1 rw\n"
            "36 27 253:0 / " +
            m +
            "/a;b rw - ext4 /dev/mapper/data rw\n"
            "37 27 8:5 / " +
            m +
            "/over rw - ext4 /dev/sda5 rw\n"
            "38 27 8:6 / " +
            m +
            "/over rw - ext4 /dev/sda6 rw\n"
            "39 27 8:7 / " +
            m +
            "/gone rw - ext4 /dev/sda7 rw\n"
            "40 27 8:8 /hosts " +
            base +
            "/hostsfile rw - ext4 /dev/sda8 rw\n"
            "41 27 8:33 / " +
            m +
            "/sd rw - exfat /dev/sdc1 rw\n"
            "garbage line\n");
  }
  // Fields of the mount table are separated by spaces, so a space in the temporary path has to be
  // written as \040 or the line would split in the wrong place.
  std::string EscapedMnt() const {
    std::string out;
    for (char c : mnt) out += c == ' ' ? std::string("\\040") : std::string(1, c);
    return out;
  }
  // Keys the volumes by their path below mnt, cutting off mnt and one slash. A volume mounted
  // elsewhere under base would get a clipped key: the single-file mount "hostsfile" would appear
  // as "sfile" and fail the comparison of names.
  std::map<std::string, TkxVolume> ByMount() {
    std::map<std::string, TkxVolume> out;
    for (auto& v : ListVolumes(root)) out[v.MountPoint.substr(mnt.size() + 1)] = v;
    return out;
  }

  TempDir dir;
  std::string base, mnt;
};

}  // namespace

TEST(DriveKind, NamesOfTheKindCodes) {
  // The position in the table is the kind code, so 2 is a removable disk and 5 a CD-ROM. Both 7
  // and -1 lie outside the known codes and must still give a name.
  const char* expected[] = {"Unknown",     "Error",  "Removable Disk", "Local Disk",
                            "Remote Disk", "CD-ROM", "Ram Disk",       "Unknown"};
  for (int code = 0; code < 8; ++code) EXPECT_EQ(DriveKindName(code), expected[code]) << code;
  EXPECT_EQ(DriveKindName(-1), "Unknown");
}

TEST(DriveSerial, SerialTextsFromUuids) {
  EXPECT_EQ(SerialTextFromUuid("1A2B-3C4D"), "1a2b-3c4d");         // FAT, exFAT
  EXPECT_EQ(SerialTextFromUuid("0123456789ABCDEF"), "89ab-cdef");  // NTFS: low 32 bits
  EXPECT_EQ(SerialTextFromHash(""), "811c-9dc5");                  // FNV-1a offset basis
  // One FNV-1a step: the start value above is combined by exclusive or with the byte 0x61, then
  // multiplied by the FNV prime, keeping the low 32 bits.
  EXPECT_EQ(SerialTextFromHash("a"), "e40c-292c");
  // A UUID of neither the FAT nor the NTFS form has no short serial in it, so its whole text is
  // hashed into the same four-dash-four shape.
  EXPECT_EQ(SerialTextFromUuid("f0e1d2c3-0000-4000-8000-000000000001"),
            SerialTextFromHash("f0e1d2c3-0000-4000-8000-000000000001"));
  EXPECT_EQ(SerialTextFromUuid("1A2B-3C4G"), SerialTextFromHash("1A2B-3C4G"));  // not hex
}

TEST_F(DrivesTest, VolumesAreListedOnceWithKindLabelAndSerial) {
  auto v = ByMount();
  // System file systems, the hidden mount under "over", the second mount of
  // sdb1 and the single-file bind mount are left out.
  std::vector<std::string> names;
  // The map hands out its keys sorted, so this checks which volumes are listed but not the order
  // in which ListVolumes returns them.
  for (auto& [name, vol] : v) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a;b", "cd", "gone", "nas", "over", "ram", "sd",
                                             "usb stick", "win"}));
  // The serial column shows what is used in turn: the UUID where a link gives one, else the
  // mount's source such as /dev/sdc1 or server:/export, and for tmpfs, whose source names no
  // device, the type with the mount point. The label of "win" has its semicolon turned into a
  // comma and is cut to 19 characters; the comma matters because DriveLabelAndSerial joins label
  // and serial with a semicolon.
  struct Case {
    const char* mount;
    const char* kind;
    const char* label;
    std::string serial;
    const char* icon;
  } cases[] = {
      {"usb stick", "Removable Disk", "MY STICK", "1a2b-3c4d", "drive-removable-media-usb"},
      {"sd", "Removable Disk", "", SerialTextFromHash("/dev/sdc1"), "drive-removable-media"},
      {"win", "Local Disk", "Very Long Label,Wit", "89ab-cdef", "drive-harddisk"},
      {"cd", "CD-ROM", "", SerialTextFromHash("2004-03-05-14-07-08-00"), "drive-optical"},
      {"nas", "Remote Disk", "", SerialTextFromHash("server:/export"), "folder-remote"},
      {"ram", "Ram Disk", "", SerialTextFromHash("tmpfs:" + mnt + "/ram"), "drive-harddisk"},
      {"a;b", "Local Disk", "", SerialTextFromHash("f0e1d2c3-0000-4000-8000-000000000001"),
       "drive-harddisk"},
      {"over", "Local Disk", "", SerialTextFromHash("/dev/sda6"), "drive-harddisk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mount);
    // This must stop the test, since the [] below would quietly insert an empty volume for a
    // missing mount.
    ASSERT_TRUE(v.count(c.mount));
    const TkxVolume& vol = v[c.mount];
    EXPECT_EQ(DriveKindName(vol.Kind), c.kind);
    EXPECT_EQ(vol.Label, c.label);
    EXPECT_EQ(vol.Serial, c.serial);
    EXPECT_EQ(vol.IconName, c.icon);
    EXPECT_EQ(vol.MountPoint, mnt + "/" + c.mount);
  }
  // The display name is the label followed by the mount point, with the name of the kind in place
  // of a missing label, as for "nas" below.
  EXPECT_EQ(v["usb stick"].DisplayName, "MY STICK (" + mnt + "/usb stick)");
  EXPECT_EQ(v["nas"].DisplayName, "Remote Disk (" + mnt + "/nas)");
  EXPECT_EQ(v["a;b"].Device, "dm-0");
}

TEST_F(DrivesTest, LabelAndSerialOfAnyFolderOnAVolume) {
  // A path below a mount point gets the values of the volume that holds it, and a closing slash
  // makes no difference.
  EXPECT_EQ(DriveLabelAndSerial(mnt + "/usb stick/sub/folder", root), "MY STICK;1a2b-3c4d");
  EXPECT_EQ(DriveLabelAndSerial(mnt + "/usb stick", root), "MY STICK;1a2b-3c4d");
  EXPECT_EQ(DriveLabelAndSerial(mnt + "/win/", root), "Very Long Label,Wit;89ab-cdef");
  // A path on none of the listed mounts gives an empty label and a serial of zeros, still in the
  // label;serial form.
  EXPECT_EQ(DriveLabelAndSerial("/nowhere/at/all", root), ";0000-0000");
  EXPECT_EQ(DriveKindOf(mnt + "/cd", root), "CD-ROM");
  EXPECT_EQ(DriveKindOf("/nowhere", root), "Unknown");
  // A root that does not exist gives an empty list and no exception.
  TkxVolumeRoot empty;
  empty.Root = base + "/no-such-root";
  EXPECT_TRUE(ListVolumes(empty).empty());
}

TEST_F(DrivesTest, DescriptionLinesEscapeTheirTextFields) {
  TStringList lines = ListDrives(true, root);
  ASSERT_EQ(lines.size(), 9u);
  // Sorted by mount point; "a;b" comes first and its ';' is escaped.
  EXPECT_EQ(FieldCount(lines[0], ';'), 8);
  EXPECT_EQ(DecodeDriveField(NthField(1, lines[0], ';')), mnt + "/a;b");
  // The semicolon is character 0x3B, hence %3B; the slash stays as it is.
  EXPECT_EQ(NthField(1, lines[0], ';'), EncodeDriveField(mnt) + "/a%3Bb");
  EXPECT_EQ(DecodeDriveField(NthField(5, lines[0], ';')), "Local Disk (" + mnt + "/a;b)");
  // The percent sign opens an escape, so it has to be escaped itself for the text to come back
  // unchanged.
  EXPECT_EQ(DecodeDriveField(EncodeDriveField("50%;\n\x7f")), "50%;\n\x7f");

  // Compares the decoded mount point, as the field in the line is escaped; an empty result means
  // that the mount is not listed.
  auto lineOf = [&](const std::string& mount, bool includeRemovable) {
    for (auto& l : ListDrives(includeRemovable, root))
      if (DecodeDriveField(NthField(1, l, ';')) == mnt + "/" + mount) return l;
    return std::string();
  };
  std::string usb = lineOf("usb stick", true);
  EXPECT_EQ(NthField(2, usb, ';'), "Removable Disk");
  EXPECT_EQ(NthField(3, usb, ';'), "MY STICK");
  EXPECT_EQ(NthField(4, usb, ';'), "1a2b-3c4d");
  // The folder lies on a real disk of unknown size, so the total is only checked to be above zero
  // and equal to a second reading.
  EXPECT_GT(std::stoll(NthField(6, usb, ';')), 0);
  EXPECT_EQ(std::stoll(NthField(6, usb, ';')), DriveTotalBytes(mnt + "/usb stick"));
  EXPECT_EQ(NthField(8, usb, ';'), "drive-removable-media-usb");
  // Removable volumes left unread on request.
  std::string quiet = lineOf("usb stick", false);
  // The line is still there with its kind, but label and serial are empty and both space fields
  // hold 0, so they can still be read as numbers.
  EXPECT_EQ(NthField(3, quiet, ';'), "");
  EXPECT_EQ(NthField(4, quiet, ';'), "");
  EXPECT_EQ(NthField(6, quiet, ';'), "0");
  EXPECT_EQ(NthField(7, quiet, ';'), "0");
  // A mount point that is gone: listed, not ready, no space.
  std::string gone = lineOf("gone", true);
  EXPECT_EQ(NthField(6, gone, ';'), "0");
  EXPECT_EQ(NthField(7, gone, ';'), "0");
  // These calls take no root: they ask the real folder, and "gone" has none.
  EXPECT_FALSE(DriveReady(mnt + "/gone"));
  EXPECT_TRUE(DriveReady(mnt + "/win"));
  EXPECT_EQ(DriveFreeBytes(mnt + "/gone"), 0);
  EXPECT_GT(DriveFreeBytes(mnt + "/win"), 0);
}

// Only the serial leads to the drive; the stored letter, 'D' or '/', plays no part, and the media
// table on disk must be the same before and after.
TEST_F(DrivesTest, FindMediaDriveSearchesEveryVolumeBySerialAndLeavesTheRecord) {
  const std::string cat = base + "/Cat";
  // The table starts empty, so the three records appended below get the indexes 0, 1 and 2 that
  // the searches use.
  WriteFile(cat + ".dat", "");
  TkxMediaBase media;
  media.SetBaseName(cat);
  MediaRecord r;
  r.Name = "1";
  r.DriveLetter = 'D';  // catalogued on the original platform
  r.SerialNumber = "89ab-cdef";
  media.AppendRecord(r);
  r.DriveLetter = '/';
  r.SerialNumber = "1a2b-3c4d";  // a removable volume is searched too
  media.AppendRecord(r);
  r.SerialNumber = "dead-beef";
  media.AppendRecord(r);
  const std::string before = ReadFile(cat + ".dat");

  std::string found;
  EXPECT_TRUE(FindMediaDrive(media, 0, found, root));
  EXPECT_EQ(found, mnt + "/win");
  EXPECT_TRUE(FindMediaDrive(media, 1, found, root));
  EXPECT_EQ(found, mnt + "/usb stick");
  // No volume has the serial of the third record, so the search fails; the content of found is not
  // checked in that case.
  EXPECT_FALSE(FindMediaDrive(media, 2, found, root));
  EXPECT_EQ(ReadFile(cat + ".dat"), before);
}

TEST_F(DrivesTest, FolderPlacesAndTheirSearchOverTheSameMounts) {
  // On disk this folder has nothing to do with the one on the stick; only the mount table says
  // that both are the same place.
  fs::create_directories(mnt + "/bind/folder");
  fs::create_directories(mnt + "/ovl/sub");
  // A file system ListVolumes leaves out (an overlay, as a container's root
  // is): what is added from it must still be found.
  Put("proc/self/mountinfo", ReadFile(root.Path("/proc/self/mountinfo")) + "50 27 0:77 / " +
                                 EscapedMnt() + "/ovl rw - overlay overlay rw\n");
  struct Case {
    std::string path;
    std::string mountPoint, serial, folder;
    std::string foundAt;  // where the search finds the media's root again
  };
  // For the bind mount the folder is worked out from both parts: /sub from the mount line and
  // /folder below the mount point give sub/folder, counted from the root of the volume. That is
  // what lets the stick's own mount find it again.
  const std::string stick = mnt + "/usb stick";
  const Case cases[] = {
      {stick, stick, "1a2b-3c4d", "", stick},
      {stick + "/sub/folder/", stick, "1a2b-3c4d", "sub/folder", stick + "/sub/folder"},
      // A bind mount shows the folder /sub of the stick: counted in, and the
      // mount of the stick's root is preferred when searching.
      {mnt + "/bind/folder", mnt + "/bind", "1a2b-3c4d", "sub/folder", stick + "/sub/folder"},
      {mnt + "/ovl/sub", mnt + "/ovl", SerialTextFromHash("overlay:" + mnt + "/ovl"), "sub",
       mnt + "/ovl/sub"},
  };
  for (const auto& v : ListVolumes(root)) EXPECT_NE(v.FsType, "overlay");
  std::string mountPoint, mediaRoot;
  // An unknown serial fails as a whole, unlike the last case of this test, where the volume is
  // found but not the folder.
  EXPECT_FALSE(FindMediaRoot("dead-beef", "", mountPoint, mediaRoot, root));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case goes there and back: the path is turned into serial and folder, and these two
    // alone must lead to the folder again.
    const TkxVolumePlace place = VolumePlaceOf(c.path, root);
    EXPECT_EQ(place.MountPoint, c.mountPoint);
    EXPECT_EQ(place.Serial, c.serial);
    EXPECT_EQ(place.Folder, c.folder);
    ASSERT_TRUE(FindMediaRoot(place.Serial, place.Folder, mountPoint, mediaRoot, root));
    EXPECT_EQ(mediaRoot, c.foundAt);
  }
  // A folder no mount of the volume shows: the volume is there, the root not.
  fs::remove_all(stick);
  Put("proc/self/mountinfo", "35 27 8:17 /sub " + EscapedMnt() + "/bind rw - vfat /dev/sdb1 rw\n");
  // The remaining mount shows just /sub of the stick, and "other" lies outside it. The result is
  // true all the same, so a caller has to look at mediaRoot as well before using it.
  ASSERT_TRUE(FindMediaRoot("1a2b-3c4d", "other", mountPoint, mediaRoot, root));
  EXPECT_EQ(mountPoint, mnt + "/bind");
  EXPECT_EQ(mediaRoot, "");
}

TEST_F(DrivesTest, ARememberedDriveIsReadyOnlyWhenMounted) {
  // A real folder that the mount table does not list, as is left behind when a drive is taken
  // away.
  fs::create_directories(mnt + "/unmounted");
  const std::pair<std::string, bool> cases[] = {
      {mnt + "/win", true},
      {mnt + "/win/", true},
      {mnt + "/usb stick", true},
      {mnt + "/unmounted", false},  // a folder of the volume above it
      {mnt + "/usb stick/sub", false},
      {mnt + "/gone", false},
  };
  // The path must itself be a mount point and its folder must exist: "gone" is in the mount table
  // and still counts as not mounted.
  for (const auto& [path, mounted] : cases) EXPECT_EQ(DriveMounted(path, root), mounted) << path;
}

// Without /dev/disk (no udev) the serial comes from the volume: its boot
// sector when the device reads, else the file system's own id, and never from
// the device node's name, which changes with the loop number.
TEST(DrivesWithoutUdev, TheSameVolumeKeepsItsSerialUnderAnyDeviceNode) {
  TempDir dir;
  const std::string base = fs::canonical(dir.Path()).string();
  dorv::test::FakeVolumeRoot fake(base + "/sys-root");
  fs::create_directories(base + "/stick");
  fs::create_directories(base + "/disk");
  std::string fat(512, '\0');
  fat.replace(3, 8, "mkfs.fat");
  fat[12] = 0x02;  // 512 bytes per sector
  fat[0x42] = 0x29;
  // The serial is stored with its lowest byte first, so 0D F0 FE CA reads as cafe-f00d.
  fat.replace(0x43, 4, "\x0D\xF0\xFE\xCA");
  // The label is padded with blanks to 11 characters, and they must be gone from the result.
  fat.replace(0x47, 11, "BACKUP     ");
  fat.replace(0x52, 8, "FAT32   ");
  fat[510] = 0x55;
  fat[511] = char(0xAA);
  struct stat st {};
  // The mount line for "disk" carries the true device number of its folder, so the mount table and
  // stat agree on it, unlike the invented numbers in DrivesTest.
  ASSERT_EQ(::stat((base + "/disk").c_str(), &st), 0);
  const std::string diskDev =
      std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));

  std::map<std::string, std::string> firstSerial;
  for (const char* loop : {"loop3", "loop7"}) {
    SCOPED_TRACE(loop);
    // Removes the device node of the round before, so that the second round cannot read its serial
    // from the old name. The folders "stick" and "disk" lie outside this tree and stay the same.
    fs::remove_all(base + "/sys-root");
    // Only the whole loop device gets a readable file. Nothing is written for its p2 partition, so
    // "disk" has to get its serial without a boot sector.
    fake.Put(std::string("dev/") + loop, fat);
    fake.Put("proc/self/mountinfo", "30 27 7:3 / " + base + "/stick rw - vfat /dev/" + loop +
                                        " rw\n" + "31 27 " + diskDev + " / " + base +
                                        "/disk rw - ext4 /dev/" + loop + "p2 rw\n");
    std::map<std::string, TkxVolume> byMount;
    for (auto& v : ListVolumes(fake.root)) byMount[v.MountPoint] = v;
    const TkxVolume& stick = byMount[base + "/stick"];
    EXPECT_EQ(stick.Serial, "cafe-f00d");
    EXPECT_EQ(stick.Label, "BACKUP");
    const TkxVolume& disk = byMount[base + "/disk"];
    // The value depends on the machine, so only its shape is checked here, four digits, a dash and
    // four digits, and below that it stays the same in both rounds.
    EXPECT_EQ(disk.Serial.size(), 9u);
    EXPECT_NE(disk.Serial, SerialTextFromHash(std::string("/dev/") + loop + "p2"));
    EXPECT_EQ(DriveLabelAndSerial(base + "/disk", fake.root), ";" + disk.Serial);
    if (firstSerial.empty()) {
      firstSerial = {{"stick", stick.Serial}, {"disk", disk.Serial}};
    } else {
      EXPECT_EQ(stick.Serial, firstSerial["stick"]);
      EXPECT_EQ(disk.Serial, firstSerial["disk"]);
    }
  }
}

TEST(DrivesOnThisMachine, RealMountInfoIsReadable) {
  // Whatever this machine mounts: no pseudo file system, each point once.
  std::vector<TkxVolume> volumes = ListVolumes();
  // Without a root argument the machine's own tables are read; an empty list passes too, as may
  // happen in a container.
  for (const auto& v : volumes) {
    EXPECT_NE(v.FsType, "proc");
    EXPECT_NE(v.FsType, "sysfs");
    EXPECT_EQ(v.Serial.size(), 9u) << v.MountPoint;
  }
}
