/*
 * Builds the main window, a tree of catalogs on the left and a table of medias on the right, and
 * runs the commands on them. Menu, toolbar and shortcut commands pass through one wrapper that
 * rechecks what is enabled, counts the command as busy and shows its errors. Choosing a tree item
 * makes it the active catalog, remembers its path and fills the table and status bar. The table
 * and tree hold plain pointers into the engine's nodes, so the table is emptied before nodes are
 * reloaded, moved or deleted, and the selection is found again by path or name. A folder watch
 * reloads the tree when other programs change the store, but waits while a command, modal dialog
 * or name editor is active.
 */
#include "windows/forms/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>

#include "engine/acquisition/kxMediaLocator.h"
#include "engine/collections/kxCollections.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/program/kxProgram.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/search/kxNameIndex.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxPaths.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaEdit.h"
#include "engine/store/kxMediaRemoval.h"
#include "engine/store/kxMediaTypes.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"
#include "windows/common/CatalogLockWaitingQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/OpenFailedQt.h"
#include "windows/common/ReadmeQt.h"
#include "windows/common/SearchHistoryQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/WorkProgressQt.h"
#include "windows/forms/CatalogTreeQt.h"
#include "windows/forms/DorvInfo.h"
#include "windows/forms/MediaListModelQt.h"
#include "windows/forms/MountBarQt.h"
#include "windows/forms/frmAbout.h"
#include "windows/forms/frmCatFolder.h"
#include "windows/forms/frmEditMedia.h"
#include "windows/forms/frmNewCatalog.h"
#include "windows/forms/frmSplash.h"
#include "windows/settings/LanguageQt.h"
#include "windows/settings/frmLanguage.h"
#include "windows/update/frmUpdateMedia.h"
#include "windows/update/frmVerifyMedia.h"

namespace dorv {

namespace {

// Starting width of the left pane in pixels. FitCatalogTree may widen it later, up to its share of
// the window.
constexpr int kTreeWidth = 247;
constexpr int kStripHeight = 55;
constexpr int kHintMilliseconds = 15000;
// The first-run prompt looks at once after the window is shown, then now and
// then (a catalog store emptied later brings the prompt back until the user
// has run "Add Catalog" once).
constexpr int kFirstRunFirstTick = 1;
// Interval in milliseconds once the splash is over. Until then Timer1 keeps its first interval,
// because Timer1Timer returns before it changes it.
constexpr int kFirstRunTick = 250;
// Each watch signal starts this wait afresh, so a burst of writes leads to a single look at the
// folders.
constexpr int kWatchQuietMilliseconds = 300;

// Hands the caption label back through the reference parameter, while the strip itself is owned by
// parent. The layout is a QHBoxLayout, and BuildUi relies on that when it casts the layout to add
// the search box to the same strip. The palette is set on the label as well, since RetranslateUi
// fills in the text later and BuildUi copies the label's palette for the search caption.
QWidget* HeaderStrip(QWidget* parent, const QPixmap& picture, QLabel*& caption) {
  auto* strip = new QWidget(parent);
  strip->setFixedHeight(kStripHeight);
  QPalette pal = strip->palette();
  pal.setColor(QPalette::Window, QColor(164, 164, 164));
  pal.setColor(QPalette::WindowText, Qt::white);
  strip->setPalette(pal);
  // Without this the strip would not paint its own Window colour and the grey set above would not
  // show.
  strip->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(6, 2, 6, 2);
  auto* image = new QLabel(strip);
  image->setPixmap(picture);
  layout->addWidget(image);
  caption = new QLabel(strip);
  QFont bold = caption->font();
  bold.setBold(true);
  // The caption is two points larger than the default font, so a 9 point font gives 11.
  bold.setPointSize(bold.pointSize() + 2);
  caption->setFont(bold);
  caption->setPalette(pal);
  layout->addWidget(caption);
  return strip;
}

QString Msg(const TkxMessages& messages, std::string_view name) {
  return FromCatalogText(messages.Text(name));
}

}  // namespace

// BuildUi has to come first: notAvailable copies the action pointer when it is called, so the
// actions must exist by then. The generic lambdas accept whatever arguments a hook is called with,
// which lets the command handlers call these five hooks without testing them. OpenCollection gets
// no such default, so CollectionActivated tests it. FormCreate comes last because it fills the
// widgets and may already ask for a language.
TFormMain::TFormMain(const TFormMainContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context), program_(context.Program), dialogs_(context.Dialogs) {
  setObjectName(QStringLiteral("FormMain"));
  auto notAvailable = [this](QAction* action) {
    return [this, action](auto&&...) { NotAvailable(action); };
  };
  BuildUi();
  OpenSearch = notAvailable(acSearchMedias);
  OpenDuplicates = notAvailable(acDuplicates);
  OpenExplorer = notAvailable(acExploreMedia);
  OpenAddMedia = notAvailable(acAddMEdia);
  OpenProperties = notAvailable(acMediaProperties);
  FormCreate();
}

// The child widgets still exist while this body runs, as QObject deletes them later in the base
// destructor. FormDestroy depends on that to read the column widths and the geometry.
TFormMain::~TFormMain() { FormDestroy(); }

// ---- Building the window ------------------------------------------------------

QAction* TFormMain::MakeAction(const char* name, int picture, const QKeySequence& shortcut,
                               void (TFormMain::*handler)()) {
  // The object name matters: RetranslateUi builds the caption's key from it. A negative picture
  // means no icon and an empty key sequence means no shortcut. Appending to acmMain is what makes
  // the action known to the window in BuildUi and to FormShow.
  auto* action = new QAction(this);
  action->setObjectName(QString::fromLatin1(name));
  if (picture >= 0) action->setIcon(context_.Images.ToolBarImages.Icon(picture));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, [this, action, handler] { Execute(action, handler); });
  acmMain << action;
  return action;
}

