// TFormAddingMedia ("Adding Media..."): the progress window of one add. It
// runs the walk as a background job and is the walk's IkxScanProgress: the
// worker hands it the four label texts, the window shows the latest ones ten
// times a second on the UI thread, and the question asked when the user
// presses Cancel is asked on the UI thread while the worker waits for the
// answer.
//
// While it is shown the window is application-modal: no other window of the
// program takes input, so nothing can start a second add or select another
// catalog until the walk has ended.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/acquisition/kxScanProgress.h"

class QLabel;
class QPushButton;
class QTimer;

namespace dorv {

class IDialogs;
class TBackgroundJobs;
class TkxMessages;

class TFormAddingMedia : public QDialog, public IkxScanProgress {
  Q_OBJECT

 public:
  // dialogs must outlive the window.
  explicit TFormAddingMedia(IDialogs& dialogs, QWidget* parent = nullptr);
  ~TFormAddingMedia() override;

  // Clears the cancel flag, shows the window, runs work(*this) on a worker
  // thread while the UI thread keeps processing events, closes the window and
  // returns when work has ended. An exception work raised is raised again
  // here, on the UI thread.
  void Run(const std::function<void(IkxScanProgress&)>& work);
  bool Running() const { return running_; }

  // Called on the UI thread once the window is shown and before the worker
  // starts (tests press Cancel from here).
  std::function<void()> Started;

  // How often the four labels changed during the last Run, and the longest
  // time between two changes (from the start to the first change, and from
  // the last change to the end, included), in milliseconds.
  int LabelChanges() const { return labelChanges_; }
  qint64 LongestLabelGap() const { return longestGap_; }

  // IkxScanProgress: called from the worker thread.
  void ShowProgress(const TkxScanLabels& labels) override;
  bool CancelRequested() override { return cancel_.load(); }
  void ClearCancel() override { cancel_.store(false); }
  bool ConfirmCancel(const std::string& question) override;
  // The cancel question in the chosen language; empty asks the walk's own.
  QString CancelQuestion;
  // The texts of the chosen language for the stages after the walk; null
  // shows the engine's English line.
  const TkxMessages* Messages = nullptr;
  // Returns once the UI thread has stopped handling events, and the UI
  // thread stays stopped until the work has ended. No window can then point
  // the engine objects at the catalog (which would take back an add it finds
  // in the middle of its writes) before the add has committed.
  void WritingStarts() override;

  QLabel* Image1;
  QLabel* Label1;  // "Adding Media DISK1 to catalog Catalogs\Home..."
  QLabel* Label2;  // "Processing Dir:"
  QLabel* lblFile;
  QLabel* Label3;  // "Files Processed:"
  QLabel* lblFiles;
  QLabel* Label4;  // "Dirs Processed:"
  QLabel* lblDirs;
  QLabel* Label5;  // "Total Files Size:"
  QLabel* lblSize;
  QPushButton* btnCancel;

  void RetranslateUi();
  // The Cancel button: sets the flag the walk reads after every folder.
  void btnCancelClick() { cancel_.store(true); }
  // Puts the initial texts back into the four labels.
  void ResetLabels();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // Shows the latest labels the worker handed over, if any (UI thread).
  void ApplyLabels();

  IDialogs& dialogs_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> workDone_{false};
  bool running_ = false;
  QTimer* timer_;
  TBackgroundJobs* jobs_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool uiHeld_ = false;
  TkxScanLabels pending_;
  bool hasPending_ = false;

  QElapsedTimer clock_;
  qint64 lastChange_ = 0;
  int labelChanges_ = 0;
  qint64 longestGap_ = 0;
};

}  // namespace dorv
