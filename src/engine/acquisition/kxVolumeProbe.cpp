/*
 * Asks libblkid for the type, UUID and label of the file system at a path. Without a type the
 * probe counts as failed, while a missing UUID or label just stays empty. Labels of FAT types then
 * go through iconv, since their bytes depend on a code page.
 */
#include "engine/acquisition/kxVolumeProbe.h"

#include <blkid/blkid.h>
#include <iconv.h>

#include <memory>

namespace dorv {

namespace {

std::string ProbeValue(blkid_probe probe, const char* name) {
  const char* data = nullptr;
  size_t size = 0;
  // A value the probe did not find comes back as an empty string, the same as one that is empty.
  if (blkid_probe_lookup_value(probe, name, &data, &size) != 0 || data == nullptr) return {};
  // Sizes count the terminating NUL.
  std::string value(data, size);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool IsFatType(std::string_view type) {
  return type == "vfat" || type == "msdos" || type == "fat" || type == "umsdos";
}

std::string DecodeOemText(std::string_view bytes, const std::string& codePage) {
  // Bytes below 0x80 are kept as they are, so a plain label needs no iconv descriptor.
  if (IsAscii(bytes)) return std::string(bytes);
  iconv_t cd = ::iconv_open("UTF-8", codePage.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
  std::string out;
  // One byte at a time: an 8-bit code page has no sequences, and a byte it
  // leaves unmapped is then replaced alone.
  for (char byte : bytes) {
    char in = byte;
    // Room for the UTF-8 form of one input byte: in CP850, 0x81 becomes the two bytes C3 BC.
    char buf[8];
    char* src = &in;
    size_t srcLeft = 1;
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    // After a failure the call with null arguments puts the descriptor back in its initial state,
    // so the next byte starts afresh.
    if (::iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
      out += '_';
    } else {
      out.append(buf, sizeof buf - dstLeft);
    }
  }
  ::iconv_close(cd);
  return out;
}

bool ProbeVolumeIdentity(const std::string& path, const std::string& oemCodePage,
                         TkxVolumeIdentity& identity) {
  std::unique_ptr<blkid_struct_probe, decltype(&blkid_free_probe)> probe(
      blkid_new_probe_from_filename(path.c_str()), blkid_free_probe);
  if (!probe) return false;
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(),
                                    BLKID_SUBLKS_TYPE | BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
  // Partition tables are not asked for: a volume is read, not a whole disk.
  blkid_probe_enable_partitions(probe.get(), 0);
  // Anything but 0 ends here: nothing found, an error, or several conflicting signatures.
  if (blkid_do_safeprobe(probe.get()) != 0) return false;
  identity.Type = ProbeValue(probe.get(), "TYPE");
  if (identity.Type.empty()) return false;
  identity.Uuid = ProbeValue(probe.get(), "UUID");
  identity.Label = ProbeValue(probe.get(), "LABEL");
  if (IsFatType(identity.Type)) identity.Label = DecodeOemText(identity.Label, oemCodePage);
  return true;
}

}  // namespace dorv
