// TFormMediaViewer: the media explorer. Browses one catalogued media from the
// catalog files alone: its folder tree on the left (TkxMediaTree, filled as
// nodes expand), the entries of the chosen folder on the right (a virtual list
// over a TMoxTable), archives with catalogued contents entered like folders.
// With the real media mounted it opens files and shows folders in the file
// manager; without it, it asks for the media.
//
// What the catalog's side store holds of the files shows without the media:
// columns of facts (chosen by a right click on the list's header), the
// Thumbnails view style, and the preview pane with the thumbnail and facts of
// the current file.
//
// One window per request: ShowMediaExplorer creates it, ExploreMedia runs it
// modally, and it is discarded when it closes. The column widths and the view
// style are kept in the settings object.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QModelIndexList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/explorer/kxMediaTree.h"
#include "engine/search/MoxTable.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/common/MediaFactsQt.h"
#include "windows/controls/ImageList.h"

class QAbstractItemView;
class QAction;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListView;
class QMimeData;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace dorv {

class IDialogs;
struct TkxFactKey;
class TFormImages;
class TFormMediaProperties;
class TFormMarkText;
class TFormProperties;
class TImageEdit;
class TSizeMapView;
class TLanguageManager;
class TFolderListModel;
class TMediaTreeModel;
class TkxImages;
class TkxMedia;
class TkxMessages;
class TkxMediaBase;
class TkxPlugins;
class TkxProgram;
class TkxSettings;

// What the explorer needs of the program. Everything must outlive the window.
struct TMediaExplorerContext {
  TkxProgram& Program;  // MediaBase, CatalogBase, the archive classifier
  TkxImages& Images;
  TFormImages& FormImages;
  TkxSettings& Settings;
  IDialogs& Dialogs;
  // The plug-in host (archive pictures, PluginForPath); null: archives get
  // the bundled archive picture.
  TkxPlugins* Plugins = nullptr;
  // Null: a TInsertMediaLocator over the mounted volumes.
  IMediaLocator* Locator = nullptr;
  // The shared properties dialogs; null: the explorer makes its own.
  TFormProperties* Properties = nullptr;
  TFormMediaProperties* MediaProperties = nullptr;
  // Keeps the explorer and the dialogs it makes in the chosen language; null
  // leaves them in English.
  TLanguageManager* Languages = nullptr;
  // The named texts of the chosen language; null: the built-in English ones.
  const TkxMessages* Messages = nullptr;
};

class TFormMediaViewer : public QDialog {
  Q_OBJECT

 public:
  TFormMediaViewer(const TMediaExplorerContext& context, QWidget* parent = nullptr);
  ~TFormMediaViewer() override;

  // Remembers the media and the start path, loads the tree (LoadMediaTree),
  // empties History and shows the window modally (through IDialogs::Exec);
  // returns when it closes. Errors loading the tree propagate.
  // selectName: the name of the start folder's entry to select (a search
  // hit); empty selects its first row.
  void ExploreMedia(TkxMedia& media, const std::string& startPath,
                    const std::string& selectName = {});
  // The part of ExploreMedia before the window is shown (tests show it
  // themselves).
  void PrepareMedia(TkxMedia& media, const std::string& startPath,
                    const std::string& selectName = {});