// Creates the widgets and connections but hardly a visible word; the captions, titles and hints
// come from RetranslateUi. The order counts in places: the actions exist before the menus and
// toolbar take them, and the table gets its model before its selection model is connected, since
// setting a model gives the view a new selection model.
void TFormMain::BuildUi() {
  // Files dropped on the window are looked for in the catalogs.
  setAcceptDrops(true);
  const TFormImages& images = context_.Images;
  acAddCatFolder =
      MakeAction("acAddCatFolder", tbiAddFolder, {}, &TFormMain::acAddCatFolderExecute);
  acAddCatalog = MakeAction("acAddCatalog", tbiAddCatalog, QKeySequence(Qt::SHIFT | Qt::Key_F4),
                            &TFormMain::acAddCatalogExecute);
  acRemoveCatalog =
      MakeAction("acRemoveCatalog", tbiDeleteCatalog, QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                 &TFormMain::acRemoveCatalogExecute);
  acRenameCatalog = MakeAction("acRenameCatalog", -1, QKeySequence(Qt::Key_F2),
                               &TFormMain::acRenameCatalogExecute);
  acRefresh =
      MakeAction("acRefresh", -1, QKeySequence(Qt::CTRL | Qt::Key_R), &TFormMain::acRefreshExecute);
  acAddMEdia = MakeAction("acAddMEdia", tbiAddMedia, QKeySequence(Qt::Key_F4),
                          &TFormMain::AddMediatoDataBase1Click);
  acDeleteMedia = MakeAction("acDeleteMedia", tbiDeleteMedia, QKeySequence(Qt::Key_Delete),
                             &TFormMain::acDeleteMediaExecute);
  acEditMedia = MakeAction("acEditMedia", tbiEditMedia, QKeySequence(Qt::Key_F5),
                           &TFormMain::acEditMediaExecute);
  acMediaProperties =
      MakeAction("acMediaProperties", tbiMediaProperties, {}, &TFormMain::acMediaPropertiesExecute);
  acUpdateMedia = MakeAction("acUpdateMedia", -1, {}, &TFormMain::acUpdateMediaExecute);
  acVerifyMedia = MakeAction("acVerifyMedia", -1, {}, &TFormMain::acVerifyMediaExecute);
  acExportCatalog = MakeAction("acExportCatalog", -1, {}, &TFormMain::acExportCatalogExecute);
  acExportMedia = MakeAction("acExportMedia", -1, {}, &TFormMain::acExportMediaExecute);
  acExploreMedia = MakeAction("acExploreMedia", tbiExploreMedia, QKeySequence(Qt::Key_F12),
                              &TFormMain::acExploreMediaExecute);
  acSearchMedias = MakeAction("acSearchMedias", tbiSearchMedias, QKeySequence(Qt::Key_F3),
                              &TFormMain::acSearchMediasExecute);
  acDuplicates = MakeAction("acDuplicates", tbiSearchMedias, QKeySequence(Qt::SHIFT | Qt::Key_F3),
                            &TFormMain::acDuplicatesExecute);
  acLanguage = MakeAction("acLanguage", tbiLanguages, {}, &TFormMain::acLanguageExecute);
  acNameIndexes = MakeAction("acNameIndexes", -1, {}, &TFormMain::acNameIndexesExecute);
  // Qt flips the check mark before it emits triggered, so acNameIndexesExecute reads the new state
  // from isChecked.
  acNameIndexes->setCheckable(true);
  acAbout = MakeAction("acAbout", tbiAbout, {}, &TFormMain::acAboutExecute);
  acExit = MakeAction("acExit", tbiExit, {}, &TFormMain::acExitExecute);
  acWebPage = MakeAction("acWebPage", tbiWebPage, {}, &TFormMain::acWebPageExecute);
  for (QAction* a : acmMain) addAction(a);  // shortcuts work without the menus too

  auto menu = [this](const char* name) {
    QMenu* m = menuBar()->addMenu(QString());
    m->setObjectName(QString::fromLatin1(name));
    m->setToolTipsVisible(true);
    // The menu shows the actions' current states.
    connect(m, &QMenu::aboutToShow, this, &TFormMain::acmMainUpdate);
    return m;
  };
  mnuFile = menu("mnuFile");
  mnuFile->addAction(acExit);
  mnuCatalog = menu("mnuCatalog");
  mnuCatalog->addActions(
      {acAddCatalog, acRemoveCatalog, acRenameCatalog, acAddCatFolder, acExportCatalog});
  mnuMedia = menu("mnuMedia");
  mnuMedia->addActions({acExploreMedia, acDeleteMedia, acEditMedia, acMediaProperties,
                        acUpdateMedia, acVerifyMedia, acAddMEdia, acExportMedia});
  mnuView = menu("mnuView");
  mnuView->addAction(acRefresh);
  mnuSearch = menu("mnuSearch");
  mnuSearch->addAction(acSearchMedias);
  mnuSearch->addAction(acDuplicates);
  mnuTools = menu("mnuTools");
  mnuTools->addAction(acLanguage);
  mnuTools->addAction(acNameIndexes);
  mnuHelp = menu("mnuHelp");
  mnuHelp->addActions({acAbout, acWebPage});

  ToolBar1 = addToolBar(QString());
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(48, 32));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->addActions({acAddCatFolder, acAddCatalog, acRemoveCatalog});
  ToolBar1->addSeparator();
  ToolBar1->addActions({acAddMEdia, acDeleteMedia, acEditMedia, acMediaProperties});
  ToolBar1->addSeparator();
  ToolBar1->addAction(acSearchMedias);
  ToolBar1->addSeparator();
  ToolBar1->addAction(acExploreMedia);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  setCentralWidget(Splitter1);

  auto* left = new QWidget(Splitter1);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  pnlCatalogs = HeaderStrip(left, images.ToolBarBitmap(tbiCatalogFolder), lblCatalogs);
  pnlCatalogs->setObjectName(QStringLiteral("pnlCatalogs"));
  lblCatalogs->setObjectName(QStringLiteral("lblCatalogs"));
  leftLayout->addWidget(pnlCatalogs);
  treeCatalogs = new TCatalogTreeWidget(left);
  treeCatalogs->setObjectName(QStringLiteral("treeCatalogs"));
  treeCatalogs->setHeaderHidden(true);
  treeCatalogs->setIconSize(QSize(48, 48));
  treeCatalogs->setIndentation(51);
  treeCatalogs->setRootIsDecorated(false);
  treeCatalogs->setSelectionMode(QAbstractItemView::SingleSelection);
  // Names are edited in place by Rename (F2) only.
  treeCatalogs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The filter gives the tree its own meaning for Delete, which the window's shortcut would
  // otherwise take for the selected medias.
  treeCatalogs->installEventFilter(this);
  connect(treeCatalogs, &QTreeWidget::itemChanged, this, &TFormMain::CatalogItemRenamed);
  treeCatalogs->setContextMenuPolicy(Qt::CustomContextMenu);
  treeCatalogs->CanDropOn = [this](QTreeWidgetItem* t) { return treeCatalogsDragOver(t); };
  // A drop does not pass through Execute, so it catches its own errors here; an exception must not
  // travel through Qt's event handling. The same goes for the search callbacks below.
  treeCatalogs->DropOn = [this](QTreeWidgetItem* t) {
    try {
      treeCatalogsDragDrop(t);
    } catch (const std::exception& e) {
      ShowError(e);
    }
  };
  leftLayout->addWidget(treeCatalogs);
  // A mouse press makes the item current before it selects it, and the
  // handler reads the selection: follow the selection, not the current item.
  connect(treeCatalogs, &QTreeWidget::itemSelectionChanged, this, &TFormMain::treeCatalogsChange);
  connect(treeCatalogs, &QTreeWidget::itemActivated, this, &TFormMain::CollectionActivated);

  auto* right = new QWidget(Splitter1);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  pnlSearch = HeaderStrip(right, images.ToolBarBitmap(tbiMedia), lblMedias);
  pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
  lblMedias->setObjectName(QStringLiteral("lblMedias"));
  // This cast holds because HeaderStrip gives its strip a QHBoxLayout. The search label, box and
  // button are appended after the picture and caption, and the box gets the stretch so that it
  // takes the spare width.
  auto* stripLayout = static_cast<QHBoxLayout*>(pnlSearch->layout());
  stripLayout->addSpacing(24);
  lblSearch = new QLabel(pnlSearch);
  lblSearch->setObjectName(QStringLiteral("lblSearch"));
  lblSearch->setPalette(lblMedias->palette());
  stripLayout->addWidget(lblSearch);
  edtSearch = new QLineEdit(pnlSearch);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setToolTipDuration(kHintMilliseconds);
  edtSearch->installEventFilter(this);
  stripLayout->addWidget(edtSearch, 1);
  SearchHistory =
      new TSearchHistory(*edtSearch, context_.Settings, dialogs_, &context_.Messages, [this] {
        try {
          Search();
        } catch (const std::exception& e) {
          ShowError(e);
        }
      });
  BtnSearch = new QPushButton(pnlSearch);
  BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
  BtnSearch->setFixedSize(54, 43);
  BtnSearch->setIcon(images.ToolBarImages.Icon(tbiSearch));
  BtnSearch->setIconSize(QSize(48, 32));
  BtnSearch->setToolTipDuration(kHintMilliseconds);
  connect(BtnSearch, &QPushButton::clicked, this, [this] {
    try {
      Search();
    } catch (const std::exception& e) {
      ShowError(e);
    }
  });
  stripLayout->addWidget(BtnSearch);
  rightLayout->addWidget(pnlSearch);
  MountBar = new TMountBar(right);
  rightLayout->addWidget(MountBar);

  // The model is owned by the window and not by the view. It gives a row for a media and back
  // again, because a sorted table shows the medias in another order than the node holds them.
  MediaList = new TMediaListModel(images.MediaImages, this);
  MediaList->Messages = &context_.Messages;
  lvMedias = new QTableView(right);
  lvMedias->setObjectName(QStringLiteral("lvMedias"));
  lvMedias->setModel(MediaList);
  lvMedias->setShowGrid(true);
  lvMedias->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several medias are deleted or updated at once.
  lvMedias->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvMedias->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvMedias->setIconSize(QSize(24, 24));
  lvMedias->setWordWrap(false);
  lvMedias->verticalHeader()->hide();
  lvMedias->verticalHeader()->setDefaultSectionSize(28);
  lvMedias->horizontalHeader()->setStretchLastSection(true);
  lvMedias->horizontalHeader()->setMinimumSectionSize(55);
  // The medias come in the order they were added until a column title is
  // clicked.
  lvMedias->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  lvMedias->setSortingEnabled(true);
  lvMedias->setColumnWidth(0, 120);
  lvMedias->setColumnWidth(1, 100);
  lvMedias->setColumnWidth(2, 70);
  lvMedias->installEventFilter(this);
  connect(lvMedias, &QTableView::doubleClicked, this,
          [this] { Execute(acExploreMedia, &TFormMain::acExploreMediaExecute); });
  // Must follow setModel above: connecting earlier would attach to a selection model that the view
  // then replaces. Each change of the selected rows updates which commands are enabled.
  connect(lvMedias->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TFormMain::acmMainUpdate);
  // The media list, or the answers to the search box while it holds text.
  stackMedias = new QStackedWidget(right);
  stackMedias->setObjectName(QStringLiteral("stackMedias"));
  stackMedias->addWidget(lvMedias);
  rightLayout->addWidget(stackMedias);
  connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!instant_.Search) return;
    // Blank text counts as no search: for "  " the trimmed text is empty, Search is not called and
    // the media list is shown. For "ab" Search runs, and its panel is shown if it returns true;
    // otherwise the list stays in front.
    const bool show = !text.trimmed().isEmpty() && instant_.Search(text);
    stackMedias->setCurrentWidget(show ? instant_.Panel : static_cast<QWidget*>(lvMedias));
  });

  // Right-click menus with the commands for what was clicked; the press
  // selected it already, so the enabling rules see it.
  PopupCatalogs = new QMenu(this);
  PopupCatalogs->setObjectName(QStringLiteral("PopupCatalogs"));
  PopupCatalogs->addActions({acAddMEdia, acSearchMedias});
  PopupCatalogs->addSeparator();
  PopupCatalogs->addActions({acAddCatalog, acAddCatFolder, acRenameCatalog, acRemoveCatalog});
  PopupCatalogs->addSeparator();
  PopupCatalogs->addAction(acRefresh);
  PopupMedias = new QMenu(this);
  PopupMedias->setObjectName(QStringLiteral("PopupMedias"));
  PopupMedias->addActions(
      {acExploreMedia, acMediaProperties, acEditMedia, acDeleteMedia, acUpdateMedia});
  PopupMedias->addSeparator();
  PopupMedias->addAction(acAddMEdia);
  lvMedias->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(treeCatalogs, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A popup menu has no aboutToShow connection here as the menu bar's menus do, so the states
    // are brought up to date by hand before it opens. The viewport maps the point, since an item
    // view reports it in viewport coordinates.
    acmMainUpdate();
    PopupCatalogs->popup(treeCatalogs->viewport()->mapToGlobal(at));
  });
  connect(lvMedias, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    acmMainUpdate();
    PopupMedias->popup(lvMedias->viewport()->mapToGlobal(at));
  });

  // The stretch factors give the width gained by a larger window to the right pane and leave the
  // tree as wide as it was. The sizes are a wish that the splitter scales to the room it really
  // has.
  Splitter1->addWidget(left);
  Splitter1->addWidget(right);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kTreeWidth, 800});

  statusBar()->setObjectName(QStringLiteral("stbMain"));
  // Minimum widths of the three status fields. RefreshMediaList writes the path into field 0, the
  // number of medias into field 1 and their total size into field 2, and the last field takes the
  // remaining width.
  const int widths[3] = {400, 300, 300};
  for (int i = 0; i < 3; ++i) {
    stbPanels[i] = new QLabel(this);
    stbPanels[i]->setObjectName(QStringLiteral("stbPanel%1").arg(i));
    stbPanels[i]->setMinimumWidth(widths[i]);
    stbPanels[i]->setFrameShape(QFrame::StyledPanel);
    if (i > 0) stbPanels[i]->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(stbPanels[i], i == 2 ? 1 : 0);
  }

  // Space anywhere in the window but the search box brings the focus there.
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  connect(space, &QShortcut::activated, this, [this] {
    if (edtSearch->hasFocus()) return;
    edtSearch->setFocus();
    edtSearch->selectAll();
  });

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  connect(Timer1, &QTimer::timeout, this, &TFormMain::Timer1Timer);

  // Whether Rename is enabled depends on the media table having the focus, so a change of focus
  // anywhere in the program updates the states. acmMainUpdate does nothing once FormDestroy has
  // run, which covers focus changes while the window is being torn down.
  connect(qApp, &QApplication::focusChanged, this, [this] { acmMainUpdate(); });

  CatalogsWatcher = new QFileSystemWatcher(this);
  WatchTimer = new QTimer(this);
  WatchTimer->setObjectName(QStringLiteral("WatchTimer"));
  // Starting a running timer restarts it. With signals at 0, 100 and 250 ms and a wait of 300 ms,
  // WatchTimerTimer runs once, at about 550 ms.
  WatchTimer->setSingleShot(true);
  connect(WatchTimer, &QTimer::timeout, this, &TFormMain::WatchTimerTimer);
  // A writer touches its folder several times (lock, journal, staged files):
  // one look once it has gone quiet.
  connect(CatalogsWatcher, &QFileSystemWatcher::directoryChanged, this,
          [this] { WatchTimer->start(kWatchQuietMilliseconds); });
  connect(CatalogsWatcher, &QFileSystemWatcher::fileChanged, this,
          [this] { WatchTimer->start(kWatchQuietMilliseconds); });
}

