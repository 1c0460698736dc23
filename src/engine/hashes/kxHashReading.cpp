/*
 * Reads many files with a pool of threads and hands their hashes to the calling thread in batches.
 * ReadHashes sorts the file indexes into device queues, and each worker takes an index from a
 * queue with a free place, hashes the file without the lock and puts the result in a pending list.
 * The calling thread meanwhile empties that list, runs the callbacks and sets the stop flag on
 * cancel or on a failed batch. One mutex guards the queues, the pending list and the worker
 * counts. The workers are joined before the last batch is delivered and before a failure is
 * raised.
 */
#include "engine/hashes/kxHashReading.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "engine/hashes/kxRotatingDevices.h"
#include "engine/store/kxDisplayText.h"

namespace dorv {

namespace {

using TClock = std::chrono::steady_clock;

// The files of one device and how many of them may be read at once.
struct TDeviceQueue {
  // Indexes into paths, taken from the front, so the files of a queue are started in list order.
  std::deque<size_t> Waiting;
  unsigned Reading = 0;
  unsigned Limit = 1;
};

// Rounds to whole seconds before choosing the unit, so 59.6 gives "1 min 0 s" and not "60 s". From
// an hour on the seconds are left out: 5430 gives "1 h 30 min".
std::string DurationText(double seconds) {
  const int64_t s = int64_t(seconds + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

}  // namespace

// Extrapolates the mean rate since the start: 100 of 300 bytes in 2 s make 50 bytes a second, so 4
// s are left. In the first half second, or before any bytes are done, the answer is -1, which also
// keeps the division from a zero rate.
double TkxHashProgress::SecondsLeft() const {
  if (DoneBytes <= 0 || Seconds <= 0.5) return -1;
  const double rate = double(DoneBytes) / Seconds;
  return double(std::max<int64_t>(0, TotalBytes - DoneBytes)) / rate;
}

std::string HashProgressText(const TkxHashProgress& p) {
  std::string text = "Hashing: " + FormatByteSize(p.DoneBytes) + " of " +
                     FormatByteSize(p.TotalBytes) + " (" +
                     GroupThousands(std::to_string(p.DoneFiles)) + " of " +
                     GroupThousands(std::to_string(p.TotalFiles)) + " files)";
  const double left = p.SecondsLeft();
  if (left >= 0) text += ", " + DurationText(left) + " left";
  return text;
}

TkxHashReadSummary ReadHashes(const std::vector<std::string>& paths,
                              const std::vector<int64_t>& sizes,
                              const TkxHashReadOptions& options) {
  const size_t total = paths.size();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned parallel = options.Threads > 0 ? options.Threads : cores;

  // The device of each file decides its queue; a file that cannot be looked
  // at goes to the parallel one and is told apart when read.
  std::map<dev_t, TDeviceQueue> devices;
  // Remembers the answer for each device, so IsRotatingDevice is asked once per device and not
  // once per file.
  std::map<dev_t, bool> rotating;
  constexpr dev_t kUnknown = dev_t(-1);
  for (size_t i = 0; i < total; ++i) {
    struct stat st {};
    dev_t dev = kUnknown;
    if (::lstat(paths[i].c_str(), &st) == 0) dev = st.st_dev;
    auto known = rotating.find(dev);
    if (known == rotating.end()) {
      known = rotating.emplace(dev, dev != kUnknown && IsRotatingDevice(dev)).first;
    }
    // Each rotating disk has a queue of its own with one place. All other files share the kUnknown
    // queue, so its limit holds for them together and not per device.
    TDeviceQueue& queue = devices[known->second ? dev : kUnknown];
    queue.Limit = known->second ? 1 : parallel;
    queue.Waiting.push_back(i);
  }
  // As many threads as can read at once: two rotating disks and 500 other files with 8 parallel
  // readers make 1 + 1 + 8 = 10. An empty list still gets one worker, which ends at once.
  unsigned workers = 0;
  for (const auto& [dev, queue] : devices) {
    workers += unsigned(std::min<size_t>(queue.Limit, queue.Waiting.size()));
  }
  workers = std::max(1u, workers);

  int64_t totalBytes = 0;
  for (int64_t s : sizes) totalBytes += std::max<int64_t>(0, s);

  std::mutex mutex;
  std::condition_variable changed;  // a queue freed a place, or results came
  std::vector<TkxHashedFile> pending;
  int64_t pendingBytes = 0;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> doneBytes{0};
  std::atomic<size_t> doneFiles{0};
  // Files not yet taken by a worker, so it reaches 0 while the last ones are still being read.
  size_t left = total;
  unsigned running = workers;

  auto work = [&] {
    std::vector<char> buffer;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (stop.load() || left == 0) break;
      TDeviceQueue* from = nullptr;
      for (auto& [dev, queue] : devices) {
        if (!queue.Waiting.empty() && queue.Reading < queue.Limit) {
          from = &queue;
          break;
        }
      }
      // Files wait but their queues are full, so at least one other worker is reading. It notifies
      // when it is done, which wakes this one to look again.
      if (from == nullptr) {
        changed.wait(lock);
        continue;
      }
      const size_t i = from->Waiting.front();
      from->Waiting.pop_front();
      ++from->Reading;
      --left;
      // The reading runs unlocked, otherwise the workers would take turns. The pointer to the
      // queue stays valid because no entry is added to or removed from the map once the threads
      // run.
      lock.unlock();
      std::function<void()> hook;
      if (options.AfterFirstRead) hook = [&] { options.AfterFirstRead(paths[i]); };
      TkxHashedFile file{i, HashFileContents(paths[i], buffer, &stop, hook)};
      lock.lock();
      --from->Reading;
      if (file.Result.Outcome != TkxHashOutcome::Stopped) {
        // Progress counts the expected size, whatever the outcome, so that DoneBytes adds up to
        // TotalBytes. The batch limit below counts the size the reading reported.
        doneBytes += std::max<int64_t>(0, sizes[i]);
        ++doneFiles;
        pendingBytes += std::max<int64_t>(0, file.Result.Size);
        pending.push_back(std::move(file));
      }
      changed.notify_all();
    }
    // Done under the lock as the worker's last step. The calling thread leaves its loop when this
    // reaches 0.
    --running;
    changed.notify_all();
  };

  const TClock::time_point start = TClock::now();
  auto progressNow = [&] {
    TkxHashProgress p;
    p.DoneBytes = doneBytes.load();
    p.TotalBytes = totalBytes;
    p.DoneFiles = doneFiles.load();
    p.TotalFiles = total;
    p.Seconds = std::chrono::duration<double>(TClock::now() - start).count();
    return p;
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < workers; ++t) pool.emplace_back(work);

  TkxHashReadSummary summary;
  TClock::time_point lastBatch = start;
  std::vector<TkxHashedFile> batch;
  // A batch that cannot be taken (the store fails) stops the readers; the
  // failure is raised once they have ended.
  std::exception_ptr failure;
  auto deliver = [&] {
    // After a failure later batches are dropped, so Batch is not called again.
    if (!batch.empty() && options.Batch && !failure) {
      try {
        options.Batch(batch);
      } catch (...) {
        failure = std::current_exception();
        stop.store(true);
        changed.notify_all();
      }
    }
    batch.clear();
    lastBatch = TClock::now();
  };
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      // The timeout lets progress and cancel be served even while large files keep every worker
      // busy.
      changed.wait_for(lock, std::chrono::milliseconds(100));
      const bool full = pending.size() >= options.BatchFiles ||
                        pendingBytes >= options.BatchBytes ||
                        TClock::now() - lastBatch >= std::chrono::seconds(1);
      if (full && !pending.empty()) {
        batch.swap(pending);
        pending.clear();
        pendingBytes = 0;
      }
      lock.unlock();
      // The store is written outside the lock: the readers go on meanwhile.
      if (!batch.empty()) deliver();
      if (options.Progress) options.Progress(progressNow());
      if (!summary.Cancelled && options.Cancel && options.Cancel()) {
        // Files finished before the stop are still delivered. Once this is set, Cancel is not
        // asked again.
        summary.Cancelled = true;
        stop.store(true);
        changed.notify_all();
      }
      lock.lock();
    }
    // Takes what came in after the last delivery, whatever its size. It is delivered after the
    // join.
    batch.swap(pending);
  }
  for (std::thread& t : pool) t.join();
  deliver();
  if (failure) std::rethrow_exception(failure);
  const TkxHashProgress last = progressNow();
  if (options.Progress) options.Progress(last);
  summary.Files = last.DoneFiles;
  summary.Bytes = last.DoneBytes;
  summary.Seconds = last.Seconds;
  return summary;
}

}  // namespace dorv
