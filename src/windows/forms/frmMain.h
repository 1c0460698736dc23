// TFormMain: the program's main window. The catalog tree on the left, the
// medias of the selected node on the right under the search box, the status
// bar below; every catalog and media command is one action of acmMain that
// the menu bar, the toolbar and the keyboard share.
//
// Creating the window runs the start-up: it reads the settings, opens the
// media sub-types file, looks for the language files and applies the stored
// language (or asks for one at the first start), loads the message texts and
// the catalog tree. Showing it starts the first-run prompt; its first
// activation shows the splash. Destroying it writes the settings back.
//
// Windows that other parts of the program provide are reached through four
// hooks (OpenSearch, OpenExplorer, OpenAddMedia, OpenProperties); until one
// is set, its command says that it is not available yet.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "engine/acquisition/kxDrives.h"

class QAction;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolBar;
class QTreeWidgetItem;

namespace dorv {

class IDesktopNotifier;
class IDialogs;
class TCatalogTreeWidget;
class TFormCatFolder;
class TFormEditMedia;
class TFormImages;
class TFormLogo;
class TFormNewCatalog;
class TLanguageManager;
class TBackgroundJobs;
class TMountBar;
class TMountWatchQt;
struct TkxKnownMedia;
struct TkxMountChanges;
class TMediaListModel;
class TSearchHistory;
class TkxCatalog;
class TkxCatCatalog;
class TkxMedia;
class TkxMediaSubTypes;
class TkxMessages;
class TkxPaths;
class TkxProgram;
class TkxSettings;

// What the main window works with; everything must outlive the window.
struct TFormMainContext {
  TkxProgram& Program;
  const TkxPaths& Paths;
  TkxSettings& Settings;  // loaded by the window at creation, saved at its end
  TkxMessages& Messages;  // loaded by the window at creation
  TkxMediaSubTypes& SubTypes;
  TLanguageManager& Languages;
  IDialogs& Dialogs;
  const TFormImages& Images;
};

struct TkxCollection;

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormMain(const TFormMainContext& context, QWidget* parent = nullptr);
  ~TFormMain() override;

  // ---- Hooks for the windows of other parts --------------------------------
  // The search window for a node (catalog or folder) with a search text.
  std::function<void(TkxCatalog& node, const QString& text)> OpenSearch;
  // The search window showing a collection's entries as hits (a saved
  // search: its search run); double click or Enter on the collection.
  std::function<void(const TkxCollection& collection)> OpenCollection;
  // The duplicates window for a node (catalog or folder).
  std::function<void(TkxCatalog& node)> OpenDuplicates;
  // The media explorer for a media (MediaBase and CatalogBase set to its
  // catalog).
  std::function<void(TkxMedia& media)> OpenExplorer;
  // The add-media dialog for a catalog, modal; the list is refreshed after.
  std::function<void(TkxCatCatalog& catalog)> OpenAddMedia;
  // The media properties window for a media.
  std::function<void(TkxMedia& media)> OpenProperties;

  // What answers the search box while the user types (set by the search's
  // part of the program): Panel is shown in place of the media list while the
  // box holds text and Search(text) returned true (false: answers are off);
  // FocusResults moves the focus to the first answer (Down in the box) and
  // returns false when there is none.
  struct TInstantSearch {
    QWidget* Panel = nullptr;
    std::function<bool(const QString& text)> Search;
    std::function<bool()> FocusResults;
  };
  void SetInstantSearch(TInstantSearch instant);
  // Whether the answers are shown in place of the media list.
  bool InstantSearchShown() const;
  // The search box and back there from the answers.
  void FocusSearchBox();