  // ---- Controls (the names of the language file) ----
  QToolBar* ToolBar1;
  QToolButton* ToolButton2;        // Back: the folder shown before (Alt+Left, mouse back)
  QToolButton* ToolButton4;        // Forward: the folder gone back from (Alt+Right)
  QToolButton* ToolButton8;        // Up
  QToolButton* ToolButton10;       // Folders (check)
  QToolButton* ToolButton3;        // Properties
  QToolButton* ToolButton6;        // View Style (drop-down)
  QToolButton* ToolButtonMap;      // Size Map (check): the map instead of the list
  QToolButton* ToolButtonPreview;  // Preview (check): the preview pane
  QWidget* Panel1;
  QLabel* lblPath;
  TImageEdit* PathBox;
  QPushButton* btnGo;
  QSplitter* Splitter1;
  QWidget* pnlTree;
  QLabel* lblMediaTree;
  QTreeView* trvFolders;
  QWidget* Panel4;
  QLabel* lblMediaView;
  QStackedWidget* lvView;  // the details view and the icon/list view
  QTreeView* lvDetails;
  QListView* lvIcons;
  TSizeMapView* SizeMap;
  QWidget* pnlPreview;  // the preview pane: thumbnail and facts of the current file
  QLabel* lblPreview;   // its header strip's caption
  QLabel* imgPreview;
  QLabel* lblPreviewFacts;
  QLineEdit* edtNoItem1;
  QLineEdit* edtNoItem2;
  QStatusBar* StatusBar1;
  QLabel* StatusPanels[4];
  QMenu* PopupMenu1;
  QAction* acOpen;  // as Enter: enters a folder, opens a file on the real media
  QAction* acCopyNames;
  QAction* acFind;
  QAction* acOpenInShell;
  QAction* acProperties;
  // The user's marks of the selected entries (kxUserMarks.h): their tags, the
  // current one's note (F2) and their rating.
  QAction* acTags;
  QAction* acNote;
  QMenu* RatingMenu;
  std::vector<QAction*> RatingActions;  // none, 1 to 5 stars
  QMenu* DropDown;
  QAction* acNormal;
  QAction* acSmall;
  QAction* acLarge;
  QAction* acThumbnails;
  // The list header's menu: one check per fact key, in the order of FactKeys().
  QMenu* ColumnsMenu;
  std::vector<QAction*> FactColumnActions;

  // ---- Operations ----
  // Lists the folder at currentPath_ (taking the catalog's state again when it changed).
  void ShowFolder();
  // The size map of currentPath_, the list's chosen entry framed.
  void ShowSizeMap();
  // A click on the map: into folder, and name (a file) chosen in it.
  void SizeMapClicked(const std::string& folder, const std::string& name);
  // Enter / double-click on the list.
  void OpenSelected();
  void GoUp();
  // The folder shown before the current one, and back again.
  void GoBack();
  void GoForward();
  // What a drag of these rows carries: the real files as text/uri-list when
  // the media is mounted and each is found on it, their catalog paths as
  // text otherwise.
  QMimeData* DragData(const QModelIndexList& indexes);
  void GoToPath(const QString& text);
  void OpenInShell();
  void ShowNodeProperties();
  void ShowSelectionProperties();
  void CopySelectedNames();
  // "Find...": asks for a text, then finds it like FindNext.
  void FindClick();
  // Selects the next row (after the current one, wrapping) whose name holds
  // the text last asked for, ignoring case; says so when no name holds it.
  void FindNext();
  void FoldersClick();
  // 0 large icons, 1 small icons, 2 list, 3 details, 4 thumbnails (the stored
  // thumbnails in place of the icons); stored in the settings.
  void SetViewStyle(int style);
  int ViewStyle() const { return viewStyle_; }
  // The View Style button: details -> large icons -> list -> details.
  void StepViewStyle();
  // Sizes the cells of the icon and list views to the names shown.
  void FitIconGrid();
  void ColumnClick(int column);
  // Shows the size map of the current folder in place of the list, or the
  // list again.
  void SetSizeMapShown(bool shown);
  bool SizeMapShown() const;
  void SelectAllRows();
  // The fact columns shown after the four of the list, by key (names that
  // are no key are passed over); stored in the settings.
  void SetFactColumns(const std::vector<std::string>& keys);
  std::vector<std::string> FactColumns() const;
  // Shows or hides the preview pane; stored in the settings.
  void SetPreviewShown(bool shown);
  bool PreviewShown() const;
  // Fills the preview pane from the current row.
  void UpdatePreview();
  TMediaFacts& Facts() { return facts_; }

