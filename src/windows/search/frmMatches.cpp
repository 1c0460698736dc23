/*
 * Carries the search window from construction through its first showing and the keyboard to
 * closing. SetSearch only stores the node and the text; the first showEvent restores the column
 * widths, shows a collection's lines if there are some, and starts a one-shot timer whose
 * AutoSearch runs the search. Searching and sorting have separate background jobs, and whether a
 * search is running decides what Esc does. On closing, done cancels both, saves the column widths
 * to the settings and drops the lines and criteria.
 */
#include "windows/search/frmMatches.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include "engine/search/kxSearchCriteria.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "windows/common/BackgroundJobsQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/search/ResultsTableQt.h"
#include "windows/search/SearchHitActions.h"
#include "windows/search/SearchHitTipsQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

// ---- the hook to the media explorer -------------------------------------------

void ExploreSearchHit(TFormMatches& window, TkxMedia& media, const std::string& folder,
                      const std::string& name) {
  ExploreMediaFolder(window.Context(), &window, media, folder, name);
}

// ---- creation ------------------------------------------------------------------------

TFormMatches::TFormMatches(const TSearchWindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      context_(context) {
  locator_ = ContextMediaLocator(context_, ownLocator_);
  OnExplore = [this](TkxMedia& media, const std::string& folder, const std::string& name) {
    ExploreSearchHit(*this, media, folder, name);
  };
  model_ = new TSearchResultsModel(context_.Images, this);
  tips_ = std::make_unique<TSearchHitTips>();
  // Folders, and hits whose catalog or media is gone, get an empty text. FindHit fills catalog and
  // media, so they may be used only after it has returned true.
  model_->NameTip = [this](int row) {
    TkxCatalog* catalog = nullptr;
    TkxMedia* media = nullptr;
    if (model_->IsFolderAt(row) || !FindHit(row, catalog, media)) return QString();
    return tips_->TipOf(catalog->GetNativePath(), media->Name, model_->PathAt(row),
                        model_->NameAt(row));
  };
  searchJobs_ = new TBackgroundJobs(this);
  sortJobs_ = new TBackgroundJobs(this);
  startTimer_ = new QTimer(this);
  startTimer_->setObjectName(QStringLiteral("StartTimer"));
  // The timeout comes through the event loop, so the automatic search starts after showEvent has
  // returned, not inside it.
  startTimer_->setSingleShot(true);
  startTimer_->setInterval(1);
  connect(startTimer_, &QTimer::timeout, this, &TFormMatches::AutoSearch);
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(50);
  connect(progressTimer_, &QTimer::timeout, this, &TFormMatches::PollProgress);
  BuildUi();
  RetranslateUi();
  if (context_.Languages)
    context_.Languages->Register(this, QStringLiteral("TFormMatches"), [this] { RetranslateUi(); });
  resize(800, 600);
}

// The job objects are children of the window, so Qt deletes them in the base destructor, after
// lists_, tips_ and the other members are gone. Cancelling here happens while those members still
// exist.
TFormMatches::~TFormMatches() {
  searchJobs_->Cancel();
  sortJobs_->Cancel();
}

bool TFormMatches::Searching() const { return searchJobs_->Busy(); }

bool TFormMatches::Sorting() const { return sortJobs_->Busy(); }

QString TFormMatches::Msg(std::string_view name) const {
  return QString::fromStdString(context_.Messages.Text(name));
}

// ---- opening -------------------------------------------------------------------------

int TFormMatches::OpenSearch(const TSearchWindowContext& context, TkxCatalog& node,
                             const QString& text, QWidget* parent) {
  TFormMatches window(context, parent);
  window.setWindowState(Qt::WindowMaximized);
  return window.OpenSearch(node, text);
}

int TFormMatches::OpenSearch(TkxCatalog& node, const QString& text) {
  SetSearch(node, text);
  return context_.Dialogs.Exec(*this);
}

void TFormMatches::SetSearch(TkxCatalog& node, const QString& text) {
  // Only the address is kept, so the node must stay alive as long as the window can search it.
  node_ = &node;
  edSearch->setText(text);
}

void TFormMatches::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring the minimised window shows it again: the results built with
  // Add and Filter stay, so the search runs at the first showing only.
  if (searchStarted_) return;
  searchStarted_ = true;
  PageControl1->setCurrentIndex(0);
  for (int i = 0; i < 3; ++i) SetPanelText(i, QString());
  edSearch->setFocus();
  UpdateButtons();
  const auto& widths = context_.Settings.SearchExplorer.ColumnWidths;
  for (int c = 0; c < TSearchResultsModel::kColumnCount; ++c) {
    // A width of 60 saved for cModified comes up as 100; the same 60 for another column stays 60
    // unless its caption needs more.
    lvMatches->setColumnWidth(c, c == TSearchResultsModel::cModified
                                     ? std::max(widths[size_t(c)], 100)
                                     : widths[size_t(c)]);
    // A remembered width never cuts the caption (a longer one in another language).
    const int caption = lvMatches->horizontalHeader()->sectionSizeHint(c);
    if (lvMatches->columnWidth(c) < caption) lvMatches->setColumnWidth(c, caption);
  }
  // The name is written after the panels were blanked above. A hand-picked collection has an empty
  // search text, so AutoSearch then returns without replacing these lines.
  if (collectionLines_) {
    ShowResults(collectionLines_, {});
    SetPanelText(2, collectionName_);
  }
  startTimer_->start();
}

