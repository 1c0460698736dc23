// What a single compressed file (a .gz, .bz2, .xz, .zst or .lz4 of something
// that is not a tar) holds: libarchive reads it as one entry named "data"
// without a size, so the name and the size are taken from the compressed
// stream's own header and trailer where the format records them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorv::plugin {

// The first and last bytes of a compressed file, as far as they were read.
struct TCompressedEnds {
  std::string_view head;  // up to the first 64 KiB
  std::string_view tail;  // up to the last 64 KiB
};

// The inner name: the name stored in a gzip header (its last component),
// else `containerName` without its last extension ("notes.txt.gz" gives
// "notes.txt"; a name without extension is kept as it is).
std::string CompressedInnerName(std::string_view containerName, const TCompressedEnds& ends);

// The uncompressed size the stream records: a gzip trailer's ISIZE (the size
// modulo 4 GiB, right for every single-member file below 4 GiB), the sum of
// the sizes in an xz stream's index (when the index lies within the tail) or
// a zstd frame header's content size. Empty when the format records none
// (bzip2, lz4 as written by default).
std::optional<uint64_t> CompressedInnerSize(const TCompressedEnds& ends);

// The modification time a gzip header records (seconds since 1970), if any.
std::optional<int64_t> CompressedInnerTime(const TCompressedEnds& ends);

}  // namespace dorv::plugin