  // ---- State, for the owner and the tests ----
  const std::string& CurrentPath() const { return currentPath_; }
  const std::vector<int>& History() const { return history_; }
  TFolderListModel& ListModel() { return *listModel_; }
  TMoxTable& Table() { return table_; }
  QAbstractItemView* ListView() const;
  TkxFolderNode* SelectedNode() const;
  // Selected rows in row order.
  std::vector<int> SelectedRows() const;
  void SelectRow(int row);
  // Selects the rows of these names (the current row: the one named current,
  // else the first of them) and shows it; nothing when no row has one.
  void SelectNames(const std::vector<std::string>& names, const std::string& current);
  bool NoItemsVisible() const;
  QString StatusText(int panel) const;
  const TImageList& TreeImages() const { return treeImages_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateTitle();
  void RetranslateUi();
  void BuildToolBar();
  void BuildPathBar();
  void BuildPanels();
  void BuildMenus();
  void LoadMediaTree();
  void TreeSelectionChanged(const QModelIndex& current);
  void SelectNode(TkxFolderNode* node, bool follow);
  void SetNoItemsVisible(bool visible);
  void PlaceNoItems();
  // Asks for the media until it is mounted (false: the user gave up), then
  // finds the entry (a catalog path) on it.
  bool LocateEntry(const std::string& entryPath, TkxEntryKind kind, TkxEntryLocation& location);
  // The catalog path of a row of the folder shown.
  std::string EntryPathOf(const std::string& caption) const;
  void ShowMediaChanged(const std::string& fullPath);
  int PathBoxImage() const;
  void SyncTreeImages();
  QIcon TreeIcon(int imageIndex) const;
  // Runs an action; an error reaches the standard error box (or is dropped).
  template <typename Fn>
  void Guard(Fn&& fn, bool silent = false);
  TFormProperties& Properties();
  TFormMediaProperties& MediaProperties();
  void SaveColumnWidths();
  // A named text of the chosen language with its arguments filled in.
  QString MessageText(std::string_view name, const std::vector<std::string>& args = {}) const;

  void BuildPreview();
  // Asks for the selected entries' tags, the current entry's note, or sets
  // the selected entries' rating; written to the side store at once.
  void EditTags();
  void EditNote();
  std::unique_ptr<TFormMarkText> MakeMarkText();
  void Rate(int rating);
  // Applies edit to each selected row's entry, then shows what they have now.
  void EditSelectedMarks(const std::function<TkxMarksEdit(const TkxMarks& had)>& edit);
  // The label of a fact key in the chosen language.
  QString FactTitle(const TkxFactKey& key) const;

  TMediaExplorerContext context_;
  TMediaFacts facts_;
  QString findText_;
  std::unique_ptr<IMediaLocator> ownLocator_;
  std::unique_ptr<TFormProperties> ownProperties_;
  std::unique_ptr<TFormMediaProperties> ownMediaProperties_;
  std::unique_ptr<TFormMarkText> markText_;
  TkxMediaTree tree_;
  std::unique_ptr<TMediaTreeModel> treeModel_;
  TMoxTable table_;
  TStringList listing_;
  std::unique_ptr<TFolderListModel> listModel_;
  QItemSelectionModel* listSelection_ = nullptr;
  TImageList treeImages_{16, 16};
  TkxMedia* media_ = nullptr;
  std::string startPath_;
  std::string startName_;
  std::string currentPath_;
  std::vector<int> history_;
  // Back and Forward: the folders left, newest last.
  std::vector<std::string> back_;
  std::vector<std::string> forward_;
  std::optional<std::string> shownPath_;  // the folder ShowFolder last listed
  bool travelling_ = false;               // Back or Forward is moving
  void Travel(std::vector<std::string>& from, std::vector<std::string>& to);
  void UpdateTravelButtons();
  bool followTree_ = true;
  // The window's caption in the current language; the title adds the place.
  QString caption_;
  bool titling_ = false;
  bool shown_ = false;
  int viewStyle_ = 3;
};

// Creates an explorer for the media, runs it (ExploreMedia) and discards it.
// The main window calls it with no start path; the search window's "Explore"
// with the folder of a hit. Errors loading the tree reach the error box.
// selectName: the entry of the start folder to select (ExploreMedia).
void ShowMediaExplorer(const TMediaExplorerContext& context, TkxMedia& media,
                       const std::string& startPath, QWidget* parent,
                       const std::string& selectName = {});

}  // namespace dorv
