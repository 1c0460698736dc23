#include "engine/acquisition/kxBootSector.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"

namespace dorv {

namespace {

uint32_t Le32(std::string_view s, size_t at) {
  uint32_t v = 0;
  // The cast to unsigned char keeps bytes from 0x80 up from sign-extending over the others. Bytes
  // 4D 3C 2B 1A give 0x1A2B3C4D, which SerialText prints as "1a2b-3c4d".
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

std::string SerialText(uint32_t serial) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4.4x-%4.4x", unsigned(serial >> 16), unsigned(serial & 0xFFFF));
  return buf;
}

std::string FatLabel(std::string_view s, size_t at) {
  std::string label(s.substr(at, 11));
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
  if (label == "NO NAME") label.clear();
  return label;
}

}  // namespace

bool ParseBootSector(std::string_view s, TkxBootSectorInfo& info) {
  if (s.size() < 512 || static_cast<unsigned char>(s[510]) != 0x55 ||
      static_cast<unsigned char>(s[511]) != 0xAA) {
    return false;
  }
  if (s.substr(3, 8) == "NTFS    ") {
    info = {"ntfs", SerialText(Le32(s, 0x48)), {}};
    return true;
  }
  if (s.substr(3, 8) == "EXFAT   ") {
    info = {"exfat", SerialText(Le32(s, 0x64)), {}};
    return true;
  }
  // FAT: a sane bytes-per-sector field first, then where the extended boot
  // signature sits tells FAT32 from FAT12/16.
  const unsigned bytesPerSector =
      static_cast<unsigned char>(s[11]) | (unsigned(static_cast<unsigned char>(s[12])) << 8);
  // The mask test admits powers of two only: 512 & 511 is 0, but 520 & 519 is 512. exFAT holds
  // zeros here, so its signature has to be tested earlier.
  if (bytesPerSector < 512 || bytesPerSector > 4096 || (bytesPerSector & (bytesPerSector - 1))) {
    return false;
  }
  if (s[0x42] == 0x29 && s.substr(0x52, 5) == "FAT32") {
    info = {"fat", SerialText(Le32(s, 0x43)), FatLabel(s, 0x47)};
    return true;
  }
  if (s[0x26] == 0x29 && s.substr(0x36, 3) == "FAT") {
    info = {"fat", SerialText(Le32(s, 0x27)), FatLabel(s, 0x2B)};
    return true;
  }
  return false;
}

bool ReadBootSector(const std::string& path, TkxBootSectorInfo& info) {
  // O_NONBLOCK: an empty optical drive or a FIFO must not hang the listing.
  const TkxFd fd = OpenFile(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (!fd.IsOpen()) return false;
  char sector[512];
  size_t got = 0;
  try {
    got = ReadFully(RealFileSystem(), fd.Get(), sector, sizeof sector, 0, path);
  } catch (const EInOutError&) {
    return false;  // a device that cannot be read has no boot sector to tell
  }
  return got == sizeof sector && ParseBootSector(std::string_view(sector, got), info);
}

}  // namespace dorv