void TFormMatches::AutoSearch() {
  startTimer_->stop();
  if (edSearch->text().isEmpty()) return;
  autoSearch_ = true;
  BtnSearchClick();
  lvMatches->setFocus();
  // BtnSearchClick may refuse, for instance on a size that does not read. No search is running
  // then, so the flag must not stay set for a later one.
  if (!Searching()) autoSearch_ = false;
}

// ---- keys and closing ------------------------------------------------------------------

bool TFormMatches::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // A line edit takes Ctrl+E as "end of line"; in the criteria boxes it
    // is the window's Export, as everywhere else in the window.
    const bool typed = watched == edSearch || watched == edMinSize || watched == edMaxSize;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returning true keeps the event from the line edit, which would otherwise claim the key
    // before the shortcut of acExport gets it.
    if (typed && QKeySequence(key->keyCombination()) == acExport->shortcut()) return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool typed = watched == edSearch || watched == edMinSize || watched == edMaxSize;
    if (typed && enter) {
      const Qt::KeyboardModifiers m = key->modifiers() & ~Qt::KeypadModifier;
      // Alt wins over the others: Alt+Ctrl+Enter filters, Ctrl or Shift with Enter adds, plain
      // Enter searches. The handlers check their own buttons, so Enter does nothing while a search
      // runs.
      if (m & Qt::AltModifier) {
        BtnFilterClick();
      } else if (m & (Qt::ControlModifier | Qt::ShiftModifier)) {
        BtnAddClick();
      } else {
        BtnSearchClick();
      }
      return true;  // the Enter character itself is swallowed
    }
    if ((watched == lvMatches || watched == lvIcons) && enter) {
      ActivateRow(CurrentRow());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormMatches::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Esc ends a running search first; otherwise it closes the window.
    if (Searching()) {
      StopSearch();
    } else {
      close();
    }
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();  // no default button
    return;
  }
  QDialog::keyPressEvent(event);
}

// close() ends up here too, through QDialog's reject. The jobs are cancelled before the lines and
// criteria are dropped below, and the base call that ends the dialog comes last.
void TFormMatches::done(int result) {
  // Whatever a worker finds now is shown nowhere.
  searchJobs_->Cancel();
  sortJobs_->Cancel();
  searchJob_.reset();
  lvMatches->viewport()->unsetCursor();
  progressTimer_->stop();
  startTimer_->stop();
  autoSearch_ = false;
  auto& widths = context_.Settings.SearchExplorer.ColumnWidths;
  for (int c = 0; c < TSearchResultsModel::kColumnCount; ++c) {
    widths[size_t(c)] = lvMatches->columnWidth(c);
  }
  model_->SetLines(nullptr);
  ClearLists(lists_);
  tvFilters->clear();
  QDialog::done(result);
}

}  // namespace dorv
