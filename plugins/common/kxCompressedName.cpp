/*
 * Recovers the name, size and time of what a gzip, xz or zstd stream holds by parsing its leading
 * and trailing bytes, without decompressing anything. The three public functions work
 * independently on the same pair of views, and each tests the magic bytes in the head before it
 * trusts a field's position. A field that lies outside the bytes given yields no value or, for the
 * name, falls back to the container's own.
 */
#include "kxCompressedName.h"

namespace dorv::plugin {

namespace {

constexpr unsigned char kGzipFlagExtra = 0x04;
constexpr unsigned char kGzipFlagName = 0x08;
constexpr size_t kGzipFixedHeader = 10;

// Requiring the whole fixed header, not just the three bytes tested, lets callers read the flags
// at byte 3 and the time at bytes 4 to 7 without a length check of their own.
bool IsGzip(std::string_view head) {
  return head.size() >= kGzipFixedHeader && static_cast<unsigned char>(head[0]) == 0x1F &&
         static_cast<unsigned char>(head[1]) == 0x8B && head[2] == 8;
}

bool IsZstd(std::string_view head) {
  return head.size() >= 5 && static_cast<unsigned char>(head[0]) == 0x28 &&
         static_cast<unsigned char>(head[1]) == 0xB5 &&
         static_cast<unsigned char>(head[2]) == 0x2F && static_cast<unsigned char>(head[3]) == 0xFD;
}

// Runs from the last byte to the first, so the first ends up lowest: 0x34 0x12 gives 0x1234. Empty
// input gives 0; the result holds at most 8 bytes.
uint64_t LittleEndian(std::string_view bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

std::string_view LastComponent(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The literal is split because "\xFD7" would be read as one longer hex escape, and its length is
// given because the magic ends in a NUL byte.
bool IsXz(std::string_view head) {
  return head.size() >= 6 && head.substr(0, 6) == std::string_view(
                                                      "\xFD"
                                                      "7zXZ\0",
                                                      6);
}

// A multibyte integer of the xz index (7 bits a byte, low first); false when
// it runs past the end or past 63 bits.
bool ReadXzNumber(std::string_view bytes, size_t& at, uint64_t& value) {
  value = 0;
  // Nine rounds of 7 bits fill 63 bits. The bytes 0x80 0x01 give 0 + (1 << 7) = 128, and `at` is
  // left on the byte after the number.
  for (int shift = 0; shift < 63; shift += 7) {
    if (at >= bytes.size()) return false;
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// The sum of the uncompressed sizes in the index of a single-stream xz file,
// found through the stream footer at the end of `tail`.
std::optional<uint64_t> XzIndexSize(std::string_view tail) {
  constexpr size_t kFooter = 12;
  if (tail.size() < kFooter || tail.substr(tail.size() - 2) != "YZ") return std::nullopt;
  const std::string_view footer = tail.substr(tail.size() - kFooter);
  // The footer stores the index size in 4-byte units minus one, so a stored 1 means 8 bytes. The
  // index ends right where the footer begins.
  const uint64_t indexSize = (LittleEndian(footer.substr(4, 4)) + 1) * 4;
  if (indexSize > tail.size() - kFooter) return std::nullopt;
  const std::string_view index = tail.substr(tail.size() - kFooter - indexSize, indexSize);
  size_t at = 0;
  uint64_t records = 0;
  if (index.empty() || index[at++] != '\0' || !ReadXzNumber(index, at, records)) {
    return std::nullopt;
  }
  uint64_t total = 0;
  // The record count comes from the file, but a false one cannot keep the loop running: each round
  // consumes at least two bytes and fails at the end of the index.
  for (uint64_t i = 0; i < records; ++i) {
    uint64_t unpadded = 0, size = 0;
    if (!ReadXzNumber(index, at, unpadded) || !ReadXzNumber(index, at, size)) return std::nullopt;
    if (__builtin_add_overflow(total, size, &total)) return std::nullopt;
  }
  return total;
}

}  // namespace

std::string CompressedInnerName(std::string_view containerName, const TCompressedEnds& ends) {
  const std::string_view head = ends.head;
  if (IsGzip(head) && (static_cast<unsigned char>(head[3]) & kGzipFlagName) != 0) {
    size_t at = kGzipFixedHeader;
    if ((static_cast<unsigned char>(head[3]) & kGzipFlagExtra) != 0) {
      if (head.size() < at + 2)
        at = head.size();
      else
        at += 2 + LittleEndian(head.substr(at, 2));
    }
    // A cut-off extra field puts `at` at the end, and one whose length reaches too far puts it
    // beyond, so this test covers both before the search for the name's NUL.
    if (at < head.size()) {
      const size_t end = head.find('\0', at);
      // A name cut off by the end of what was read is not taken.
      if (end != std::string_view::npos) {
        const std::string_view stored = LastComponent(head.substr(at, end - at));
        if (!stored.empty() && stored != "." && stored != "..") return std::string(stored);
      }
    }
  }
  std::string_view name = LastComponent(containerName);
  const size_t dot = name.rfind('.');
  // A leading dot does not start an extension, so ".gz" keeps its name instead of becoming empty.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

std::optional<uint64_t> CompressedInnerSize(const TCompressedEnds& ends) {
  if (IsGzip(ends.head) && ends.tail.size() >= 4) {
    return LittleEndian(ends.tail.substr(ends.tail.size() - 4));
  }
  if (IsXz(ends.head)) return XzIndexSize(ends.tail);
  if (IsZstd(ends.head)) {
    const auto descriptor = static_cast<unsigned char>(ends.head[4]);
    const unsigned sizeFlag = descriptor >> 6;
    const bool singleSegment = (descriptor & 0x20) != 0;
    static constexpr size_t kDictionaryBytes[] = {0, 1, 2, 4};
    static constexpr size_t kSizeBytes[] = {0, 2, 4, 8};
    // Flag 0 means a one-byte size in a single-segment frame and no recorded size otherwise.
    const size_t sizeBytes = sizeFlag == 0 ? (singleSegment ? 1 : 0) : kSizeBytes[sizeFlag];
    if (sizeBytes == 0) return std::nullopt;
    // The size follows the 4 magic bytes, the descriptor, a window byte that single-segment frames
    // omit, and the dictionary id. Descriptor 0x60 gives a 2-byte size at offset 5; 0x40 puts it
    // at 6.
    const size_t at = 5 + (singleSegment ? 0 : 1) + kDictionaryBytes[descriptor & 3];
    if (ends.head.size() < at + sizeBytes) return std::nullopt;
    uint64_t size = LittleEndian(ends.head.substr(at, sizeBytes));
    // The two-byte form is stored less 256, so a stored 0 means 256 bytes.
    if (sizeBytes == 2) size += 256;
    return size;
  }
  return std::nullopt;
}

std::optional<int64_t> CompressedInnerTime(const TCompressedEnds& ends) {
  if (!IsGzip(ends.head)) return std::nullopt;
  const uint64_t when = LittleEndian(ends.head.substr(4, 4));
  // Zero is gzip's mark for "no time recorded", not 1 January 1970.
  if (when == 0) return std::nullopt;
  return static_cast<int64_t>(when);
}

}  // namespace dorv::plugin
