#include "engine/search/MoxLines.h"

namespace dorv {

void TMoxLines::AddLines(const TMoxLines& other) {
  if (other.empty()) return;
  uint64_t base = bytes_.size();
  bytes_.append({other.bytes_.data(), other.bytes_.size()});
  starts_.reserve(starts_.size() + other.size());
  for (size_t i = 1; i < other.starts_.size(); ++i) starts_.push_back(base + other.starts_[i]);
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
