// The serial number and label a FAT, exFAT or NTFS volume carries in its
// boot sector: what identifies the volume where no udev names it
// (/dev/disk/by-uuid and by-label missing, as in containers and minimal
// systems), and what stays the same whichever device node the volume gets.
//
// Serial texts are those kxDrives.h gives for the volume's UUID:
//  - FAT12/16 (extended boot signature 0x29 at 0x26): the 32-bit serial at
//    0x27, label at 0x2B (11 bytes);
//  - FAT32 (signature 0x29 at 0x42): serial at 0x43, label at 0x47;
//  - exFAT ("EXFAT   " at 3): the 32-bit serial at 0x64 (its label is in the
//    root folder, not here);
//  - NTFS ("NTFS    " at 3): the low 32 bits of the 64-bit serial at 0x48
//    (its label is in the $Volume file, not here).
// Every sector must end with 0x55 0xAA at 510. A FAT label of blanks or
// "NO NAME" is no label.
#pragma once

#include <string>
#include <string_view>

namespace dorv {

struct TkxBootSectorInfo {
  std::string FileSystem;  // "fat", "exfat", "ntfs"
  std::string Serial;      // "xxxx-xxxx", lower-case hex
  std::string Label;       // trailing blanks removed; empty when none
};

// Reads the first 512 bytes of a volume; false when they are none of the
// kinds above.
bool ParseBootSector(std::string_view sector, TkxBootSectorInfo& info);

// Reads the boot sector of the device (or image file) at path; false when it
// cannot be read or is none of the kinds above.
bool ReadBootSector(const std::string& path, TkxBootSectorInfo& info);

}  // namespace dorv
