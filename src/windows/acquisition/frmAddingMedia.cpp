/*
 * Runs one long job on a worker thread behind a modal window, while the UI thread stays in a
 * nested event loop until the job ends. Reports pass from the worker through one mutex-guarded
 * slot, which a UI timer empties into the labels. Cancelling just raises an atomic flag, so the
 * window stays up until the work itself returns. The same mutex, with a condition variable, lets
 * the worker park the UI thread before it writes; questions to the user must be asked before that
 * point.
 */
#include "windows/acquisition/frmAddingMedia.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "engine/settings/kxMessages.h"
#include "windows/common/BackgroundJobsQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {
constexpr int kWidth = 460;
constexpr int kHeight = 196;
constexpr int kLabelIntervalMs = 100;  // ten label updates a second at most

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(x, y, w, 20);
  return label;
}
}  // namespace

TFormAddingMedia::TFormAddingMedia(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      dialogs_(dialogs),
      jobs_(new TBackgroundJobs(this)) {
  setObjectName(QStringLiteral("FormAddingMedia"));
  setFixedSize(kWidth, kHeight);
  setWindowModality(Qt::ApplicationModal);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(10, 10, 48, 48);
  Label1 = MakeLabel(this, "Label1", 68, 10, kWidth - 78);
  Label1->setWordWrap(true);
  Label1->setFixedHeight(44);
  Label2 = MakeLabel(this, "Label2", 10, 66, 120);
  lblFile = MakeLabel(this, "lblFile", 134, 66, kWidth - 144);
  // A long path must not widen the window.
  lblFile->setTextFormat(Qt::PlainText);
  Label3 = MakeLabel(this, "Label3", 10, 88, 120);
  lblFiles = MakeLabel(this, "lblFiles", 134, 88, 160);
  Label4 = MakeLabel(this, "Label4", 10, 110, 120);
  lblDirs = MakeLabel(this, "lblDirs", 134, 110, 160);
  Label5 = MakeLabel(this, "Label5", 10, 132, 120);
  lblSize = MakeLabel(this, "lblSize", 134, 132, 160);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(kWidth - 100, kHeight - 40, 88, 30);
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

  timer_ = new QTimer(this);
  timer_->setInterval(kLabelIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { ApplyLabels(); });

  ResetLabels();
  RetranslateUi();
}

TFormAddingMedia::~TFormAddingMedia() = default;

void TFormAddingMedia::RetranslateUi() {
  setWindowTitle(QStringLiteral("Adding Media..."));
  Label2->setText(QStringLiteral("Processing Dir:"));
  Label3->setText(QStringLiteral("Files Processed:"));
  Label4->setText(QStringLiteral("Dirs Processed:"));
  Label5->setText(QStringLiteral("Total Files Size:"));
  btnCancel->setText(QStringLiteral("&Cancel"));
}

void TFormAddingMedia::ResetLabels() {
  Label2->show();
  lblFile->setGeometry(134, 66, kWidth - 144, 20);
  lblFile->clear();
  lblFiles->setText(QStringLiteral("00.000"));
  lblDirs->setText(QStringLiteral("00.000"));
  lblSize->setText(QStringLiteral("0.000.000.000.000"));
}

// Overwrites a report that has not been shown yet, so reports cannot pile up: of three that arrive
// within one 100 ms tick, the last is shown.
void TFormAddingMedia::ShowProgress(const TkxScanLabels& labels) {
  std::lock_guard lock(mutex_);
  pending_ = labels;
  hasPending_ = true;
}

void TFormAddingMedia::ApplyLabels() {
  TkxScanLabels labels;
  {
    // The lock covers just the hand-over. Text conversion and widget calls come after it, so they
    // do not hold up the worker in ShowProgress.
    std::lock_guard lock(mutex_);
    if (!hasPending_) return;
    labels = std::move(pending_);
    hasPending_ = false;
  }
  QString folder = FromCatalogText(labels.CurrentFolder);
  QString files = FromCatalogText(labels.Files);
  QString dirs = FromCatalogText(labels.Folders);
  QString size = FromCatalogText(labels.Size);
  if (!labels.Stage.empty()) {
    // After the walk: its figures stay, and the stage takes the folder's
    // whole line ("Reading metadata: 3,412 of 10,000 files").
    if (labels.StageAsIs) folder = FromCatalogText(labels.Stage);
    files = lblFiles->text();
    dirs = lblDirs->text();
    size = lblSize->text();
    // Without Messages the line stays CurrentFolder; with StageAsIs it is already the Stage text.
    if (Messages != nullptr && !labels.StageAsIs) {
      const std::string done = ToCatalogText(GroupedNumber(int64_t(labels.StageDone)));
      const std::string total = ToCatalogText(GroupedNumber(int64_t(labels.StageTotal)));
      folder = FromCatalogText(FormatMessageText(
          Messages->Text(labels.ThumbnailsOnly ? msg::SMakingThumbnails : msg::SReadingMetadata),
          {done, total}));
    }
    // Needed once per run, since ResetLabels brings Label2 back. The line moves from x 134 to x 10
    // and grows from 316 to 460 - 2 * 10 = 440 pixels.
    if (!Label2->isHidden()) {
      Label2->hide();
      lblFile->setGeometry(Label2->x(), lblFile->y(), kWidth - 2 * Label2->x(), lblFile->height());
    }
  }
  if (folder == lblFile->text() && files == lblFiles->text() && dirs == lblDirs->text() &&
      size == lblSize->text())
    return;
  lblFile->setText(folder);
  lblFiles->setText(files);
  lblDirs->setText(dirs);
  lblSize->setText(size);
  // Changes at 100 and 400 ms in a run that ends at 500 ms give gaps of 100, 300 and 100, so
  // longestGap_ ends as 300; Run adds the last of them.
  const qint64 now = clock_.elapsed();
  longestGap_ = std::max(longestGap_, now - lastChange_);
  lastChange_ = now;
  ++labelChanges_;
}

// Call it from a thread other than the UI thread, because a blocking queued call to one's own
// thread deadlocks, and before WritingStarts, because a parked UI thread does not process the
// call. The lambda may refer to question and yes on this stack since the call blocks until it has
// run.
bool TFormAddingMedia::ConfirmCancel(const std::string& question) {
  bool yes = false;
  // The worker waits here while the UI thread asks.
  QMetaObject::invokeMethod(
      this,
      [this, &question, &yes] {
        yes = dialogs_.QuestionYesNo(
            this, QStringLiteral("Dorv"),
            CancelQuestion.isEmpty() ? FromCatalogText(question) : CancelQuestion);
      },
      Qt::BlockingQueuedConnection);
  return yes;
}

void TFormAddingMedia::WritingStarts() {
  // The mutex is held while the call is queued and released by the wait below, so the UI thread
  // cannot announce itself before this thread is waiting. Its own wait then frees the mutex again,
  // which lets this method return. A second call in the same run finds uiHeld_ set and returns at
  // once.
  std::unique_lock lock(mutex_);
  if (uiHeld_) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        std::unique_lock uiLock(mutex_);
        uiHeld_ = true;
        changed_.notify_all();
        changed_.wait(uiLock, [this] { return workDone_.load(); });
      },
      Qt::QueuedConnection);
  changed_.wait(lock, [this] { return uiHeld_; });
}

