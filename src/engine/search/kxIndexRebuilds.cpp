#include "engine/search/kxIndexRebuilds.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "engine/search/kxNameIndex.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogHooks.h"

namespace dorv {

namespace {

bool NeedsRebuild(const std::string& basePath) {
  const TIndexState state = NameIndexState(basePath);
  return state == TIndexState::Missing || state == TIndexState::Stale ||
         state == TIndexState::Damaged;
}

class TRebuildQueue {
 public:
  // Rebuilds can be under way only once the queue exists: from then on the
  // store settles them before it moves or deletes catalog files (Settle).
  TRebuildQueue() {
    SetCatalogsLeavingHook([this](const std::string& path) { Settle(path); });
  }
  ~TRebuildQueue() {
    SetCatalogsLeavingHook(nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      waiting_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void Add(const std::string& basePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One under way may have read the catalog before the change that queues
    // it again: it waits its turn rather than being dropped.
    if (ending_ || std::find(waiting_.begin(), waiting_.end(), basePath) != waiting_.end()) {
      return;
    }
    waiting_.push_back(basePath);
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    changed_.notify_all();
  }

  void Settle(const std::string& path) {
    // The catalog of that base path, or every catalog in that folder.
    const auto within = [&](const std::string& basePath) {
      return basePath == path || basePath.rfind(path + '/', 0) == 0;
    };
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), within), waiting_.end());
    changed_.wait(lock, [&] { return !within(current_); });
  }

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && current_.empty(); });
  }

 private:
  void Run() {
    WaitQuietlyForLocksInThisThread();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      if (ending_) return;
      current_ = waiting_.front();
      waiting_.pop_front();
      lock.unlock();
      try {
        if (NeedsRebuild(current_)) RebuildNameIndex(current_);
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

TRebuildQueue& Queue() {
  static TRebuildQueue queue;
  return queue;
}

}  // namespace

void RebuildIndexesInBackground(const std::vector<TCatalogRef>& catalogs) {
  if (!NameIndexesEnabled()) return;
  for (const TCatalogRef& c : catalogs) {
    if (NeedsRebuild(c.BasePath)) Queue().Add(c.BasePath);
  }
}

void RefreshIndexInBackground(const std::string& basePath) {
  if (NameIndexesEnabled()) Queue().Add(basePath);
}

void WaitForBackgroundRebuilds() { Queue().Wait(); }

}  // namespace dorv
