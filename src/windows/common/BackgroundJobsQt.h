// TBackgroundJobs: a window's work off its thread. Each job runs on the
// helper's one worker thread, after the jobs before it, and its result comes
// back on the thread the helper lives on (the window's), where a callback
// shows it.
//
// The work gets a std::stop_token and never the window: it works on copies
// and shared state it holds itself, so a window that goes while a job runs
// leaves nothing behind that points at it. Destroying the helper (with the
// window it is a child or a member of) stops the job under way, waits for it
// to end and drops every result not delivered yet: no callback ever runs
// after the helper has gone.
//
// A job must not wait for the helper's thread (a blocking queued call to the
// window) while that thread may be cancelling it: Cancel and the destructor
// wait for the job, and the two would wait for each other.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace dorv {

class TBackgroundJobs : public QObject {
 public:
  explicit TBackgroundJobs(QObject* parent = nullptr);
  // Cancel, then the worker thread ends.
  ~TBackgroundJobs() override;
  TBackgroundJobs(const TBackgroundJobs&) = delete;
  TBackgroundJobs& operator=(const TBackgroundJobs&) = delete;

  // Runs work(stop) on the worker once the jobs before it have ended, then
  // done(result) (done() for a work returning void) on this object's thread,
  // unless the job was cancelled or replaced meanwhile. The work must not let
  // an exception out; it reads stop where it can end early.
  template <class Work, class Done>
  void Run(Work work, Done done) {
    Post(Task(std::move(work), std::move(done)), false);
  }
  // Run in place of every job not delivered yet: the one under way is asked
  // to stop, those waiting never start, and none of their results is shown.
  template <class Work, class Done>
  void Replace(Work work, Done done) {
    Post(Task(std::move(work), std::move(done)), true);
  }
  // Asks every job not ended to stop; their results are still delivered (a
  // search stopped by the user shows what it found so far).
  void Stop();
  // Asks every job to stop, drops every result not delivered yet, and
  // returns once no job runs any more.
  void Cancel();
  // A job has been started whose result is neither delivered nor dropped.
  // False already while done runs.
  bool Busy() const;

 private:
  // What a job hands back from the worker: its delivery on this thread.
  using TDelivery = std::function<void()>;
  using TTask = std::function<TDelivery(std::stop_token)>;
  struct TJob {
    uint64_t Seq = 0;
    std::stop_source Stop;
    TTask Work;
  };

  template <class Work, class Done>
  static TTask Task(Work work, Done done) {
    return [work = std::move(work),
            done = std::move(done)](std::stop_token stop) mutable -> TDelivery {
      using TResult = std::invoke_result_t<Work&, std::stop_token>;
      if constexpr (std::is_void_v<TResult>) {
        work(std::move(stop));
        return [done = std::move(done)]() mutable { done(); };
      } else {
        auto result = std::make_shared<TResult>(work(std::move(stop)));
        return [done = std::move(done), result]() mutable { done(std::move(*result)); };
      }
    };
  }

  void Post(TTask work, bool replace);
  // Under mutex_: every job asked to stop, those waiting and every result not
  // delivered yet dropped.
  void DropAllLocked();
  void WorkerLoop();
  void Deliver(uint64_t seq, const TDelivery& delivery);

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job waits, or quit_
  std::condition_variable idle_;  // the job under way has ended
  std::deque<TJob> waiting_;
  std::stop_source running_;  // the stop source of the job under way, when runningJob_
  bool runningJob_ = false;
  bool quit_ = false;
  uint64_t nextSeq_ = 0;     // the number the next job gets
  uint64_t dropBefore_ = 0;  // the results of jobs numbered lower are not shown
  uint64_t doneUpTo_ = 0;    // every job numbered lower is delivered or dropped
  std::thread thread_;
};

}  // namespace dorv
