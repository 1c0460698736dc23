// The first look of duplicates and single copies over catalogs of any size.
// Holding every result line of ten million files would take gigabytes, so
// the lines stream past twice instead: the first time only a 64-bit hash of
// each file's key is kept (12 bytes a file), the hashes are sorted on every
// core, and the lines whose hash another line shares are marked (one bit a
// line); the second time only the marked lines are looked at closely, with
// their exact keys, so a hash collision never joins two different files.
// TPassTally tells whether the second pass saw the same lines as the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/search/kxCatalogSearch.h"

namespace dorv {

// The control of pass number `pass` (from 0) of `passes`: its progress is
// the share of all passes done.
TSearchControl PassControl(const TSearchControl& control, int pass, int passes);

// The lines of one pass: how many, and a checksum of their bytes.
struct TPassTally {
  uint32_t Lines = 0;
  uint64_t Checksum = 0;
  // Counts the line; returns its number in the pass.
  uint32_t Add(std::string_view line);
  bool operator==(const TPassTally&) const = default;
};

class TCopyCandidates {
 public:
  // The key of line number `line` of the first pass; lines without a key
  // (folders, files below the size asked for) are simply not added.
  void Add(uint32_t line, std::string_view key);
  // Ends the first pass: marks every line whose hash another line shares, or
  // with lineMedias (the first line of every media, ascending) only those
  // whose hash a line of another media shares. The hashes are freed.
  void Mark(size_t lineCount, const std::vector<uint32_t>* mediaStarts = nullptr);

  bool IsMarked(uint32_t line) const { return (marks_[line >> 6] >> (line & 63)) & 1; }
  void Unmark(uint32_t line) { marks_[line >> 6] &= ~(uint64_t(1) << (line & 63)); }
  size_t MarkedCount() const { return marked_; }

  static uint64_t HashOf(std::string_view key);

 private:
  // 12 bytes, not 16: the hash in two halves keeps the array unpadded.
  struct TEntry {
    uint32_t High, Low, Line;
    uint64_t Hash() const { return uint64_t(High) << 32 | Low; }
  };
  // By the hash's top byte: the buckets sort on separate threads, and equal
  // hashes never straddle two of them.
  std::vector<TEntry> buckets_[256];
  std::vector<uint64_t> marks_;
  size_t marked_ = 0;
};

}  // namespace dorv
