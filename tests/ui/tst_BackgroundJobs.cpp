// The windows' background jobs: work on the worker, the result on the
// window's thread, and nothing shown once the window has gone or a newer job
// took the place of the older one.
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QtTest>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

#include "windows/common/BackgroundJobsQt.h"

using namespace dorv;

namespace {

// What the jobs of a test tell it, from the worker and from the window.
struct TLog {
  std::mutex mutex;
  std::condition_variable_any changed;
  std::set<std::string> started, stopped;
  std::set<std::string> delivered;  // the window's thread only

  void Note(std::set<std::string>& where, const std::string& name) {
    {
      std::lock_guard lock(mutex);
      where.insert(name);
    }
    changed.notify_all();
  }
  // Blocks this thread (no events are processed) until name has started.
  void AwaitStart(const std::string& name) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started.count(name) > 0; });
  }
  bool Stopped(const std::string& name) {
    std::lock_guard lock(mutex);
    return stopped.count(name) > 0;
  }
  bool Started(const std::string& name) {
    std::lock_guard lock(mutex);
    return started.count(name) > 0;
  }
};

// A job that runs until it is asked to stop and then hands back its name.
auto UntilStopped(std::shared_ptr<TLog> log, std::string name) {
  return [log, name](std::stop_token stop) {
    log->Note(log->started, name);
    std::unique_lock lock(log->mutex);
    log->changed.wait(lock, stop, [] { return false; });
    lock.unlock();
    log->Note(log->stopped, name);
    return name;
  };
}

auto AtOnce(std::shared_ptr<TLog> log, std::string name) {
  return [log, name](std::stop_token) {
    log->Note(log->started, name);
    return name;
  };
}

}  // namespace

class TestBackgroundJobs : public QObject {
  Q_OBJECT

 private slots:
  void resultArrivesOnTheWindowsThread() {
    QWidget window;
    auto* jobs = new TBackgroundJobs(&window);
    std::thread::id workedOn, shownOn;
    bool shown = false;
    jobs->Run([](std::stop_token) { return std::this_thread::get_id(); },
              [&](std::thread::id worker) {
                workedOn = worker;
                shownOn = std::this_thread::get_id();
                shown = true;
                QVERIFY(!jobs->Busy());
              });
    QVERIFY(jobs->Busy());
    QTRY_VERIFY(shown);
    QVERIFY(workedOn != std::this_thread::get_id());
    QCOMPARE(shownOn, std::this_thread::get_id());
  }

  // The window goes with a result waiting to be shown, a job under way and
  // one not started: none is shown, the one under way is stopped, and the
  // last never starts.
  void closingTheWindowWhileJobsRunShowsNothing() {
    auto log = std::make_shared<TLog>();
    auto* window = new QWidget;
    window->show();
    QPointer<QWidget> alive(window);
    auto* jobs = new TBackgroundJobs(window);
    auto show = [log, window](std::string name) {
      window->setWindowTitle(QString::fromStdString(name));  // the window must be there
      log->delivered.insert(name);
    };
    jobs->Run(AtOnce(log, "ended"), show);
    jobs->Run(UntilStopped(log, "running"), show);
    jobs->Run(AtOnce(log, "waiting"), show);
    // Jobs run in turn: "ended" has posted its result once "running" starts.
    log->AwaitStart("running");
    window->close();
    delete window;
    QVERIFY(log->Stopped("running"));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(alive.isNull());
    QVERIFY(log->delivered.empty());
    QVERIFY(!log->Started("waiting"));
  }

  void replaceStopsAndHidesTheOlderJob() {
    auto log = std::make_shared<TLog>();
    QWidget window;
    TBackgroundJobs jobs(&window);
    auto show = [log](std::string name) { log->delivered.insert(name); };
    jobs.Run(UntilStopped(log, "older"), show);
    log->AwaitStart("older");
    jobs.Replace(AtOnce(log, "newer"), show);
    QTRY_VERIFY(!jobs.Busy());
    QVERIFY(log->Stopped("older"));
    QCOMPARE(log->delivered, std::set<std::string>{"newer"});
  }

  // The user's Stop: the job ends early and what it found is still shown.
  void stopStillShowsTheResult() {
    auto log = std::make_shared<TLog>();
    QWidget window;
    TBackgroundJobs jobs(&window);
    jobs.Run(UntilStopped(log, "search"), [log](std::string name) { log->delivered.insert(name); });
    log->AwaitStart("search");
    jobs.Stop();
    QTRY_VERIFY(!jobs.Busy());
    QCOMPARE(log->delivered, std::set<std::string>{"search"});
  }

  void cancelDropsTheResultAndWaitsForTheWorker() {
    auto log = std::make_shared<TLog>();
    QWidget window;
    TBackgroundJobs jobs(&window);
    jobs.Run(UntilStopped(log, "search"), [log](std::string name) { log->delivered.insert(name); });
    log->AwaitStart("search");
    jobs.Cancel();
    QVERIFY(log->Stopped("search"));
    QVERIFY(!jobs.Busy());
    QCoreApplication::processEvents();
    QVERIFY(log->delivered.empty());
    // The helper takes new work afterwards.
    jobs.Run(AtOnce(log, "next"), [log](std::string name) { log->delivered.insert(name); });
    QTRY_COMPARE(log->delivered, std::set<std::string>{"next"});
  }
};

QTEST_MAIN(TestBackgroundJobs)
#include "tst_BackgroundJobs.moc"
