#include "engine/search/kxCopyCandidates.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace dorv {

uint32_t TPassTally::Add(std::string_view line) {
  Checksum = Checksum * 0x9E3779B97F4A7C15ull + std::hash<std::string_view>()(line);
  return Lines++;
}

TSearchControl PassControl(const TSearchControl& control, int pass, int passes) {
  TSearchControl each = control;
  if (control.Progress) {
    each.Progress = [&control, pass, passes](int percent, const std::string& catalog) {
      control.Progress((pass * 100 + percent) / passes, catalog);
    };
  }
  return each;
}

uint64_t TCopyCandidates::HashOf(std::string_view key) {
  return std::hash<std::string_view>()(key);
}

void TCopyCandidates::Add(uint32_t line, std::string_view key) {
  const uint64_t h = HashOf(key);
  buckets_[h >> 56].push_back({uint32_t(h >> 32), uint32_t(h), line});
}

void TCopyCandidates::Mark(size_t lineCount, const std::vector<uint32_t>* mediaStarts) {
  marks_.assign((lineCount + 63) / 64, 0);
  auto mediaOf = [&](uint32_t line) {
    return size_t(std::upper_bound(mediaStarts->begin(), mediaStarts->end(), line) -
                  mediaStarts->begin());
  };
  std::atomic<size_t> next{0}, marked{0};
  // Bits of one word may belong to lines of two buckets: set them atomically.
  auto mark = [&](uint32_t line) {
    std::atomic_ref<uint64_t>(marks_[line >> 6]).fetch_or(uint64_t(1) << (line & 63),
                                                          std::memory_order_relaxed);
  };
  auto worker = [&] {
    size_t count = 0;
    for (size_t b; (b = next.fetch_add(1)) < 256;) {
      std::vector<TEntry>& bucket = buckets_[b];
      std::sort(bucket.begin(), bucket.end(), [](const TEntry& x, const TEntry& y) {
        return x.High != y.High ? x.High < y.High : x.Low < y.Low;
      });
      for (size_t i = 0; i < bucket.size();) {
        size_t j = i + 1;
        while (j < bucket.size() && bucket[j].Hash() == bucket[i].Hash()) ++j;
        bool shared = j - i > 1;
        if (shared && mediaStarts) {
          const size_t first = mediaOf(bucket[i].Line);
          shared = false;
          for (size_t k = i + 1; k < j && !shared; ++k) shared = mediaOf(bucket[k].Line) != first;
        }
        if (shared) {
          for (size_t k = i; k < j; ++k) mark(bucket[k].Line);
          count += j - i;
        }
        i = j;
      }
      std::vector<TEntry>().swap(bucket);
    }
    marked += count;
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  marked_ = marked;
}

}  // namespace dorv
