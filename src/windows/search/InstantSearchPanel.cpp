/*
 * Answers each text typed into the main window's search box with a short table of hits. Search
 * turns the text into a background job and numbers it; the job fills a TAnswer, and Show puts that
 * into the model and the status line if the number is still the latest. Texts that cannot be
 * searched are answered at once, without a job. Activating a row goes through ExploreRow, which
 * finds the media again by name and opens the explorer on it.
 */
#include "windows/search/InstantSearchPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "engine/search/kxIndexedSearch.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/settings/kxMessages.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/common/BackgroundJobsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/frmMain.h"
#include "windows/search/ResultsTableQt.h"
#include "windows/search/SearchHitActions.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

namespace {

// Shorter words than an index's trigram narrow nothing: every catalog would be
// "unindexed" for them.
bool NarrowsAnything(const std::string& text) {
  // Counts the bytes since the last space or wildcard. "ab cd" never gets past 2 and is refused,
  // while "ab*cde" reaches 3 and is accepted.
  size_t run = 0;
  for (char c : text) {
    if (c == ' ' || c == '*' || c == '?') {
      run = 0;
    } else if (++run >= 3) {
      return true;
    }
  }
  return false;
}

}  // namespace

// What the job hands to Show: the outcome, or the text of the exception that ended the search, in
// which case Error is not empty and Outcome is not used.
struct TInstantSearchPanel::TAnswer {
  TIndexedOutcome Outcome;
  std::string Error;
};