// Sets the window's words again from the English defaults, with the action captions passed through
// the language lookup. Registered with the language manager in FormCreate, and it can run again
// after a change of language, so it only sets texts and creates nothing. Fitting comes last
// because new words change the widths of the label and the column headers.
void TFormMain::RetranslateUi() {
  setWindowTitle(QStringLiteral("Dorv ") + QString::fromUtf8(DorvInfo.VersionText));
  struct Texts {
    QAction* action;
    const char* caption;  // the menu's caption; the toolbar drops the '&'
    const char* hint;
  };
  const Texts texts[] = {
      {acAddCatFolder, "Add &Folder...", "Add Catalog Folder"},
      {acAddCatalog, "&Add Catalog...", "Add New Catalog"},
      {acRemoveCatalog, "&Delete Catalog", "Delete Catalog from disk"},
      {acRenameCatalog, "&Rename", "Rename the selected catalog or catalog folder"},
      {acRefresh, "&Refresh", "Read the catalogs again as other programs left them"},
      {acAddMEdia, "&Add Media...", "Add media to catalog"},
      {acDeleteMedia, "&Delete Media", "Delete Media from Catalog"},
      {acEditMedia, "Ed&it Media...", "Edit Media Properties"},
      {acMediaProperties, "&Media Properties...", "Shows Media Information"},
      {acUpdateMedia, "&Update Media...", "Catalogue the media again and show what changed"},
      {acVerifyMedia, "&Verify Media...",
       "Read the media again and tell which files differ from their content hashes"},
      {acExportCatalog, "E&xport Catalog...",
       "Write the catalog as an HTML report, CSV or JSON Lines"},
      {acExportMedia, "E&xport Media...", "Write the media as an HTML report, CSV or JSON Lines"},
      {acExploreMedia, "&Explore Media...", "Opens Media Exploerer"},
      {acSearchMedias, "Search Medias...", "Search Files and Folders "},
      {acDuplicates, "&Duplicates...", "Find files that are on more than one media"},
      {acLanguage, "&Languages...", "Choose Language"},
      {acNameIndexes, "Search as You &Type",
       "Keep a name index beside each catalog, so the search box answers as you type"},
      {acAbout, "&About...", ""},
      {acExit, "E&xit", "Exit Dorv"},
      {acWebPage, DorvInfo.GuideCaption, ""},
  };
  for (const Texts& t : texts) {
    // The key is the action's object name plus ".Caption", for example "acRefresh.Caption".
    // Renaming an action in BuildUi would therefore change the key its caption is looked up by.
    ApplyLanguageText(*this, t.action->objectName() + QStringLiteral(".Caption"),
                      QString::fromUtf8(t.caption));
    t.action->setToolTip(QString::fromUtf8(t.hint));
    t.action->setStatusTip(QString::fromUtf8(t.hint));
  }
  acAbout->setToolTip(QStringLiteral("About..."));
  // Reads the caption that the loop above has set, so it has to stay after it. Without an icon
  // text of its own an action derives one from its caption, without the '&'.
  acWebPage->setToolTip(acWebPage->iconText());
  mnuFile->setTitle(QStringLiteral("&File"));
  mnuCatalog->setTitle(QStringLiteral("&Catalog"));
  mnuMedia->setTitle(QStringLiteral("&Media"));
  mnuView->setTitle(QStringLiteral("&View"));
  mnuSearch->setTitle(QStringLiteral("&Search"));
  mnuTools->setTitle(QStringLiteral("&Tools"));
  mnuHelp->setTitle(QStringLiteral("&Help"));
  lblCatalogs->setText(QStringLiteral("Catalogs"));
  lblMedias->setText(QStringLiteral("Medias"));
  lblSearch->setText(QStringLiteral("Search:"));
  edtSearch->setToolTip(QStringLiteral(
      "Type words or piece of words here.\r\nMultiple words are also accepted as well as  * "
      "wildcards\r\nTIP: Press Space Bar to get focus here.\r\nCTRL + ENTER performs a quick "
      "search in media contents only."));
  BtnSearch->setToolTip(QStringLiteral("Search Files and Folders"));
  const char* columns[] = {"Media Name", "Media Type", "Size", "Media Contents"};
  for (int i = 0; i < 4; ++i)
    MediaList->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(columns[i]));
  FormResize();
  FitColumns();
}

// ---- Start-up and end ---------------------------------------------------------

void TFormMain::FormCreate() {
  // The dialogs live as long as the window and are reused.
  FormNewCatalog = new TFormNewCatalog(dialogs_, context_.Images, program_.CatalogBase(),
                                       program_.DataDir(), this);
  // The window is their parent and deletes them. Because they are reused, whatever a command puts
  // into them, such as BaseFolder or Commit, stays until the next command sets it again.
  FormEditMedia = new TFormEditMedia(dialogs_, context_.Images, context_.SubTypes, this);
  FormLogo = new TFormLogo(this);
  FormCatFolder = new TFormCatFolder(dialogs_, context_.Images, this);

  // Registration pairs each form with a name for its language texts and with the function that
  // puts its default words back. The lambdas copy the dialog pointers, which stay valid as long as
  // the window does.
  TLanguageManager& languages = context_.Languages;
  languages.Register(this, QStringLiteral("TFormMain"), [this] { RetranslateUi(); });
  languages.Register(FormNewCatalog, QStringLiteral("TFormNewCatalog"),
                     [d = FormNewCatalog] { d->RetranslateUi(); });
  languages.Register(FormCatFolder, QStringLiteral("TFormCatFolder"),
                     [d = FormCatFolder] { d->RetranslateUi(); });
  languages.Register(FormEditMedia, QStringLiteral("TFormEditMedia"),
                     [d = FormEditMedia] { d->RetranslateUi(); });

  // The engine objects were made by the program object, which registered
  // MediaBase and CatalogBase with the active catalog source.
  context_.Settings.LoadSettings(context_.Paths.SettingsFile());
  // The lines from here on hand out values that LoadSettings has just read, so they cannot move
  // above it. The check mark and the index switch take the same setting, which keeps the menu in
  // step with what the engine does.
  Volumes.OemCodePage = context_.Settings.OemCodePage;
  program_.Plugins().SetFamiliesOff(context_.Settings.ArchiveFamiliesOff);
  acNameIndexes->setChecked(context_.Settings.NameIndex);
  SetNameIndexesEnabled(context_.Settings.NameIndex);
  // Widths are stored for three of the four columns, as the last one stretches. A stored value of
  // 0 or less leaves the width that BuildUi chose.
  for (int c = 0; c < 3; ++c) {
    const int width = context_.Settings.MediaList.ColumnWidths[size_t(c)];
    if (width > 0) lvMedias->setColumnWidth(c, width);
  }
  InstallCatalogLockWaiting(statusBar(), context_.Settings.LockTimeoutSeconds);
  try {
    // A failure here is shown and the start goes on, as with the language and the catalogs below;
    // each step has its own try so that one error does not skip the rest.
    context_.SubTypes.Open();
  } catch (const std::exception& e) {
    ShowError(e);
  }
  languages.Scan();
  // An ID of -1 means that no language has been chosen, so the user is asked. The tree is still
  // empty at this point, which is why acLanguageExecute tests for its top item and for a selected
  // catalog before touching them. Cancelling the question leaves the ID at -1.
  if (context_.Settings.LanguageID == -1) {
    acLanguageExecute();
  } else {
    try {
      languages.SetCurrentID(context_.Settings.LanguageID);
    } catch (const std::exception& e) {
      ShowError(e);
    }
  }
  // Has to stand between the choice of language and RefreshCatalogs, which takes the names of the
  // tree's two roots and the words of the status bar from these messages.
  context_.Messages.Load(languages.Constants());
  try {
    RefreshCatalogs();
  } catch (const std::exception& e) {
    ShowError(e);
  }
  acWebPage->setVisible(!ReadmeUrl().isEmpty());
  acmMainUpdate();
}

