// The content hash of a file: XXH3 with 128 bits (libxxhash), read from the
// file itself in one pass, and the check that the file did not change while
// it was read.
//
// A hash is taken only of a regular file (no link is followed) whose size
// and modification and change times are the same after the last byte as
// before the first, and whose bytes read add up to that size. A file that
// changed meanwhile is reported Changed and gets no hash: it is never hashed
// wrongly. The bytes of a hash are XXH3's canonical (big-endian) form, so its
// hex text is what `xxhsum -H2` prints.
#pragma once

#include <array>
#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dorv {

struct TkxContentHash {
  std::array<unsigned char, 16> Bytes{};
  // 32 lower-case hex digits.
  std::string Hex() const;
  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  }
  // From 16 bytes; false (hash untouched) for any other length.
  bool Assign(std::string_view bytes);
  auto operator<=>(const TkxContentHash&) const = default;
};

enum class TkxHashOutcome : uint8_t {
  Hashed,
  Changed,     // the file changed while it was read
  NotRegular,  // gone, a link, a folder or a device: nothing to hash
  Failed,      // could not be opened or read (Problem tells why)
  Stopped,     // the stop flag was raised before the end
};

struct TkxFileHash {
  TkxHashOutcome Outcome = TkxHashOutcome::Failed;
  TkxContentHash Hash;
  int64_t Size = 0;        // bytes, as the file had them when it was read
  int64_t ModifiedAt = 0;  // its modification time, seconds since 1970
  std::string Problem;     // the system's words, for Failed
};

// Hashes the file at path. buffer is the reading buffer (grown to its size
// when empty, reused from call to call); stop is looked at between reads.
// afterFirstRead, when set, runs after the first block was read (tests
// change the file there).
TkxFileHash HashFileContents(const std::string& path, std::vector<char>& buffer,
                             const std::atomic<bool>* stop = nullptr,
                             const std::function<void()>& afterFirstRead = {});

// The hash of bytes in memory, as HashFileContents would take it of a file
// holding them.
TkxContentHash HashOfBytes(std::string_view bytes);

}  // namespace dorv