TInstantSearchPanel::TInstantSearchPanel(const TSearchWindowContext& context, TkxCatalog& root,
                                         QWidget* parent)
    : QWidget(parent), context_(context), root_(root), jobs_(new TBackgroundJobs(this)) {
  setObjectName(QStringLiteral("InstantSearch"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  model_ = new TSearchResultsModel(context_.Images, this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("lvInstant"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  // Hits go out as the real files while their media is mounted, else as text.
  locator_ = ContextMediaLocator(context_, ownLocator_);
  view_->setDragEnabled(true);
  view_->setDragDropMode(QAbstractItemView::DragOnly);
  // Called when a drag starts, so it reads the model as it is then and relies on locator_ having
  // been set above.
  model_->DragData = [this](const QModelIndexList& indexes) -> QMimeData* {
    std::vector<TSearchHit> hits;
    for (const QModelIndex& index : indexes) {
      // A selected row arrives as one index per column; taking only column 0 gives each row one
      // hit.
      if (index.column() != 0) continue;
      const int row = index.row();
      hits.push_back({model_->CatalogAt(row), model_->MediaAt(row), model_->PathAt(row),
                      model_->NameAt(row), model_->IsFolderAt(row)});
    }
    return HitsDragData(context_, *locator_, this, root_, hits);
  };
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->horizontalHeader()->setSectionsClickable(false);
  // The filter sees the list's key presses before the list does, which lets eventFilter take over
  // Enter and Escape.
  view_->installEventFilter(this);
  connect(view_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { ExploreRow(index.row()); });
  layout->addWidget(view_, 1);

  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(4, 0, 4, 2);
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName(QStringLiteral("lblStatus"));
  strip->addWidget(lblStatus_, 1);
  BtnSearchAll = new QPushButton(this);
  BtnSearchAll->setObjectName(QStringLiteral("BtnSearchAll"));
  connect(BtnSearchAll, &QPushButton::clicked, this, [this] {
    if (OnSearchAll) OnSearchAll(text_);
  });
  strip->addWidget(BtnSearchAll);
  layout->addLayout(strip);
  setFocusProxy(view_);

  // Needs the model and the button to exist already, as it fills the column titles and the
  // button's text.
  RetranslateUi();
}

// The search under way ends before the panel's members go.
TInstantSearchPanel::~TInstantSearchPanel() { jobs_->Cancel(); }

// The panel becomes a child of window, and the callbacks keep a reference to window, so window
// must live as long as they can be called. OnSearchAll ignores the text it is given, because the
// window's own search is run instead.
TInstantSearchPanel* TInstantSearchPanel::Install(TFormMain& window,
                                                  const TSearchWindowContext& context,
                                                  TkxCatalog& root) {
  auto* panel = new TInstantSearchPanel(context, root, &window);
  panel->OnSearchAll = [&window](const QString&) { window.Search(); };
  panel->OnLeave = [&window] { window.FocusSearchBox(); };
  panel->Scope = [&window] { return window.SelectedCatalog(false); };
  if (context.Languages != nullptr) {
    context.Languages->Register(panel, QStringLiteral("TInstantSearch"),
                                [panel] { panel->RetranslateUi(); });
  }
  window.SetInstantSearch({panel,
                           [panel](const QString& text) {
                             // Asked again at each text rather than once at installation; false
                             // tells the window that the panel did not take the text.
                             if (!Enabled()) return false;
                             panel->Search(text);
                             return true;
                           },
                           [panel] { return panel->FocusResults(); }});
  return panel;
}

bool TInstantSearchPanel::Enabled() { return NameIndexesEnabled(); }

void TInstantSearchPanel::RetranslateUi() {
  model_->SetHeaders({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                      QStringLiteral("In Media"), QStringLiteral("Path"),
                      QStringLiteral("Modified"), QStringLiteral("Catalog")});
  BtnSearchAll->setText(QStringLiteral("&Search All..."));
  // The status line is written again in the new language at the next answer.
}

void TInstantSearchPanel::Search(const QString& text) {
  text_ = text;
  // The number goes up before any early return, so an answer to an older text no longer matches in
  // Show, whichever way this call ends.
  const uint64_t generation = ++generation_;
  TkxCatalog* scope = Scope ? Scope() : nullptr;
  if (!scope) scope = &root_;
  // The tree shows the root by its name in the chosen language, the others
  // by their own.
  scopeName_ = scope == &root_ ? QString::fromStdString(context_.Messages.Text(msg::SCatalogs))
                               : FromCatalogText(scope->GetRelativePathName());
  const std::string typed = ToCatalogText(text.trimmed());
  // The text is tested after trimming and conversion, in the form the search gets. OnAnswered
  // reports 0 hits here, because no job will do it later.
  if (!NarrowsAnything(typed)) {
    jobs_->Stop();  // an older text's answer is not shown
    model_->SetLines(nullptr);
    SetStatus(QString::fromStdString(context_.Messages.Text(msg::SInstantShort)));
    answered_ = text;
    if (OnAnswered) OnAnswered(0);
    return;
  }
  TSearchParametersLists lists;
  // A text the search cannot be built from is reported in the status line instead of letting the
  // exception out into the event loop.
  try {
    NewSearch(lists, typed, TSearchOptions{});
  } catch (const std::exception& e) {
    jobs_->Stop();
    model_->SetLines(nullptr);
    SetStatus(FromCatalogText(e.what()));
    answered_ = text;
    return;
  }
  // A newer text stops the search under way and takes the place of any
  // text still waiting: one worker answers the keystrokes in turn.
  jobs_->Replace(
      [lists = std::move(lists), catalogs = CatalogsOf(*scope)](std::stop_token stop) {
        // This part runs away from the window's thread, so it works only on its own captures and
        // touches no member of the panel. The catalogs were collected by CatalogsOf before the job
        // was handed over.
        auto answer = std::make_shared<TAnswer>();
        TSearchControl control;
        // Lets a running search notice that a newer text has replaced it. Holding stop by
        // reference is fine because control is gone before the job function returns.
        control.StopRequested = [&stop] { return stop.stop_requested(); };
        // The exception travels as text in the answer, so that Show can report it where the
        // widgets may be used.
        try {
          answer->Outcome = SearchCatalogsIndexed(lists, catalogs, kMaxHits, control);
        } catch (const std::exception& e) {
          answer->Error = e.what();
        }
        return answer;
      },
      [this, generation](std::shared_ptr<TAnswer> answer) { Show(generation, answer); });
}

// Brings an answer on screen. Since generation is the latest here, text_ and scopeName_ still
// belong to the search that produced it.
void TInstantSearchPanel::Show(uint64_t generation, const std::shared_ptr<TAnswer>& answer) {
  if (generation != generation_) return;  // typed on meanwhile
  answered_ = text_;
  if (!answer->Error.empty()) {
    model_->SetLines(nullptr);
    SetStatus(FromCatalogText(answer->Error));
    if (OnAnswered) OnAnswered(0);
    return;
  }
  const TIndexedOutcome& outcome = answer->Outcome;
  // Counted before the lines are moved into the model, which leaves outcome.Lines without them.
  // Truncated and Unindexed are not moved and can still be read below.
  const int hits = int(outcome.Lines.size());
  model_->SetLines(std::make_shared<const TMoxLines>(std::move(answer->Outcome.Lines)));
  QStringList parts;
  const auto message = [this](std::string_view name, const QString& number) {
    return QString::fromStdString(
        FormatMessageText(context_.Messages.Text(name), {ToCatalogText(number)}));
  };
  // The first part joins the number of hits with the name of the node searched. A truncated answer
  // uses another message, since its count is only that of the first hits.
  parts << message(outcome.Truncated ? msg::SInstantFirst : msg::SInstantFound,
                   GroupedNumber(hits)) +
               QLatin1Char(' ') + message(msg::SInstantIn, scopeName_);
  if (!outcome.Unindexed.empty()) {
    parts << message(msg::SInstantUnindexed, GroupedNumber(int64_t(outcome.Unindexed.size())));
  }
  SetStatus(parts.join(QStringLiteral("  ·  ")));
  // At most kMaxHits rows: every column can fit its texts.
  if (hits > 0) view_->resizeColumnsToContents();
  if (OnAnswered) OnAnswered(hits);
}

// The tool tip repeats the text, so a line too long for the label can still be read in full.
void TInstantSearchPanel::SetStatus(const QString& text) {
  lblStatus_->setText(text);
  lblStatus_->setToolTip(text);
}

QString TInstantSearchPanel::StatusText() const { return lblStatus_->text(); }

// Focus moves only when there is a row to make current; on false the caller's focus is unchanged.
bool TInstantSearchPanel::FocusResults() {
  if (model_->rowCount() == 0) return false;
  view_->setFocus();
  view_->setCurrentIndex(model_->index(0, 0));
  return true;
}

// Also called with -1 when the list has no current row, which the range check turns into nothing
// happening.
void TInstantSearchPanel::ExploreRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // Only the catalog and media are filled in, as FindSearchHit looks at nothing else in the hit.
  TSearchHit hit;
  hit.Catalog = model_->CatalogAt(row);
  hit.Media = model_->MediaAt(row);
  TkxCatalog* catalog = nullptr;
  TkxMedia* media = nullptr;
  if (!FindSearchHit(context_, this, root_, hit, catalog, media)) return;
  // A folder or an archive opens inside; a file (also one inside an archive)
  // in its folder, selected there.
  std::string folder = model_->PathAt(row);
  std::string name = model_->NameAt(row);
  // An empty name means that the folder itself is opened and nothing is selected in it. With path
  // "docs\" and archive "a.zip", folder becomes "docs\a.zip" and name is emptied; for "a.txt" they
  // stay "docs\" and "a.txt".
  if (model_->IsFolderAt(row) || context_.Program.Plugins().IsArchiveFile(name)) {
    folder += name;
    name.clear();
  }
  ExploreMediaFolder(context_, this, *media, folder, name);
}

bool TInstantSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Returning true keeps the key from the table view, so it does not act on Enter a second
      // time.
      ExploreRow(view_->currentIndex().row());
      return true;
    }
    // Without an OnLeave callback, Escape falls through to the usual handling.
    if (key == Qt::Key_Escape && OnLeave) {
      OnLeave();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace dorv
