#include "windows/common/CatalogLockWaitingQt.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include "engine/store/kxCatalogFiles.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {

// On the window's thread at once (a change made there blocks it while it
// waits, so the cursor must change before), else queued to it.
template <class F>
void OnWindowThread(QStatusBar* bar, F f) {
  if (QThread::currentThread() == bar->thread()) {
    f();
  } else {
    QMetaObject::invokeMethod(bar, f, Qt::QueuedConnection);
  }
}

}  // namespace

void InstallCatalogLockWaiting(QStatusBar* statusBar, int timeoutSeconds) {
  QPointer<QStatusBar> bar(statusBar);
  TkxLockWaiting waiting = CatalogLockWaiting();
  waiting.TimeoutMs = timeoutSeconds * 1000;
  waiting.OnWait = [bar](const std::string& message) {
    if (!bar) return;
    const QString text = FromCatalogText(message);
    OnWindowThread(bar, [bar, text] {
      QApplication::setOverrideCursor(Qt::BusyCursor);
      if (!bar) return;
      bar->showMessage(text);
      // The window's thread may be the one waiting: paint the text now.
      bar->repaint();
    });
  };
  waiting.OnWaitEnd = [bar] {
    if (!bar) return;
    OnWindowThread(bar, [bar] {
      QApplication::restoreOverrideCursor();
      if (bar) bar->clearMessage();
    });
  };
  SetCatalogLockWaiting(waiting);
}

}  // namespace dorv
