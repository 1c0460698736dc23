// The windows' side of a writer waiting for another program's lock: the
// busy cursor and the waiting text, shown whether the wait happens on the
// window's thread or on a worker (an add), and gone when the wait ends.
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QtTest>
#include <future>
#include <thread>

#include "TestSupport.h"
#include "engine/store/kxCatalogFiles.h"
#include "windows/common/CatalogLockWaitingQt.h"

using namespace dorv;

class TestCatalogLockWaiting : public QObject {
  Q_OBJECT
 private slots:
  void waitOnAWorkerShowsTheTextAndTheBusyCursor();
  void aSecondWriterWaitsForTheLockAndGivesUp();
};

void TestCatalogLockWaiting::waitOnAWorkerShowsTheTextAndTheBusyCursor() {
  QMainWindow window;
  window.show();
  InstallCatalogLockWaiting(window.statusBar(), 60);
  QCOMPARE(CatalogLockWaiting().TimeoutMs, 60000);
  std::thread worker([] { CatalogLockWaiting().OnWait(kCatalogBusyMessage); });
  worker.join();
  QTRY_VERIFY(QApplication::overrideCursor() != nullptr);
  QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Waiting for another")));
  std::thread ending([] { CatalogLockWaiting().OnWaitEnd(); });
  ending.join();
  QTRY_VERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(window.statusBar()->currentMessage().isEmpty());
}

void TestCatalogLockWaiting::aSecondWriterWaitsForTheLockAndGivesUp() {
  // A real lock held by another thread; the window's thread asks for it,
  // shows the text while it waits, and gives up after the timeout.
  dorv::test::TempDir dir;
  const std::string base = dir / "C";
  for (const char* ext : {".cat", ".tre", ".dat"}) dorv::test::WriteFile(base + ext, "");
  QMainWindow window;
  window.show();
  InstallCatalogLockWaiting(window.statusBar(), 1);
  QString shown;
  TkxLockWaiting waiting = CatalogLockWaiting();
  auto show = waiting.OnWait;
  waiting.OnWait = [&](const std::string& message) {
    show(message);
    shown = window.statusBar()->currentMessage();
  };
  SetCatalogLockWaiting(waiting);
  std::promise<void> held, release;
  std::thread holder([&] {
    TkxCatalogLock lock(TkxCatalogFiles::Of(base));
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  bool gaveUp = false;
  try {
    TkxCatalogLock second(TkxCatalogFiles::Of(base));
  } catch (const std::exception&) {
    gaveUp = true;
  }
  release.set_value();
  holder.join();
  QVERIFY(gaveUp);
  QVERIFY(shown.startsWith(QStringLiteral("Waiting for another")));
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(TestCatalogLockWaiting)
#include "tst_CatalogLockWaiting.moc"
