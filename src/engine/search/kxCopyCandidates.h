// The first look of duplicates and single copies over catalogs of any size.
// Holding every result line of ten million files would take gigabytes, so
// the lines stream past twice instead: the first time only a 64-bit hash of
// each file's key is kept (12 bytes a file, hashed on every core), the
// hashes are sorted on every core, and the lines whose hash another line
// shares are marked (one bit a line); the second time only the marked lines
// are looked at closely, with their exact keys, so that a hash collision
// never joins two different files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/store/kxCatalogState.h"

namespace dorv {

// The control of pass number `pass` (from 0) of `passes`: its progress is
// the share of all passes done.
TSearchControl PassControl(const TSearchControl& control, int pass, int passes);

// The committed states of the catalogs: equal stamps before the first pass
// and after the last mean that every pass read the same lines.
std::vector<TkxCatalogStateStamp> StampsOf(const std::vector<TCatalogRef>& catalogs);

class TCopyCandidates {
 public:
  // The key of a result line (false: the line has none, a folder or a file
  // below the size asked for); called on several threads at once.
  using TKeyOf = std::function<bool(std::string_view line, std::string& key)>;
  explicit TCopyCandidates(TKeyOf keyOf);
  ~TCopyCandidates();
  TCopyCandidates(const TCopyCandidates&) = delete;
  TCopyCandidates& operator=(const TCopyCandidates&) = delete;

  // The next lines of the first pass, in order.
  void Add(const TMoxLines& batch);
  // The lines added so far.
  uint32_t Lines() const { return lines_; }
  // Ends the first pass: marks every line whose hash another line shares, or
  // with mediaStarts (the first line of every media, ascending) only those
  // whose hash a line of another media shares. The hashes are freed.
  // With runFirsts, FirstOfRun answers afterwards.
  void Mark(const std::vector<uint32_t>* mediaStarts = nullptr, bool runFirsts = false);

  bool IsMarked(uint32_t line) const {
    return line < lines_ && (marks_[line >> 6] >> (line & 63)) & 1;
  }
  // Leaves RankOf and FirstOfRun meaningless.
  void Unmark(uint32_t line) { marks_[line >> 6] &= ~(uint64_t(1) << (line & 63)); }
  size_t MarkedCount() const { return marked_; }
  // The place of a marked line among the marked lines, from 0.
  uint32_t RankOf(uint32_t line) const {
    const uint64_t below = marks_[line >> 6] & ((uint64_t(1) << (line & 63)) - 1);
    return ranks_[line >> 6] + uint32_t(__builtin_popcountll(below));
  }
  // The first line of the run of equal hashes a marked line is in: a second
  // pass meets it before the others, so it can stand for the run.
  uint32_t FirstOfRun(uint32_t line) const { return firsts_[RankOf(line)]; }

  static uint64_t HashOf(std::string_view key);

 private:
  // 12 bytes, not 16: the hash in two halves keeps the array unpadded.
  struct TEntry {
    uint32_t High, Low, Line;
    uint64_t Hash() const { return uint64_t(High) << 32 | Low; }
  };
  // By the hash's top byte: the buckets sort on separate threads, and equal
  // hashes never straddle two of them. One set for each hashing thread.
  using TBuckets = std::vector<std::vector<TEntry>>;
  struct TJob {
    TMoxLines Lines;
    uint32_t First = 0;
  };
  void Hash(TBuckets& buckets);
  void Hand(bool last);

  TKeyOf keyOf_;
  uint32_t lines_ = 0;
  TJob pending_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TJob> jobs_;
  bool finished_ = false;
  std::vector<TBuckets> buckets_;
  std::vector<std::thread> threads_;
  std::vector<uint64_t> marks_;
  std::vector<uint32_t> ranks_;   // marked lines before each word of marks_
  std::vector<uint32_t> firsts_;  // by rank: the first line of the run
  size_t marked_ = 0;
};

}  // namespace dorv
