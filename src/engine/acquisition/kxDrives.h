// Drive information: the mounted volumes of the machine, their kind, label,
// serial text, capacity and free space, and the search for the volume that
// holds a catalogued media.
//
// A drive is a mounted file system, named by its root path (mount point)
// wherever a drive letter stood on the original platform. Everything the
// layer reads from the system (mountinfo, /dev/disk links, /sys entries)
// lies under one TkxVolumeRoot, "/" in the program, so that tests run it over
// a fixture tree; mount points themselves are real folders (capacity, free
// bytes and readiness are asked of them directly).
//
// Nothing here raises for a missing, empty or unreadable volume: it has an
// empty label, the serial text "0000-0000" and capacity and free bytes 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/acquisition/kxVolumeProbe.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxStringList.h"

namespace dorv {

class TkxMediaBase;

// Where the system's files are found: Path("/proc/self/mountinfo") is
// Root + that path.
struct TkxVolumeRoot {
  std::string Root = "/";
  // The folder of udev's by-uuid and by-label links; empty: Path("/dev/disk").
  std::string DiskLinks;
  // The OEM code page FAT labels are decoded from (an iconv name).
  std::string OemCodePage = kDefaultOemCodePage;
  std::string Path(std::string_view absolute) const;
  std::string DiskLinksFolder() const;
};

// The serial of a volume that has none Dorv can rely on (a FUSE mount whose
// source is only its program's name, a folder the system can tell nothing
// about): recorded as it is, and never located, since it would name every
// such volume alike.
inline constexpr const char* kNoSerial = "0000-0000";

// The kind codes of the original platform; the texts are fixed English words
// that other code compares literally ("Removable Disk").
enum class TkxDriveKind : int {
  Unknown = 0,
  Error = 1,
  Removable = 2,
  Local = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6
};

// "Unknown", "Error", "Removable Disk", "Local Disk", "Remote Disk", "CD-ROM",
// "Ram Disk"; "Unknown" for any other code.
std::string DriveKindName(int kindCode);
inline std::string DriveKindName(TkxDriveKind kind) {
  return DriveKindName(static_cast<int>(kind));
}

// The serial text of a volume, nine characters "xxxx-xxxx" (lower-case hex),
// from its UUID:
//  - a FAT/exFAT UUID "1A2B-3C4D" gives "1a2b-3c4d" (what the original
//    platform shows for that volume);
//  - an NTFS UUID (16 hex digits) gives its last eight digits;
//  - any other UUID (ext2/3/4, XFS, btrfs, ISO 9660, ...) gives the 32-bit
//    FNV-1a hash of the UUID text.
// The UUID is read from the volume itself whenever its device (or, for a
// FUSE mount, its source device or image file) can be read
// (kxVolumeProbe.h), else taken from the /dev/disk/by-uuid link naming the
// device: both give the same text, so the serial is the same with and
// without udev's links. Without either:
//  - the serial of a FAT/exFAT/NTFS boot sector (kxBootSector.h);
//  - for a block device the hash of the file system's own identifier
//    (statfs f_fsid, taken only when the mount point shows that very mount);
//  - for a FUSE mount whose source names a remote place ("host:/path") the
//    hash of the source; any other FUSE mount gets kNoSerial, since its
//    source is only the program's name ("fuseiso"), the same for every
//    volume it serves;
//  - otherwise the hash of the mount source; when the source does not
//    tell volumes apart (it is empty, "none" or the file-system type, as for
//    tmpfs) the hash of source, ':' and mount point, so that two RAM disks do
//    not share a serial.
// Earlier versions gave a volume without links the f_fsid hash even where
// its UUID could be read; that serial is kept among the volume's
// FormerSerials, so medias added that way are still found.
std::string SerialTextFromUuid(std::string_view uuid);
std::string SerialTextFromHash(std::string_view text);

// One mounted volume as ListVolumes describes it.
struct TkxVolume {
  std::string MountPoint;  // decoded, a real path ("/media/u/My Disc")
  std::string Source;      // mount source ("/dev/sdb1", "server:/export", "tmpfs")
  std::string FsType;      // "vfat", "iso9660", "nfs4", ...
  unsigned Major = 0, Minor = 0;
  std::string Device;  // kernel block device name ("sdb1"); empty when none
  TkxDriveKind Kind = TkxDriveKind::Unknown;
  bool Removable = false;  // removable disk or on a USB bus
  bool Usb = false;
  std::string Root;    // the file system's folder the mount shows ("/": its root)
  std::string Label;   // at most 19 bytes; ';' made ',' and control bytes '_'
  std::string Uuid;    // as /dev/disk/by-uuid names it; empty when none
  std::string Serial;  // "xxxx-xxxx"
  // Serials earlier versions gave this volume in some setting; a media
  // recorded with one of them is this volume's too.
  std::vector<std::string> FormerSerials;
  std::string DisplayName;  // "LABEL (/mount/point)" or "Kind (/mount/point)"
  std::string IconName;     // freedesktop icon name for the kind
};

// The mounted volumes, each once, without the pseudo and system file systems,
// sorted by mount point (byte order). A file system mounted at several places
// is listed at the mount of its own root ("/" in mountinfo's root field),
// else at its shortest mount point; a mount hidden by a later mount on the
// same point is left out, as are mount points that are plain files (bind
// mounts of single files).
std::vector<TkxVolume> ListVolumes(const TkxVolumeRoot& root = {});

// The kind text of the volume holding `path` (the mount with the longest
// mount point containing it); "Unknown" when no mount holds it.
std::string DriveKindOf(const std::string& path, const TkxVolumeRoot& root = {});

// True when the root path exists as a folder.
bool DriveReady(const std::string& rootPath);
// True when the root path is the mount point of a mounted file system (any
// visible mount, not only ListVolumes's): a remembered drive is ready only
// then, since an empty mount point is a folder of the volume above it.
bool DriveMounted(const std::string& rootPath, const TkxVolumeRoot& root = {});

// Where a folder lies: the mount holding it (the longest mount point
// containing its real path, over every mount), that volume's label and
// serial, and the folder relative to the file system's root (a bind mount's
// root folder counted in; '/'-joined, no '/' at either end, "" for the root).
// A folder under no listed mount (a chroot, some containers list only what
// lies outside their root) is placed on its nearest mount: the highest
// folder above it on the same device, taken as that file system's root,
// with the serial of the device's volume, else of statfs's identifier.
// Locating searches the root folder "/" the same way when no listed mount
// holds it.
struct TkxVolumePlace {
  std::string MountPoint;  // empty when nothing tells where the folder lies
  std::string Label;
  std::string Serial = kNoSerial;
  std::string Folder;
};
TkxVolumePlace VolumePlaceOf(const std::string& path, const TkxVolumeRoot& root = {});
// Free bytes available to the calling user / capacity, from statvfs; 0 when
// the system cannot report them.
int64_t DriveFreeBytes(const std::string& rootPath);
int64_t DriveTotalBytes(const std::string& rootPath);

// The drive information text "label;serial" of the volume holding `path`
// (any folder serves, not only a mount point). Unknown: ";0000-0000".
std::string DriveLabelAndSerial(const std::string& path, const TkxVolumeRoot& root = {});

// One description line per volume of ListVolumes, fields separated by ';':
//   1 mount point (escaped, see below)
//   2 kind text
//   3 volume label (escaped)
//   4 serial text
//   5 display name (escaped)
//   6 capacity in bytes, decimal
//   7 free bytes, decimal
//   8 freedesktop icon name of the kind ("drive-harddisk", "drive-optical",
//     "drive-removable-media", "drive-removable-media-usb", "folder-remote")
// Mount points may hold any byte but NUL, so text fields are escaped: '%',
// ';' and bytes below 0x20 or 0x7F are written as '%' and two upper-case hex
// digits (EncodeDriveField, kxMediaFolders.h); DecodeDriveField gives the text
// back.
// With includeRemovable false, a removable volume is listed with an empty
// label and serial and capacity and free bytes 0, and is not touched.
TStringList ListDrives(bool includeRemovable = true, const TkxVolumeRoot& root = {});

// Looks for a media's volume by serial over every visible mount (the set
// VolumePlaceOf takes serials from; a volume's FormerSerials count), preferring the mount of the
// file system's root, then shorter mount points. False when no mount has the serial, and always for
// kNoSerial. Otherwise mountPoint is the mount found, and rootPath the media's folder (relative to
// the file system's root, as VolumePlaceOf gives it) through the first mount that shows it, or
// empty when no mount of the volume shows that folder.
bool FindMediaRoot(const std::string& serial, const std::string& folder, std::string& mountPoint,
                   std::string& rootPath, const TkxVolumeRoot& root = {});

// Looks for the media of record `recordIndex` of the catalog `mediaBase`
// points at, by the record's SerialNumber, over every mounted volume (the
// stored DriveLetter names no place on this system). True when found, with
// rootPath set to the volume's mount point. The record is not written: its
// DriveLetter is '/' for medias catalogued here and keeps the letter of a
// media catalogued on the original platform.
bool FindMediaDrive(TkxMediaBase& mediaBase, int32_t recordIndex, std::string& rootPath,
                    const TkxVolumeRoot& root = {});
// The volume of a serial text over the same set of mounts as FindMediaRoot.
bool FindVolumeBySerial(const std::string& serial, std::string& rootPath,
                        const TkxVolumeRoot& root = {});

}  // namespace dorv
