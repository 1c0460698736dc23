/*
 * Finds lines whose keys occur more than once while holding hashes instead of the keys. Add
 * gathers lines into jobs, Hand queues them, and the threads started by the constructor hash them
 * into buckets of their own, so only the queue needs the lock. Mark then ends those threads,
 * merges the buckets and sets one bit per line with a shared hash; all Add calls must come before
 * it.
 */
#include "engine/search/kxCopyCandidates.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace dorv {

namespace {

// Lines hashed as one job, and jobs waiting at most: enough to keep every
// thread busy, few enough that waiting lines stay a few megabytes.
constexpr size_t kJobLines = 16384;
constexpr size_t kQueuedJobsPerThread = 2;

// hardware_concurrency may return 0 when the count is unknown; the clamp makes that one thread.
unsigned ThreadCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, 16u); }

}  // namespace

// Maps one pass's percent onto the whole job, with pass counted from 0: 50 percent of pass 1 of 2
// gives (100 + 50) / 2 = 75.
TSearchControl PassControl(const TSearchControl& control, int pass, int passes) {
  TSearchControl each = control;
  if (control.Progress) {
    // The original control is held by reference and must outlive the returned one.
    each.Progress = [&control, pass, passes](int percent, const std::string& catalog) {
      control.Progress((pass * 100 + percent) / passes, catalog);
    };
  }
  return each;
}

std::vector<TkxCatalogStateStamp> StampsOf(const std::vector<TCatalogRef>& catalogs) {
  std::vector<TkxCatalogStateStamp> stamps;
  for (const TCatalogRef& c : catalogs) stamps.push_back(StampOfState(c.BasePath));
  return stamps;
}

// Equal keys give equal hashes, so no repeat is missed, but different keys may collide: a marked
// line is a candidate and not yet a proven copy.
uint64_t TCopyCandidates::HashOf(std::string_view key) {
  return std::hash<std::string_view>()(key);
}

TCopyCandidates::TCopyCandidates(TKeyOf keyOf) : keyOf_(std::move(keyOf)) {
  const unsigned threads = ThreadCount();
  // Sized before any thread starts, since each thread keeps a reference to its element.
  buckets_.resize(threads, TBuckets(256));
  for (unsigned t = 0; t < threads; ++t) {
    threads_.emplace_back([this, t] { Hash(buckets_[t]); });
  }
}

TCopyCandidates::~TCopyCandidates() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    finished_ = true;
    // Dropping the waiting jobs lets the threads leave after the job in hand. After Mark there are
    // no threads left to join.
    jobs_.clear();
  }
  changed_.notify_all();
  for (auto& t : threads_) t.join();
}

void TCopyCandidates::Hash(TBuckets& buckets) {
  std::string key;
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return finished_ || !jobs_.empty(); });
      // An empty queue here means finished_ is set; jobs still waiting at that point are hashed
      // first.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Wakes Hand, which may be waiting for room in the queue.
    changed_.notify_all();
    for (size_t i = 0; i < job.Lines.size(); ++i) {
      if (!keyOf_(job.Lines[i], key)) continue;
      const uint64_t h = HashOf(key);
      // The top 8 bits choose one of 256 buckets, so equal hashes from different threads meet
      // under the same number. The line number is the job's first line plus the offset in it.
      buckets[h >> 56].push_back({uint32_t(h >> 32), uint32_t(h), job.First + uint32_t(i)});
    }
  }
}

void TCopyCandidates::Hand(bool last) {
  if (pending_.Lines.empty() && !last) return;
  std::unique_lock<std::mutex> guard(lock_);
  const size_t room = kQueuedJobsPerThread * threads_.size();
  changed_.wait(guard, [&] { return jobs_.size() < room; });
  if (!pending_.Lines.empty()) jobs_.push_back(std::move(pending_));
  pending_ = TJob{};
  // Add has already counted the lines just queued, so the next job starts here: after 17 batches
  // of 1000 lines, at 17000.
  pending_.First = lines_;
  if (last) finished_ = true;
  guard.unlock();
  changed_.notify_all();
}

void TCopyCandidates::Add(const TMoxLines& batch) {
  pending_.Lines.AddLines(batch);
  lines_ += uint32_t(batch.size());
  if (pending_.Lines.size() >= kJobLines) Hand(false);
}