void TFormAddingMedia::Run(const std::function<void(IkxScanProgress&)>& work) {
  if (running_) return;
  running_ = true;
  // Cleared before Started is called, so a Cancel pressed from there still reaches the work.
  cancel_.store(false);
  workDone_.store(false);
  {
    std::lock_guard lock(mutex_);
    hasPending_ = false;
    uiHeld_ = false;
  }
  labelChanges_ = 0;
  longestGap_ = 0;
  lastChange_ = 0;
  clock_.start();
  ResetLabels();
  show();
  raise();
  if (Started) Started();

  // The window outlives the job: Run returns only once it has ended.
  std::exception_ptr error;
  // This flag, not the return of exec, says that the job is over: exec is entered again if
  // something else made it return, and skipped if the job has already ended.
  bool ended = false;
  QEventLoop loop;
  jobs_->Run(
      [this, &work](std::stop_token) {
        std::exception_ptr failure;
        try {
          work(*this);
        } catch (...) {
          failure = std::current_exception();
        }
        {
          // Storing under the mutex keeps the change from falling between the UI thread's test of
          // workDone_ and its going to sleep. Otherwise the notification could be missed and the
          // UI thread would stay parked.
          std::lock_guard lock(mutex_);
          workDone_.store(true);
        }
        changed_.notify_all();  // a held UI thread goes on
        return failure;
      },
      [&](std::exception_ptr failure) {
        error = failure;
        ended = true;
        loop.quit();
      });
  timer_->start();
  while (!ended) loop.exec();
  timer_->stop();
  ApplyLabels();  // the walk's last report
  if (labelChanges_ > 0) longestGap_ = std::max(longestGap_, clock_.elapsed() - lastChange_);
  // hide, not close: running_ is still set, so closeEvent would take a close for a Cancel and
  // refuse it.
  hide();
  running_ = false;
  // Raised last, so the window is hidden and ready for another Run even when the work failed.
  if (error) std::rethrow_exception(error);
}

void TFormAddingMedia::showEvent(QShowEvent* event) {
  // On a 1920 x 1080 area at the origin the centre is (959, 539) and the window's own is (229,
  // 97), so it moves to (730, 442).
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

// Closing the window or pressing Esc is a Cancel: the walk decides, after the
// question, whether the window goes.
void TFormAddingMedia::closeEvent(QCloseEvent* event) {
  if (running_) {
    btnCancelClick();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Esc reaches reject without passing through closeEvent, so it needs the same guard; the base call
// would hide the window while the job still runs.
void TFormAddingMedia::reject() {
  if (running_) {
    btnCancelClick();
    return;
  }
  QDialog::reject();
}

}  // namespace dorv
