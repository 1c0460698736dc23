// Long work off the window's thread: the work runs on a worker thread while a
// small modal window shows its progress (and offers Cancel when the work can
// stop), so the program's windows keep painting and never freeze.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

namespace dorv {

// What the work and the progress window share.
struct TWorkProgress {
  std::atomic<int> Percent{-1};  // 0..100; below 0 the bar only shows that work goes on
  std::atomic<bool> CancelRequested{false};
};

// Runs work on a worker thread and returns when it has ended, showing the
// progress window (object name "FormWorkProgress", title and text as given)
// over parent meanwhile; events are processed all the time. With cancellable,
// the window has a Cancel button (Escape and closing the window do the same)
// that sets CancelRequested; the work decides where it can stop. An exception
// of the work is raised again on the calling thread. Returns false when the
// user asked to cancel, true otherwise.
bool RunWithProgress(QWidget* parent, const QString& title, const QString& text, bool cancellable,
                     const std::function<void(TWorkProgress&)>& work);

}  // namespace dorv