// Runs the first-show work once; a window that is hidden or minimised and shown again does not
// repeat it. shown_ also tells FormDestroy that the window has a geometry worth storing.
void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TFormMain::FormShow() {
  for (QAction* a : acmMain) a->setShortcutVisibleInContextMenu(true);
  FormResize();
  Timer1->start(kFirstRunFirstTick);
  // A window that is shown is activated next; where the platform does not
  // report that (no window manager), the splash comes all the same.
  QTimer::singleShot(0, this, [this] { FormActivate(); });
}

// Activation is handled from a zero timer and not inside the event, because FormActivate opens a
// modal dialog that runs its own event loop.
void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_)
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

// Can be queued by both FormShow and changeEvent, and the first call wins. activated_ is set
// before the splash opens, since the splash's own event loop can deliver further activations.
// splashShown_ is set after it closes, and that is what lets Timer1Timer begin.
void TFormMain::FormActivate() {
  if (activated_) return;
  activated_ = true;
  dialogs_.Exec(*FormLogo);
  splashShown_ = true;
  edtSearch->setFocus();
}

void TFormMain::Timer1Timer() {
  // Not while the splash or any other modal window is up.
  if (!splashShown_ || QApplication::activeModalWidget() != nullptr) return;
  // Reached on the first tick after the splash, and slows the timer from 1 to 250 ms. The timer
  // then keeps running until acAddCatalogExecute stops it, so an empty store brings up the prompt
  // whether it was empty at the start or was emptied later.
  Timer1->setInterval(kFirstRunTick);
  if (program_.CatalogsRoot().GetItemsCount() == 0) acAddCatalog->trigger();
}

