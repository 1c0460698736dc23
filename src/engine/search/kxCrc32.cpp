/*
 * Computes the checksum with the processor's instruction or with lookup tables, chosen at run time
 * on x86-64. Both ways take and return the raw register, and Crc32 alone inverts it on entry and
 * exit, so they are interchangeable.
 */
#include "engine/search/kxCrc32.h"

#include <array>
#include <cstring>

namespace dorv {

namespace {

// Slicing by eight: table k holds the CRC of a byte followed by k zero bytes.
using TTables = std::array<std::array<uint32_t, 256>, 8>;

TTables MakeTables() {
  TTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // One step a bit, lowest first: 0x80 shifts down to 1 in seven steps, and the eighth makes it
    // 0x82F63B78.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    // Appends one more zero byte to table k - 1's entry, which needs table 0 complete.
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

const TTables& Tables() {
  static const TTables tables = MakeTables();
  return tables;
}

uint32_t SoftwareCrc(const unsigned char* p, size_t size, uint32_t crc) {
  const TTables& t = Tables();
  while (size >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= crc;  // little-endian hosts only, as the index file's numbers
    // The first byte has seven more after it in the step, hence table 7; the last has none, hence
    // table 0.
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
// Only this function is built for SSE 4.2, so HasCrcInstruction must be asked before calling it.
__attribute__((target("sse4.2"))) uint32_t HardwareCrc(const unsigned char* p, size_t size,
                                                       uint32_t crc) {
  uint64_t c = crc;
  while (size >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    c = __builtin_ia32_crc32di(c, v);
    p += 8;
    size -= 8;
  }
  uint32_t c32 = uint32_t(c);
  while (size--) c32 = __builtin_ia32_crc32qi(c32, *p++);
  return c32;
}

bool HasCrcInstruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}
#endif

}  // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (HasCrcInstruction()) return ~HardwareCrc(p, size, ~crc);
#endif
  // Inverting crc undoes the previous call's final inversion, so chained calls continue one CRC
  // and zero bytes return crc unchanged.
  return ~SoftwareCrc(p, size, ~crc);
}

}  // namespace dorv
