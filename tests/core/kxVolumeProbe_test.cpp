// Volume identity read from real volumes: images made by the real mkfs
// tools, read as files and, as root, attached to loop devices and mounted
// by the kernel or by FUSE programs. Where this machine's kernel has no
// driver for a file system (FAT, ISO 9660 are often modules), the mount
// stands in as a mountinfo line naming the real loop device, and the volume
// is read through that device as for a real mount.
#include "engine/acquisition/kxVolumeProbe.h"

#include <gtest/gtest.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "FakeVolumeRoot.h"
#include "LoopVolume.h"
#include "TestSupport.h"
#include "engine/acquisition/kxBootSector.h"
#include "engine/acquisition/kxDrives.h"

using namespace dorv;
using dorv::test::FakeVolumeRoot;
using dorv::test::FindTool;
using dorv::test::ReadFile;
using dorv::test::RunTool;
using dorv::test::TempDir;
using dorv::test::TLoopDevice;
using dorv::test::TMount;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// An empty image file of the size, for a mkfs tool to fill.
std::string EmptyImage(const std::string& path, int mebibytes) {
  fs::resize_file((WriteFile(path, ""), path), uintmax_t(mebibytes) << 20);
  return path;
}

// Replaces every occurrence of `from` in the file by `to` (the same length).
int Patch(const std::string& path, const std::string& from, const std::string& to) {
  std::string data = ReadFile(path);
  int count = 0;
  for (size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + 1)) {
    data.replace(at, to.size(), to);
    ++count;
  }
  WriteFile(path, data);
  return count;
}

// One kind of volume: how it is made, and what it must be known by.
struct VolumeCase {
  const char* name;
  const char* tool;
  std::vector<std::string> args;  // the image path is appended
  int mebibytes;
  const char* label;   // as shown, UTF-8
  std::string serial;  // empty: the serial its boot sector holds
  // How the volume is mounted as root: a program run with the device and the
  // mount point, or, empty, a mountinfo line of this type naming the device.
  std::vector<std::string> mount;
  const char* standInType;
};

std::vector<VolumeCase> Cases() {
  // A fresh UUID: tests running at once must not mount two volumes of one.
  static const std::string uuid = [] {
    std::string text = ReadFile("/proc/sys/kernel/random/uuid");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.empty() ? std::string("f0e1d2c3-0000-4000-8000-000000000001") : text;
  }();
  return {
      {"FAT12",
       "mkfs.vfat",
       {"-F", "12", "-i", "1A2B3C4D", "-n", "FAT12 VOL"},
       2,
       "FAT12 VOL",
       "1a2b-3c4d",
       {},
       "vfat"},
      {"FAT16",
       "mkfs.vfat",
       {"-F", "16", "-i", "0BADF00D", "-n", "FAT16"},
       20,
       "FAT16",
       "0bad-f00d",
       {},
       "vfat"},
      {"FAT32",
       "mkfs.vfat",
       {"-F", "32", "-i", "DEADBEEF", "-n", "FAT32"},
       40,
       "FAT32",
       "dead-beef",
       {},
       "vfat"},
      {"exFAT",
       "mkfs.exfat",
       {"-L", "Été exFAT"},
       8,
       "Été exFAT",
       "",
       {"mount.exfat-fuse"},
       nullptr},
      {"NTFS",
       "mkfs.ntfs",
       {"-Q", "-F", "-q", "-L", "Données"},
       8,
       "Données",
       "",
       {"ntfs-3g"},
       nullptr},
      {"ext4",
       "mkfs.ext4",
       {"-q", "-U", uuid, "-L", "ext4 vol"},
       8,
       "ext4 vol",
       SerialTextFromHash(uuid),
       {"mount", "-t", "ext4"},
       nullptr},
      {"ISO 9660",
       "xorriso",
       {"-as", "mkisofs", "-quiet", "-V", "DISC_2024", "--modification-date=2024010212000000",
        "-o"},
       0,
       "DISC_2024",
       SerialTextFromHash("2024-01-02-12-00-00-00"),
       {},
       "iso9660"},
  };
}

