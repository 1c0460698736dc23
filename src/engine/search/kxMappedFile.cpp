/*
 * Maps the start of a file read-only and steers with madvise which of its pages are resident; a
 * failed madvise is ignored, since it changes cost and not contents. Populate rounds its range
 * outward to whole pages and Drop rounds inward, sparing pages shared with a neighbour.
 */
#include "engine/search/kxMappedFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dorv {

namespace {

size_t PageSize() {
  static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

bool TkxMappedFile::Map(int fd, int64_t size) {
  Unmap();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (size < 0) size = st.st_size;
  // Reading a mapped page past the file's end raises SIGBUS, so a short file is refused here.
  if (size > st.st_size) {
    errno = EIO;
    return false;
  }
  size_ = size_t(size);
  // mmap refuses a length of zero, so an empty range succeeds with Data() null.
  if (size_ == 0) return true;
  void* data = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    size_ = 0;
    return false;
  }
  data_ = data;
  // Read-ahead would map pages no query asked for; dense walks populate
  // their windows themselves.
  ::madvise(data_, size_, MADV_RANDOM);
  return true;
}

void TkxMappedFile::Unmap() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

void TkxMappedFile::Populate(size_t from, size_t n) const {
  if (data_ == nullptr || from >= size_) return;
  const size_t start = from / PageSize() * PageSize();
  // With 4096-byte pages, from 5000 and n 100 give start 4096 and n 1004.
  n = std::min(n + (from - start), size_ - start);
#ifdef MADV_POPULATE_READ
  ::madvise(static_cast<char*>(data_) + start, n, MADV_POPULATE_READ);
#else
  (void)n;
#endif
}

void TkxMappedFile::Drop(size_t from, size_t to) const {
  if (data_ == nullptr) return;
  to = std::min(to, size_);
  // From 5000 to 13000, only 8192 to 12288 is dropped.
  const size_t start = (from + PageSize() - 1) / PageSize() * PageSize();
  const size_t end = to / PageSize() * PageSize();
  if (end > start) ::madvise(static_cast<char*>(data_) + start, end - start, MADV_DONTNEED);
}

}  // namespace dorv
