// CRC-32C (Castagnoli, reflected, 0x82F63B78): the name index checks every
// block it reads with it. The processor's CRC instruction computes it where
// there is one (SSE 4.2), eight bytes a step otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dorv {

// The CRC of data appended to a text whose CRC is crc (0 to start).
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace dorv