  // ---- Operations ----------------------------------------------------------
  // The node of the selected tree item; without one: raises EkxError
  // "Selecione um Catalogo ou uma Cat Folder" when raise is set, else null.
  TkxCatalog* SelectedCatalog(bool raise);
  // The media of the selected list row, with MediaBase and CatalogBase set
  // to its catalog; without one: raises "Selecione uma mídia" or returns null.
  TkxMedia* SelectedMedia(bool raise);
  // Reloads the tree from disk and selects the remembered node (or the root).
  void RefreshCatalogs();
  // The collections' root below the catalogs, read again from the data folder.
  void RefreshCollections();
  // Reloads the tree and the list as another program left them, keeping the
  // open folders, the selected node and the selected medias (by name) that
  // are still there. A node renamed from oldPath to newPath keeps its open
  // folders.
  void RefreshKeepingView(const std::string& oldPath = {}, const std::string& newPath = {});
  // The medias of the selected rows, in row order, each with its catalog.
  std::vector<TkxMedia*> SelectedMedias();
  // Shows the window at the size and place it had when it was last closed
  // (maximised the first time).
  void ShowAsLastTime();
  // Shows the selected node's medias and fills the status bar.
  void RefreshMediaList();
  // Selects the row of the node's media at index (its place in the catalog).
  void SelectMediaIndex(int index);
  // Selects the first node below the root, in walk order, whose PathName
  // equals path ignoring ASCII case; nothing when none does.
  void SelectCatalogByPathName(const std::string& path);
  void AddMediatoDataBase1Click();
  void Search();
  // Selects the first media whose comments hold every word of the search box.
  void FastSearch();
  // The enabling rules of the actions.
  void acmMainUpdate();
  // Drag and drop of a catalog onto a folder of the tree.
  bool treeCatalogsDragOver(QTreeWidgetItem* target);
  void treeCatalogsDragDrop(QTreeWidgetItem* target);
  // The texts of the status bar's three panels.
  QString StatusText(int panel) const;
  // Sets the English texts; the language layer applies the chosen language.
  void RetranslateUi();
  // Where Edit Media looks for the media's mounted volume.
  TkxVolumeRoot Volumes;
  // Tells of volumes mounted from now on in MountBar (and on the desktop
  // through notifier, when not null) (frmMainMounts.cpp). Both must outlive
  // the window.
  void WatchMounts(TMountWatchQt& watch, IDesktopNotifier* notifier);
  // What WatchMounts does for each change of the mounts.
  void VolumesChanged(const TkxMountChanges& changes);
  // Whether the splash of the first activation has been shown.
  bool SplashShown() const { return splashShown_; }

  // ---- Actions (acmMain) ---------------------------------------------------
  QAction* acAddCatFolder;
  QAction* acAddCatalog;
  QAction* acRemoveCatalog;
  QAction* acRenameCatalog;
  QAction* acRefresh;
  QAction* acAddMEdia;
  QAction* acDeleteMedia;
  QAction* acEditMedia;
  QAction* acMediaProperties;
  QAction* acUpdateMedia;
  QAction* acVerifyMedia;  // reads a hashed media again against its content hashes
  QAction* acExportCatalog;
  QAction* acExportMedia;
  QAction* acExploreMedia;
  QAction* acSearchMedias;
  QAction* acDuplicates;
  QAction* acLanguage;
  QAction* acNameIndexes;
  QAction* acAbout;
  QAction* acExit;
  QAction* acWebPage;
  QList<QAction*> acmMain;

  // ---- Controls --------------------------------------------------------------
  QMenu* mnuFile;
  QMenu* mnuCatalog;
  QMenu* mnuMedia;
  QMenu* mnuView;
  QMenu* mnuSearch;
  QMenu* mnuTools;
  QMenu* mnuHelp;
  QMenu* PopupCatalogs;  // right click on the catalog tree
  QMenu* PopupMedias;    // right click on the media list
  QToolBar* ToolBar1;
  QSplitter* Splitter1;
  QWidget* pnlCatalogs;
  QLabel* lblCatalogs;
  TCatalogTreeWidget* treeCatalogs;
  QWidget* pnlSearch;
  QLabel* lblMedias;
  QLabel* lblSearch;
  QLineEdit* edtSearch;
  TSearchHistory* SearchHistory;  // edtSearch's recent and saved searches
  QStackedWidget* stackMedias;
  QPushButton* BtnSearch;
  QTableView* lvMedias;
  TMountBar* MountBar;
  TMediaListModel* MediaList;
  QLabel* stbPanels[3];
  QTimer* Timer1;  // the first-run prompt
  // Notices catalogs made, changed or removed by another program: the
  // folders of the tree are watched, and a change is looked at once the
  // window is idle (WatchTimer).
  QFileSystemWatcher* CatalogsWatcher;
  QTimer* WatchTimer;

