// The search window's search: run over the node's catalogs as a background
// job, its progress polled onto the gauge, its outcome shown when it ends.
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>

#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "windows/common/BackgroundJobsQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/search/frmMatches.h"

namespace dorv {

// What the search worker and the window share.
struct TSearchJobState {
  // Atomic, so the gauge can be polled without taking the mutex.
  std::atomic<int> Percent{0};
  std::mutex Mutex;
  std::string Catalog;  // the catalog being read, under Mutex
  // From here down there is no lock: the worker fills these fields and the window reads them in
  // SearchDone, not while polling.
  TSearchOutcome Outcome;
  double Seconds = 0;
  int64_t Total = 0;  // the sizes of the hits, summed on the worker
  bool Failed = false;
  std::string Error;
};

// Does nothing without a node or while a search runs. The rest is split in two: the first function
// given to Run does the searching, the second hands the finished state to SearchDone.
void TFormMatches::RunSearch() {
  if (node_ == nullptr || Searching()) return;
  SetPanelText(2, Msg(msg::SSearching) + " " + FromCatalogText(node_->GetPathName()) + "...");
  std::vector<TCatalogRef> catalogs;
  // The catalogs are listed before any job state exists, so an error here ends in a message with
  // no search begun.
  try {
    catalogs = CatalogsOf(*node_);
  } catch (const std::exception& e) {
    context_.Dialogs.Error(this, windowTitle(), QString::fromStdString(e.what()));
    return;
  }
  auto job = std::make_shared<TSearchJobState>();
  // PollProgress reads through this pointer, and SearchDone compares with it to recognise the
  // current job.
  searchJob_ = job;
  pbSearch->setValue(0);
  lvMatches->viewport()->setCursor(Qt::BusyCursor);
  // The worker gets its own copy, not a reference to the window's lists_.
  TSearchParametersLists lists = lists_;
  searchJobs_->Run(
      [job, lists = std::move(lists), catalogs = std::move(catalogs)](std::stop_token stop) {
        TSearchControl control;
        control.Progress = [&job](int percent, const std::string& catalog) {
          job->Percent.store(percent);
          std::lock_guard<std::mutex> lock(job->Mutex);
          job->Catalog = catalog;
        };
        control.StopRequested = [&stop] { return stop.stop_requested(); };
        auto start = std::chrono::steady_clock::now();
        try {
          job->Outcome = SearchCatalogs(lists, catalogs, control);
          // A million lines take a while to sum: not on the window's thread.
          job->Total = TotalResultSize(job->Outcome.Lines);
          // Catalogs searched without an index get one for the next search.
          RebuildIndexesInBackground(catalogs);
        } catch (const std::exception& e) {
          job->Failed = true;
          job->Error = e.what();
        }
        // Set after the catch, so a failed search has a time too. It covers the summing as well as
        // the search.
        job->Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      },
      [this, job] { SearchDone(job); });
  progressTimer_->start();
  UpdateButtons();
}

// The name is copied under the lock and formatted after it is released, so the worker's Progress
// waits for no more than the copy. Until the first report the name is empty and the panel keeps
// the text RunSearch set.
void TFormMatches::PollProgress() {
  if (!searchJob_) return;
  pbSearch->setValue(searchJob_->Percent.load());
  std::string catalog;
  {
    std::lock_guard<std::mutex> lock(searchJob_->Mutex);
    catalog = searchJob_->Catalog;
  }
  if (!catalog.empty()) {
    SetPanelText(2, Msg(msg::SSearching) + " " +
                        FromCatalogText(std::string(kCatalogsRootName) + "\\" + catalog) + "...");
  }
}

// This is a request: SearchCatalogs learns of it through control.StopRequested, and SearchDone
// deals with an outcome marked Stopped.
void TFormMatches::StopSearch() { searchJobs_->Stop(); }

void TFormMatches::SearchDone(std::shared_ptr<TSearchJobState> job) {
  // A job that is no longer the current one must not touch the window.
  if (job != searchJob_) return;
  progressTimer_->stop();
  // Cleared before any dialog opens, so a poll during the dialog finds no job. The job parameter
  // still holds the state.
  searchJob_.reset();
  lvMatches->viewport()->unsetCursor();
  pbSearch->setValue(100);
  const bool stopped = job->Outcome.Stopped;
  if (job->Failed) {
    // The previous results stay as they were.
    SetPanelText(2, QString());
    context_.Dialogs.Error(this, windowTitle(), FromCatalogText(job->Error));
  } else {
    auto lines = std::make_shared<TMoxLines>();
    lines->Swap(job->Outcome.Lines);
    const int64_t total = job->Total;
    const bool empty = lines->empty();
    ShowResults(std::move(lines), ElapsedText(job->Seconds));
    // A stopped search proves nothing about the catalogs it did not reach, so finding no lines is
    // reported just for one that ran to its end.
    if (empty && !stopped) {
      context_.Dialogs.Information(this, windowTitle(), Msg(msg::SNoMatchFound));
    }
    // On the first page the text is selected for typing the next search. An automatic search is
    // left out because its focus goes to the list below.
    if (PageControl1->currentIndex() == 0 && !autoSearch_) {
      edSearch->setFocus();
      edSearch->selectAll();
    }
    SetPanelText(1, Msg(msg::STotalSize) + ": " + ByteSizeText(total));
  }
  UpdateButtons();
  // The flag is cleared before SearchFinished, so slots that start another search find it off; the
  // copy serves the steps after the signal.
  const bool wasAuto = autoSearch_;
  autoSearch_ = false;
  emit SearchFinished();
  if (wasAuto) {
    // After an automatic search an empty list closes the window, but not when the search was
    // stopped. With rows, the first one becomes current.
    if (model_->rowCount() == 0 && !stopped) {
      close();
    } else if (model_->rowCount() > 0) {
      lvMatches->setFocus();
      lvMatches->setCurrentIndex(model_->index(0, 0));
    }
  }
}

}  // namespace dorv