// The flag makes a second call harmless and also silences acmMainUpdate and WatchTimerTimer, which
// late signals may still reach. The geometry is binary and is written as hex so that it can be
// stored as text; ShowAsLastTime reverses this. A window that was not shown keeps the stored
// geometry as it was. An error in saving is shown here, because an exception must not leave the
// destructor.
void TFormMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Timer1->stop();
  context_.SubTypes.Close();
  for (int c = 0; c < 3; ++c)
    context_.Settings.MediaList.ColumnWidths[size_t(c)] = lvMedias->columnWidth(c);
  if (shown_) context_.Settings.MainWindowGeometry = saveGeometry().toHex().toStdString();
  try {
    context_.Settings.SaveSettings(context_.Paths.SettingsFile());
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TFormMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TFormMain::FitColumns() {
  // Name, type and size never cut their header or the shown rows; the
  // comments take the rest. A column the user made wider stays so.
  QHeaderView* header = lvMedias->horizontalHeader();
  for (int c = 0; c < 3; ++c) {
    const int before = header->sectionSize(c);
    lvMedias->resizeColumnToContents(c);
    // A column is only ever widened here. With a width of 100, contents that need 140 make it 140,
    // while contents that need 60 shrink it to 60 for a moment and this line puts 100 back.
    if (header->sectionSize(c) < before) header->resizeSection(c, before);
  }
}

void TFormMain::FormResize() {
  // The strip's layout keeps the button at the right edge and gives the
  // search box the width between the label and the button.
  if (pnlSearch && pnlSearch->layout()) {
    // The label's size follows its new text first; then the layout drops its cached sizes and lays
    // the strip out at once instead of at the next event.
    lblSearch->adjustSize();
    pnlSearch->layout()->invalidate();
    pnlSearch->layout()->activate();
  }
}

// ---- Actions ----------------------------------------------------------------

void TFormMain::Execute(QAction* action, void (TFormMain::*handler)()) {
  // The states are computed afresh because the last update may be out of date by the time a
  // shortcut, double click or Enter arrives, and a disabled action ends here. busy_ is a counter,
  // not a flag, so that commands can nest; while it is above 0 the folder watch does not reload
  // the tree under a handler that holds node pointers. A handler reports failure by throwing, and
  // the error is shown here.
  acmMainUpdate();
  if (!action->isEnabled()) return;
  ++busy_;
  try {
    (this->*handler)();
  } catch (const std::exception& e) {
    ShowError(e);
  }
  --busy_;
  acmMainUpdate();
}

void TFormMain::ShowError(const std::exception& error) {
  dialogs_.Error(this, QStringLiteral("Dorv"), FromCatalogText(error.what()));
}

// Qt's icon text is the caption without its '&' and dots, so "Search Medias..." gives "Search
// Medias: not available yet."
void TFormMain::NotAvailable(QAction* action) {
  dialogs_.Information(this, QStringLiteral("Dorv"),
                       action->iconText() + QStringLiteral(": not available yet."));
}

// Works out from the selection which commands may run. With three medias selected, Delete, Update
// and Verify are enabled, while Explore, Edit, Properties and Export need exactly one. Calling
// SelectedMedia has the side effect of pointing the shared bases at that media's catalog. A media
// that cannot be read counts as none.
void TFormMain::acmMainUpdate() {
  if (destroyed_) return;
  const bool catalogSelected = dynamic_cast<TkxCatCatalog*>(SelectedCatalog(false)) != nullptr;
  bool mediaSelected = false;
  try {
    mediaSelected = SelectedMedia(false) != nullptr;
  } catch (const std::exception&) {
    mediaSelected = false;
  }
  TkxCatalog* node = SelectedCatalog(false);
  // The root has an empty parent path, which is how it is told from the nodes below it. It can be
  // neither renamed nor deleted.
  const bool belowRoot = node && !node->ParentPath().empty();
  const bool oneMedia = mediaSelected && lvMedias->selectionModel()->selectedRows().size() == 1;
  acAddMEdia->setEnabled(catalogSelected);
  acRemoveCatalog->setEnabled(belowRoot);
  // Rename serves both panes: a node below the root, or a single media while the table has the
  // focus. acRenameCatalogExecute makes the same distinction when it runs.
  acRenameCatalog->setEnabled(belowRoot || (oneMedia && lvMedias->hasFocus()));
  acExportCatalog->setEnabled(node != nullptr);
  for (QAction* a : {acDeleteMedia, acUpdateMedia, acVerifyMedia}) a->setEnabled(mediaSelected);
  for (QAction* a : {acExploreMedia, acEditMedia, acMediaProperties, acExportMedia})
    a->setEnabled(oneMedia);
}

// Returns the node of the selected tree item. With raise set, having no catalog node selected
// becomes an error for the user; without it the result is null, which callers have to test. The
// item must be both current and selected, because a mouse press makes it current a moment earlier.
// An item outside the collections that has no node breaks the tree's rule and throws in either
// mode.
TkxCatalog* TFormMain::SelectedCatalog(bool raise) {
  QTreeWidgetItem* item = treeCatalogs->currentItem();
  if (item && !item->isSelected()) item = nullptr;
  if (!item) {
    if (raise) throw EkxError("Selecione um Catalogo ou uma Cat Folder");
    return nullptr;
  }
  // A collection (or their root) is no catalog: as if none were selected.
  if (IsCollectionsItem(item)) {
    if (raise) throw EkxError("Selecione um Catalogo ou uma Cat Folder");
    return nullptr;
  }
  TkxCatalog* node = NodeOfItem(item);
  if (!node) throw EkxAssertionFailed("A tree item without a catalog node");
  return node;
}

// Returns the media of the first row the selection model reports, and points MediaBase and
// CatalogBase at its catalog. Callers rely on that second effect: acEditMediaExecute reads a
// record by index straight afterwards. A folder's list can hold medias of several catalogs, so the
// path is taken from the media and not from the selected tree node.
TkxMedia* TFormMain::SelectedMedia(bool raise) {
  const QModelIndexList rows = lvMedias->selectionModel()->selectedRows();
  TkxMedia* media = rows.isEmpty() ? nullptr : MediaList->MediaAt(rows.first().row());
  if (!media) {
    if (raise) throw EkxError("Selecione uma mídia");
    return nullptr;
  }
  const std::string base = media->Catalog->GetNativePath();
  program_.MediaBase().SetBaseName(base);
  program_.CatalogBase().SetBaseName(base);
  return media;
}

// Reads the whole store again and rebuilds the tree. Node, media and tree item pointers taken
// before this call must not be used after it; callers keep paths and names and look them up again.
// The node to select comes from Settings.CatalogPathName, so a caller that renames sets that
// first. If the path is not found, the root is selected.
void TFormMain::RefreshCatalogs() {
  // The nodes the list and the tree point at are about to go.
  MediaList->SetNode(nullptr, 0);
  renaming_ = nullptr;
  TkxCatFolder& root = program_.CatalogsRoot();
  // Taken before the load on purpose. A change another program makes during the load then differs
  // from this signature, and the next look at the folders reloads it; taken afterwards, the change
  // would be counted as already read.
  signature_ = CatalogsSignature(true);
  root.LoadCatalogFromDisk();
  QList<QIcon> pictures;
  for (int i = 0; i < context_.Images.TreeImages.Count(); ++i)
    pictures << context_.Images.TreeImages.Icon(i);
  BuildCatalogTree(root, *treeCatalogs, pictures);
  treeCatalogs->collapseAll();
  // Item 0 is the root of the catalogs. RefreshCollections puts the collections after it, and
  // acLanguageExecute finds the two roots by these positions.
  QTreeWidgetItem* top = treeCatalogs->topLevelItem(0);
  top->setExpanded(true);
  // The root is the folder "Catalogs" on disk; the tree names it in the
  // chosen language.
  top->setText(0, Msg(context_.Messages, msg::SCatalogs));
  RefreshCollections();
  FitCatalogTree();
  TkxCatalog* remembered = root.FindByPathName(context_.Settings.CatalogPathName);
  auto* item = remembered ? static_cast<QTreeWidgetItem*>(remembered->TreeNode) : nullptr;
  SelectItem(item ? item : top);
}

void TFormMain::RefreshCollections() {
  // Removing items can move the current item and the selection. The blocker keeps
  // treeCatalogsChange from running in the middle of the rebuild.
  const QSignalBlocker block(treeCatalogs);
  // Goes from the last item down to 1, so that removing one does not shift those still to go, and
  // leaves item 0, the catalogs' root, in place. takeTopLevelItem hands over ownership, hence the
  // delete.
  for (int i = treeCatalogs->topLevelItemCount() - 1; i > 0; --i)
    delete treeCatalogs->takeTopLevelItem(i);
  QStringList names;
  try {
    for (const TkxCollection& c : ReadCollections(program_.DataDir()))
      names << FromCatalogText(c.Name);
  } catch (const std::exception& e) {
    ShowError(e);  // a file that is not a collections file: the root stays empty
  }
  const QTreeWidgetItem* top = treeCatalogs->topLevelItem(0);
  AddCollectionsRoot(*treeCatalogs, Msg(context_.Messages, msg::SCollections), names,
                     top ? top->icon(0) : QIcon())
      ->setExpanded(true);
}

// Items that are not a collection give an empty name and are ignored. The collections are read
// again here because the tree holds only their names, and the file may have changed since the tree
// was built; a name that is gone is reported.
void TFormMain::CollectionActivated(QTreeWidgetItem* item) {
  const QString name = CollectionOfItem(item);
  if (name.isEmpty() || !OpenCollection) return;
  try {
    std::vector<TkxCollection> collections = ReadCollections(program_.DataDir());
    const TkxCollection* collection = FindCollection(collections, ToCatalogText(name));
    if (collection == nullptr) throw EkxError("Collection not found: " + ToCatalogText(name));
    OpenCollection(*collection);
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TFormMain::FitCatalogTree() {
  // The tree widens to show its names whole, up to 40% of the window; past
  // that it scrolls sideways (the one column fills the tree, and never gets
  // narrower than its names), and the tooltip holds the name.
  int needed = 0;
  for (QTreeWidgetItemIterator it(treeCatalogs); *it; ++it) {
    QTreeWidgetItem* item = *it;
    item->setToolTip(0, item->text(0));
    int depth = 0;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++depth;
    // Room for one name: its indentation, the icon, 16 pixels of margin and the text. With an
    // indentation of 51 and icons of 48, an item two levels down whose text is 100 wide needs 102
    // + 48 + 16 + 100 = 266.
    needed =
        std::max(needed, depth * treeCatalogs->indentation() + treeCatalogs->iconSize().width() +
                             16 + treeCatalogs->fontMetrics().horizontalAdvance(item->text(0)));
  }
  QHeaderView* header = treeCatalogs->header();
  header->setStretchLastSection(true);
  header->setMinimumSectionSize(needed);
  const QList<int> sizes = Splitter1->sizes();
  if (sizes.size() != 2) return;
  needed += 2 * treeCatalogs->frameWidth() + treeCatalogs->verticalScrollBar()->sizeHint().width();
  const int total = sizes[0] + sizes[1];
  // The limit is two fifths of both panes. With 1000 pixels in all, a need of 450 is cut to 400
  // and the panes become 400 and 600. A tree that is already wide enough is left alone, so a width
  // the user dragged is not taken back.
  const int wanted = std::min(needed, total * 2 / 5);
  if (total > 0 && sizes[0] < wanted) Splitter1->setSizes({wanted, total - wanted});
}

// The item must not be null. Its parents are opened first, as the view cannot scroll to an item
// inside a closed branch. Either way the media list is reloaded: by the selection signal if the
// selection changes, or by the direct call if it does not.
void TFormMain::SelectItem(QTreeWidgetItem* item) {
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  treeCatalogs->scrollToItem(item);
  if (treeCatalogs->currentItem() == item && item->isSelected()) {
    treeCatalogsChange();  // nothing changes, so no signal comes: reload by hand
  } else {
    treeCatalogs->setCurrentItem(item);
  }
}

// The active catalog is set before the list is filled, and the path is remembered both for the
// next start and for RefreshCatalogs. When no catalog node is selected, as with a collection, the
// list is emptied and the remembered path stays. An error also leaves an empty list, so that no
// rows of the former node stay under the new selection.
void TFormMain::treeCatalogsChange() {
  try {
    TkxCatalog* node = SelectedCatalog(false);
    if (!node) {
      MediaList->SetNode(nullptr, 0);
      acmMainUpdate();
      return;
    }
    program_.ActiveCatalogSource().SetActiveCatalog(*node);
    context_.Settings.CatalogPathName = node->GetPathName();
    RefreshMediaList();
  } catch (const std::exception& e) {
    MediaList->SetNode(nullptr, 0);
    ShowError(e);
  }
  acmMainUpdate();
  // The answers shown are those of the selected node, as Enter's are.
  if (InstantSearchShown() && instant_.Search) instant_.Search(edtSearch->text());
}

// Detaches the list before reading and attaches it after the sizes have been added up. If a record
// cannot be read, the exception leaves an empty list and not a half valid one. The same count goes
// to the model and to the status bar. Throws if no catalog or folder is selected.
void TFormMain::RefreshMediaList() {
  TkxCatalog* node = SelectedCatalog(true);
  MediaList->SetNode(nullptr, 0);
  const int count = node->GetMediaCount();
  int64_t total = 0;
  for (int i = 0; i < count; ++i)
    if (TkxMedia* media = node->GetMedia(i)) total += media->Size;
  MediaList->SetNode(node, count);
  FitColumns();
  const TkxMessages& messages = context_.Messages;
  stbPanels[1]->setText(Msg(messages, msg::SMedias) + QStringLiteral(": ") + GroupedNumber(count));
  stbPanels[2]->setText(Msg(messages, msg::STotalSize) + QStringLiteral(": ") +
                        ByteSizeText(total));
  // The node is either a folder or a catalog, and the word before the path in the first status
  // field follows from that.
  const bool folder = dynamic_cast<TkxCatFolder*>(node) != nullptr;
  // The path as the tree shows it: its root by the name the tree gives it.
  stbPanels[0]->setText(Msg(messages, folder ? msg::SFolder : msg::SCatalog) +
                        QStringLiteral(": ") + ShownCatalogPath(&messages, node->GetPathName()));
}

// Any number outside 0 to 2 gives an empty text.
QString TFormMain::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? stbPanels[panel]->text() : QString();
}

// Walks the whole tree of nodes and selects the match, stopping the iterator once it is found. A
// path that matches nothing leaves the selection as it is.
void TFormMain::SelectCatalogByPathName(const std::string& path) {
  TkxCatalogIterator& it = program_.CatalogsRoot().GetIterator();
  TkxCatalog* found = nullptr;
  for (it.First(); !it.IsDone(); it.Next(false)) {
    if (SameTextAscii(it.Current()->GetPathName(), path)) {
      found = it.Current();
      it.Stop();
    }
  }
  if (found && found->TreeNode) SelectItem(static_cast<QTreeWidgetItem*>(found->TreeNode));
}

// New catalogs and folders go into the selected folder or, if a catalog is selected, into the
// folder that holds it. With the catalog "Catalogs\A\Disc" selected the result is "Catalogs\A".
// Throws if nothing suitable is selected.
std::string TFormMain::TargetFolder() {
  TkxCatalog* node = SelectedCatalog(true);
  if (dynamic_cast<TkxCatFolder*>(node)) return node->GetPathName();
  return node->ParentPath();
}

void TFormMain::acAddCatalogExecute() {
  // Stopping the timer comes before anything can fail or be cancelled, so the first-run prompt
  // does not return in this session once the dialog was asked for. Nothing restarts the timer.
  Timer1->stop();
  FormNewCatalog->BaseFolder = FromCatalogText(TargetFolder());
  FormNewCatalog->NameFaultText = Msg(context_.Messages, msg::SNameBreaksFields);
  const QString path = FormNewCatalog->Execute();
  if (path.isEmpty()) return;
  RefreshCatalogs();
  SelectCatalogByPathName(ToCatalogText(path));
}

void TFormMain::acAddCatFolderExecute() {
  // The path is built by hand with a backslash, the separator the nodes' path names use, so that
  // the same string serves to create the folder and to find it after the reload. An empty name
  // means that the dialog was cancelled.
  const std::string base = TargetFolder();
  FormCatFolder->BaseFolder = FromCatalogText(base);
  FormCatFolder->NameFaultText = Msg(context_.Messages, msg::SNameBreaksFields);
  const QString name = FormCatFolder->Execute();
  if (name.isEmpty()) return;
  const std::string path = base + "\\" + ToCatalogText(name);
  CreateCatalogFolder(program_.DataDir(), path);
  RefreshCatalogs();
  SelectCatalogByPathName(path);
}

void TFormMain::acRemoveCatalogExecute() {
  TkxCatalog* node = SelectedCatalog(true);
  if (node->ParentPath().empty()) return;  // the root holds every catalog
  const bool folder = dynamic_cast<TkxCatFolder*>(node) != nullptr;
  // The path as the tree shows it.
  const std::string text = FormatMessageText(
      context_.Messages.Text(folder ? msg::SFolderWillBeDeleted : msg::SCatalogWillBeDeleted),
      {ToCatalogText(ShownCatalogPath(&context_.Messages, node->GetPathName()))});
  if (dialogs_.Message(this, TMessageKind::Warning, QStringLiteral("Dorv"), FromCatalogText(text),
                       TMessageButtons::YesNoDefaultNo) != TAnswer::Yes)
    return;
  // The list may show medias of the node that is about to go, so it lets go of them first. If the
  // deletion fails part of the way, the tree is read again to show what is left, and the error
  // goes on to Execute. node is not valid after either reload.
  MediaList->SetNode(nullptr, 0);
  try {
    node->DeleteFromDisk();
  } catch (...) {
    RefreshCatalogs();
    throw;
  }
  RefreshCatalogs();
}

void TFormMain::acRenameCatalogExecute() {
  // F2 renames what has the focus: a media of the list is edited.
  if (lvMedias->hasFocus() && SelectedMedia(false)) {
    // With several medias selected Edit is disabled and F2 does nothing; it does not fall through
    // to renaming the tree's node while the focus is in the table.
    if (acEditMedia->isEnabled()) acEditMediaExecute();
    return;
  }
  TkxCatalog* node = SelectedCatalog(true);
  if (node->ParentPath().empty()) return;
  auto* item = static_cast<QTreeWidgetItem*>(node->TreeNode);
  if (!item) return;
  treeCatalogs->setFocus();
  // Changing the flags can itself emit itemChanged. renaming_ is set only afterwards, so
  // CatalogItemRenamed ignores that signal and reacts to the one that brings the typed name.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  renaming_ = item;
  renamingName_ = item->text(0);
  treeCatalogs->editItem(item, 0);
}

// Receives every change to a tree item and acts on the one being renamed. The old name goes back
// into the tree at once, because the tree shows what is on disk and the rename may still be
// refused. Unchanged text ends here without touching the disk.
void TFormMain::CatalogItemRenamed(QTreeWidgetItem* item) {
  if (!item || item != renaming_) return;
  // Cleared first, so that any later change to the same item is no longer taken for a typed name.
  renaming_ = nullptr;
  const QString typed = item->text(0);
  {
    const QSignalBlocker quiet(treeCatalogs);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setText(0, renamingName_);
  }
  if (typed == renamingName_) return;
  // The editor closes after this signal: the tree is rebuilt once it has.
  const std::string path = NodeOfItem(item)->GetPathName();
  // Path and text are copied into the queued call and not the item or node, since a reload may
  // remove both before it runs. RenameNode looks the node up again.
  QMetaObject::invokeMethod(
      this, [this, path, typed] { RenameNode(path, typed); }, Qt::QueuedConnection);
}

void TFormMain::RenameNode(const std::string& path, const QString& typed) {
  TkxCatalog* node = program_.CatalogsRoot().FindByPathName(path);
  if (!node) return;  // gone meanwhile
  const std::string parent = node->ParentPath();
  // This runs from the event queue and not through Execute, so it raises busy_ itself to hold off
  // the folder watch, and both ways out lower it again. The list is emptied before the rename
  // because its medias belong to catalogs whose folders are about to change.
  ++busy_;
  try {
    MediaList->SetNode(nullptr, 0);
    node->RenameOnDisk(ToCatalogText(typed));
  } catch (const std::exception& e) {
    --busy_;
    ShowError(e);
    RefreshMediaList();
    // The name stays in its box, selected, to be corrected or given up
    // with Escape.
    if (!node->TreeNode) return;
    auto* again = static_cast<QTreeWidgetItem*>(node->TreeNode);
    again->setFlags(again->flags() | Qt::ItemIsEditable);
    renaming_ = again;
    treeCatalogs->editItem(again, 0);
    // The editor opens with the item's text, which is still the old name, so the refused one is
    // put back for the user to correct. With renaming_ set again, the next attempt takes the same
    // way through CatalogItemRenamed.
    if (auto* box = qobject_cast<QLineEdit*>(treeCatalogs->NameEditor(again))) {
      box->setText(typed);
      box->selectAll();
    }
    return;
  }
  --busy_;
  const std::string renamed = parent + "\\" + ToCatalogText(typed);
  // RefreshCatalogs selects the node with this path, so it has to be the new one before the reload
  // begins. Renaming "Catalogs\Old" to "New" gives "Catalogs\New".
  context_.Settings.CatalogPathName = renamed;
  RefreshKeepingView(path, renamed);
}

void TFormMain::acRefreshExecute() { RefreshKeepingView(); }

// Reloads the store and brings back the open branches, the selected medias and the scroll
// position. All of it is kept as strings and numbers, because the reload replaces the nodes and
// tree items. The two paths are given after a rename, so that branches below the renamed node are
// found under their new names; left empty, nothing is rewritten.
void TFormMain::RefreshKeepingView(const std::string& oldPath, const std::string& newPath) {
  std::set<std::string> open;
  for (QTreeWidgetItemIterator it(treeCatalogs); *it; ++it) {
    if (!(*it)->isExpanded()) continue;
    TkxCatalog* node = NodeOfItem(*it);
    if (!node) continue;
    std::string shown = node->GetPathName();
    // The backslash in the prefix test keeps out names that merely begin alike. When "Catalogs\A"
    // becomes "Catalogs\B", "Catalogs\A\X" turns into "Catalogs\B\X", but "Catalogs\AB" stays as
    // it is.
    if (!oldPath.empty() && (shown == oldPath || shown.rfind(oldPath + '\\', 0) == 0))
      shown.replace(0, oldPath.size(), newPath);
    open.insert(shown);
  }
  std::vector<std::pair<std::string, std::string>> medias;  // catalog path, media name
  for (TkxMedia* media : SelectedMedias())
    medias.emplace_back(media->Catalog->GetPathName(), media->Name);
  const int scroll = lvMedias->verticalScrollBar()->value();
  RefreshCatalogs();
  for (QTreeWidgetItemIterator it(treeCatalogs); *it; ++it) {
    if (TkxCatalog* node = NodeOfItem(*it); node && open.count(node->GetPathName()))
      (*it)->setExpanded(true);
  }
  // The first match replaces whatever selection the reload left and becomes the current row; later
  // ones are added to it. NoUpdate moves the current row without touching the selection.
  bool first = true;
  for (int row = 0; row < MediaList->rowCount(); ++row) {
    TkxMedia* media = MediaList->MediaAt(row);
    if (!media) continue;
    const std::pair<std::string, std::string> key{media->Catalog->GetPathName(), media->Name};
    if (std::find(medias.begin(), medias.end(), key) == medias.end()) continue;
    const QModelIndex at = MediaList->index(row, 0);
    lvMedias->selectionModel()->select(
        at, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                QItemSelectionModel::Rows);
    if (first) lvMedias->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    first = false;
  }
  // Comes after the selection, since making a row current can scroll the view.
  lvMedias->verticalScrollBar()->setValue(scroll);
  acmMainUpdate();
}

// Describes the store as text, so that two states can be compared with ==. A folder gives its path
// with a closing slash, and a file with one of the three suffixes gives path, size and time of
// change, for example "a/x.dat|1024|1700000000000". Other files, such as locks and journals, do
// not count as a change. With watch set, the watcher is also pointed at the folders and tables
// found.
QString TFormMain::CatalogsSignature(bool watch) {
  const QString root = FromCatalogText(program_.DataDir()) + QLatin1Char('/') +
                       QString::fromLatin1(kCatalogsRootName);
  QStringList lines;
  // The folders (a catalog made, renamed, replaced whole) and the media
  // tables (a media added: the table grows in place).
  QStringList watched{root};
  QDirIterator it(root, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isDir()) {
      watched.append(info.filePath());
      lines.append(info.filePath() + QLatin1Char('/'));
      continue;
    }
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("dat") && suffix != QLatin1String("cat") &&
        suffix != QLatin1String("tre"))
      continue;
    // Only the .dat tables are watched by themselves. Changes to .cat and .tre files are compared
    // too, but a look at them has to be set off by their folder or by a table.
    if (suffix == QLatin1String("dat")) watched.append(info.filePath());
    lines.append(info.filePath() + QLatin1Char('|') + QString::number(info.size()) +
                 QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()));
  }
  // The iterator promises no order, so without sorting the same files could give two different
  // texts and cause a needless reload.
  lines.sort();
  if (watch) {
    QStringList old = CatalogsWatcher->directories() + CatalogsWatcher->files();
    // The old watch is dropped completely before the new one is set, so paths that have gone do
    // not pile up. The test avoids calling removePaths with an empty list, which Qt warns about.
    if (!old.isEmpty()) CatalogsWatcher->removePaths(old);
    CatalogsWatcher->addPaths(watched);
  }
  return lines.join(QLatin1Char('\n'));
}

