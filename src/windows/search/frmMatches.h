// TFormMatches: the search window ("Search Matches"). Searches the catalog or
// catalog folder it was opened on by the typed words and the options, shows
// the hits in a virtual list over the result table, narrows or widens the
// search, sorts by any column, writes or exports the results, and goes from a
// hit to the media explorer or to the real file on a mounted volume.
//
// The search and the sorting run on worker threads; the window stays
// responsive, the gauge moves, and Esc or "Stop" ends a long search keeping
// the hits found so far.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QModelIndexList>
#include <functional>
#include <memory>
#include <string>

#include "engine/acquisition/kxDrives.h"
#include "engine/search/MoxLines.h"
#include "engine/search/kxSearchCriteria.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/search/SearchWindowContext.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;

class QMimeData;

namespace dorv {

class TSearchHitTips;

class IDialogs;
class TBackgroundJobs;
class TFormImages;
class TFormMatches;
class TSearchHistory;
class TLanguageManager;
class TkxCatalog;
struct TkxCollection;
class TkxImages;
class TkxMedia;
class TkxMessages;
class TkxProgram;
class TkxSettings;
struct TWorkProgress;
struct TSearchJobState;

// Opens the media explorer on a media at a folder (relative, '\'-separated,
// empty for the root) for a hit of the search window, with the entry called
// name selected there (empty: the first row).
void ExploreSearchHit(TFormMatches& window, TkxMedia& media, const std::string& folder,
                      const std::string& name);

class TFormMatches : public QDialog {
  Q_OBJECT

 public:
  explicit TFormMatches(const TSearchWindowContext& context, QWidget* parent = nullptr);
  ~TFormMatches() override;

  // The main window's entry: a new window searching node for text (which
  // may be empty), shown maximised and modally; freed when it closes.
  static int OpenSearch(const TSearchWindowContext& context, TkxCatalog& node, const QString& text,
                        QWidget* parent);
  // Stores the node and the text and shows the window modally.
  int OpenSearch(TkxCatalog& node, const QString& text);
  // OpenSearch without showing: for callers that show the window themselves.
  void SetSearch(TkxCatalog& node, const QString& text);

  // The main window's entry for a collection: its entries as hits, or for a
  // saved search the search run on its node; modal, freed when it closes.
  static int OpenCollection(const TSearchWindowContext& context, const TkxCollection& collection,
                            QWidget* parent);
  // OpenCollection without showing; the entries appear when the window is shown.
  void SetCollection(const TkxCollection& collection);

  // Shows a completed search's lines (taking them) and its elapsed text.
  void ShowResults(std::shared_ptr<const TMoxLines> lines, const std::string& elapsed);

  // The actions of the three buttons (each only when its button is enabled).
  void BtnSearchClick();
  void BtnAddClick();
  void BtnFilterClick();
  void StopSearch();
  void UpdateButtons();
  bool Searching() const;
  bool Sorting() const;

  // Column click: sorts (a second click on the same column reverses).
  void SortByColumn(int column);
  enum TViewStyle { vsReport, vsLargeIcons, vsList };
  void SetViewStyle(TViewStyle style);
  TViewStyle ViewStyle() const { return viewStyle_; }

  // Both write on a worker thread behind the progress window (Cancel leaves
  // any older file as it was).
  void WriteToText();
  void ExportResults();
  void CopySelectedNames();
  void ExploreSelected();
  void OpenSelected();
  // What a drag of these rows carries (SearchHitActions.h).
  QMimeData* HitsDragData(const QModelIndexList& indexes);
  // Double click or Enter on a row.
  void ActivateRow(int row);

  // Replaced by tests; by default ExploreSearchHit.
  // name: the hit's entry in folder, to select there; empty for a hit
  // explored from inside.
  std::function<void(TkxMedia& media, const std::string& folder, const std::string& name)>
      OnExplore;

  const TSearchParametersLists& Criteria() const { return lists_; }
  TSearchResultsModel& Model() { return *model_; }
  IDialogs& Dialogs() { return context_.Dialogs; }
  const TSearchWindowContext& Context() const { return context_; }
  const TkxMessages& Messages() const { return context_.Messages; }

