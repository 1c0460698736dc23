/*
 * Computes 128-bit XXH3 hashes of files and of bytes in memory. HashFileContents opens the file,
 * takes its stat, streams it block by block into a hash state and takes the stat again; it gives a
 * hash only when the two agree and the byte count fits. FromDigest puts both routes into the same
 * byte order. System errors come back as text in the result, while TFd and TStateDeleter release
 * the descriptor and the state on return.
 */
#include "engine/hashes/kxContentHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace dorv {

namespace {

// Large enough that a read costs little next to hashing it, small enough
// that the block stays in the cache between the read and the hash.
constexpr size_t kReadBlock = size_t(512) << 10;

TkxContentHash FromDigest(XXH128_hash_t digest) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, digest);
  TkxContentHash hash;
  std::memcpy(hash.Bytes.data(), canonical.digest, hash.Bytes.size());
  return hash;
}

bool SameStat(const struct stat& a, const struct stat& b) {
  // The change time catches a rewrite of equal length that set the modification time back.
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_ino == b.st_ino;
}

struct TStateDeleter {
  void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string TkxContentHash::Hex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (unsigned char b : Bytes) {
    // The high half comes first: byte 0xA7 becomes "a7".
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

bool TkxContentHash::Assign(std::string_view bytes) {
  if (bytes.size() != Bytes.size()) return false;
  std::memcpy(Bytes.data(), bytes.data(), Bytes.size());
  return true;
}

TkxContentHash HashOfBytes(std::string_view bytes) {
  // The one-shot call and the unseeded streaming in HashFileContents give the same digest for the
  // same bytes, wherever the blocks are split.
  return FromDigest(XXH3_128bits(bytes.data(), bytes.size()));
}

TkxFileHash HashFileContents(const std::string& path, std::vector<char>& buffer,
                             const std::atomic<bool>* stop,
                             const std::function<void()>& afterFirstRead) {
  TkxFileHash result;
  // O_NOATIME spares the disk a write per file read, but only the file's
  // owner may ask for it.
  int raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOATIME | O_NONBLOCK);
  if (raw < 0 && errno == EPERM)
    raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (raw < 0) {
    // With O_NOFOLLOW a link at the end of the path fails with ELOOP, and a socket fails with
    // ENXIO. Other errors leave Outcome at its initial Failed.
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR || errno == ENXIO) {
      result.Outcome = TkxHashOutcome::NotRegular;
    } else {
      result.Problem = std::strerror(errno);
    }
    return result;
  }
  const TFd fd(raw);
  struct stat before {};
  if (::fstat(fd.Get(), &before) != 0) {
    result.Problem = std::strerror(errno);
    return result;
  }
  // Folders and FIFOs can be opened with these flags, so the type is checked on the open
  // descriptor.
  if (!S_ISREG(before.st_mode)) {
    result.Outcome = TkxHashOutcome::NotRegular;
    return result;
  }
  // O_NONBLOCK only kept a FIFO from holding the open; reads of a regular
  // file never block short.
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  if (buffer.empty()) buffer.resize(kReadBlock);
  const std::unique_ptr<XXH3_state_t, TStateDeleter> state(XXH3_createState());
  XXH3_128bits_reset(state.get());
  int64_t total = 0;
  bool first = true;
  for (;;) {
    // Relaxed order is enough, as the flag is only polled here and no other data is read on the
    // strength of it.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      result.Outcome = TkxHashOutcome::Stopped;
      return result;
    }
    const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
    if (n < 0) {
      // An interrupted read is tried again by way of the stop check, so a signal does not delay
      // stopping.
      if (errno == EINTR) continue;
      result.Problem = std::strerror(errno);
      return result;
    }
    if (n == 0) break;
    XXH3_128bits_update(state.get(), buffer.data(), size_t(n));
    total += n;
    if (first) {
      first = false;
      // Not run for an empty file, whose first read returns 0 and ends the loop.
      if (afterFirstRead) afterFirstRead();
    }
  }
  struct stat after {};
  if (::fstat(fd.Get(), &after) != 0) {
    result.Problem = std::strerror(errno);
    return result;
  }
  // Filled in before the comparison, so a Changed result carries the later size and time too.
  result.Size = after.st_size;
  result.ModifiedAt = after.st_mtim.tv_sec;
  if (!SameStat(before, after) || total != before.st_size) {
    result.Outcome = TkxHashOutcome::Changed;
    return result;
  }
  result.Hash = FromDigest(XXH3_128bits_digest(state.get()));
  result.Outcome = TkxHashOutcome::Hashed;
  return result;
}

}  // namespace dorv