// Makes the case's image in folder; empty when its tool is missing.
std::string MakeImage(const VolumeCase& c, const std::string& folder) {
  if (FindTool(c.tool).empty()) return {};
  const std::string image = folder + "/" + c.name + ".img";
  std::vector<std::string> args = c.args;
  if (c.mebibytes > 0) {
    EmptyImage(image, c.mebibytes);
    args.push_back(image);
  } else {
    fs::create_directories(folder + "/iso-content");
    WriteFile(folder + "/iso-content/a.txt", "a");
    args.push_back(image);
    args.push_back(folder + "/iso-content");
  }
  return RunTool(c.tool, args) ? image : std::string();
}

std::string ExpectedSerial(const VolumeCase& c, const std::string& image) {
  if (!c.serial.empty()) return c.serial;
  TkxBootSectorInfo boot;
  return ReadBootSector(image, boot) ? boot.Serial : "(no boot sector)";
}

// udev's names for a device, as its blkid builtin gives them.
std::map<std::string, std::string> UdevNames(const std::string& device) {
  std::string out;
  std::map<std::string, std::string> names;
  if (!RunTool("blkid", {"-p", "-o", "udev", device}, &out)) return names;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) names[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return names;
}

const TkxVolume* VolumeAt(const std::vector<TkxVolume>& volumes, const std::string& mountPoint) {
  for (const auto& v : volumes) {
    if (v.MountPoint == mountPoint) return &v;
  }
  return nullptr;
}

}  // namespace

TEST(VolumeProbe, ImagesTellTheirTypeUuidAndLabel) {
  TempDir dir;
  for (const VolumeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string image = MakeImage(c, dir.Path());
    if (image.empty()) {
      ADD_FAILURE() << c.tool << " is not installed or failed";
      continue;
    }
    TkxVolumeIdentity id;
    ASSERT_TRUE(ProbeVolumeIdentity(image, kDefaultOemCodePage, id));
    EXPECT_EQ(id.Label, c.label);
    EXPECT_EQ(SerialTextFromUuid(id.Uuid), ExpectedSerial(c, image));
  }
  TkxVolumeIdentity none;
  WriteFile(dir / "plain", std::string(65536, 'x'));
  EXPECT_FALSE(ProbeVolumeIdentity(dir / "plain", kDefaultOemCodePage, none));
  EXPECT_FALSE(ProbeVolumeIdentity(dir / "missing", kDefaultOemCodePage, none));
}

// Windows writes a FAT label in the OEM code page, and a relabelled volume
// may keep its new label only in the root folder's label entry.
TEST(VolumeProbe, FatLabelsAreReadFromTheRootEntryInTheirCodePage) {
  TempDir dir;
  const std::string image = EmptyImage(dir / "fat.img", 2);
  ASSERT_TRUE(RunTool("mkfs.vfat", {"-n", "XTX 2024", image}));
  // This mkfs.vfat refuses bytes above 0x7F in labels: write "ÉTÉ 2024" in
  // code page 850 (É is 0x90) where it put the label, and leave the boot
  // sector's copy "NO NAME" as a relabelling by Windows does.
  ASSERT_EQ(Patch(image, "XTX 2024   ", "\x90T\x90 2024   "), 2);
  const std::string data = ReadFile(image);
  WriteFile(image, data.substr(0, 0x2B) + "NO NAME    " + data.substr(0x2B + 11));
  struct Case {
    const char* codePage;
    const char* label;
  } cases[] = {
      {kDefaultOemCodePage, "ÉTÉ 2024"}, {"CP866", "РTР 2024"}, {"no-such-page", "\x90T\x90 2024"}};
  for (const Case& c : cases) {
    TkxVolumeIdentity id;
    ASSERT_TRUE(ProbeVolumeIdentity(image, c.codePage, id)) << c.codePage;
    EXPECT_EQ(id.Label, c.label) << c.codePage;
  }
  EXPECT_EQ(DecodeOemText("plain", "CP850"), "plain");
}

class RealVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: attaches loop devices and mounts volumes";
    if (FindTool("losetup").empty()) GTEST_SKIP() << "needs losetup";
    base = fs::canonical(dir.Path()).string();
    fs::create_directories(base + "/no-links");
  }
  // A system tree whose /dev and /sys are the machine's, with the mountinfo
  // given.
  TkxVolumeRoot StandIn(const std::string& name, const std::string& mountinfo) {
    FakeVolumeRoot fake(base + "/" + name);
    fake.Link("dev", "/dev");
    fake.Link("sys", "/sys");
    fake.Put("proc/self/mountinfo", mountinfo);
    fake.root.DiskLinks = base + "/no-links";
    return fake.root;
  }
  // The same as udev would have it, but without the device nodes: only the
  // by-uuid and by-label links tell the volume.
  TkxVolumeRoot LinksOnly(const std::string& name, const std::string& mountinfo,
                          const TLoopDevice& loop) {
    FakeVolumeRoot fake(base + "/" + name);
    fake.Link("sys", "/sys");
    fake.Put("proc/self/mountinfo", mountinfo);
    const auto names = UdevNames(loop.Path());
    for (const char* kind : {"UUID", "LABEL"}) {
      auto it = names.find(std::string("ID_FS_") + kind + "_ENC");
      if (it == names.end() || it->second.empty()) continue;
      const std::string folder = std::string("dev/disk/by-") + (kind[0] == 'U' ? "uuid" : "label");
      fake.Link(folder + "/" + it->second, "../../" + loop.Name());
    }
    return fake.root;
  }
  TempDir dir;
  std::string base;
};

// The same volume has one serial and one label whether udev's links exist
// or not, and a media added before with a serial of the older rules is still
// found.
TEST_F(RealVolumes, OneIdentityWithAndWithoutDiskLinks) {
  int n = 0;
  for (const VolumeCase& c : Cases()) {
    const std::string tag = std::to_string(++n);
    SCOPED_TRACE(c.name);
    const std::string image = MakeImage(c, base);
    ASSERT_FALSE(image.empty()) << c.tool;
    TLoopDevice loop(image);
    ASSERT_TRUE(loop.Attached());
    const std::string point = base + "/mnt-" + tag;
    fs::create_directories(point);
    std::unique_ptr<TMount> mount;
    TkxVolumeRoot volumes;
    std::string mountinfo;
    if (!c.mount.empty()) {
      std::vector<std::string> args(c.mount.begin() + 1, c.mount.end());
      args.push_back(loop.Path());
      args.push_back(point);
      mount = std::make_unique<TMount>(c.mount[0], args);
      ASSERT_TRUE(mount->Mounted()) << c.mount[0];
      volumes.DiskLinks = base + "/no-links";
      mountinfo = ReadFile("/proc/self/mountinfo");
    } else {
      mountinfo = "30 27 " + loop.MajorMinor() + " / " + point + " rw - " + c.standInType + " " +
                  loop.Path() + " rw\n";
      volumes = StandIn("stand-in-" + tag, mountinfo);
    }
    const std::vector<TkxVolume> listed = ListVolumes(volumes);
    const TkxVolume* read = VolumeAt(listed, point);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Serial, ExpectedSerial(c, image));
    EXPECT_EQ(read->Label, c.label);
    EXPECT_EQ(DriveLabelAndSerial(point, volumes), read->Label + ";" + read->Serial);

    const TkxVolumeRoot linked = LinksOnly("links-" + tag, mountinfo, loop);
    const std::vector<TkxVolume> listedByLinks = ListVolumes(linked);
    const TkxVolume* named = VolumeAt(listedByLinks, point);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Serial, read->Serial);
    EXPECT_EQ(named->Label, read->Label);

    // Earlier versions gave a mounted volume without links and without a
    // FAT-family boot sector the hash of its statfs identifier.
    struct statfs st {};
    ASSERT_EQ(::statfs(point.c_str(), &st), 0);
    unsigned words[2];
    std::memcpy(words, &st.f_fsid, sizeof words);
    char fsid[24];
    std::snprintf(fsid, sizeof fsid, "%8.8x%8.8x", words[0], words[1]);
    std::string found;
    if (mount && c.standInType == nullptr && std::string(c.name) == "ext4") {
      EXPECT_TRUE(FindVolumeBySerial(SerialTextFromHash(fsid), found, volumes));
      EXPECT_EQ(found, point);
    }
    EXPECT_TRUE(FindVolumeBySerial(read->Serial, found, volumes));
    EXPECT_EQ(found, point);
  }
}

