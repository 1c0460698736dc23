/*
 * Runs the given work on a std::thread while the calling thread sits in a nested event loop under
 * an application-modal dialog, so the call blocks its caller but not painting. The worker touches
 * no widget: it writes to the shared TWorkProgress, a timer on the calling thread copies the
 * percentage to the bar, and Cancel only raises a flag for the work to read. The worker is joined
 * before the locals it refers to go away.
 */
#include "windows/common/WorkProgressQt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <thread>

namespace dorv {

namespace {

// Escape and the window's close button cancel like the Cancel button, and do
// nothing for work that cannot stop: the window stays until the work ends.
class TProgressWindow final : public QDialog {
 public:
  TProgressWindow(QWidget* parent, TWorkProgress& progress, bool cancellable)
      : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
        progress_(progress),
        cancellable_(cancellable) {}
  // QDialog::reject is not called here, because it would hide the window while the work still
  // runs.
  void reject() override {
    if (!cancellable_) return;
    progress_.CancelRequested.store(true);
    if (Cancel) Cancel->setEnabled(false);
  }
  QPushButton* Cancel = nullptr;

 private:
  TWorkProgress& progress_;
  bool cancellable_;
};

}  // namespace

bool RunWithProgress(QWidget* parent, const QString& title, const QString& text, bool cancellable,
                     const std::function<void(TWorkProgress&)>& work) {
  TWorkProgress progress;
  TProgressWindow window(parent, progress, cancellable);
  window.setObjectName(QStringLiteral("FormWorkProgress"));
  window.setWindowTitle(title);
  window.setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel(text, &window);
  label->setObjectName(QStringLiteral("lblWork"));
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* bar = new QProgressBar(&window);
  bar->setObjectName(QStringLiteral("pbWork"));
  // An empty range makes the bar a busy indicator until a percentage of 0 or more arrives.
  bar->setRange(0, 0);
  bar->setMinimumWidth(360);
  layout->addWidget(bar);
  if (cancellable) {
    // A standard button: Qt's translations give it the chosen language's text.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &window);
    window.Cancel = buttons->button(QDialogButtonBox::Cancel);
    window.Cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
  }

  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept here and
      // read only after the join.
      failure = std::current_exception();
    }
    finished.store(true);
    // Queued, so quit runs inside exec even when posted just before it starts; a direct call at
    // that moment would be lost.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, &window, [&] {
    const int percent = progress.Percent.load();
    if (percent >= 0) {
      bar->setRange(0, 100);
      bar->setValue(percent);
    }
  });
  poll.start();
  // Shown at once: only a shown modal window keeps clicks from the others.
  window.show();
  if (!finished.load()) loop.exec();
  worker.join();
  poll.stop();
  window.hide();
  if (failure) std::rethrow_exception(failure);
  // Also false when the work ran to its end after Cancel was pressed.
  return !progress.CancelRequested.load();
}

}  // namespace dorv