  // ---- Dialogs made at start and reused --------------------------------------
  TFormNewCatalog* FormNewCatalog;
  TFormEditMedia* FormEditMedia;
  TFormLogo* FormLogo;
  TFormCatFolder* FormCatFolder;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Local files and folders dropped on the window: where their copies are
  // (frmMainWhere.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 public:
  // The catalogued copies of local files and folders, read with the
  // progress window and told in a message (frmMainWhere.cpp).
  void WhereFiles(const std::vector<std::string>& paths);

 protected:
 private:
  // Double click or Enter on a tree item: a collection opens through OpenCollection.
  void CollectionActivated(QTreeWidgetItem* item);
  QAction* MakeAction(const char* name, int picture, const QKeySequence& shortcut,
                      void (TFormMain::*handler)());
  // Runs an action's handler after the enabling rules; a disabled action does
  // nothing; an error is shown in the error box and the window stays usable.
  void Execute(QAction* action, void (TFormMain::*handler)());
  void ShowError(const std::exception& error);
  void NotAvailable(QAction* action);
  void BuildUi();
  void FormCreate();
  void FitCatalogTree();
  void FormShow();
  void FormActivate();
  void FormDestroy();
  void FormResize();
  void FitColumns();
  void Timer1Timer();
  void treeCatalogsChange();
  void SelectItem(QTreeWidgetItem* item);
  std::string TargetFolder();

  void acAddCatFolderExecute();
  void acAddCatalogExecute();
  void acRemoveCatalogExecute();
  void acRenameCatalogExecute();
  void acRefreshExecute();
  // The tree item's name was edited in place: rename its node on disk.
  void CatalogItemRenamed(QTreeWidgetItem* item);
  void RenameNode(const std::string& path, const QString& typed);
  void WatchTimerTimer();
  // What the catalog folders hold (names, sizes and times of the catalogs'
  // files): a change that leaves it alone (a lock, an index) is not one.
  // watch: watch the folders and media tables found.
  QString CatalogsSignature(bool watch);
  void acDeleteMediaExecute();
  void acEditMediaExecute();
  void acMediaPropertiesExecute();
  void acUpdateMediaExecute();
  void acVerifyMediaExecute();
  // Export (frmMainExport.cpp): the selected catalog (every catalog of a selected folder) or
  // the selected media as an HTML report, CSV or JSON Lines, by the file name's extension.
  void acExportCatalogExecute();
  void acExportMediaExecute();
  void acExploreMediaExecute();
  void acSearchMediasExecute();
  void acDuplicatesExecute();
  void acLanguageExecute();
  // Switches the name indexes on or off (and builds the missing ones in the
  // background when on).
  void acNameIndexesExecute();
  void acAboutExecute();
  void acExitExecute();
  void acWebPageExecute();
  // Selects the media of a mount notice in the tree and the list; false when
  // it is no longer there.
  bool SelectKnownMedia(const std::string& catalogPath, const std::string& mediaName);
  // Updates a media the user asked to keep current, found on volume, off the
  // window's thread; the bar tells what it found.
  void UpdateInBackground(const TkxKnownMedia& media, const TkxVolume& volume);

  TFormMainContext context_;
  IDesktopNotifier* notifier_ = nullptr;
  TBackgroundJobs* autoUpdates_ = nullptr;  // made at the first automatic update
  TkxProgram& program_;
  IDialogs& dialogs_;
  bool shown_ = false;
  bool activated_ = false;
  bool splashShown_ = false;
  TInstantSearch instant_;
  bool destroyed_ = false;
  int busy_ = 0;                         // a command runs: no reload under it
  QTreeWidgetItem* renaming_ = nullptr;  // the item whose name is edited
  QString renamingName_;                 // its name before the edit
  QString signature_;                    // CatalogsSignature at the last load
};

}  // namespace dorv
