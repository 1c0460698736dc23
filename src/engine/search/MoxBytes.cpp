/*
 * Grows a buffer as a malloc block below 256 KiB and as a mapping above it; mapped_ tells which
 * call must release it.
 */
#include "engine/search/MoxBytes.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace dorv {

namespace {

constexpr size_t kMapFrom = size_t(256) << 10;
constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

TMoxBytes::~TMoxBytes() {
  if (mapped_) {
    ::munmap(data_, capacity_);
  } else {
    std::free(data_);
  }
}

void TMoxBytes::Reallocate(size_t capacity) {
  // Callers only ask for more than capacity_, and a mapping holds at least 2 MiB, so mapped bytes
  // never reach realloc.
  if (capacity < kMapFrom) {
    void* p = std::realloc(data_, capacity);
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
    return;
  }
  capacity = RoundUp(capacity, kHugePage);
  void* p;
  if (mapped_) {
    p = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  } else {
    p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  // No member has changed yet, so after the throw the object still owns its old bytes.
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Only a hint: without huge pages the mapping works the same.
  ::madvise(p, capacity, MADV_HUGEPAGE);
  if (!mapped_) {
    if (size_ > 0) std::memcpy(p, data_, size_);
    std::free(data_);
  }
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  mapped_ = true;
}

}  // namespace dorv
