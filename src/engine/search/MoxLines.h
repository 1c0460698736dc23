// A compact, append-only list of text lines: all bytes in one buffer and one
// offset per line. A million search results cost their bytes plus eight per
// line, instead of a heap block per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/MoxBytes.h"
#include "engine/store/kxStringList.h"

namespace dorv {

class TMoxLines {
 public:
  TMoxLines() : starts_{0} {}

  size_t size() const { return starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  // The line without any end-of-line; valid until the next change.
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_.data() + starts_[i], starts_[i + 1] - starts_[i]);
  }

  void Add(std::string_view line) {
    bytes_.append(line);
    starts_.push_back(bytes_.size());
  }
  // Builds a line from parts without a temporary string: call Append for
  // each part, then EndLine.
  void Append(std::string_view part) { bytes_.append(part); }
  void Append(char c) { bytes_.push_back(c); }
  void EndLine() { starts_.push_back(bytes_.size()); }

  // Appends every line of other, keeping their order.
  void AddLines(const TMoxLines& other);
  // Appends the lines rows[0], rows[1], ... of other, copying them on up to
  // `threads` threads: a gather of millions of lines is bound by memory
  // latency, which more threads hide.
  void AddRows(const TMoxLines& other, const std::vector<uint32_t>& rows, unsigned threads = 1);
  void Reserve(size_t lines, size_t bytes);
  void Clear();
  // Drops every line from the lines-th on.
  void Truncate(size_t lines) {
    if (lines >= size()) return;
    starts_.resize(lines + 1);
    bytes_.resize(starts_.back());
  }
  void Swap(TMoxLines& other) noexcept {
    bytes_.swap(other.bytes_);
    starts_.swap(other.starts_);
  }
  // Bytes held, buffers' spare capacity included.
  size_t MemoryUsed() const { return bytes_.capacity() + starts_.capacity() * sizeof(uint64_t); }

  static TMoxLines FromList(const TStringList& list);
  TStringList ToList() const;

 private:
  TMoxBytes bytes_;
  std::vector<uint64_t> starts_;  // starts_[i]..starts_[i+1] is line i
};

}  // namespace dorv