// RefreshKeepingView ends up in RefreshCatalogs, which stores the new signature, so one change
// leads to one reload. A command that has itself called RefreshCatalogs leaves the signature up to
// date, and the look that its own writes set off finds nothing to do.
void TFormMain::WatchTimerTimer() {
  if (destroyed_) return;
  // Not under a command, a dialog or a name being typed in the tree: look
  // again once they are over.
  if (busy_ > 0 || QApplication::activeModalWidget() != nullptr || treeCatalogs->Editing()) {
    WatchTimer->start(kWatchQuietMilliseconds);
    return;
  }
  // A table replaced whole is a new file: the watch follows the names.
  if (CatalogsSignature(true) == signature_) return;
  try {
    RefreshKeepingView();
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

std::vector<TkxMedia*> TFormMain::SelectedMedias() {
  std::vector<TkxMedia*> medias;
  // The selection model does not promise rows from top to bottom. Sorting them makes deleting and
  // updating go in the order the user sees.
  QModelIndexList rows = lvMedias->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& row : rows) {
    try {
      if (TkxMedia* media = MediaList->MediaAt(row.row())) medias.push_back(media);
    } catch (const std::exception&) {
      // A table another program cut short: the rows past it are gone.
    }
  }
  return medias;
}

// Turns the hex text that FormDestroy wrote back into bytes. An empty text, as before the first
// saved run, or one that Qt cannot restore opens the window maximised.
void TFormMain::ShowAsLastTime() {
  const QByteArray geometry =
      QByteArray::fromHex(QByteArray::fromStdString(context_.Settings.MainWindowGeometry));
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    showMaximized();
    return;
  }
  show();
}

