#include "engine/acquisition/kxDrives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/acquisition/kxBootSector.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// One line of /proc/self/mountinfo:
//   id parent major:minor root mountpoint options [optional...] - fstype source superoptions
struct MountEntry {
  unsigned Major = 0, Minor = 0;
  std::string Root;
  std::string MountPoint;
  std::string FsType;
  std::string Source;
  // Made up for a folder under no listed mount (UnlistedMountOf).
  bool Unlisted = false;
};

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes space, tab, newline and backslash of paths as \ooo.
std::string DecodeOctalEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test keeps all three digits inside the text, and an incomplete escape is copied
    // unchanged. "\040" gives 0*64 + 4*8 + 0 = 32, a space.
    if (text[i] == '\\' && text.size() - i >= 4 && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
        IsOctal(text[i + 3])) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev names links in /dev/disk/by-label with \xNN for unsafe bytes.
std::string DecodeHexEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && text.size() - i >= 4 && text[i + 1] == 'x' &&
        HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3])));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<MountEntry> ReadMountInfo(const TkxVolumeRoot& root) {
  std::vector<MountEntry> mounts;
  std::ifstream in(root.Path("/proc/self/mountinfo"), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream words(line);
    std::string w;
    while (words >> w) f.push_back(w);
    // The optional fields end at "-"; three fields follow it.
    auto dash = std::find(f.begin() + std::min<size_t>(f.size(), 6), f.end(), "-");
    // In "41 29 8:17 / /media/u/My\040Disc rw - vfat /dev/sdb1 rw" the dash is word 6, so type and
    // source are words 7 and 8. Splitting at blanks before decoding matters, since a decoded space
    // would break the mount point in two. Lines without this shape are skipped.
    if (f.size() < 6 || dash == f.end() || f.end() - dash < 3) continue;
    MountEntry m;
    if (std::sscanf(f[2].c_str(), "%u:%u", &m.Major, &m.Minor) != 2) continue;
    m.Root = DecodeOctalEscapes(f[3]);
    m.MountPoint = DecodeOctalEscapes(f[4]);
    m.FsType = dash[1];
    m.Source = DecodeOctalEscapes(dash[2]);
    mounts.push_back(std::move(m));
  }
  return mounts;
}

bool IsAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The character after the prefix must be a slash, so "/run/user" lies below "/run" but "/runner"
  // does not. The root folder is handled above because its own slash already ends the prefix.
  return path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsSystemFileSystem(const MountEntry& m) {
  static const char* const kPseudo[] = {"proc", "sysfs", "devpts", "debugfs", "tracefs",
                                        "securityfs", "mqueue", "bpf", "fusectl", "configfs",
                                        "pstore", "autofs", "binfmt_misc", "hugetlbfs", "efivarfs",
                                        "nsfs", "squashfs", "overlay",
                                        // Also kernel-only file systems that hold no user data.
                                        "devtmpfs", "rpc_pipefs", "selinuxfs"};
  for (const char* name : kPseudo) {
    if (m.FsType == name) return true;
  }
  if (m.FsType.rfind("cgroup", 0) == 0) return true;
  // A tmpfs counts as a system mount only below these folders; one on /tmp, for example, is still
  // listed as a RAM disk.
  if (m.FsType == "tmpfs") {
    for (const char* sys : {"/run", "/dev", "/sys", "/proc"}) {
      if (IsAtOrBelow(m.MountPoint, sys)) return true;
    }
  }
  return false;
}

std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // With no slash the whole text is the name. "/" alone gives an empty name, as the slash is its
  // last character.
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ReadLink(const std::string& path) {
  char buf[4096];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  // readlink adds no terminating NUL, so the length has to come from n. A missing path or one that
  // is not a link gives empty text, which callers take as "no link".
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  return line;
}

// The kernel name of the block device behind a mount ("sdb1"): from
// /sys/dev/block/MAJ:MIN, else from the mount source below /dev (following
// one link, as /dev/mapper/x -> ../dm-0). Empty when the mount has no block
// device.
std::string BlockDeviceName(const MountEntry& m, const TkxVolumeRoot& root) {
  std::string link = ReadLink(
      root.Path("/sys/dev/block/" + std::to_string(m.Major) + ":" + std::to_string(m.Minor)));
  // The sysfs link ends in the kernel name: a target of ".../block/sdb/sdb1" gives "sdb1".
  if (!link.empty()) return BaseName(link);
  if (m.Source.rfind("/dev/", 0) == 0 && m.Source.size() > 5) {
    std::string target = ReadLink(root.Path(m.Source));
    return BaseName(target.empty() ? m.Source : target);
  }
  return {};
}

