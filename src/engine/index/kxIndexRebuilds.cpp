/*
 * Rebuilds name indexes one after another on a single background thread. Catalogs whose index is
 * missing, stale or damaged are put in a queue shared by the whole process, and its thread is
 * started by the first of them. One mutex guards the waiting list, the path being rebuilt and the
 * ending flag, and one condition variable announces every change to both the worker and those who
 * wait for it.
 */
#include "index/kxIndexRebuilds.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "index/kxNameIndex.h"
#include "index/kxNameIndexWriter.h"

namespace dorv {

namespace {

class TRebuildQueue {
 public:
  // Drops the catalogs still waiting but lets a running rebuild finish. The lock is released
  // before the join, since Run needs it to end.
  ~TRebuildQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      waiting_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  // A path already waiting or being rebuilt is not added again.
  void Add(const std::string& basePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ending_ || basePath == current_ ||
        std::find(waiting_.begin(), waiting_.end(), basePath) != waiting_.end()) {
      return;
    }
    waiting_.push_back(basePath);
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    changed_.notify_all();
  }

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && current_.empty(); });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      if (ending_) return;
      // Set under the same lock as the pop, so Wait never sees an empty list while a catalog is
      // between the two.
      current_ = waiting_.front();
      waiting_.pop_front();
      lock.unlock();
      try {
        // Reads current_ without the lock, which works because only this thread changes it.
        RebuildNameIndex(current_);
      } catch (const std::exception&) {
        // Searched sequentially as before; the search tells what is wrong.
      }
      lock.lock();
      current_.clear();
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  std::string current_;
  bool ending_ = false;
  std::thread worker_;
};

// Built on first use and destroyed at program exit, where the destructor ends the thread.
TRebuildQueue& Queue() {
  static TRebuildQueue queue;
  return queue;
}

}  // namespace

void RebuildIndexesInBackground(const std::vector<TCatalogRef>& catalogs) {
  if (!NameIndexesEnabled()) return;
  for (const TCatalogRef& c : catalogs) {
    const TIndexState state = NameIndexState(c.BasePath);
    if (state == TIndexState::Missing || state == TIndexState::Stale ||
        state == TIndexState::Damaged) {
      Queue().Add(c.BasePath);
    }
  }
}

// Returns at once if nothing was queued. Failed rebuilds count as finished too.
void WaitForBackgroundRebuilds() { Queue().Wait(); }

}  // namespace dorv