void TFormMain::AddMediatoDataBase1Click() {
  auto* catalog = dynamic_cast<TkxCatCatalog*>(SelectedCatalog(true));
  if (!catalog) return;
  OpenAddMedia(*catalog);
  // The dialog may have added records: read the table again.
  catalog->ClearMedias();
  RefreshMediaList();
  // The count is used as a position in the node's order: with 5 medias the newest has index 4, and
  // in a sorted table that may be row 0. The last media is selected even if the dialog added
  // nothing.
  const int rows = MediaList->rowCount();
  if (rows > 0) {
    // The newest media is the last one added, wherever a sort shows it.
    const int row = MediaList->RowOfMediaIndex(rows - 1);
    const QModelIndex last = MediaList->index(row, 0);
    lvMedias->selectionModel()->setCurrentIndex(
        last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvMedias->scrollTo(last);
  }
}

// Asks first, then copies what it needs, empties the list, deletes on a worker and reads the list
// again. After each way out of the deletion the list is reloaded, so it shows what is really left
// in the catalogs.
void TFormMain::acDeleteMediaExecute() {
  QModelIndexList rows = lvMedias->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  SelectedMedia(true);
  const std::vector<TkxMedia*> selected = SelectedMedias();
  // A long selection is named in part: the box stays on the screen.
  constexpr int kNamesShown = 12;
  QStringList captions;
  for (int i = 0; i < rows.size() && i < kNamesShown; ++i)
    captions << MediaList->Caption(rows[i].row());
  // The number in brackets is the size of the whole selection, not of the rest: with 15 medias
  // selected the box shows 12 names and "... (15)".
  if (rows.size() > kNamesShown)
    captions << QStringLiteral("... (%1)").arg(GroupedNumber(rows.size()));
  const QString question = Msg(context_.Messages, msg::SAreYouSureDeleteMedia) +
                           QStringLiteral(": \n\n") + captions.join(QLatin1Char('\n')) +
                           QStringLiteral(" ?");
  if (dialogs_.Message(this, TMessageKind::Question, QStringLiteral("Dorv"), question,
                       TMessageButtons::YesNoDefaultNo) != TAnswer::Yes)
    return;
  struct TDoomed {
    TkxCatCatalog* Catalog;
    std::string BasePath;
    std::string Name;
  };
  // Names and base paths are copied while the medias are still there, as the worker must not
  // depend on media objects. The catalog pointer is used by reload, back in the window's thread,
  // to drop the medias the catalog has read; two entries may share a catalog.
  std::vector<TDoomed> doomed;
  for (TkxMedia* media : selected)
    doomed.push_back({media->Catalog, media->Catalog->GetNativePath(), media->Name});
  auto reload = [&] {
    for (const TDoomed& d : doomed) d.Catalog->ClearMedias();
    RefreshMediaList();
  };
  MediaList->SetNode(nullptr, 0);
  const std::string first = doomed.empty() ? std::string() : doomed.front().Name;
  try {
    // By name, looked up under the writer lock: another program may have
    // changed the catalog since the list was read. The rewrite of a big
    // catalog takes seconds: it runs on a worker while the window paints.
    // It has no point to stop at: each catalog's files are replaced whole.
    RunWithProgress(
        this, QStringLiteral("Dorv"),
        FromCatalogText(FormatMessageText(context_.Messages.Text(msg::SDeletingMedia),
                                          {doomed.size() == 1 ? first : first + ", ..."})),
        false, [&](TWorkProgress& progress) {
          for (size_t i = 0; i < doomed.size(); ++i) {
            // Shows the share finished before this media: three medias give 0, 33 and 66. The
            // division cannot meet a zero size, since the loop does not run for an empty list.
            progress.Percent.store(int(i * 100 / doomed.size()));
            DeleteMediaNamed(program_.CatalogBase(), program_.MediaBase(), doomed[i].BasePath,
                             doomed[i].Name);
          }
        });
  } catch (const EkxCommittedUnfinished& unfinished) {
    // Deleted: the user learns what is left to the next change.
    reload();
    dialogs_.Warning(this, QStringLiteral("Dorv"), FromCatalogText(unfinished.what()));
    return;
  } catch (...) {
    reload();
    throw;
  }
  reload();
  dialogs_.Information(this, QStringLiteral("Dorv"),
                       Msg(context_.Messages, msg::SMediaSuccesfullyDeleted));
}

void TFormMain::acEditMediaExecute() {
  TkxMedia* media = SelectedMedia(true);
  // The media keeps its place in the list; its row may move (a sorted list).
  const int place =
      MediaList->MediaIndexOfRow(lvMedias->selectionModel()->selectedRows().first().row());
  // Catalog and index are taken out of the media now, because ClearMedias further down drops the
  // media objects while the catalog node stays.
  TkxCatCatalog* catalog = media->Catalog;
  const int32_t index = media->Index;
  // Reads from the base that SelectedMedia has just pointed at this media's catalog, so no other
  // selection call may come between.
  MediaRecord record = program_.MediaBase().ReadRecord(index);
  // The media as the list showed it: EditMedia finds it again under the
  // writer lock, whatever another program did to the catalog meanwhile.
  const MediaRecord seen = record;
  const std::string oldName = record.Name;
  const TkxEntryLocation at = LocateEntry(record, {}, TkxEntryKind::Folder, Volumes);
  // Ok writes the record; a refused name keeps the dialog open. Any other
  // failure closes it and is raised here.
  std::exception_ptr failed;
  bool written = false;
  // The location and automatic update, from the side store (none when the
  // catalog has none, or it cannot be read).
  TkxMediaMarks marks;
  try {
    marks = MediaMarksOf(catalog->GetNativePath(), record);
  } catch (const EkxError&) {
  }
  const TkxMediaMarks oldMarks = marks;
  // An empty result tells the dialog that it may close, and any text is shown as the reason to
  // stay open. Errors that are not a refusal are kept in failed and raised after Edit returns, so
  // they do not pass through the dialog's event handling.
  FormEditMedia->Commit = [&](const MediaRecord& edited) -> QString {
    // A name is refused here only if it was changed, so a media with an older name that breaks the
    // rule can still have its comments edited. A blank name is passed on to EditMedia.
    if (edited.Name != oldName && CheckFieldName(edited.Name) != TkxNameFault::None &&
        !TrimSpaces(edited.Name).empty()) {
      return Msg(context_.Messages, msg::SNameBreaksFields);
    }
    TkxMediaChanges changes;
    changes.Name = edited.Name;
    changes.MediaType = edited.MediaType;
    changes.MediaTypeText = edited.MediaTypeText;
    changes.Comments = edited.Comments;
    try {
      const MediaRecord r =
          EditMedia(program_.CatalogBase(), program_.MediaBase(), *catalog, seen, changes);
      // Set as soon as the record is written, before the marks are tried. The side store is
      // touched only if the location or the automatic update was changed in the dialog.
      written = true;
      const TkxMediaMarks edit = FormEditMedia->EditedMarks();
      if (edit.Location != oldMarks.Location || edit.AutoUpdate != oldMarks.AutoUpdate) {
        TkxMarksEdit change;
        change.Location = edit.Location;
        change.AutoUpdate = edit.AutoUpdate;
        EditMarks(catalog->GetNativePath(), r, "", change);
      }
    } catch (const EkxMediaEditRefused& refused) {
      return FromCatalogText(refused.what());
    } catch (...) {
      failed = std::current_exception();
    }
    return {};
  };
  FormEditMedia->Edit(record, at.State == TkxEntryState::NotMounted ? std::string() : at.MountPoint,
                      &marks);
  // The function captures local variables by reference, while the dialog outlives this call. Left
  // in place, it would point at variables that no longer exist.
  FormEditMedia->Commit = nullptr;
  // A failure is handled before written is looked at, and the list is reloaded first: the record
  // may already be changed even though a later step failed.
  if (failed) {
    catalog->ClearMedias();
    RefreshMediaList();
    std::rethrow_exception(failed);
  }
  if (!written) return;
  catalog->ClearMedias();
  RefreshMediaList();
  SelectMediaIndex(place);
}

// Takes a position in the node's order and selects the row that now shows it, which is what keeps
// the same media selected after a sorted list has changed. An index without a row leaves the
// selection alone.
void TFormMain::SelectMediaIndex(int index) {
  const int row = MediaList->RowOfMediaIndex(index);
  // The selection command, not the view's: a key held down (Ctrl) would
  // make it a toggle.
  if (row >= 0 && row < MediaList->rowCount())
    lvMedias->selectionModel()->setCurrentIndex(
        MediaList->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFormMain::acMediaPropertiesExecute() {
  TkxMedia* media = SelectedMedia(true);
  OpenProperties(*media);
}

void TFormMain::acUpdateMediaExecute() {
  const QModelIndexList rows = lvMedias->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  SelectedMedia(true);
  const int index = MediaList->MediaIndexOfRow(rows.first().row());
  // Catalogs and names are collected before the first update, because ClearMedias in the loop
  // drops the media objects that the selection refers to.
  std::vector<std::pair<TkxCatCatalog*, std::string>> medias;
  for (TkxMedia* media : SelectedMedias()) medias.emplace_back(media->Catalog, media->Name);
  const TUpdateMediaContext update{
      program_, dialogs_,          context_.Messages, context_.Images, &context_.Languages,
      Volumes,  &context_.Settings};
  // One after the other, each with its own dialog; a cancelled one ends the
  // run, what was updated before it stays updated.
  bool any = false;
  // With three medias chosen and the second cancelled, the first stays updated, the third is not
  // offered and the list is reloaded once at the end. A single updated media is selected again.
  for (const auto& [catalog, name] : medias) {
    const bool updated = ShowUpdateMedia(update, *catalog, name, this);
    if (!updated) break;
    any = true;
    catalog->ClearMedias();
  }
  if (!any) return;
  RefreshMediaList();
  if (medias.size() == 1) SelectMediaIndex(index);
}

void TFormMain::acVerifyMediaExecute() {
  if (lvMedias->selectionModel()->selectedRows().isEmpty()) return;
  // Several rows may be selected while Verify is enabled; one media is verified, the one
  // SelectedMedia returns.
  TkxMedia* media = SelectedMedia(true);
  const TUpdateMediaContext verify{
      program_, dialogs_,          context_.Messages, context_.Images, &context_.Languages,
      Volumes,  &context_.Settings};
  ShowVerifyMedia(verify, *media->Catalog, media->Name, this);
}

void TFormMain::acExploreMediaExecute() {
  if (lvMedias->selectionModel()->selectedRows().isEmpty()) return;
  TkxMedia* media = SelectedMedia(true);
  OpenExplorer(*media);
}

void TFormMain::acSearchMediasExecute() { OpenSearch(*SelectedCatalog(true), QString()); }

void TFormMain::acDuplicatesExecute() { OpenDuplicates(*SelectedCatalog(true)); }

// Opens the full search for the text in the box, starting from the selected catalog or folder. The
// text is remembered before the search opens, so it is in the history even if the search fails.
// Afterwards the text is selected, so that typing replaces it.
void TFormMain::Search() {
  if (edtSearch->text().isEmpty()) return;
  SearchHistory->Remember(edtSearch->text());
  OpenSearch(*SelectedCatalog(true), edtSearch->text());
  edtSearch->setFocus();
  edtSearch->selectAll();
}

// Until this is called instant_ is empty, and typing in the box changes nothing on the right side.
// The stacked widget becomes the panel's parent and deletes it with the window, so the caller must
// not delete it.
void TFormMain::SetInstantSearch(TInstantSearch instant) {
  instant_ = std::move(instant);
  stackMedias->addWidget(instant_.Panel);
}

bool TFormMain::InstantSearchShown() const {
  return instant_.Panel != nullptr && stackMedias->currentWidget() == instant_.Panel;
}

void TFormMain::FocusSearchBox() {
  edtSearch->setFocus();
  edtSearch->selectAll();
}

// Looks only at the comments of the medias in the selected node and opens no search window. It
// goes through them in the node's order and selects the first that contains all the words, so in a
// sorted table this need not be the topmost match. Without a match nothing changes.
void TFormMain::FastSearch() {
  if (edtSearch->text().isEmpty()) return;
  const TStringList words = SplitWords(ToCatalogText(edtSearch->text()));
  TkxCatalog* node = SelectedCatalog(true);
  // The smaller of the two counts keeps the loop within both the node and the list, should they
  // differ after a change in the catalog.
  const int count = std::min(node->GetMediaCount(), MediaList->rowCount());
  for (int i = 0; i < count; ++i) {
    TkxMedia* media = node->GetMedia(i);
    if (media && ContainsAllWords(media->Comments, words)) {
      const int row = MediaList->RowOfMediaIndex(i);
      const QModelIndex at = MediaList->index(row, 0);
      // The match is shown in the list, not behind the search box's answers.
      stackMedias->setCurrentWidget(lvMedias);
      // Ctrl is held (Ctrl+Enter): the view's own selection would toggle.
      lvMedias->selectionModel()->setCurrentIndex(
          at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      lvMedias->scrollTo(at);
      lvMedias->setFocus();
      return;
    }
  }
}

// Takes effect at once and is saved at once, without waiting for the window to close. Turning it
// on also builds indexes for the catalogs already there, in the background; turning it off removes
// no files here.
void TFormMain::acNameIndexesExecute() {
  const bool on = acNameIndexes->isChecked();
  context_.Settings.NameIndex = on;
  SetNameIndexesEnabled(on);
  context_.Settings.SaveSettings(context_.Paths.SettingsFile());
  if (on) RebuildIndexesInBackground(CatalogsOf(program_.CatalogsRoot()));
}

void TFormMain::acLanguageExecute() {
  TFormLanguage dialog(context_.Languages, dialogs_, this);
  const int index = dialog.ChooseLanguage();
  if (index < 0) return;
  // The manager may adjust the choice, so the setting is read back from it and not taken from the
  // dialog. An index below 0 means the dialog was cancelled, and nothing has been changed by then.
  context_.Languages.SetCurrentID(context_.Languages.ID(index));
  context_.Settings.LanguageID = context_.Languages.CurrentID();
  // The status bar's words come from the message texts: load them in the
  // new language and write the bar again.
  context_.Messages.Reset();
  context_.Messages.Load(context_.Languages.Constants());
  // The two roots are named from the messages and not by RetranslateUi, so they are renamed here,
  // after the messages were loaded in the new language. The longer or shorter names are then
  // measured again.
  if (QTreeWidgetItem* top = treeCatalogs->topLevelItem(0)) {
    top->setText(0, Msg(context_.Messages, msg::SCatalogs));
    if (QTreeWidgetItem* collections = treeCatalogs->topLevelItem(1))
      collections->setText(0, Msg(context_.Messages, msg::SCollections));
    FitCatalogTree();
  }
  if (SelectedCatalog(false)) RefreshMediaList();
}

void TFormMain::acAboutExecute() {
  TFormAbout about(dialogs_, this);
  about.Messages = &context_.Messages;
  context_.Languages.Translate(about, QStringLiteral("TFormAbout"));
  dialogs_.Exec(about);
  setWindowTitle(QStringLiteral("Dorv ") + QString::fromUtf8(DorvInfo.VersionText));
}

void TFormMain::acExitExecute() { close(); }

void TFormMain::acWebPageExecute() {
  if (const QUrl guide = ReadmeUrl(); !guide.isEmpty()) {
    OpenUrlOrTell(dialogs_, this, guide, &context_.Messages);
  }
}

// ---- Drag and drop -----------------------------------------------------------

bool TFormMain::treeCatalogsDragOver(QTreeWidgetItem* target) {
  // A catalog can be dropped on a folder; a folder cannot be dragged, and collections are no
  // target because they are no folder node. The dragged catalog is the one selected in the tree. A
  // null node simply fails the cast.
  return dynamic_cast<TkxCatFolder*>(NodeOfItem(target)) != nullptr &&
         dynamic_cast<TkxCatCatalog*>(SelectedCatalog(false)) != nullptr;
}

// Repeats the check of the drag, which is what makes the two static casts below valid. Paths and
// names are copied before the move, since the reload after it replaces both nodes.
void TFormMain::treeCatalogsDragDrop(QTreeWidgetItem* target) {
  if (!treeCatalogsDragOver(target)) return;
  auto* catalog = static_cast<TkxCatCatalog*>(SelectedCatalog(true));
  auto* folder = static_cast<TkxCatFolder*>(NodeOfItem(target));
  const std::string folderPath = folder->GetPathName();
  const std::string name = catalog->Name();
  // A name taken in the folder makes the moved catalog "Name (2)": find it as
  // the catalog that was not there before.
  std::vector<std::string> before;
  for (int i = 0; i < folder->GetItemsCount(); ++i) before.push_back(folder->GetItems(i)->Name());
  MediaList->SetNode(nullptr, 0);
  try {
    // A move that fails may have got part of the way, so the tree is read again before the error
    // is passed on to the drop handler, which shows it.
    catalog->MoveToFolder(*folder);
  } catch (...) {
    RefreshCatalogs();
    throw;
  }
  RefreshCatalogs();
  TkxCatalog* newFolder = program_.CatalogsRoot().FindByPathName(folderPath);
  if (!newFolder || !newFolder->TreeNode) return;
  auto* folderItem = static_cast<QTreeWidgetItem*>(newFolder->TreeNode);
  folderItem->setExpanded(true);
  treeCatalogs->scrollToItem(folderItem);
  // If the folder already held "Disc", the moved catalog arrives as "Disc (2)". That name is
  // missing from before, so it is the one selected.
  TkxCatalog* moved = nullptr;
  for (int i = 0; i < newFolder->GetItemsCount() && !moved; ++i) {
    TkxCatalog* child = newFolder->GetItems(i);
    if (dynamic_cast<TkxCatCatalog*>(child) &&
        std::find(before.begin(), before.end(), child->Name()) == before.end())
      moved = child;
  }
  // When no new name turned up, the catalog is looked for under the name it had.
  if (!moved) moved = newFolder->FindByName(name);
  if (moved && moved->TreeNode) SelectItem(static_cast<QTreeWidgetItem*>(moved->TreeNode));
}

// ---- Keys -------------------------------------------------------------------

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  // Delete in the tree deletes the catalog or folder, not the medias the
  // window's shortcut would; the editor of a name keeps its own keys.
  if (watched == treeCatalogs &&
      (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    // Qt first sends ShortcutOverride; accepting it makes the key arrive as an ordinary KeyPress
    // and keeps the window's Delete shortcut from firing. The command runs on the KeyPress alone,
    // so one key press deletes once. Delete with a modifier, or while a name is being edited, goes
    // the usual way.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier &&
        !treeCatalogs->Editing()) {
      event->accept();
      if (event->type() == QEvent::KeyPress)
        Execute(acRemoveCatalog, &TFormMain::acRemoveCatalogExecute);
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == edtSearch) {
      try {
        // Ctrl+Enter looks in the comments of the listed medias, plain Enter opens the full
        // search. Both ways catch their errors here, as they do not pass through Execute.
        if (key->modifiers() & Qt::ControlModifier)
          FastSearch();
        else
          Search();
      } catch (const std::exception& e) {
        ShowError(e);
      }
      return true;
    }
    if (watched == edtSearch && InstantSearchShown()) {
      // If there is no result to go to, FocusResults returns false and the key continues to the
      // box as usual.
      if (key->key() == Qt::Key_Down && instant_.FocusResults && instant_.FocusResults())
        return true;
      if (key->key() == Qt::Key_Escape) {
        // Clearing the text emits textChanged, and that handler brings the media list back to the
        // front.
        edtSearch->clear();
        return true;
      }
    }
    if (enter && watched == lvMedias) {
      // Handled here so that Enter explores the selected media just as a double click does, with
      // the same check by Execute that exactly one is selected.
      Execute(acExploreMedia, &TFormMain::acExploreMediaExecute);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace dorv
