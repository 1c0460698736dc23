// A growing byte buffer for TMoxLines (MoxLines.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace dorv {

// Bytes appended at the end. A small buffer lives on the heap; from 256 KiB
// on it is a mapping of its own, grown by remapping its pages and
// backed by huge pages where the system offers them: a million results are
// neither copied again at every doubling nor faulted in 4 KiB at a time.
class TMoxBytes {
 public:
  TMoxBytes() = default;
  TMoxBytes(const TMoxBytes& other) { append({other.data_, other.size_}); }
  TMoxBytes& operator=(const TMoxBytes& other) {
    if (this != &other) {
      size_ = 0;
      append({other.data_, other.size_});
    }
    return *this;
  }
  TMoxBytes(TMoxBytes&& other) noexcept { swap(other); }
  TMoxBytes& operator=(TMoxBytes&& other) noexcept {
    TMoxBytes(std::move(other)).swap(*this);
    return *this;
  }
  ~TMoxBytes();

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  void append(std::string_view part) {
    if (part.empty()) return;
    if (part.size() > capacity_ - size_) Grow(size_ + part.size());
    std::memcpy(data_ + size_, part.data(), part.size());
    size_ += part.size();
  }
  void push_back(char c) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = c;
  }
  // Appends n bytes left for the caller to fill (at the pointer returned).
  char* extend(size_t n) {
    if (n > capacity_ - size_) Grow(size_ + n);
    size_ += n;
    return data_ + size_ - n;
  }
  // Only ever shortens.
  void resize(size_t n) {
    if (n < size_) size_ = n;
  }
  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  void swap(TMoxBytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(mapped_, other.mapped_);
  }

 private:
  void Grow(size_t need) { Reallocate(std::max({need, capacity_ * 2, size_t(4096)})); }
  void Reallocate(size_t capacity);
  char* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
  bool mapped_ = false;  // data_ is a mapping of its own, not a malloc block
};

}  // namespace dorv