// The name of the link in a /dev/disk/by-* folder that points at the device.
std::string LinkNameFor(const std::string& folder, const std::string& device) {
  std::string found;
  if (device.empty()) return found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  TStringList names;
  while (struct dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Only the last component is compared, so "../../sdb1" matches "sdb1". An entry that is not a
    // link reads as empty text and cannot match, because device is not empty here.
    if (BaseName(ReadLink(folder + "/" + name)) == device) names.push_back(name);
  }
  ::closedir(dir);
  // Several links for one device (should not happen): take a stable one.
  if (!names.empty()) found = *std::min_element(names.begin(), names.end());
  return found;
}

// 32-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^32. The
// result becomes a serial text that is later compared for equality, so any change here stops
// earlier hashed serials from being found.
uint32_t Fnv1a(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

bool IsHex(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

std::string CleanLabel(std::string_view label) {
  std::string out(label);
  // DriveLabelAndSerial joins label and serial with ';' without escaping, so a label must not
  // contain one. Each replacement is one byte for one byte and leaves the length alone.
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ';')
      c = ',';
    else if (u < 0x20 || u == 0x7F)
      c = '_';
  }
  return CutText(out, 19);
}

std::string IconNameFor(const TkxVolume& v) {
  switch (v.Kind) {
    case TkxDriveKind::CdRom:
      return "drive-optical";
    case TkxDriveKind::Remote:
      return "folder-remote";
    case TkxDriveKind::Removable:
      return v.Usb ? "drive-removable-media-usb" : "drive-removable-media";
    default:
      return "drive-harddisk";
  }
}

bool IsOneOf(const std::string& s, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (s == n) return true;
  }
  return false;
}

// The file system's own identifier (statfs f_fsid) as hex text, when the
// mount point really shows that mount (its device is the mount's); empty
// otherwise or when the file system gives none.
std::string FileSystemIdOf(const MountEntry& m) {
  struct stat st {};
  // A path covered by another mount would report the identifier of the wrong file system, hence
  // the comparison of device numbers before statfs is asked.
  if (::stat(m.MountPoint.c_str(), &st) != 0 || major(st.st_dev) != m.Major ||
      minor(st.st_dev) != m.Minor) {
    return {};
  }
  struct statfs fs {};
  if (::statfs(m.MountPoint.c_str(), &fs) != 0) return {};
  unsigned words[2];
  static_assert(sizeof fs.f_fsid == sizeof words);
  // The members of f_fsid are not portably accessible, so its bytes are copied out; the assertion
  // above guards the size. Two zero words mean that the file system supplies no identifier.
  std::memcpy(words, &fs.f_fsid, sizeof words);
  if (words[0] == 0 && words[1] == 0) return {};
  char buf[24];
  std::snprintf(buf, sizeof buf, "%8.8x%8.8x", words[0], words[1]);
  return buf;
}

bool IsFuse(const std::string& fsType) {
  return fsType == "fuse" || fsType == "fuseblk" || fsType.rfind("fuse.", 0) == 0;
}

// A FUSE mount's source when it is a device or an image file that can be
// read: what the volume's identity is read from.
std::string FuseSourceFile(const MountEntry& m, const TkxVolumeRoot& root) {
  if (m.Source.empty() || m.Source[0] != '/') return {};
  const std::string path = root.Path(m.Source);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)) ||
      ::access(path.c_str(), R_OK) != 0) {
    return {};
  }
  return path;
}

// The label as stored and shown: FAT labels are OEM code-page bytes.
std::string ShownLabel(std::string_view raw, bool fat, const TkxVolumeRoot& root) {
  return CleanLabel(fat ? DecodeOemText(raw, root.OemCodePage) : std::string(raw));
}

