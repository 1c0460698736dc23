// Writes small ZIP archives byte by byte, so tests and benchmarks can state
// exactly what a header holds: names no archiver would write, DOS times at
// the edge of the range, and sizes far larger than the data (a ZIP64 extra
// field stating 4 GiB + 1 over a two-byte deflate stream).
//
// Layout: per entry a local header (signature 0x04034b50) and its data; the
// central directory (0x02014b50 per entry); for more than 65,535 entries a
// ZIP64 end record (0x06064b50) and locator (0x07064b50); the end record
// (0x06054b50). All numbers little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dorv::test {

struct TZipEntry {
  std::string name;         // stored as given ('/' separators, folders end in '/')
  uint16_t dosDate = 0x21;  // 1 January 1980
  uint16_t dosTime = 0;
  bool folder = false;
  std::string data;          // stored uncompressed
  uint64_t claimedSize = 0;  // when not 0: deflated, this unpacked size, ZIP64 extra
  bool utf8 = false;         // general-purpose flag bit 11
};

inline uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
inline uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

inline uint32_t Crc32(const std::string& data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

class TZipBuilder {
 public:
  void Add(const TZipEntry& entry) { entries_.push_back(entry); }

  std::string Bytes() const {
    std::string out;
    std::string central;
    for (const TZipEntry& e : entries_) {
      const bool big = e.claimedSize != 0;
      // An empty raw deflate stream: the data of the "huge" entry.
      const std::string data = big ? std::string("\x03\x00", 2) : e.data;
      const uint32_t crc = big ? 0 : Crc32(data);
      const uint16_t flags = e.utf8 ? 0x0800 : 0;
      const uint16_t method = big ? 8 : 0;
      const uint16_t needed = big ? 45 : 20;
      const uint32_t mode = e.folder ? 040755 : 0100644;
      const uint32_t external = (mode << 16) | (e.folder ? 0x10 : 0);
      const uint64_t offset = out.size();

      std::string extra;
      if (big) {
        Put16(extra, 0x0001);
        Put16(extra, 16);
        Put64(extra, e.claimedSize);
        Put64(extra, data.size());
      }
      Put32(out, 0x04034b50);
      Put16(out, needed);
      Put16(out, flags);
      Put16(out, method);
      Put16(out, e.dosTime);
      Put16(out, e.dosDate);
      Put32(out, crc);
      Put32(out, big ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
      Put32(out, big ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
      Put16(out, static_cast<uint16_t>(e.name.size()));
      Put16(out, static_cast<uint16_t>(extra.size()));
      out += e.name;
      out += extra;
      out += data;

      Put32(central, 0x02014b50);
      Put16(central, 0x031E);  // made on Unix: the external attributes hold the mode
      Put16(central, needed);
      Put16(central, flags);
      Put16(central, method);
      Put16(central, e.dosTime);
      Put16(central, e.dosDate);
      Put32(central, crc);
      Put32(central, big ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
      Put32(central, big ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
      Put16(central, static_cast<uint16_t>(e.name.size()));
      Put16(central, static_cast<uint16_t>(extra.size()));
      Put16(central, 0);  // comment
      Put16(central, 0);  // disk
      Put16(central, 0);  // internal attributes
      Put32(central, external);
      Put32(central, static_cast<uint32_t>(offset));
      central += e.name;
      central += extra;
    }
    const uint64_t centralOffset = out.size();
    out += central;
    const uint64_t count = entries_.size();
    if (count > 0xFFFF) {
      const uint64_t zip64End = out.size();
      Put32(out, 0x06064b50);
      Put64(out, 44);
      Put16(out, 0x031E);
      Put16(out, 45);
      Put32(out, 0);
      Put32(out, 0);
      Put64(out, count);
      Put64(out, count);
      Put64(out, central.size());
      Put64(out, centralOffset);
      Put32(out, 0x07064b50);
      Put32(out, 0);
      Put64(out, zip64End);
      Put32(out, 1);
    }
    const uint16_t shortCount = count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, shortCount);
    Put16(out, shortCount);
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, static_cast<uint32_t>(centralOffset));
    Put16(out, 0);
    return out;
  }

 private:
  static void Put16(std::string& s, uint64_t v) {
    for (int i = 0; i < 2; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  static void Put32(std::string& s, uint64_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  static void Put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  }

  std::vector<TZipEntry> entries_;
};

}  // namespace dorv::test