// With mediaStarts, a run counts only if it spans two medias. With runFirsts, each marked line
// also gets the lowest line number of its run.
void TCopyCandidates::Mark(const std::vector<uint32_t>* mediaStarts, bool runFirsts) {
  Hand(true);
  for (auto& t : threads_) t.join();
  threads_.clear();

  marks_.assign((size_t(lines_) + 63) / 64, 0);
  auto mediaOf = [&](uint32_t line) {
    return size_t(std::upper_bound(mediaStarts->begin(), mediaStarts->end(), line) -
                  mediaStarts->begin());
  };
  // Bits of one word may belong to lines of two buckets: set them atomically.
  auto mark = [&](uint32_t line) {
    std::atomic_ref<uint64_t>(marks_[line >> 6])
        .fetch_or(uint64_t(1) << (line & 63), std::memory_order_relaxed);
  };
  // Threads draw bucket numbers from this counter, so each bucket is handled by one thread and
  // uneven buckets balance out.
  std::atomic<size_t> next{0}, marked{0};
  // Merged and sorted buckets stay for the second round when the runs'
  // first lines are wanted.
  std::vector<std::vector<TEntry>> sorted(runFirsts ? 256 : 0);
  auto worker = [&] {
    size_t count = 0;
    for (size_t b; (b = next.fetch_add(1)) < 256;) {
      std::vector<TEntry> bucket = std::move(buckets_[0][b]);
      for (size_t t = 1; t < buckets_.size(); ++t) {
        bucket.insert(bucket.end(), buckets_[t][b].begin(), buckets_[t][b].end());
        // Frees each part once merged, to hold down the peak memory.
        std::vector<TEntry>().swap(buckets_[t][b]);
      }
      std::sort(bucket.begin(), bucket.end(), [](const TEntry& x, const TEntry& y) {
        return x.High != y.High ? x.High < y.High : x.Low < y.Low;
      });
      size_t out = 0;
      for (size_t i = 0; i < bucket.size();) {
        size_t j = i + 1;
        while (j < bucket.size() && bucket[j].Hash() == bucket[i].Hash()) ++j;
        bool shared = j - i > 1;
        if (shared && mediaStarts) {
          const size_t first = mediaOf(bucket[i].Line);
          shared = false;
          // Comparing with the first entry is enough: if none differs from it, the whole run lies
          // in one media.
          for (size_t k = i + 1; k < j && !shared; ++k) shared = mediaOf(bucket[k].Line) != first;
        }
        if (shared) {
          for (size_t k = i; k < j; ++k) mark(bucket[k].Line);
          count += j - i;
          // Kept for the second round: the shared runs only.
          if (runFirsts) std::move(bucket.begin() + i, bucket.begin() + j, bucket.begin() + out);
          out += j - i;
        }
        i = j;
      }
      if (runFirsts) {
        bucket.resize(out);
        bucket.shrink_to_fit();
        sorted[b] = std::move(bucket);
      }
    }
    marked += count;
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works as well.
  for (unsigned t = 1; t < ThreadCount(); ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  buckets_.clear();
  marked_ = marked;

  ranks_.resize(marks_.size());
  uint32_t rank = 0;
  for (size_t w = 0; w < marks_.size(); ++w) {
    // Holds the number of marked lines before each word: words with 3 and 2 bits set get ranks 0
    // and 3. The second round's RankOf calls index firsts_, so this must be done first.
    ranks_[w] = rank;
    rank += uint32_t(__builtin_popcountll(marks_[w]));
  }
  if (!runFirsts) return;
  firsts_.assign(marked_, 0);
  // The first round left the counter past the last bucket.
  next = 0;
  auto firsts = [&] {
    for (size_t b; (b = next.fetch_add(1)) < 256;) {
      const std::vector<TEntry>& bucket = sorted[b];
      for (size_t i = 0; i < bucket.size();) {
        size_t j = i + 1;
        uint32_t first = bucket[i].Line;
        while (j < bucket.size() && bucket[j].Hash() == bucket[i].Hash()) {
          first = std::min(first, bucket[j].Line);
          ++j;
        }
        // Each line belongs to one run, so the threads write to different elements and need no
        // lock.
        for (size_t k = i; k < j; ++k) firsts_[RankOf(bucket[k].Line)] = first;
        i = j;
      }
      std::vector<TEntry>().swap(sorted[b]);
    }
  };
  pool.clear();
  for (unsigned t = 1; t < ThreadCount(); ++t) pool.emplace_back(firsts);
  firsts();
  for (auto& t : pool) t.join();
}

}  // namespace dorv
