// The search window's results as shown: the list and its columns, the status
// panels, the sorting on a background job, and the three view styles.
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTableView>

#include "engine/settings/kxMessages.h"
#include "windows/common/BackgroundJobsQt.h"
#include "windows/common/IconGridQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/search/DrawnStatusPanel.h"
#include "windows/search/SearchHitTipsQt.h"
#include "windows/search/frmMatches.h"

namespace dorv {

// The model takes the new lines first, since the column widths, the view style and the row count
// that follow all read from it. Panel 1, the total size, is not set here: SearchDone writes it
// after this returns.
void TFormMatches::ShowResults(std::shared_ptr<const TMoxLines> lines, const std::string& elapsed) {
  tips_->Clear();  // the catalogs may have changed since the last search
  model_->SetLines(std::move(lines));
  QHeaderView* header = lvMatches->horizontalHeader();
  // The arrow of an earlier sort goes with the lines it described; SortByColumn shows it again.
  header->setSortIndicatorShown(false);
  // No column shows its rows on screen cut; one made wider stays so.
  for (int c = 0; c < TSearchResultsModel::kColumnCount; ++c) {
    if (header->isSectionHidden(c)) continue;
    // Read before resizeColumnToContents, which overwrites the width.
    const int before = header->sectionSize(c);
    lvMatches->resizeColumnToContents(c);
    // The old width is the lower bound and 600 the upper, unless the column was already wider.
    // From 120, contents of 900 give 600 and contents of 80 give 120; from 700, contents of 900
    // give 700. The inner max keeps the upper bound from falling below the lower, which std::clamp
    // requires.
    header->resizeSection(c, std::clamp(header->sectionSize(c), before, std::max(before, 600)));
  }
  if (viewStyle_ != vsReport) SetViewStyle(viewStyle_);  // cells for the new names
  SetPanelText(0, GroupedNumber(model_->rowCount()));
  SetPanelText(2, QString::fromStdString(
                      FormatMessageText(context_.Messages.Text(msg::SSearchedTime), {elapsed})));
}

QString TFormMatches::PanelText(int panel) const {
  return panel >= 0 && panel < 3 ? panelText_[panel] : QString();
}

// Panels are numbered 0 to 2 and other numbers are ignored. The text is also kept in panelText_,
// so PanelText answers alike for the plain label and the two drawn panels, which must be told
// through TextsChanged that their Text is new.
void TFormMatches::SetPanelText(int panel, const QString& text) {
  if (panel < 0 || panel > 2) return;
  panelText_[panel] = text;
  if (panel == 1) {
    StatusPanel1->setText(text);
  } else {
    auto* p = static_cast<TDrawnStatusPanel*>(panel == 0 ? StatusPanel0 : StatusPanel2);
    p->Text = text;
    p->TextsChanged();
  }
}

// Sorts in one or two passes. When the column needs type names, the first pass collects their keys
// on a worker and its callback calls this method again for the sort itself.
void TFormMatches::SortByColumn(int column) {
  if (model_->rowCount() == 0 || Sorting()) return;
  auto updateIndicator = [this] {
    QHeaderView* header = lvMatches->horizontalHeader();
    header->setSortIndicatorShown(model_->Table().SortField() >= 0);
    header->setSortIndicator(model_->Table().SortField(), model_->Table().IndexOrder() == ioAscend
                                                              ? Qt::AscendingOrder
                                                              : Qt::DescendingOrder);
  };
  // The flag is used up by reading it, so it counts for one call. The second pass therefore goes
  // on to sort even if NeedsTypeNames still answers true, instead of collecting again without end.
  const bool namesReady = typeNamesReady_;
  typeNamesReady_ = false;
  if (!namesReady && model_->NeedsTypeNames(column)) {
    // Collect the extensions off this thread, name them here, then sort.
    lvMatches->viewport()->setCursor(Qt::BusyCursor);
    // The shared pointer keeps the lines alive for the worker and later tells whether the model
    // still shows the same results.
    std::shared_ptr<const TMoxLines> lines = model_->Lines();
    sortJobs_->Run([lines](std::stop_token) { return TSearchResultsModel::TypeKeysOf(*lines); },
                   [this, lines, column](std::vector<std::string> keys) {
                     lvMatches->viewport()->unsetCursor();
                     if (lines != model_->Lines()) return;  // other results meanwhile
                     model_->CacheTypeNames(keys);
                     typeNamesReady_ = true;
                     SortByColumn(column);
                   });
    return;
  }
  // Without a job nothing goes to the worker: the indicator is updated and SortFinished emitted at
  // once.
  std::shared_ptr<TSearchResultsModel::TSortJob> job = model_->StartSort(column);
  if (!job) {
    updateIndicator();
    emit SortFinished();
    return;
  }
  lvMatches->viewport()->setCursor(Qt::BusyCursor);
  sortJobs_->Run(
      [job](std::stop_token) {
        try {
          TSearchResultsModel::RunSort(*job);
        } catch (const std::exception&) {
          // An empty Table tells the window's half that the sort failed. FinishSort is then
          // skipped, and the indicator is set from the order the model's table still has.
          job->Table.reset();
        }
      },
      [this, job, updateIndicator] {
        if (job->Table) model_->FinishSort(*job);
        lvMatches->viewport()->unsetCursor();
        updateIndicator();
        emit SortFinished();
      });
}

// The report has its own widget, while large icons and the list share lvIcons and differ in its
// settings. The model is told the icon size before it is passed to IconGridSize.
void TFormMatches::SetViewStyle(TViewStyle style) {
  viewStyle_ = style;
  if (style == vsReport) {
    model_->SetLargeIcons(false);
    ViewStack->setCurrentWidget(lvMatches);
    return;
  }
  const bool large = style == vsLargeIcons;
  model_->SetLargeIcons(large);
  lvIcons->setViewMode(large ? QListView::IconMode : QListView::ListMode);
  // Large icons fill rows from left to right, the list fills columns from top to bottom; wrapping
  // starts the next row or column at the edge.
  lvIcons->setFlow(large ? QListView::LeftToRight : QListView::TopToBottom);
  lvIcons->setWrapping(true);
  lvIcons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
  lvIcons->setGridSize(IconGridSize(*model_, lvIcons->font(), large, large ? 32 : 16));
  lvIcons->setWordWrap(large);
  lvIcons->setResizeMode(QListView::Adjust);
  ViewStack->setCurrentWidget(lvIcons);
}

}  // namespace dorv