  // Controls, named as the translation files name them.
  QToolBar* ToolBar1;
  QAction* acClose;
  QAction* acShowFilters;
  QAction* acGridLines;
  QAction* acViewStyle;
  QAction* acViewNormal;
  QAction* acViewSmall;
  QAction* acViewLarge;
  QAction* acTextReport;
  QAction* acWriteToText;
  QAction* acExport;
  QAction* acExplore;
  QAction* acOpen;
  QAction* acCopyNames;
  QAction* acFind;
  QMenu* PopupMenu1;
  QMenu* ViewStyleMenu;
  QSplitter* Splitter1;
  QWidget* Panel1;
  QTabWidget* PageControl1;
  QWidget* TabSearch;
  QGroupBox* GroupBox1;  // "Search For:"
  QCheckBox* chkDirs;
  QCheckBox* chkFiles;
  QCheckBox* chkDont;
  QCheckBox* chkAccents;
  QLabel* lblPos;
  QComboBox* cbPos;
  QLabel* lblMultiWords;
  QComboBox* cbMultiWords;
  QLineEdit* edSearch;
  TSearchHistory* SearchHistory;  // edSearch's recent and saved searches
  QGroupBox* rgField;             // "In Field:"
  QRadioButton* rbName;
  QRadioButton* rbPath;
  QRadioButton* rbMedia;
  QToolButton* BtnSearch;
  QToolButton* BtnFilter;
  QToolButton* BtnAdd;
  // The "Advanced" page: sizes, dates, kind, and the text as a pattern.
  QWidget* TabAdvanced;
  QLabel* lblMinSize;
  QLineEdit* edMinSize;
  QLabel* lblMaxSize;
  QLineEdit* edMaxSize;
  QCheckBox* chkFromDate;
  QDateEdit* dtFromDate;
  QCheckBox* chkToDate;
  QDateEdit* dtToDate;
  QLabel* lblKind;
  QComboBox* cbKind;
  QCheckBox* chkRegex;
  // Its Metadata section: rows of a fact key and a value, each a key:value
  // term (engine/search/kxFactTerm.h) of the search.
  static constexpr int kFactRows = 3;
  QGroupBox* gbMetadata;
  QComboBox* cbFact[kFactRows];  // none, then the keys in the order of FactKeys()
  QLineEdit* edFact[kFactRows];
  QLabel* lblFactHint;
  QGroupBox* GroupBox2;  // "Display Only:"
  QTreeWidget* tvFilters;
  QProgressBar* pbSearch;
  QToolButton* BtnStop;
  QStackedWidget* ViewStack;
  QTableView* lvMatches;  // report style
  QListView* lvIcons;     // large icons and list styles
  QStatusBar* StatusBar1;
  QWidget* StatusPanel0;
  QLabel* StatusPanel1;
  QWidget* StatusPanel2;

  // The status panels' texts (panel 0 and 2 are drawn with their labels).
  QString PanelText(int panel) const;
  void SetPanelText(int panel, const QString& text);

 signals:
  // A search ended (found, stopped or failed) and its results are shown.
  void SearchFinished();
  void SortFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void done(int result) override;

 private:
  // The kinds of the "Kind:" box after "Any", in its order.
  static constexpr const char* kKindKeys[] = {"image",    "audio",   "video",
                                              "document", "archive", "folder"};

  // On the worker: the rows as shown, with the type names when asked for.
  std::unique_ptr<TSearchResultsModel::TRowsSnapshot> SnapshotRows(bool withTypes);
  // Runs build on a worker behind the progress window and writes its text
  // to path whole; false when cancelled.
  bool WriteInBackground(const QString& path,
                         const std::function<std::string(TWorkProgress&)>& build);
  // The controls, made in the order the keyboard visits them.
  void BuildUi();
  QToolBar* BuildToolBar();
  // The left panel: the two pages of options, the three buttons, the
  // criteria tree and the gauge.
  void BuildCriteriaPanel();
  QWidget* BuildSearchPage();
  QWidget* BuildAdvancedPage();
  // A row of the Metadata section has a key and a value.
  bool FactRowsFilled() const;
  QWidget* BuildFilterBox();
  // The result list: report style, or icons / list over the same model.
  void BuildResultViews();
  void BuildPopupMenu();
  QStatusBar* BuildStatusBar();
  void ConnectControls();
  void RetranslateUi();
  QString Msg(std::string_view name) const;
  TSearchOptions Options() const;
  // The options with the Advanced page's limits, and the text the action
  // takes (empty when the text is the pattern). False, after telling the
  // user, when a size does not read.
  bool ActionInput(TSearchOptions& options, std::string& text);
  // Runs an action, telling the user when its pattern does not compile.
  bool TryAction(const std::function<TSearchActionResult()>& action, TSearchActionResult& result);
  int SelectedList() const;
  void RebuildFilterTree(int selectList);
  // Runs the catalog search over the node on the search's worker.
  void RunSearch();
  void SearchDone(std::shared_ptr<TSearchJobState> job);
  void AutoSearch();
  void PollProgress();
  int CurrentRow() const;
  QList<int> SelectedRows() const;
  // The catalog node and media of a row; false when either is gone.
  bool FindHit(int row, TkxCatalog*& catalog, TkxMedia*& media);

  TSearchWindowContext context_;
  bool searchStarted_ = false;  // the first showing ran the search
  std::unique_ptr<IMediaLocator> ownLocator_;
  // The thumbnails of the hits' tooltips.
  std::unique_ptr<TSearchHitTips> tips_;
  IMediaLocator* locator_;
  TkxCatalog* node_ = nullptr;
  // A hand-picked collection's hits and name, shown at the first showing.
  std::shared_ptr<const TMoxLines> collectionLines_;
  QString collectionName_;
  TSearchParametersLists lists_;
  TSearchResultsModel* model_;
  TViewStyle viewStyle_ = vsReport;
  QTimer* startTimer_;
  QTimer* progressTimer_;
  bool autoSearch_ = false;
  bool typeNamesReady_ = false;  // the type names of the lines are cached
  // The search and the sorting each have a worker: a sort can run while
  // a search goes on.
  TBackgroundJobs* searchJobs_;
  std::shared_ptr<TSearchJobState> searchJob_;
  TBackgroundJobs* sortJobs_;
  QString panelText_[3];
  QIcon listIcon_, criterionIcon_;
};

}  // namespace dorv
