/*
 * Bulk operations on lines held as one byte buffer plus offsets. The offsets start with a 0 and
 * number one more than the lines, and the appending and clearing here keep that shape. Rows are
 * gathered by fixing the offsets first, which lets threads fill separate stretches of the buffer.
 */
#include "engine/search/MoxLines.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace dorv {

void TMoxLines::AddLines(const TMoxLines& other) {
  if (other.empty()) return;
  uint64_t base = bytes_.size();
  bytes_.append({other.bytes_.data(), other.bytes_.size()});
  starts_.reserve(starts_.size() + other.size());
  // The other list's leading 0 is skipped because the last offset here already marks that spot.
  // With 10 bytes held and offsets 0, 3, 7 coming in, 13 and 17 are added.
  for (size_t i = 1; i < other.starts_.size(); ++i) starts_.push_back(base + other.starts_[i]);
}

void TMoxLines::AddRows(const TMoxLines& other, const std::vector<uint32_t>& rows,
                        unsigned threads) {
  const size_t first = size();
  starts_.reserve(starts_.size() + rows.size());
  for (uint32_t r : rows) {
    starts_.push_back(starts_.back() + (other.starts_[r + 1] - other.starts_[r]));
  }
  // Shifted back by the old byte count, so the absolute offsets in starts_ index it directly.
  char* const base = bytes_.extend(starts_.back() - bytes_.size()) - starts_[first];
  auto copy = [&](unsigned t) {
    const size_t from = rows.size() * t / threads, to = rows.size() * (t + 1) / threads;
    for (size_t i = from; i < to; ++i) {
      const uint32_t r = rows[i];
      std::memcpy(base + starts_[first + i], other.bytes_.data() + other.starts_[r],
                  other.starts_[r + 1] - other.starts_[r]);
    }
  };
  // Must come before the first copy call, which reads threads by reference to work out its share.
  threads = rows.size() < 65536 ? 1 : std::max(1u, threads);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(copy, t);
  copy(0);
  for (auto& t : pool) t.join();
}

void TMoxLines::Reserve(size_t lines, size_t bytes) {
  starts_.reserve(lines + 1);
  bytes_.reserve(bytes);
}

void TMoxLines::Clear() {
  bytes_.clear();
  starts_.assign(1, 0);
}

TMoxLines TMoxLines::FromList(const TStringList& list) {
  TMoxLines lines;
  size_t bytes = 0;
  for (const auto& s : list) bytes += s.size();
  lines.Reserve(list.size(), bytes);
  for (const auto& s : list) lines.Add(s);
  return lines;
}

TStringList TMoxLines::ToList() const {
  TStringList list;
  list.reserve(size());
  for (size_t i = 0; i < size(); ++i) list.emplace_back((*this)[i]);
  return list;
}

}  // namespace dorv