TkxVolume Describe(const MountEntry& m, const TkxVolumeRoot& root) {
  TkxVolume v;
  v.MountPoint = m.MountPoint;
  v.Source = m.Source;
  v.FsType = m.FsType;
  v.Major = m.Major;
  v.Minor = m.Minor;
  v.Device = BlockDeviceName(m, root);
  if (!v.Device.empty()) {
    const std::string classDir = root.Path("/sys/class/block/" + v.Device);
    const std::string target = ReadLink(classDir);
    v.Usb = target.find("/usb") != std::string::npos;
    std::string removable = ReadFirstLine(classDir + "/removable");
    if (removable.empty() && !target.empty()) {
      // A partition: the flag sits on its disk, the folder above it.
      std::string parent = BaseName(target.substr(0, target.rfind('/')));
      if (parent != "block")
        removable = ReadFirstLine(root.Path("/sys/class/block/" + parent + "/removable"));
    }
    v.Removable = removable == "1" || v.Usb;
  }
  if (IsOneOf(m.FsType, {"iso9660", "udf"})) {
    v.Kind = TkxDriveKind::CdRom;
  } else if (IsOneOf(m.FsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p",
                                "davfs", "fuse.davfs"})) {
    v.Kind = TkxDriveKind::Remote;
  } else if (IsOneOf(m.FsType, {"tmpfs", "ramfs"})) {
    v.Kind = TkxDriveKind::RamDisk;
  } else if (!v.Device.empty() && v.Removable) {
    v.Kind = TkxDriveKind::Removable;
  } else {
    v.Kind = TkxDriveKind::Local;
  }
  v.Root = m.Root;
  const bool fuse = IsFuse(m.FsType);
  // The volume itself first: its device, or what a FUSE program reads.
  std::string devicePath = v.Device.empty() ? std::string() : root.Path("/dev/" + v.Device);
  if (devicePath.empty() && fuse) devicePath = FuseSourceFile(m, root);
  TkxVolumeIdentity identity;
  const bool probed =
      !devicePath.empty() && ProbeVolumeIdentity(devicePath, root.OemCodePage, identity);
  const bool fat = IsFatType(m.FsType);
  if (probed) {
    v.Label = CleanLabel(identity.Label);
    v.Uuid = identity.Uuid;
  } else {
    const std::string links = root.DiskLinksFolder();
    v.Label = ShownLabel(DecodeHexEscapes(LinkNameFor(links + "/by-label", v.Device)), fat, root);
    v.Uuid = DecodeHexEscapes(LinkNameFor(links + "/by-uuid", v.Device));
  }
  // Without a UUID, the boot sector of a FAT, exFAT or NTFS volume still
  // names it, whichever device node it has.
  TkxBootSectorInfo boot;
  const bool bootRead = !devicePath.empty() && (v.Uuid.empty() || v.Label.empty()) &&
                        ReadBootSector(devicePath, boot);
  if (v.Label.empty() && bootRead) v.Label = ShownLabel(boot.Label, boot.FileSystem == "fat", root);
  // What earlier versions gave a block device without links and without a
  // FAT-family boot sector.
  std::string fsid;
  if ((!v.Device.empty() || m.Unlisted) && !bootRead) fsid = FileSystemIdOf(m);
  if (!v.Uuid.empty()) {
    v.Serial = SerialTextFromUuid(v.Uuid);
    if (!fsid.empty() && SerialTextFromHash(fsid) != v.Serial)
      v.FormerSerials.push_back(SerialTextFromHash(fsid));
  } else if (bootRead) {
    v.Serial = boot.Serial;
  } else if (!fsid.empty()) {
    v.Serial = SerialTextFromHash(fsid);
  } else if (m.Unlisted) {
    v.Serial = kNoSerial;
  } else if (fuse) {
    // A FUSE source is a remote place ("host:/path") or only the program's
    // name ("fuseiso"), which every volume it serves shares.
    v.Serial = m.Source.find(':') != std::string::npos ? SerialTextFromHash(m.Source) : kNoSerial;
  } else if (m.Source.empty() || m.Source == "none" || m.Source == m.FsType) {
    v.Serial = SerialTextFromHash(m.Source + ":" + m.MountPoint);
  } else {
    v.Serial = SerialTextFromHash(m.Source);
  }
  v.DisplayName = (v.Label.empty() ? DriveKindName(v.Kind) : v.Label) + " (" + v.MountPoint + ")";
  v.IconName = IconNameFor(v);
  return v;
}

