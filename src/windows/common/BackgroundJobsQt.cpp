#include "windows/common/BackgroundJobsQt.h"

#include <algorithm>

namespace dorv {

TBackgroundJobs::TBackgroundJobs(QObject* parent) : QObject(parent) {}

TBackgroundJobs::~TBackgroundJobs() {
  Cancel();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Deliveries the worker posted before the cancel are removed with the
  // object by QObject's destructor: they never run.
}

void TBackgroundJobs::Post(TTask work, bool replace) {
  {
    std::lock_guard lock(mutex_);
    if (replace) DropAllLocked();
    waiting_.push_back(TJob{nextSeq_++, std::stop_source(), std::move(work)});
    // Started with the first job: a window that never needs one has no thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { WorkerLoop(); });
  }
  wake_.notify_one();
}

void TBackgroundJobs::DropAllLocked() {
  dropBefore_ = nextSeq_;
  if (runningJob_) running_.request_stop();
  waiting_.clear();
}

void TBackgroundJobs::Stop() {
  std::lock_guard lock(mutex_);
  if (runningJob_) running_.request_stop();
  for (TJob& job : waiting_) job.Stop.request_stop();
}

void TBackgroundJobs::Cancel() {
  std::unique_lock lock(mutex_);
  DropAllLocked();
  idle_.wait(lock, [this] { return !runningJob_; });
}

bool TBackgroundJobs::Busy() const {
  std::lock_guard lock(mutex_);
  return nextSeq_ > std::max(dropBefore_, doneUpTo_);
}

void TBackgroundJobs::WorkerLoop() {
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !waiting_.empty(); });
      if (quit_) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
      running_ = job.Stop;
      runningJob_ = true;
    }
    TDelivery delivery = job.Work(job.Stop.get_token());
    {
      std::lock_guard lock(mutex_);
      // Posted under the lock: a cancel either comes first and the result is
      // never posted, or waits until it is, and QObject's destructor or the
      // number check in Deliver drops it.
      if (job.Seq >= dropBefore_) {
        QMetaObject::invokeMethod(
            this, [this, seq = job.Seq, delivery = std::move(delivery)] { Deliver(seq, delivery); },
            Qt::QueuedConnection);
      }
      runningJob_ = false;
      running_ = std::stop_source();
    }
    idle_.notify_all();
  }
}

void TBackgroundJobs::Deliver(uint64_t seq, const TDelivery& delivery) {
  {
    std::lock_guard lock(mutex_);
    doneUpTo_ = std::max(doneUpTo_, seq + 1);
    if (seq < dropBefore_) return;
  }
  // Last: the callback may start the next job, cancel, or even destroy this
  // object with its window.
  delivery();
}

}  // namespace dorv
