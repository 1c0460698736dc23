// What a volume says about itself: its file-system type, UUID and label as
// its own superblock, boot sector, label entry or volume descriptor holds
// them, read from the device (or image file) with libblkid. This is what
// udev names /dev/disk/by-uuid and by-label after, so a volume read here
// gets the same identity as through those links, and keeps it where the
// links are missing (containers, minimal and live systems) and whatever
// device node it is given.
//
// Labels come out as UTF-8: libblkid decodes the UTF-16 labels of exFAT and
// NTFS (and Joliet ISO 9660) itself; a FAT label is bytes of the OEM code
// page the writer used (Windows writes code page 850 in the West), decoded
// by DecodeOemText. A FAT label kept only in the root folder's label entry
// is found as well as one in the boot sector (the entry wins, as Windows
// shows it).
#pragma once

#include <string>
#include <string_view>

namespace dorv {

// The OEM code page FAT labels are read in unless configured otherwise.
inline constexpr const char* kDefaultOemCodePage = "CP850";

struct TkxVolumeIdentity {
  std::string Type;   // libblkid's name: "vfat", "exfat", "ntfs", "ext4", "iso9660", ...
  std::string Uuid;   // as libblkid and udev write it ("1A2B-3C4D", "0123456789ABCDEF", ...)
  std::string Label;  // UTF-8 (FAT decoded from oemCodePage); empty when none
};

// Probes the file system at path. False when path cannot be opened or holds
// no file system libblkid knows (or more than one signature, which it will
// not guess between).
bool ProbeVolumeIdentity(const std::string& path, const std::string& oemCodePage,
                         TkxVolumeIdentity& identity);

// True for the type names of FAT file systems (libblkid's and the kernel's),
// whose labels are OEM code-page bytes.
bool IsFatType(std::string_view type);

// The bytes of an OEM code page (an iconv name: "CP850", "CP437", "CP866")
// as UTF-8. Bytes the code page does not map become '_'; an unknown code page
// leaves the text as it is.
std::string DecodeOemText(std::string_view bytes, const std::string& codePage);

}  // namespace dorv