// Every image fuseiso mounts has the source "fuseiso": no serial may be made
// of it, and no such media is looked for on another image's mount. (fuseiso
// itself hangs when several instances start at once, so its mounts stand in
// as the mountinfo lines it makes; a FUSE mount of a real device is the
// ntfs-3g and exfat-fuse cases above.)
TEST(FuseVolumes, MountsWithoutADeviceGetNoSharedSerial) {
  TempDir dir;
  const std::string base = fs::canonical(dir.Path()).string();
  FakeVolumeRoot fake(base + "/sys-root");
  std::string mountinfo;
  int id = 60;
  for (const char* name : {"one", "two"}) {
    fs::create_directories(base + "/" + name);
    mountinfo += FakeVolumeRoot::MountLine(id, "0:" + std::to_string(id), base + "/" + name,
                                           "fuse.fuseiso", "fuseiso");
    ++id;
  }
  fs::create_directories(base + "/remote");
  mountinfo +=
      FakeVolumeRoot::MountLine(id, "0:70", base + "/remote", "fuse.sshfs", "me@host:/data");
  fake.Put("proc/self/mountinfo", mountinfo);
  const std::vector<TkxVolume> volumes = ListVolumes(fake.root);
  for (const char* name : {"one", "two"}) {
    const TkxVolume* v = VolumeAt(volumes, base + "/" + name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v->Serial, kNoSerial);
    EXPECT_EQ(VolumePlaceOf(base + "/" + name, fake.root).Serial, kNoSerial);
  }
  std::string found;
  EXPECT_FALSE(FindVolumeBySerial(kNoSerial, found, fake.root));
  EXPECT_FALSE(FindVolumeBySerial(SerialTextFromHash("fuseiso"), found, fake.root));
  // A FUSE source naming a remote place tells volumes apart.
  ASSERT_TRUE(FindVolumeBySerial(SerialTextFromHash("me@host:/data"), found, fake.root));
  EXPECT_EQ(found, base + "/remote");
}

// A chroot, or a container, may list none of the mounts that hold a folder:
// the folder is placed on its own device, as it would be with the mount
// listed, and a folder of the root's device is found again.
TEST_F(RealVolumes, AFolderUnderNoListedMountKeepsItsVolume) {
  const std::string image = EmptyImage(base + "/ext4.img", 8);
  ASSERT_TRUE(RunTool("mkfs.ext4", {"-q", "-L", "hidden", image}));
  TLoopDevice loop(image);
  ASSERT_TRUE(loop.Attached());
  const std::string point = base + "/mnt";
  fs::create_directories(point);
  TMount mount("mount", {"-t", "ext4", loop.Path(), point});
  ASSERT_TRUE(mount.Mounted());
  fs::create_directories(point + "/media/sub");

  const TkxVolumePlace listed = VolumePlaceOf(point + "/media/sub");
  const TkxVolumeRoot unlisted = StandIn("unlisted", "26 32 0:24 / /proc rw - proc proc rw\n");
  const TkxVolumePlace place = VolumePlaceOf(point + "/media/sub", unlisted);
  EXPECT_EQ(place.MountPoint, point);
  EXPECT_EQ(place.Serial, listed.Serial);
  EXPECT_NE(place.Serial, kNoSerial);
  EXPECT_EQ(place.Label, "hidden");
  EXPECT_EQ(place.Folder, "media/sub");

  // The root's own device: placed and searched through "/".
  struct stat tmp {
  }, top{};
  ASSERT_EQ(::stat(base.c_str(), &tmp), 0);
  ASSERT_EQ(::stat("/", &top), 0);
  if (tmp.st_dev != top.st_dev) GTEST_SKIP() << "the temporary folder is not on the root's device";
  const TkxVolumePlace onRoot = VolumePlaceOf(base, unlisted);
  EXPECT_EQ(onRoot.MountPoint, "/");
  EXPECT_NE(onRoot.Serial, kNoSerial);
  EXPECT_EQ(onRoot.Folder, base.substr(1));
  std::string mountPoint, mediaRoot;
  ASSERT_TRUE(FindMediaRoot(onRoot.Serial, onRoot.Folder, mountPoint, mediaRoot, unlisted));
  EXPECT_EQ(mountPoint, "/");
  EXPECT_EQ(mediaRoot, base);
}
