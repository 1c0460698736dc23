// CRC-32 (the polynomial of zlib and PNG, reflected, 0xEDB88820), eight bytes
// a step: the name index checks every block it reads with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dorv {

// The CRC of data appended to a text whose CRC is crc (0 to start).
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace dorv