std::string RealPathOr(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  // A path that cannot be resolved, for instance because it does not exist, is used as given. On
  // success realpath allocates the buffer, which is freed after copying.
  if (resolved == nullptr) return path;
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// The mounts that show something: a mount point mounted again later shows
// only the later file system, and a mount point that is a plain file (a bind
// mount of one file) holds no folder.
std::vector<const MountEntry*> VisibleMounts(const std::vector<MountEntry>& mounts) {
  std::map<std::string, size_t> lastOnPoint;
  for (size_t i = 0; i < mounts.size(); ++i) lastOnPoint[mounts[i].MountPoint] = i;
  std::vector<const MountEntry*> visible;
  for (size_t i = 0; i < mounts.size(); ++i) {
    const MountEntry& m = mounts[i];
    if (lastOnPoint[m.MountPoint] != i) continue;
    // Catalogs mounted by dorv-cli hold no media of their own, and their
    // server may be the very process asking, busy with this request.
    if (m.FsType == "fuse.dorv") continue;
    struct stat st {};
    if (::stat(m.MountPoint.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) continue;
    visible.push_back(&m);
  }
  return visible;
}

// Of two mounts of one file system, the one that stands for it: the mount of
// its root, else the shorter mount point.
bool BetterMount(const MountEntry& a, const MountEntry& b) {
  const bool aRoot = a.Root == "/", bRoot = b.Root == "/";
  // When just one of the two shows the file system's root, it wins whatever its length. Equal
  // roots and equal lengths give false both ways, so callers keep the earlier mount.
  if (aRoot != bRoot) return aRoot;
  return a.MountPoint.size() < b.MountPoint.size();
}

// A path relative to a file system's root: its components joined by one '/',
// none at either end.
std::string Relative(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Empty components are skipped, which absorbs leading, trailing and doubled slashes:
    // "/photos//2020/" becomes "photos/2020", and "/" becomes "".
    if (end > start) {
      if (!out.empty()) out += '/';
      out.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

// The mounts whose volume has the serial, best first. Every visible mount is
// searched, system ones too: a serial is taken from whatever mount holds the
// folder added (VolumePlaceOf), and must be found again over the same set.
std::vector<std::pair<const MountEntry*, TkxVolume>> MountsWithSerial(
    const std::vector<MountEntry>& mounts, const std::string& serial, const TkxVolumeRoot& root) {
  std::vector<std::pair<const MountEntry*, TkxVolume>> found;
  if (serial == kNoSerial) return found;
  for (const MountEntry* m : VisibleMounts(mounts)) {
    TkxVolume v = Describe(*m, root);
    if (v.Serial == serial || std::find(v.FormerSerials.begin(), v.FormerSerials.end(), serial) !=
                                  v.FormerSerials.end()) {
      found.emplace_back(m, std::move(v));
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return BetterMount(*a.first, *b.first); });
  return found;
}

// The mount holding `path` over all mounts (system ones too): the longest
// mount point containing it; the later mount wins on the same point.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path) {
  const std::string real = RealPathOr(path);
  const MountEntry* best = nullptr;
  for (const auto& m : mounts) {
    // Using >= lets a later mount on the same point replace an earlier one. For /media/u/x, the
    // mount on /media/u beats the one on "/" by length, wherever they stand in the table.
    if (IsAtOrBelow(real, m.MountPoint) &&
        (best == nullptr || m.MountPoint.size() >= best->MountPoint.size())) {
      best = &m;
    }
  }
  return best;
}

// The device number of a path, or false when it cannot be asked.
bool DeviceOf(const std::string& path, dev_t& device) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  device = st.st_dev;
  return true;
}

// A mount made up for a folder under no listed mount: the highest folder
// above it on its device stands for the file system's root; a listed mount
// of the same device lends its type and source, so the volume is told as it
// is elsewhere.
MountEntry UnlistedMountOf(const std::vector<MountEntry>& mounts, const std::string& realPath) {
  MountEntry m;
  m.Unlisted = true;
  m.Root = "/";
  dev_t device = 0;
  if (!DeviceOf(realPath, device)) return m;
  std::string top = realPath;
  while (top != "/") {
    const size_t slash = top.rfind('/');
    const std::string parent = slash == 0 ? "/" : top.substr(0, slash);
    dev_t parentDevice = 0;
    if (!DeviceOf(parent, parentDevice) || parentDevice != device) break;
    top = parent;
  }
  m.MountPoint = top;
  m.Major = major(device);
  m.Minor = minor(device);
  for (const MountEntry& listed : mounts) {
    if (listed.Major == m.Major && listed.Minor == m.Minor) {
      m.FsType = listed.FsType;
      m.Source = listed.Source;
      break;
    }
  }
  return m;
}

// The mounts a volume is searched over: the visible ones, and "/" made up
// when no listed mount holds it.
std::vector<MountEntry> MountsToSearch(const TkxVolumeRoot& root) {
  std::vector<MountEntry> mounts = ReadMountInfo(root);
  const bool rootListed = std::any_of(mounts.begin(), mounts.end(),
                                      [](const MountEntry& m) { return m.MountPoint == "/"; });
  if (!rootListed) {
    MountEntry top = UnlistedMountOf(mounts, "/");
    if (!top.MountPoint.empty()) mounts.push_back(std::move(top));
  }
  return mounts;
}

}  // namespace

std::string TkxVolumeRoot::DiskLinksFolder() const {
  return DiskLinks.empty() ? Path("/dev/disk") : DiskLinks;
}

// Trailing slashes of Root are dropped and one is added if the argument lacks it. Root "/" with
// "/proc" gives "/proc", and "/tmp/t/" with "dev" gives "/tmp/t/dev".
std::string TkxVolumeRoot::Path(std::string_view absolute) const {
  std::string base = Root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (absolute.empty() || absolute[0] != '/') base += '/';
  return base + std::string(absolute);
}

std::string DriveKindName(int kindCode) {
  switch (kindCode) {
    case 1:
      return "Error";
    case 2:
      return "Removable Disk";
    case 3:
      return "Local Disk";
    case 4:
      return "Remote Disk";
    case 5:
      return "CD-ROM";
    case 6:
      return "Ram Disk";
    default:
      return "Unknown";
  }
}

std::string SerialTextFromHash(std::string_view text) {
  char buf[16];
  uint32_t h = Fnv1a(text);
  std::snprintf(buf, sizeof buf, "%4.4x-%4.4x", unsigned(h >> 16), unsigned(h & 0xFFFF));
  return buf;
}

std::string SerialTextFromUuid(std::string_view uuid) {
  if (uuid.size() == 9 && uuid[4] == '-' && IsHex(uuid.substr(0, 4)) && IsHex(uuid.substr(5))) {
    return LowerCaseAscii(uuid);
  }
  // The last eight digits are the low half of the 64-bit serial, the same bits ParseBootSector
  // reads at 0x48. "01D6A1B2C3D4E5F6" therefore gives "c3d4-e5f6" with udev or without it.
  if (uuid.size() == 16 && IsHex(uuid)) {
    std::string low = LowerCaseAscii(uuid.substr(8));
    return low.substr(0, 4) + "-" + low.substr(4);
  }
  return SerialTextFromHash(uuid);
}

std::vector<TkxVolume> ListVolumes(const TkxVolumeRoot& root) {
  std::vector<MountEntry> mounts = ReadMountInfo(root);
  // One entry per file system (major:minor), the mount of its root first.
  std::map<std::pair<unsigned, unsigned>, const MountEntry*> chosen;
  for (const MountEntry* m : VisibleMounts(mounts)) {
    if (IsSystemFileSystem(*m)) continue;
    // Indexing creates a null pointer for a device seen for the first time, which the next line
    // takes as a free slot. The reference lets a better mount replace the pointer in the map
    // directly.
    auto& slot = chosen[{m->Major, m->Minor}];
    if (slot == nullptr || BetterMount(*m, *slot)) slot = m;
  }
  std::vector<TkxVolume> volumes;
  for (const auto& [dev, m] : chosen) volumes.push_back(Describe(*m, root));
  // The map yields volumes by device number, which can differ between boots, so they are sorted
  // again by mount point.
  std::sort(volumes.begin(), volumes.end(),
            [](const TkxVolume& a, const TkxVolume& b) { return a.MountPoint < b.MountPoint; });
  return volumes;
}

std::string DriveKindOf(const std::string& path, const TkxVolumeRoot& root) {
  std::vector<MountEntry> mounts = ReadMountInfo(root);
  const MountEntry* m = MountHolding(mounts, path);
  return m == nullptr ? DriveKindName(TkxDriveKind::Unknown)
                      : DriveKindName(Describe(*m, root).Kind);
}

bool DriveReady(const std::string& rootPath) { return DirectoryExists(rootPath); }

bool DriveMounted(const std::string& rootPath, const TkxVolumeRoot& root) {
  if (!DirectoryExists(rootPath)) return false;
  // The kernel lists mount points as resolved paths, so a root path given through a symbolic link
  // has to be resolved before the exact comparison.
  const std::string real = RealPathOr(rootPath);
  std::vector<MountEntry> mounts = ReadMountInfo(root);
  for (const MountEntry* m : VisibleMounts(mounts)) {
    if (m->MountPoint == real) return true;
  }
  return false;
}

TkxVolumePlace VolumePlaceOf(const std::string& path, const TkxVolumeRoot& root) {
  TkxVolumePlace place;
  std::vector<MountEntry> mounts = ReadMountInfo(root);
  const MountEntry* m = MountHolding(mounts, path);
  MountEntry unlisted;
  if (m == nullptr) {
    unlisted = UnlistedMountOf(mounts, RealPathOr(path));
    if (unlisted.MountPoint.empty()) return place;
    m = &unlisted;
  }
  const TkxVolume v = Describe(*m, root);
  place.MountPoint = m->MountPoint;
  place.Label = v.Label;
  place.Serial = v.Serial;
  const std::string real = RealPathOr(path);
  const std::string below = m->MountPoint == "/" ? real : real.substr(m->MountPoint.size());
  place.Folder = Relative(m->Root + "/" + below);
  return place;
}

bool FindMediaRoot(const std::string& serial, const std::string& folder, std::string& mountPoint,
                   std::string& rootPath, const TkxVolumeRoot& root) {
  std::vector<MountEntry> mounts = MountsToSearch(root);
  const auto found = MountsWithSerial(mounts, serial, root);
  if (found.empty()) return false;
  // A mount shows its file system from its root folder down: the media's
  // folder must lie there.
  for (const auto& [m, v] : found) {
    const std::string shown = Relative(m->Root);
    std::string rest;
    if (shown.empty()) {
      rest = folder;
    } else if (folder == shown || folder.starts_with(shown + "/")) {
      rest = folder.substr(shown.size());
    } else {
      continue;
    }
    mountPoint = m->MountPoint;
    rootPath = m->MountPoint;
    rest = Relative(rest);
    if (!rest.empty()) {
      if (rootPath.back() != '/') rootPath += '/';
      rootPath += rest;
    }
    return true;
  }
  mountPoint = found.front().first->MountPoint;
  rootPath.clear();
  return true;
}

int64_t DriveFreeBytes(const std::string& rootPath) {
  struct statvfs s {};
  if (::statvfs(rootPath.c_str(), &s) != 0) return 0;
  // f_bavail leaves out blocks reserved for privileged users, and both block counts are in units
  // of f_frsize. Widening before the multiplication keeps large volumes from overflowing where
  // these fields are 32 bits wide.
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

int64_t DriveTotalBytes(const std::string& rootPath) {
  struct statvfs s {};
  if (::statvfs(rootPath.c_str(), &s) != 0) return 0;
  return static_cast<int64_t>(s.f_blocks) * static_cast<int64_t>(s.f_frsize);
}

std::string DriveLabelAndSerial(const std::string& path, const TkxVolumeRoot& root) {
  const TkxVolumePlace place = VolumePlaceOf(path, root);
  return place.Label + ";" + place.Serial;
}

TStringList ListDrives(bool includeRemovable, const TkxVolumeRoot& root) {
  TStringList lines;
  for (const auto& v : ListVolumes(root)) {
    // A skipped volume still gets all eight fields, as readers find them by position. Its label
    // and serial are left empty and its sizes become 0 without a statvfs call.
    const bool skip = v.Kind == TkxDriveKind::Removable && !includeRemovable;
    std::string line = EncodeDriveField(v.MountPoint);
    line += ';' + DriveKindName(v.Kind);
    line += ';' + (skip ? std::string() : EncodeDriveField(v.Label));
    line += ';' + (skip ? std::string() : v.Serial);
    line += ';' + EncodeDriveField(v.DisplayName);
    line += ';' + std::to_string(skip ? 0 : DriveTotalBytes(v.MountPoint));
    line += ';' + std::to_string(skip ? 0 : DriveFreeBytes(v.MountPoint));
    line += ';' + v.IconName;
    lines.push_back(std::move(line));
  }
  return lines;
}

bool FindVolumeBySerial(const std::string& serial, std::string& rootPath,
                        const TkxVolumeRoot& root) {
  std::vector<MountEntry> mounts = MountsToSearch(root);
  const auto found = MountsWithSerial(mounts, serial, root);
  if (found.empty()) return false;
  rootPath = found.front().first->MountPoint;
  return true;
}

bool FindMediaDrive(TkxMediaBase& mediaBase, int32_t recordIndex, std::string& rootPath,
                    const TkxVolumeRoot& root) {
  MediaRecord record = mediaBase.ReadRecord(recordIndex);
  // Only the record's serial takes part in the search, so the media is found wherever its volume
  // is mounted now.
  return FindVolumeBySerial(record.SerialNumber, rootPath, root);
}

}  // namespace dorv
