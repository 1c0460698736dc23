/*
 * Shows one catalogued media as a folder tree beside the contents of the current folder, drawn as
 * a list, icons, thumbnails or a size map. Navigation sets currentPath_ and then runs ShowFolder,
 * which loads the listing, refills the list, path box and status bar, and records the folder left
 * for Back. The flag followTree_ decides whether a change of the tree's current node does this by
 * itself or leaves it to the caller. The two list views share one model and one selection, so a
 * choice survives a change of view. PrepareMedia has to run before the window is shown, because
 * showEvent makes the first selection only when a media is set.
 */
#include "windows/explorer/frmMediaViewer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/acquisition/kxDrives.h"
#include "engine/archives/kxPlugins.h"
#include "engine/facts/kxFacts.h"
#include "engine/facts/kxThumbnails.h"
#include "engine/kinds/kxKindBreakdown.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FactsTextQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/IconGridQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/NameCollationQt.h"
#include "windows/common/OpenFailedQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/controls/ImageEdit.h"
#include "windows/explorer/FolderListModelQt.h"
#include "windows/explorer/MediaTreeModelQt.h"
#include "windows/explorer/SizeMapView.h"
#include "windows/explorer/frmFindName.h"
#include "windows/explorer/frmMarkText.h"
#include "windows/forms/DorvInfo.h"
#include "windows/forms/frmMediaProperties.h"
#include "windows/forms/frmProperties.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

namespace {

// Minimum widths of the status panels from left to right; the last panel also takes the room that
// is left over.
constexpr int kStatusWidths[4] = {250, 80, 70, 50};
// The Thumbnails view shows the stored thumbnails (kThumbnailSide, 256 px)
// at half their size: several to a row on any screen.
constexpr int kThumbnailViewSide = 128;
// The style number of the Thumbnails view, next to 0 for large icons, 2 for small ones and 3 for
// the details list. The number is kept in the settings, so changing it would alter what a stored
// style means.
constexpr int kThumbnailsStyle = 4;
const QColor kStripColor(0xA4, 0xA4, 0xA4);

// Sets a flag for the life of a scope and puts it back afterwards, also
// when an error leaves the scope.
class TFlagScope {
 public:
  // old_ is read before the body overwrites the flag. Scopes on the same flag can therefore nest,
  // each one putting back the value it found.
  TFlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~TFlagScope() { flag_ = old_; }

 private:
  bool& flag_;
  bool old_;
};

// Gives the text after the last backslash: "a\b" gives "b", a path without a backslash comes back
// whole, and the root's empty path stays empty.
std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Builds the shaded title bar of a panel. The caption label is handed back through caption without
// a text, so that RetranslateUi can set it and change it later.
QWidget* HeaderStrip(QWidget* parent, const QPixmap& picture, QLabel*& caption,
                     const char* captionName) {
  auto* strip = new QWidget(parent);
  // A plain child widget does not paint its own background; without this the strip colour set
  // below would not be seen.
  strip->setAutoFillBackground(true);
  QPalette pal = strip->palette();
  pal.setColor(QPalette::Window, kStripColor);
  pal.setColor(QPalette::WindowText, Qt::white);
  strip->setPalette(pal);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(4, 2, 4, 2);
  auto* image = new QLabel(strip);
  image->setPixmap(picture);
  row->addWidget(image);
  caption = new QLabel(strip);
  caption->setObjectName(QString::fromLatin1(captionName));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  caption->setPalette(pal);
  row->addWidget(caption, 1);
  return strip;
}

QToolButton* ToolButton(QToolBar* bar, const char* name, const QIcon& icon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(icon);
  b->setIconSize(QSize(48, 32));
  b->setAutoRaise(true);
  b->setFixedSize(55, 38);
  b->setCursor(Qt::PointingHandCursor);
  // The buttons must not take the focus: the Properties button decides by trvFolders->hasFocus()
  // whether it describes the tree's node or the list's selection, and a click that moved the focus
  // would spoil that test.
  b->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(b);
  return b;
}

}  // namespace

// ---- TFormMediaViewer ----------------------------------------------------------

namespace {

// The size map button's picture: a few coloured blocks, as the map draws them.
QIcon SizeMapIcon() {
  QPixmap pixmap(48, 32);
  // A new pixmap has undefined contents, so the gaps between the blocks have to be cleared before
  // anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const struct {
    QRect box;
    TkxFileKind kind;
  } blocks[] = {{{8, 2, 18, 28}, TkxFileKind::Video},
                {{27, 2, 13, 16}, TkxFileKind::Image},
                {{27, 19, 7, 11}, TkxFileKind::Document},
                {{35, 19, 5, 11}, TkxFileKind::Audio}};
  for (const auto& b : blocks) painter.fillRect(b.box, TSizeMapView::KindColor(b.kind));
  return QIcon(pixmap);
}

// Gives the tree its pictures in the tree's own numbering: 0 is the media's picture and n + 1 is
// icon n of the shared icons. This is why 1 is added to the archive icon here and TreeIcon takes 1
// off again.
TkxTreeImages TreeImagesOf(const TMediaExplorerContext& c) {
  TkxTreeImages images;
  images.FolderImage = c.Images.FolderImageIndex();
  TkxPlugins* plugins = c.Plugins;
  const int archive = c.Images.ArchiveIcon() + 1;
  // The lambda holds the plug-in pointer and the fallback number by value, so it does not depend
  // on c after the return; the plug-ins themselves have to outlive it. A missing plug-in list or a
  // negative index gives the general archive picture.
  images.ArchiveImage = [plugins, archive](std::string_view ext) {
    int image = plugins ? plugins->ImageIndexForExt(ext) : -1;
    return image >= 0 ? image : archive;
  };
  return images;
}

}  // namespace

// Builds the whole window before any media is known. The order counts: the models exist before
// BuildPanels attaches them to the views, BuildMenus restores the fact columns on the header
// BuildPanels made, and RetranslateUi touches widgets of all these steps, so it follows them.
TFormMediaViewer::TFormMediaViewer(const TMediaExplorerContext& context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      context_(context),
      tree_(context.Program.CatalogBase(), context.Program.Plugins(), TreeImagesOf(context)) {
  setObjectName(QStringLiteral("FormMediaViewer"));
  resize(804, 604);
  if (!context_.Locator) {
    auto locator = std::make_unique<TInsertMediaLocator>(context_.Dialogs, context_.FormImages,
                                                         context_.Program.MediaBase());
    locator->Languages = context_.Languages;
    ownLocator_ = std::move(locator);
    // context_ is the window's own copy, so the caller's context keeps its empty Locator.
    // ownLocator_ owns the object and this is a plain pointer to it, which lets the rest of the
    // code use Locator without testing for null.
    context_.Locator = ownLocator_.get();
  }
  // Plug-ins carry the tree picture of their archives (the shared icon index
  // plus one); the program's owner may have given them already.
  if (TkxPlugins* plugins = context_.Plugins) {
    bool missing = false;
    // One enabled plug-in without a picture is enough to have indexes assigned; when all enabled
    // ones have theirs, the lookup is skipped.
    for (int i = 0; i < plugins->Count(); ++i) {
      missing |= plugins->Items(i).Enabled && plugins->Items(i).ImageIndex < 0;
    }
    if (missing) {
      plugins->AssignImageIndexes([this](const std::string& dotExtension) {
        QString type;
        int icon = -1;
        // The lookup wants a file name, so one is made up around the extension: ".zip" is asked
        // for as "x.zip". The 1 added to the result turns the icon index into the tree's
        // numbering.
        context_.Images.FileTypeInfo("x" + dotExtension, false, type, icon);
        return icon + 1;
      });
    }
  }
  // Slot 0 belongs to the media's picture and must be filled before SyncTreeImages, which counts
  // on icon i lying in slot i + 1. PrepareMedia replaces the picture once the type of the media is
  // known.
  treeImages_.Add(context_.FormImages.MediaImagesSmall.Pixmap(0));
  SyncTreeImages();

  // The first field of a line is the name, the second its time, the last
  // its size ("D" for a folder).
  for (int i = 0; i < 4; ++i) table_.Fields().Add();
  // TableFieldIndex counts the parts of a line from 1, and the columns do not follow the order of
  // the parts: File Size and Type both read part 3, and Modified, the last column, reads part 2.
  table_.Fields()[0].TableFieldIndex = 1;
  table_.Fields()[0].FieldType = fText;
  table_.Fields()[0].Ranking = CollatedNameRanking();
  table_.Fields()[1].TableFieldIndex = 3;
  table_.Fields()[1].FieldType = fDorvSize;
  table_.Fields()[2].TableFieldIndex = 3;
  table_.Fields()[2].FieldType = fCalculated;
  table_.Fields()[3].TableFieldIndex = 2;
  table_.Fields()[3].FieldType = FCompactedFileDateTime;
  listModel_ = std::make_unique<TFolderListModel>(table_, context_.Images);
  treeModel_ = std::make_unique<TMediaTreeModel>(
      tree_, [this](int imageIndex) { return TreeIcon(imageIndex); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolBar();
  layout->addWidget(ToolBar1);
  BuildPathBar();
  layout->addWidget(Panel1);
  BuildPanels();
  layout->addWidget(Splitter1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(true);
  for (int i = 0; i < 4; ++i) {
    StatusPanels[i] = new QLabel(StatusBar1);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanels[i]->setMinimumWidth(kStatusWidths[i]);
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    StatusBar1->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
  }
  layout->addWidget(StatusBar1);
  BuildMenus();
  // Called directly because Languages may be null; the window then still has its built-in
  // captions.
  RetranslateUi();
  if (context_.Languages)
    context_.Languages->Register(this, QStringLiteral("TFormMediaViewer"),
                                 [this] { RetranslateUi(); });
}

// The views are child widgets, which the base class destroys only after the members of this class
// are gone. Detaching them here makes them let go of the models while the models still exist.
TFormMediaViewer::~TFormMediaViewer() {
  // The models go before the tree they show.
  lvDetails->setModel(nullptr);
  lvIcons->setModel(nullptr);
  trvFolders->setModel(nullptr);
  treeModel_.reset();
}

void TFormMediaViewer::BuildToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  const TImageList& pictures = context_.FormImages.ToolBarImages;
  ToolButton2 = ToolButton(ToolBar1, "ToolButton2", pictures.Icon(tbiBack));
  ToolButton2->setEnabled(false);
  ToolButton4 = ToolButton(ToolBar1, "ToolButton4", pictures.Icon(tbiForward));
  ToolButton4->setEnabled(false);
  // Qt does not support exceptions that pass through its signal delivery, so the action runs
  // inside Guard, which turns an error into a message.
  connect(ToolButton2, &QToolButton::clicked, this, [this] { Guard([this] { GoBack(); }); });
  connect(ToolButton4, &QToolButton::clicked, this, [this] { Guard([this] { GoForward(); }); });
  // A QShortcut reacts by default while its window is active, so Alt+Left does not depend on
  // whether the tree or the list has the focus.
  auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
  connect(back, &QShortcut::activated, this, [this] { Guard([this] { GoBack(); }); });
  auto* forward = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this);
  connect(forward, &QShortcut::activated, this, [this] { Guard([this] { GoForward(); }); });
  ToolButton8 = ToolButton(ToolBar1, "ToolButton8", pictures.Icon(tbiUp));
  ToolBar1->addSeparator();
  ToolButton10 = ToolButton(ToolBar1, "ToolButton10", pictures.Icon(tbiFolders));
  ToolButton10->setCheckable(true);
  ToolBar1->addSeparator();
  ToolButton3 = ToolButton(ToolBar1, "ToolButton3", pictures.Icon(tbiProperties));
  ToolBar1->addSeparator();
  ToolButton6 = ToolButton(ToolBar1, "ToolButton6", pictures.Icon(tbiViewStyle));
  // The button has two parts: its face steps through the styles with StepViewStyle, and its arrow
  // opens the menu BuildMenus attaches. The larger width makes room for the arrow.
  ToolButton6->setPopupMode(QToolButton::MenuButtonPopup);
  ToolButton6->setFixedSize(70, 38);
  ToolBar1->addSeparator();
  ToolButtonMap = ToolButton(ToolBar1, "ToolButtonMap", SizeMapIcon());
  ToolButtonMap->setCheckable(true);
  ToolButtonPreview =
      ToolButton(ToolBar1, "ToolButtonPreview", context_.FormImages.ToolBarImages.Icon(tbiFile));
  ToolButtonPreview->setCheckable(true);
  // Connected to toggled and not to clicked, as toggled also fires when code changes the check.
  // Button and pane stay in step whichever of them is changed first; the same holds for the map
  // button.
  connect(ToolButtonPreview, &QToolButton::toggled, this, [this](bool on) { SetPreviewShown(on); });
  connect(ToolButtonMap, &QToolButton::toggled, this,
          [this](bool on) { Guard([this, on] { SetSizeMapShown(on); }); });
  connect(ToolButton8, &QToolButton::clicked, this, [this] { Guard([this] { GoUp(); }); });
  connect(ToolButton10, &QToolButton::clicked, this, [this] { FoldersClick(); });
  connect(ToolButton3, &QToolButton::clicked, this, [this] {
    Guard([this] { trvFolders->hasFocus() ? ShowNodeProperties() : ShowSelectionProperties(); });
  });
  connect(ToolButton6, &QToolButton::clicked, this, [this] { StepViewStyle(); });
}

void TFormMediaViewer::BuildPathBar() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(25);
  lblPath = new QLabel(Panel1);
  lblPath->setObjectName(QStringLiteral("lblPath"));
  PathBox = new TImageEdit(Panel1);
  PathBox->setObjectName(QStringLiteral("PathBox"));
  PathBox->Edit()->setMaxLength(32767);
  PathBox->SetColor(palette().color(QPalette::Window));
  // The box draws from the list numbered like the tree's pictures, so the result of PathBoxImage
  // can be used as its index directly.
  PathBox->SetImageList(&treeImages_);
  PathBox->SetImageIndex(0);
  PathBox->SetPressedImageIndex(-1);
  PathBox->SetImageOffsetX(4);
  PathBox->SetImageAdjust(iaLeftOfText);
  PathBox->SetImageBackColor(palette().color(QPalette::Window));
  btnGo = new QPushButton(Panel1);
  btnGo->setObjectName(QStringLiteral("btnGo"));
  btnGo->setFlat(true);
  // Push buttons in a QDialog are auto-default, so without this an Enter pressed elsewhere in the
  // window could press Go.
  btnGo->setAutoDefault(false);
  btnGo->setIcon(context_.FormImages.ToolBarImages.Icon(tbiOpen));
  btnGo->setCursor(Qt::PointingHandCursor);
  connect(btnGo, &QPushButton::clicked, this,
          [this] { Guard([this] { GoToPath(PathBox->Text()); }); });
  // The bar has no layout. eventFilter places the label, the box and the button whenever Panel1 is
  // resized, and the filter on the edit catches Enter.
  Panel1->installEventFilter(this);
  PathBox->Edit()->installEventFilter(this);
  setTabOrder(PathBox->Edit(), btnGo);
}

// Puts tree, list and preview into one splitter. The middle pane stacks the details list, the icon
// list and the size map with one of them in front, and ListView and SizeMapShown find the mode
// from the stack's current widget.
void TFormMediaViewer::BuildPanels() {
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);

  pnlTree = new QWidget(Splitter1);
  pnlTree->setObjectName(QStringLiteral("pnlTree"));
  auto* treeLayout = new QVBoxLayout(pnlTree);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->setSpacing(0);
  treeLayout->addWidget(HeaderStrip(pnlTree, context_.FormImages.MediaImagesSmall.Pixmap(0),
                                    lblMediaTree, "lblMediaTree"));
  trvFolders = new QTreeView(pnlTree);
  trvFolders->setObjectName(QStringLiteral("trvFolders"));
  trvFolders->setHeaderHidden(true);
  trvFolders->setIndentation(19);
  trvFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trvFolders->setUniformRowHeights(true);
  trvFolders->setModel(treeModel_.get());
  treeLayout->addWidget(trvFolders, 1);
  // The selection model exists only once setModel has run, so this connection cannot move above
  // it.
  connect(trvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { TreeSelectionChanged(current); });
  connect(trvFolders, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { treeModel_->Expand(index); });
  // Keys arrive at the tree itself but mouse presses at its viewport, so eventFilter has to watch
  // both.
  trvFolders->installEventFilter(this);
  trvFolders->viewport()->installEventFilter(this);

  Panel4 = new QWidget(Splitter1);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* listLayout = new QVBoxLayout(Panel4);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  listLayout->addWidget(HeaderStrip(Panel4, context_.FormImages.MediaImagesSmall.Pixmap(0),
                                    lblMediaView, "lblMediaView"));
  lvView = new QStackedWidget(Panel4);
  lvView->setObjectName(QStringLiteral("lvView"));
  lvDetails = new QTreeView(lvView);
  lvDetails->setObjectName(QStringLiteral("lvDetails"));
  lvDetails->setRootIsDecorated(false);
  lvDetails->setItemsExpandable(false);
  lvDetails->setUniformRowHeights(true);
  lvDetails->setAllColumnsShowFocus(true);
  lvDetails->setModel(listModel_.get());
  lvDetails->header()->setSectionsClickable(true);
  lvDetails->header()->setSortIndicatorShown(false);
  lvDetails->header()->setStretchLastSection(false);
  connect(lvDetails->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { Guard([this, column] { ColumnClick(column); }); });
  lvDetails->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  // ColumnsMenu is not made yet at this point. The lambda reads the member when the header is
  // clicked, which is after BuildMenus has set it; PopupMenu1 is used in the same way below.
  connect(lvDetails->header(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { ColumnsMenu->popup(lvDetails->header()->mapToGlobal(p)); });
  lvIcons = new QListView(lvView);
  lvIcons->setObjectName(QStringLiteral("lvIcons"));
  lvIcons->setModel(listModel_.get());
  // Replaces the selection model that setModel has just given this view, so the call has to come
  // after it. From here on both views show the same selected rows and the same current row.
  lvIcons->setSelectionModel(lvDetails->selectionModel());
  lvIcons->setUniformItemSizes(true);
  lvIcons->setResizeMode(QListView::Adjust);
  // Items are laid out in portions, so the window can still react while a long folder is being
  // arranged.
  lvIcons->setLayoutMode(QListView::Batched);
  lvIcons->setBatchSize(10000);
  listSelection_ = lvDetails->selectionModel();
  // The entry chosen in the list is the one framed on the map.
  connect(listSelection_, &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Nothing is sent while the map is hidden; ShowSizeMap frames the current row itself
            // when the map appears.
            if (SizeMapShown()) {
              SizeMap->SelectName(current.isValid() ? listModel_->Caption(current.row()) : "");
            }
          });
  SizeMap = new TSizeMapView(lvView);
  connect(SizeMap, &TSizeMapView::EntryClicked, this,
          [this](const std::string& folder, const std::string& name) {
            Guard([this, &folder, &name] { SizeMapClicked(folder, name); });
          });
  connect(SizeMap, &TSizeMapView::OpenInListRequested, this, [this] {
    Guard([this] {
      // The map must go first: while it is in front, ListView answers with the details list even
      // when the icon view is the style in use.
      SetSizeMapShown(false);
      ListView()->setFocus();
    });
  });
  connect(SizeMap, &TSizeMapView::UpRequested, this, [this] {
    Guard([this] {
      // Out of the folder, never out of the window: at the media's root
      // there is nothing above.
      if (currentPath_.empty()) return;
      GoUp();
      // GoUp asks for the focus on the list. The map takes it back, so that the next Backspace
      // arrives here again and goes out one more level.
      SizeMap->setFocus();
    });
  });
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(lvDetails), static_cast<QAbstractItemView*>(lvIcons)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // SelectedRows asks the selection model for complete rows, and Qt reports a row there only
    // when all its columns are selected. Selecting single cells would leave it with nothing.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);  // the mouse's back and forward buttons
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // The last argument makes Guard silent: an error from a double click shows no message, while
    // the same action from Enter or the menu does.
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this] { Guard([this] { OpenSelected(); }, true); });
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& p) { PopupMenu1->popup(view->viewport()->mapToGlobal(p)); });
  }
  lvView->addWidget(lvDetails);
  lvView->addWidget(lvIcons);
  lvView->addWidget(SizeMap);
  listLayout->addWidget(lvView, 1);

  QFont bold = font();
  bold.setBold(true);
  // The two notes for an empty folder lie over the stack instead of being part of the layout, so
  // PlaceNoItems positions them and the filter on Panel4 repeats that on each resize. Read-only,
  // frameless and without focus, they look like plain text.
  for (QLineEdit** box : {&edtNoItem1, &edtNoItem2}) {
    *box = new QLineEdit(Panel4);
    (*box)->setFrame(false);
    (*box)->setReadOnly(true);
    (*box)->setFont(bold);
    (*box)->setFocusPolicy(Qt::NoFocus);
    (*box)->hide();
  }
  edtNoItem1->setObjectName(QStringLiteral("edtNoItem1"));
  edtNoItem2->setObjectName(QStringLiteral("edtNoItem2"));
  Panel4->installEventFilter(this);

  BuildPreview();
  Splitter1->addWidget(pnlTree);
  Splitter1->addWidget(Panel4);
  Splitter1->addWidget(pnlPreview);
  // Pane 1, the list, takes the extra width when the window grows; the other two keep the stretch
  // factor 0.
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({224, 580, 280});
  // Hidden until showEvent applies the stored setting through SetPreviewShown.
  pnlPreview->hide();
  connect(listSelection_, &QItemSelectionModel::currentChanged, this, [this] { UpdatePreview(); });
}

void TFormMediaViewer::BuildPreview() {
  pnlPreview = new QWidget(Splitter1);
  pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
  auto* layout = new QVBoxLayout(pnlPreview);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(HeaderStrip(pnlPreview, context_.FormImages.MediaImagesSmall.Pixmap(0),
                                lblPreview, "lblPreview"));
  imgPreview = new QLabel(pnlPreview);
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  imgPreview->setAlignment(Qt::AlignCenter);
  // Leaves room for a stored thumbnail at its full side, so the picture needs no scaling in the
  // pane.
  imgPreview->setMinimumSize(kThumbnailSide, kThumbnailSide);
  layout->addWidget(imgPreview);
  lblPreviewFacts = new QLabel(pnlPreview);
  lblPreviewFacts->setObjectName(QStringLiteral("lblPreviewFacts"));
  // The label reads its text as HTML. Whatever goes into it must be escaped first, as
  // UpdatePreview does with the name of the file.
  lblPreviewFacts->setTextFormat(Qt::RichText);
  lblPreviewFacts->setWordWrap(true);
  lblPreviewFacts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblPreviewFacts->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblPreviewFacts->setContentsMargins(6, 0, 6, 0);
  layout->addWidget(lblPreviewFacts, 1);
}

// Makes the context menu of the list, the menu of view styles and the header's menu of fact
// columns. It ends by restoring the stored fact columns, which needs the actions of the last menu
// to exist.
void TFormMediaViewer::BuildMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  acOpen = PopupMenu1->addAction(QString());
  acOpen->setObjectName(QStringLiteral("acOpen"));
  PopupMenu1->setDefaultAction(acOpen);
  PopupMenu1->addSeparator();
  acCopyNames = PopupMenu1->addAction(QString());
  acCopyNames->setObjectName(QStringLiteral("acCopyNames"));
  // eventFilter also handles Ctrl+C and Ctrl+F when they are pressed in one of the lists, so a
  // change of these keys has to be made in both places.
  acCopyNames->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  acFind = PopupMenu1->addAction(QString());
  acFind->setObjectName(QStringLiteral("acFind"));
  acFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  PopupMenu1->addSeparator();
  acOpenInShell = PopupMenu1->addAction(QString());
  acOpenInShell->setObjectName(QStringLiteral("acOpenInShell"));
  PopupMenu1->addSeparator();
  acTags = PopupMenu1->addAction(QString());
  acTags->setObjectName(QStringLiteral("acTags"));
  acNote = PopupMenu1->addAction(QString());
  acNote->setObjectName(QStringLiteral("acNote"));
  acNote->setShortcut(QKeySequence(Qt::Key_F2));
  acNote->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut that lives only in a closed context menu does not fire. Adding the action to the
  // window makes F2 work while the focus is in the window or one of its children.
  addAction(acNote);
  RatingMenu = PopupMenu1->addMenu(QString());
  RatingMenu->setObjectName(QStringLiteral("RatingMenu"));
  for (int rating = 0; rating <= 5; ++rating) {
    QAction* action = RatingMenu->addAction(QString());
    action->setObjectName(QStringLiteral("acRating%1").arg(rating));
    // The ratings 1 to 5 are shown as that many stars, which need no translation. Rating 0 would
    // give an empty text, so RetranslateUi names it in words.
    if (rating > 0) action->setText(QString(rating, QChar(0x2605)));
    connect(action, &QAction::triggered, this,
            [this, rating] { Guard([=, this] { Rate(rating); }); });
    RatingActions.push_back(action);
  }
  connect(acTags, &QAction::triggered, this, [this] { Guard([this] { EditTags(); }); });
  connect(acNote, &QAction::triggered, this, [this] { Guard([this] { EditNote(); }); });
  PopupMenu1->addSeparator();
  acProperties = PopupMenu1->addAction(QString());
  acProperties->setObjectName(QStringLiteral("acProperties"));
  connect(acOpen, &QAction::triggered, this, [this] { Guard([this] { OpenSelected(); }); });
  connect(acCopyNames, &QAction::triggered, this, [this] { CopySelectedNames(); });
  connect(acFind, &QAction::triggered, this, [this] { FindClick(); });
  connect(acOpenInShell, &QAction::triggered, this, [this] { Guard([this] { OpenInShell(); }); });
  connect(acProperties, &QAction::triggered, this,
          [this] { Guard([this] { ShowSelectionProperties(); }); });

  DropDown = new QMenu(this);
  DropDown->setObjectName(QStringLiteral("DropDown"));
  acNormal = DropDown->addAction(QString());
  acNormal->setObjectName(QStringLiteral("acNormal"));
  DropDown->addSeparator();
  acSmall = DropDown->addAction(QString());
  acSmall->setObjectName(QStringLiteral("acSmall"));
  DropDown->addSeparator();
  acLarge = DropDown->addAction(QString());
  acLarge->setObjectName(QStringLiteral("acLarge"));
  connect(acNormal, &QAction::triggered, this, [this] { SetViewStyle(3); });
  connect(acSmall, &QAction::triggered, this, [this] { SetViewStyle(2); });
  connect(acLarge, &QAction::triggered, this, [this] { SetViewStyle(0); });
  DropDown->addSeparator();
  acThumbnails = DropDown->addAction(QString());
  acThumbnails->setObjectName(QStringLiteral("acThumbnails"));
  connect(acThumbnails, &QAction::triggered, this, [this] { SetViewStyle(kThumbnailsStyle); });
  ToolButton6->setMenu(DropDown);

  ColumnsMenu = new QMenu(this);
  ColumnsMenu->setObjectName(QStringLiteral("ColumnsMenu"));
  // The actions are appended in the order of FactKeys, and the handler below, SetFactColumns and
  // RetranslateUi all pair action i with key i. Skipping a key here would shift every later pair.
  for (const TkxFactKey& key : FactKeys()) {
    QAction* action = ColumnsMenu->addAction(QString());
    action->setObjectName(QStringLiteral("acFact_") + QString::fromLatin1(key.Name));
    action->setCheckable(true);
    connect(action, &QAction::toggled, this, [this] {
      // The list is collected anew from the checks at each toggle, so columns chosen in the menu
      // stand in the order of FactKeys and not in the order of the clicks.
      std::vector<std::string> keys;
      for (size_t i = 0; i < FactColumnActions.size(); ++i) {
        if (FactColumnActions[i]->isChecked()) keys.push_back(FactKeys()[i].Name);
      }
      SetFactColumns(keys);
    });
    FactColumnActions.push_back(action);
  }
  listModel_->FactTitle = [this](const TkxFactKey& key) { return FactTitle(key); };
  const std::string stored = context_.Settings.MediaExplorer.FactColumns;
  std::vector<std::string> keys;
  // Splits the stored text at semicolons. Past the last one find returns npos, which min turns
  // into the end of the text, and empty parts are skipped: "a;;b" gives "a" and "b", and an empty
  // setting gives no key.
  for (size_t start = 0; start <= stored.size();) {
    const size_t end = std::min(stored.find(';', start), stored.size());
    if (end > start) keys.push_back(stored.substr(start, end - start));
    start = end + 1;
  }
  SetFactColumns(keys);
}

void TFormMediaViewer::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The language layer sets the bare caption: keep it and add the place.
  if (event->type() == QEvent::WindowTitleChange && !titling_) {
    // Reached only for a caption set from outside UpdateTitle. It is remembered without the place,
    // so the place can be added again whenever the folder changes.
    caption_ = windowTitle();
    UpdateTitle();
  }
}

void TFormMediaViewer::UpdateTitle() {
  // Before a media is set there is no place to add, and the bare caption stands.
  if (!media_) return;
  // setWindowTitle raises a title change event before it returns. The flag tells changeEvent that
  // the text is the composed one; otherwise it would be taken for a new caption and the place
  // would be added again without end.
  titling_ = true;
  setWindowTitle(caption_ + QStringLiteral(" - ") +
                 FromCatalogText(media_->Name + ":\\" + currentPath_));
  titling_ = false;
}

// Sets the built-in texts, once from the constructor and again whenever the callback given to the
// language layer runs. It must therefore be repeatable and must not depend on a media being open.
void TFormMediaViewer::RetranslateUi() {
  setWindowTitle(QStringLiteral("Media Explorer"));
  const std::pair<QToolButton*, const char*> buttons[] = {
      {ToolButton2, "Back"},       {ToolButton4, "Forward"},      {ToolButton8, "Up"},
      {ToolButton10, "Folders"},   {ToolButton3, "Properties"},   {ToolButton6, "View Style"},
      {ToolButtonMap, "Size Map"}, {ToolButtonPreview, "Preview"}};
  for (auto [button, text] : buttons) {
    button->setText(QString::fromLatin1(text));
    button->setToolTip(QString::fromLatin1(text));
  }
  // The names are matched by position: first the kinds in the order of TkxFileKind, then folders.
  // A kind added to the enum needs its name at the same place here.
  SizeMap->SetTexts(
      {MessageText(msg::SKindImage), MessageText(msg::SKindAudio), MessageText(msg::SKindVideo),
       MessageText(msg::SKindDocument), MessageText(msg::SKindArchive),
       MessageText(msg::SKindOther), MessageText(msg::SKindFolder)},
      QStringLiteral("Click a folder to go into it, a file to choose it; double "
                     "click to see the folder as a list; Backspace goes back out."),
      MessageText(msg::SSizeMapLayingOut));
  lblPath->setText(QStringLiteral("Path"));
  btnGo->setText(QStringLiteral("Go"));
  lblMediaTree->setText(QStringLiteral("Media Tree"));
  lblMediaView->setText(QStringLiteral("Media View"));
  edtNoItem1->setText(QStringLiteral("No items"));
  edtNoItem2->setText(
      QStringLiteral(" (Dont exits any or this folder contents have not been catalogued)"));
  acCopyNames->setText(QStringLiteral("Copy selected names to clipboard..."));
  acFind->setText(QStringLiteral("Find..."));
  acOpen->setText(QStringLiteral("Op&en"));
  acOpenInShell->setText(QStringLiteral("&Open in File Manager..."));
  acProperties->setText(QStringLiteral("&Properties..."));
  acTags->setText(QStringLiteral("&Tags..."));
  acNote->setText(QStringLiteral("&Note..."));
  RatingMenu->setTitle(QStringLiteral("&Rating"));
  RatingActions[0]->setText(QStringLiteral("No rating"));
  acNormal->setText(QStringLiteral("Normal"));
  acSmall->setText(QStringLiteral("Small"));
  acLarge->setText(QStringLiteral("Large"));
  acThumbnails->setText(QStringLiteral("Thumbnails"));
  lblPreview->setText(QStringLiteral("Preview"));
  for (size_t i = 0; i < FactColumnActions.size(); ++i)
    FactColumnActions[i]->setText(FactTitle(FactKeys()[i]));
  if (lvDetails->model()) {
    const int columns = listModel_->columnCount();
    // The titles of the fact columns depend on the language, so the header is told to read them
    // again. Without a fact column the range would be empty, and no signal is sent.
    if (columns > mlcFirstFact)
      emit listModel_->headerDataChanged(Qt::Horizontal, mlcFirstFact, columns - 1);
  }
  listModel_->Titles = {QStringLiteral("Name"), QStringLiteral("File Size"), QStringLiteral("Type"),
                        QStringLiteral("Modified")};
}

// ---- Images ---------------------------------------------------------------------

void TFormMediaViewer::SyncTreeImages() {
  const TkxIconRegistry& registry = context_.Images.Registry();
  // Count() - 1 is the number of icons already copied, as slot 0 is the media's: with 6 pictures
  // in the list, icons 0 to 4 are there and copying goes on at icon 5. When the registry has
  // nothing new, the loop does not run.
  for (int i = treeImages_.Count() - 1; i < registry.Count(); ++i) {
    treeImages_.Add(registry.Pixmap(i, false));
  }
}

// The reverse of the numbering used by treeImages_: 0 is the picture of the media's type, or of
// type 0 while no media is set, and any other number is a shared icon counted from 1.
QIcon TFormMediaViewer::TreeIcon(int imageIndex) const {
  if (imageIndex == 0) {
    return context_.FormImages.MediaImagesSmall.Icon(media_ ? media_->MediaType : 0);
  }
  return context_.Images.Icon(imageIndex - 1);
}

// Picks the picture for currentPath_ in the tree's numbering: the media at the root, the folder
// picture in ordinary folders, and in an archive the picture of its plug-in, or the general
// archive icon when the plug-in is not found or has no index.
int TFormMediaViewer::PathBoxImage() const {
  if (currentPath_.empty()) return 0;
  if (tree_.IsInArchivePath(currentPath_)) {
    if (context_.Plugins) {
      if (TkxPlugin* plugin = context_.Plugins->PluginForPath(currentPath_)) {
        if (plugin->ImageIndex >= 0) return plugin->ImageIndex;
      }
    }
    return context_.Images.ArchiveIcon() + 1;
  }
  return context_.Images.FolderImageIndex();
}

// ---- Showing ----------------------------------------------------------------------

void TFormMediaViewer::PrepareMedia(TkxMedia& media, const std::string& startPath,
                                    const std::string& selectName) {
  // Only the address is kept, so the media has to outlive its use by the window.
  media_ = &media;
  startPath_ = startPath;
  startName_ = selectName;
  treeImages_.Replace(0, context_.FormImages.MediaImagesSmall.Pixmap(media.MediaType));
  LoadMediaTree();
  history_.clear();
  back_.clear();
  forward_.clear();
  // The paths remembered belong to the media shown before. If this one stayed, the first
  // ShowFolder would see a change of folder and offer the old path as a step back.
  shownPath_.reset();
  UpdateTravelButtons();
  listModel_->DragData = [this](const QModelIndexList& indexes) { return DragData(indexes); };
}

void TFormMediaViewer::ExploreMedia(TkxMedia& media, const std::string& startPath,
                                    const std::string& selectName) {
  PrepareMedia(media, startPath, selectName);
  setWindowState(windowState() | Qt::WindowMaximized);
  context_.Dialogs.Exec(*this);
}

void TFormMediaViewer::LoadMediaTree() {
  const std::string base = media_->Catalog->GetNativePath();
  // Both bases are pointed at the catalog of this media before the tree opens it, because
  // OpenMedia is handed the media base and the tree reads through the catalog base it was
  // constructed with.
  context_.Program.MediaBase().SetBaseName(base);
  context_.Program.CatalogBase().SetBaseName(base);
  // Record, index and listings of one committed state (kxMediaTree.h).
  tree_.OpenMedia(base, context_.Program.MediaBase(), media_->Name);
  facts_.Open(base, media_->Name);
  trvFolders->expand(treeModel_->IndexOf(tree_.Root()));
}

void TFormMediaViewer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The rest is done once, at the first show with a media; later show events, such as those after
  // minimizing, must not reset the folder and the widths the user has chosen since.
  if (shown_ || !media_) return;
  shown_ = true;
  if (!(windowState() & Qt::WindowMaximized)) {
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  QHeaderView* header = lvDetails->header();
  const auto& widths = context_.Settings.MediaExplorer.ColumnWidths;
  // Only the four fixed columns have stored widths; SetFactColumns sizes the fact columns.
  for (int i = 0; i < 4; ++i) {
    header->setSectionResizeMode(i, QHeaderView::Interactive);
    header->resizeSection(i, widths[size_t(i)]);
  }
  // With follow set, making the root current runs ShowFolder through TreeSelectionChanged, so the
  // list is filled before the view style and the start path are applied.
  Guard([this] { SelectNode(tree_.Root(), true); });
  trvFolders->setFocus();
  SetViewStyle(context_.Settings.MediaExplorerViewStyle);
  SetPreviewShown(context_.Settings.MediaExplorer.Preview);
  if (!startPath_.empty()) Guard([this] { GoToPath(FromCatalogText(startPath_)); });
  // The name is looked for among the rows now shown, so this has to follow the move to the start
  // path.
  if (!startName_.empty()) SelectNames({startName_}, startName_);
  // GoToPath leaves the focus in the path box; the window should open with the list ready for
  // keys.
  ListView()->setFocus();
}

void TFormMediaViewer::SaveColumnWidths() {
  // Before the first show the header still has default widths, which would overwrite the stored
  // ones.
  if (!shown_) return;
  auto& widths = context_.Settings.MediaExplorer.ColumnWidths;
  for (int i = 0; i < 4; ++i) widths[size_t(i)] = lvDetails->header()->sectionSize(i);
}

// Ok, Cancel and the window's close button all end in QDialog::done, so the widths are saved here
// whichever way the window closes.
void TFormMediaViewer::done(int result) {
  SaveColumnWidths();
  {
    // Clearing the tree can change its current node. With the flag off, TreeSelectionChanged does
    // not load a folder on the way out.
    TFlagScope quiet(followTree_, false);
    tree_.Clear();
  }
  QDialog::done(result);
}

// ---- Tree and listing -----------------------------------------------------------------

TkxFolderNode* TFormMediaViewer::SelectedNode() const {
  return treeModel_->Node(trvFolders->currentIndex());
}

// Makes node the current one in the tree. The signal is delivered inside setCurrentIndex, so
// TreeSelectionChanged still sees the flag set here. With follow false the caller has to run
// ShowFolder itself. Choosing the node that is already current sends no signal, and the list is
// then not reloaded.
void TFormMediaViewer::SelectNode(TkxFolderNode* node, bool follow) {
  if (!node) return;
  TFlagScope scope(followTree_, follow);
  const QModelIndex index = treeModel_->IndexOf(node);
  trvFolders->setCurrentIndex(index);
  trvFolders->scrollTo(index);
}

void TFormMediaViewer::TreeSelectionChanged(const QModelIndex& current) {
  TkxFolderNode* node = treeModel_->Node(current);
  if (!node) return;
  currentPath_ = NodePath(node);
  if (followTree_) {
    // history_ holds the rows entered on the way down, for use by GoUp. A jump in the tree leaves
    // that way, so the rows would point into the wrong folders.
    history_.clear();
    Guard([this] { ShowFolder(); });
  }
  // Runs also when the tree does not follow. OpenSelected depends on it: it fills the list first
  // and selects the node afterwards, which picks the first row here. GoUp and Travel choose their
  // own row later.
  if (listModel_->rowCount() > 0) SelectRow(0);
}

// Brings everything that names or lists a folder in line with currentPath_, which the caller sets
// beforehand. It can raise an error for a damaged listing after the other widgets are updated.
void TFormMediaViewer::ShowFolder() {
  // Every way to another folder comes here: Back remembers the one left.
  if (shownPath_ && *shownPath_ != currentPath_ && !travelling_) {
    // Going elsewhere ends the way forward: after A, B and Back to A, opening C leaves A for Back
    // and nothing for Forward. Showing the same folder again records nothing, and neither do Back
    // and Forward, which set travelling_.
    back_.push_back(*shownPath_);
    forward_.clear();
  }
  shownPath_ = currentPath_;
  UpdateTravelButtons();
  listSelection_->clearSelection();
  TStringList listing = tree_.ListFolder(currentPath_);
  const TkxListingTotals totals = ListingTotals(listing);
  // A damaged listing is not attached: the list keeps the rows it showed,
  // and no row of the new listing is ever read.
  if (!totals.Damaged) {
    listModel_->Reload([&] {
      listing_ = std::move(listing);
      // The table gets the address of the member, not of the local list, which ends with this
      // method. The lines therefore have to be moved into listing_ first.
      table_.SetLines(&listing_);
      listModel_->SetFacts(&facts_, currentPath_);
    });
    lvDetails->header()->setSortIndicatorShown(false);
    // The icon cells are measured from the rows of the model, so they are fitted again after each
    // new listing.
    FitIconGrid();
    // Size, type and date never show cut: widen them to the rows on screen.
    // So do the names, up to half the list (a longer one has its tool tip).
    QHeaderView* header = lvDetails->header();
    for (int c = 0; c < 4; ++c) {
      const int before = header->sectionSize(c);
      lvDetails->resizeColumnToContents(c);
      int wanted = std::max(header->sectionSize(c), before);
      // Columns only grow here. In a list 600 wide, a name column of 200 whose contents need 500
      // becomes 300, while one already at 350 keeps its 350.
      if (c == mlcName) wanted = std::min(wanted, std::max(before, lvDetails->width() / 2));
      header->resizeSection(c, wanted);
    }
  }
  // Composes a path such as "M:\a\b". GoToPath takes this form apart again, so the text in the box
  // can be edited and used as it stands.
  const std::string location = media_->Name + ":\\" + currentPath_;
  UpdateTitle();
  PathBox->SetText(FromCatalogText(location));
  // Reading the folder may have registered new icons. They have to be in treeImages_ before the
  // box is given an index into it.
  SyncTreeImages();
  PathBox->SetImageIndex(PathBoxImage());
  StatusPanels[0]->setText(MessageText(msg::SDir) + QStringLiteral(": ") +
                           FromCatalogText(LastComponent(currentPath_)) + QLatin1Char('\\'));
  StatusPanels[1]->setText(MessageText(msg::SFiles) + QStringLiteral(" : ") +
                           GroupedText(totals.Files));
  StatusPanels[2]->setText(MessageText(msg::SDirs) + QStringLiteral(": ") +
                           GroupedText(totals.Folders));
  StatusPanels[3]->setText(MessageText(msg::STotalFileSize) + QStringLiteral(": ") +
                           BytesAndSize(totals.Bytes));
  // Raised only now, so that the title, the path box and the status bar already name the folder
  // concerned. The size map is not drawn for such a folder.
  if (totals.Damaged) throw EkxError(kDamagedListingMessage);
  if (SizeMapShown()) ShowSizeMap();
}

void TFormMediaViewer::ShowSizeMap() {
  SizeMap->ShowFolder(tree_, context_.Program.CatalogBase(), currentPath_);
  const QModelIndex current = listSelection_->currentIndex();
  // ShowFolder has dropped the frame on the map, so the list's current entry is framed again.
  if (current.isValid()) SizeMap->SelectName(listModel_->Caption(current.row()));
}

void TFormMediaViewer::SizeMapClicked(const std::string& folder, const std::string& name) {
  // For a file the folder is the one already shown, and only the selection moves. For a folder its
  // own path arrives with an empty name, and the tree leads the move.
  if (folder != currentPath_) {
    // RevealPath takes paths that begin with the media's name: media "M" and folder "a\b" are
    // passed as "M\a\b".
    TkxFolderNode* node = tree_.RevealPath(media_->Name + '\\' + folder, [this](TkxFolderNode& n) {
      trvFolders->expand(treeModel_->IndexOf(&n));
    });
    if (!node) return;
    // Following the tree runs ShowFolder, which redraws the map for the new folder because the map
    // is still in front.
    SelectNode(node, true);
  }
  // The list chooses the file too, and the map frames it through the list.
  if (!name.empty()) SelectNames({name}, name);
}

bool TFormMediaViewer::SizeMapShown() const { return lvView->currentWidget() == SizeMap; }

void TFormMediaViewer::SetSizeMapShown(bool shown) {
  // Changing the check fires toggled, which calls this method again before setChecked returns. The
  // inner call does the work, and the outer one then ends at the next test.
  if (ToolButtonMap->isChecked() != shown) ToolButtonMap->setChecked(shown);  // comes back here
  if (shown == SizeMapShown()) return;
  if (!shown) {
    SizeMap->Clear();
    // Brings back the list in the style last chosen. The button is already unchecked here; were it
    // still checked, SetViewStyle would put the map in front again.
    SetViewStyle(viewStyle_);
    return;
  }
  lvView->setCurrentWidget(SizeMap);
  // The notes for an empty folder would otherwise lie over the map.
  SetNoItemsVisible(false);
  if (media_) ShowSizeMap();
}

// While the size map is in front this answers with the details list, so callers always get a view
// on the shared model and selection.
QAbstractItemView* TFormMediaViewer::ListView() const {
  return lvView->currentWidget() == lvIcons ? static_cast<QAbstractItemView*>(lvIcons)
                                            : static_cast<QAbstractItemView*>(lvDetails);
}

std::vector<int> TFormMediaViewer::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : listSelection_->selectedRows(0)) rows.push_back(index.row());
  // The selection model promises no order. Sorted, the first element is the topmost selected row,
  // the one OpenSelected and OpenInShell act on.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFormMediaViewer::SelectRow(int row) {
  const QModelIndex index = listModel_->index(row, 0);
  if (!index.isValid()) return;
  listSelection_->setCurrentIndex(index,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFormMediaViewer::SelectAllRows() { ListView()->selectAll(); }

// Asks isHidden because isVisible is also false for a widget whose window is not on screen yet.
// PreviewShown does the same.
bool TFormMediaViewer::NoItemsVisible() const { return !edtNoItem1->isHidden(); }

void TFormMediaViewer::SetNoItemsVisible(bool visible) {
  PlaceNoItems();
  edtNoItem1->setVisible(visible);
  edtNoItem2->setVisible(visible);
  if (visible) {
    // The notes are siblings of the stack, so they must be raised to show above it.
    edtNoItem1->raise();
    edtNoItem2->raise();
  }
}

void TFormMediaViewer::PlaceNoItems() {
  const QRect list = lvView->geometry();
  const int top = list.top() + 30;
  const QFontMetrics metrics(edtNoItem1->font());
  edtNoItem1->setGeometry(list.left() + 12, top, list.width() - 24, metrics.height() + 4);
  edtNoItem2->setGeometry(list.left() + 12, top + metrics.height() + 6, list.width() - 24,
                          metrics.height() + 4);
}

QString TFormMediaViewer::StatusText(int panel) const {
  return panel >= 0 && panel < 4 ? StatusPanels[panel]->text() : QString();
}

// ---- Navigation ------------------------------------------------------------------------

void TFormMediaViewer::OpenSelected() {
  // Acts on the topmost selected row. When the tree has a child node for the entry, that node is
  // entered; otherwise the entry is looked up on the real media and opened there.
  const std::vector<int> rows = SelectedRows();
  if (!rows.empty()) {
    const int row = rows.front();
    const std::string caption = listModel_->Caption(row);
    TkxFolderNode* node = tree_.ChildNodeForItem(row, caption, SelectedNode());
    if (node) {
      // Remembered so that GoUp can select the row of this folder again when it comes back out.
      history_.push_back(row);
      // SelectNode puts the flag back to what it found when it returns. This outer scope keeps the
      // tree from loading a folder during the focus change and the expanding that follow.
      TFlagScope quiet(followTree_, false);
      currentPath_ = NodePath(node);
      ShowFolder();
      // Comes after ShowFolder on purpose: the selection change picks the first row, which must
      // already be a row of the new folder.
      SelectNode(node, false);
      trvFolders->setFocus();
      trvFolders->expand(treeModel_->IndexOf(node));
      ListView()->setFocus();
    } else {
      TkxEntryLocation at;
      if (LocateEntry(EntryPathOf(caption), TkxEntryKind::File, at)) {
        OpenLocatedEntry(context_.Dialogs, this, QString::fromUtf8(DorvInfo.ProgramName), at,
                         context_.Messages);
      }
    }
  }
  SetNoItemsVisible(listModel_->rowCount() == 0);
}

void TFormMediaViewer::GoUp() {
  TkxFolderNode* node = SelectedNode();
  if (!node) return;
  if (!node->Parent()) {
    // The root has no folder above it, so Up closes the window. The size map's Backspace handler
    // tests for the root before it calls this method.
    reject();
    return;
  }
  int remembered = -1;
  if (!history_.empty()) {
    // When the folder was reached through the tree or the path box, history_ is empty; remembered
    // then stays -1 and the first row is chosen below.
    remembered = history_.back();
    history_.pop_back();
  }
  TkxFolderNode* parent = node->Parent();
  // Closes the parent's branch, or only the node itself when its parent is the root, so that the
  // root stays open.
  trvFolders->collapse(treeModel_->IndexOf(parent->Parent() ? parent : node));
  // The parent is selected without the tree's own reaction, so that the rows
  // remembered for the folders above stay for the next "Up".
  SelectNode(parent, false);
  currentPath_ = NodePath(parent);
  ShowFolder();
  QAbstractItemView* view = ListView();
  view->setFocus();
  listSelection_->clearSelection();
  const int count = listModel_->rowCount();
  // The upper bound matters when the folder now lists fewer rows than at the time the number was
  // remembered.
  if (remembered >= 0 && remembered < count) {
    SelectRow(remembered);
  } else if (count > 0) {
    SelectRow(0);
  }
  if (!SelectedRows().empty()) view->scrollTo(listModel_->index(SelectedRows().front(), 0));
  SetNoItemsVisible(count == 0);
}

void TFormMediaViewer::GoBack() { Travel(back_, forward_); }

void TFormMediaViewer::GoForward() { Travel(forward_, back_); }

// Goes one step along from and puts the folder left onto to. With A and B in back_ and C shown,
// Back shows B, leaves A in back_ and adds C to forward_.
void TFormMediaViewer::Travel(std::vector<std::string>& from, std::vector<std::string>& to) {
  if (from.empty() || !media_) return;
  const std::string path = from.back();
  from.pop_back();
  to.push_back(currentPath_);
  // Holds until the method returns, so ShowFolder neither records this move nor clears forward_.
  TFlagScope moving(travelling_, true);
  TkxFolderNode* node =
      tree_.RevealPath(media_->Name + (path.empty() ? "" : '\\' + path),
                       [this](TkxFolderNode& n) { trvFolders->expand(treeModel_->IndexOf(&n)); });
  // A path the tree cannot reveal leads to the root, so that currentPath_ still belongs to a node.
  if (!node) node = tree_.Root();
  SelectNode(node, false);
  currentPath_ = NodePath(node);
  // The rows remembered for GoUp belong to the way down that has just been left.
  history_.clear();
  ShowFolder();
  // The folder just left is selected, as a file manager does.
  const std::string& left = to.back();
  if (left.size() > currentPath_.size() &&
      left.compare(0, currentPath_.size(), currentPath_) == 0) {
    // Finds the entry that leads to the folder left: going from "a\b\c" to "a" first gives "b\c"
    // and then "b". At the root nothing is cut from the front.
    std::string child = left.substr(currentPath_.empty() ? 0 : currentPath_.size() + 1);
    child = child.substr(0, child.find('\\'));
    SelectNames({child}, child);
  }
  if (SelectedRows().empty() && listModel_->rowCount() > 0) SelectRow(0);
  ListView()->setFocus();
  SetNoItemsVisible(listModel_->rowCount() == 0);
}

void TFormMediaViewer::UpdateTravelButtons() {
  ToolButton2->setEnabled(!back_.empty());
  ToolButton4->setEnabled(!forward_.empty());
}

// Builds the contents of a drag, or returns null when there is no row or no media. The new object
// goes to the caller.
QMimeData* TFormMediaViewer::DragData(const QModelIndexList& indexes) {
  std::vector<int> rows;
  // The view can pass an index for each column of a selected row, so every row number is taken
  // once.
  for (const QModelIndex& index : indexes)
    if (std::find(rows.begin(), rows.end(), index.row()) == rows.end()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  if (rows.empty() || !media_) return nullptr;
  // Looked up without asking: a drag cannot wait for the media to be inserted.
  std::string root;
  context_.Program.MediaBase().SetBaseName(media_->Catalog->GetNativePath());
  const bool mounted = context_.Locator->IsMounted(context_.Program.MediaBase(), *media_, root);
  QList<QUrl> urls;
  QStringList texts;
  for (int row : rows) {
    const std::string entry = EntryPathOf(listModel_->Caption(row));
    // The catalog's own form of the path is gathered in any case; it is what the drag carries when
    // the files are not all at hand.
    texts << FromCatalogText(media_->Name + ":\\" + entry);
    if (!mounted) continue;
    const TkxEntryLocation at = LocateEntryOnVolume(
        root, entry, listModel_->IsFolder(row) ? TkxEntryKind::Folder : TkxEntryKind::File);
    if (at.State == TkxEntryState::Found) urls << QUrl::fromLocalFile(LocalPathText(at.RealPath));
  }
  auto* data = new QMimeData;
  // Files only when every one is there: a part would be taken for the whole.
  if (mounted && urls.size() == int(rows.size())) {
    data->setUrls(urls);
    QStringList paths;
    for (const QUrl& url : urls) paths << url.toLocalFile();
    // A target that takes only text gets the local paths, one to a line.
    data->setText(paths.join(QLatin1Char('\n')));
  } else {
    data->setText(texts.join(QLatin1Char('\n')));
  }
  return data;
}

void TFormMediaViewer::GoToPath(const QString& text) {
  // Takes "M:\a\b" apart step by step: the colon goes, then the media's name, then the leading
  // backslash, and "a\b" is left. With the media "M", a typed "a\b" passes through unchanged. The
  // name is compared exactly, case included.
  std::string path = ToCatalogText(text);
  if (size_t colon = path.find(':'); colon != std::string::npos) path.erase(colon, 1);
  if (path.compare(0, media_->Name.size(), media_->Name) == 0) path.erase(0, media_->Name.size());
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  TkxFolderNode* node = tree_.RevealPath(media_->Name + '\\' + path, [this](TkxFolderNode& n) {
    trvFolders->expand(treeModel_->IndexOf(&n));
  });
  if (node) {
    // Following the tree here loads the folder and also drops the rows remembered for GoUp.
    SelectNode(node, true);
  } else {
    context_.Dialogs.Error(
        this, QString::fromUtf8(DorvInfo.ProgramName),
        MessageText(msg::SFolderNotInMedia, {ToCatalogText(text), media_->Name}));
  }
  PathBox->SetFocus();
}

// ---- The real media --------------------------------------------------------------------

bool TFormMediaViewer::LocateEntry(const std::string& entryPath, TkxEntryKind kind,
                                   TkxEntryLocation& location) {
  // When this returns false, the callers stop without a message of their own.
  return LocateEntryAsking(*context_.Locator, this, context_.Program.MediaBase(), *media_,
                           entryPath, kind, location);
}

// At the root the caption alone is the path; in folder "a" the entry "x" is "a\x". A leading
// backslash at the root would make paths the other lookups do not use.
std::string TFormMediaViewer::EntryPathOf(const std::string& caption) const {
  return currentPath_.empty() ? caption : currentPath_ + '\\' + caption;
}

void TFormMediaViewer::ShowMediaChanged(const std::string& fullPath) {
  // The qualifier is needed: inside the class the bare name finds this method and hides the free
  // function.
  dorv::ShowMediaChanged(context_.Dialogs, this, QString::fromUtf8(DorvInfo.ProgramName), fullPath,
                         context_.Messages);
}

void TFormMediaViewer::OpenInShell() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;  // nothing to show: the media is not even asked for
  const int row = rows.front();
  const std::string caption = listModel_->Caption(row);
  TkxEntryLocation at;
  // A folder is looked up as itself. For a file the folder holding it is looked up, because that
  // is what the file manager opens.
  if (listModel_->IsFolder(row)) {
    if (!LocateEntry(EntryPathOf(caption), TkxEntryKind::Folder, at)) return;
  } else {
    // A file shows the folder holding it; the message names the file.
    if (!LocateEntry(currentPath_, TkxEntryKind::Folder, at)) return;
    if (at.State == TkxEntryState::Changed) {
      // The folder shown may be an archive: the file tells.
      TkxEntryLocation file;
      // The file itself is looked up only when its folder was reported as changed. If it proves to
      // be inside an archive, its location replaces the folder's and is treated as such below.
      if (!LocateEntry(EntryPathOf(caption), TkxEntryKind::File, file)) return;
      if (file.State == TkxEntryState::InArchive) {
        at = file;
      } else {
        // Makes the message name the file: "/m" and "f" give "/m/f", and a path that already ends
        // in a slash gets no second one.
        at.RealPath += (at.RealPath.ends_with('/') ? "" : "/") + caption;
      }
    }
  }
  // Inside an archive, the file manager shows the folder holding the archive.
  if (at.State == TkxEntryState::InArchive) {
    at.RealPath = std::filesystem::path(at.RealPath).parent_path().string();
  } else if (at.State != TkxEntryState::Found) {
    ShowMediaChanged(at.RealPath);
    return;
  }
  OpenUrlOrTell(context_.Dialogs, this, QUrl::fromLocalFile(LocalPathText(at.RealPath)),
                context_.Messages);
}

// ---- Properties, clipboard, view ----------------------------------------------------------

TFormProperties& TFormMediaViewer::Properties() {
  // A form supplied by the owner comes first. Otherwise one is made at the first use and kept for
  // the life of the window, so later calls return the same object.
  if (context_.Properties) return *context_.Properties;
  if (!ownProperties_) {
    ownProperties_ = std::make_unique<TFormProperties>(context_.Program.MediaBase(),
                                                       context_.Dialogs, context_.FormImages, this);
    ownProperties_->Archives = &context_.Program.Plugins();
    ownProperties_->Messages = context_.Messages;
    if (context_.Languages)
      context_.Languages->Register(ownProperties_.get(), QStringLiteral("TFormProperties"),
                                   [d = ownProperties_.get()] { d->RetranslateUi(); });
  }
  return *ownProperties_;
}

TFormMediaProperties& TFormMediaViewer::MediaProperties() {
  // Works like Properties: the owner's form if there is one, else an own one made at the first
  // use. Since it is reused, each caller has to replace what an earlier call left in it.
  if (context_.MediaProperties) return *context_.MediaProperties;
  if (!ownMediaProperties_) {
    ownMediaProperties_ =
        std::make_unique<TFormMediaProperties>(context_.Dialogs, context_.FormImages, this);
    if (context_.Languages)
      context_.Languages->Register(ownMediaProperties_.get(),
                                   QStringLiteral("TFormMediaProperties"),
                                   [d = ownMediaProperties_.get()] { d->RetranslateUi(); });
  }
  return *ownMediaProperties_;
}

void TFormMediaViewer::ShowNodeProperties() {
  TkxFolderNode* node = SelectedNode();
  if (!node) return;
  if (!node->Parent()) {
    // The root node stands for the media itself, which has a form of its own.
    Properties().ShowMediaProperties(*media_);
    return;
  }
  const ContentStats stats = tree_.NodeStats(*node, true);
  const std::string path = NodePath(node);
  const bool archive = tree_.IsArchivePath(path);
  const QIcon icon =
      archive ? context_.Images.ShellFileIcon(FromCatalogText(node->Text()), sfkFile, true, false)
              : context_.Images.ShellFileIcon(QString(), sfkClosedFolder, true, false);
  // Starts at zero and stays there when the tree has no range for the path.
  TkxKindBreakdown kinds{};
  if (const auto range = tree_.SubtreeRange(path)) {
    TkxPlugins& archives = context_.Program.Plugins();
    // Inside an archive (or on one) its contents are what there is to count.
    const bool inArchive = tree_.IsInArchivePath(path);
    kinds = KindBreakdown(context_.Program.CatalogBase().CatFileName(), range->first, range->second,
                          inArchive, archives, inArchive);
  }
  MediaProperties().FillKindBreakdown(&kinds);
  MediaProperties().ShowContentStats(QString::fromStdString(ContentStatsText(stats)),
                                     FromCatalogText(node->Text()), icon);
}

namespace {

// Spaces separate the words because EditTags splits the edited text at spaces again.
QString Joined(const std::vector<std::string>& words) {
  QStringList list;
  for (const std::string& w : words) list << QString::fromStdString(w);
  return list.join(QLatin1Char(' '));
}

}  // namespace

void TFormMediaViewer::ShowSelectionProperties() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  QIcon icon;
  QString name;
  if (rows.size() == 1) {
    name = FromCatalogText(listModel_->Caption(rows[0]));
    icon = listModel_->IsFolder(rows[0])
               ? context_.Images.ShellFileIcon(QString(), sfkClosedFolder, true, false)
               : context_.Images.ShellFileIcon(name, sfkFile, true, false);
  } else {
    icon = context_.FormImages.ImageIcon(0);
    name = QStringLiteral("Multiple...");
  }
  std::vector<TkxListedRow> listed;
  listed.reserve(rows.size());
  for (int r : rows) listed.push_back({listModel_->Caption(r), listModel_->SizeText(r)});
  // Tells SelectionStats whether the selection is the whole folder.
  const bool all = int(rows.size()) == listModel_->rowCount();
  const ContentStats stats = tree_.SelectionStats(listed, all, SelectedNode(), currentPath_);
  // The form may still hold the breakdown of a node shown before; null takes it away.
  MediaProperties().FillKindBreakdown(nullptr);
  if (rows.size() == 1) {
    const std::string path = EntryPathOf(listModel_->Caption(rows[0]));
    const bool file = !listModel_->IsFolder(rows[0]);
    // The user's marks of the file or folder, under its facts.
    const TkxMarks& marks = facts_.MarksOf(path);
    QString table;
    // Label and value are escaped because the table is HTML and a note is free text: a note such
    // as "a<b" would otherwise be read as a tag.
    auto row = [&](const QString& label, const QString& value) {
      table += QStringLiteral("<tr><td><b>") + label.toHtmlEscaped() +
               QStringLiteral(":</b>&nbsp;</td><td>") + value.toHtmlEscaped() +
               QStringLiteral("</td></tr>");
    };
    // A mark that is not set adds no row, and without any row no table is made below, so an entry
    // without marks leaves no empty frame.
    if (!marks.Tags.empty()) row(MessageText(msg::SMarkTags), Joined(marks.Tags));
    if (marks.Rating > 0) row(MessageText(msg::SMarkRating), QString(marks.Rating, QChar(0x2605)));
    if (!marks.Note.empty()) row(MessageText(msg::SMarkNote), QString::fromStdString(marks.Note));
    if (!table.isEmpty())
      table = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">") + table +
              QStringLiteral("</table>");
    // Facts and a thumbnail are looked up for files only; a folder gets the table of its marks
    // alone.
    MediaProperties().FillFacts(
        file ? facts_.ThumbnailOf(path) : QPixmap(),
        (file ? FactsTable(context_.Messages, facts_.FactsOf(path)) : QString()) + table);
  } else {
    MediaProperties().FillFacts({}, {});
  }
  MediaProperties().ShowContentStats(QString::fromStdString(ContentStatsText(stats)), name, icon);
}

// ---- The user's marks ----------------------------------------------------------------

void TFormMediaViewer::EditSelectedMarks(
    const std::function<TkxMarksEdit(const TkxMarks& had)>& edit) {
  // Calls edit once for each selected entry with the marks that entry has now, and passes the
  // returned change on. The callers thus decide per entry what to do without knowing about the
  // store.
  if (!media_) return;
  const std::string base = media_->Catalog->GetNativePath();
  // The record is read once before the loop, so all entries of one action are edited against the
  // same state of the media.
  const MediaRecord seen = context_.Program.MediaBase().ReadRecord(media_->Index);
  for (int r : SelectedRows()) {
    const std::string path = EntryPathOf(listModel_->Caption(r));
    EditMarks(base, seen, path, edit(facts_.MarksOf(path)));
  }
  // The store may have been made just now: read again.
  facts_.Reopen();
  // Tells the views to read their rows again. A model reset would lose the selection the user is
  // working on; this signal keeps it.
  if (listModel_->rowCount() > 0)
    emit listModel_->dataChanged(listModel_->index(0, 0),
                                 listModel_->index(listModel_->rowCount() - 1, 0));
}

// The form is registered with its own RetranslateUi, since the window's callback covers only the
// texts of the window.
std::unique_ptr<TFormMarkText> TFormMediaViewer::MakeMarkText() {
  auto form = std::make_unique<TFormMarkText>(context_.Dialogs, this);
  if (context_.Languages) {
    TFormMarkText* shown = form.get();
    context_.Languages->Register(shown, QStringLiteral("TFormMarkText"),
                                 [shown] { shown->RetranslateUi(); });
  }
  return form;
}

void TFormMediaViewer::EditTags() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // The first entry's tags to start from; the words typed become every
  // selected entry's tags.
  QString text = Joined(facts_.MarksOf(EntryPathOf(listModel_->Caption(rows[0]))).Tags);
  // Tags and notes share one form, made at the first use; Ask sets the caption, the prompt and the
  // text each time.
  if (!markText_) markText_ = MakeMarkText();
  // The caption comes from the menu entry without its mnemonic and dots: "&Tags..." becomes
  // "Tags", in whatever language the menu has.
  if (!markText_->Ask(acTags->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")),
                      MessageText(msg::SMarkTagsPrompt), text))
    return;
  std::vector<std::string> wanted;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    wanted.push_back(word.toStdString());
  // All words are checked before the first entry is changed, so an error raised here leaves the
  // marks of every selected entry as they were.
  for (const std::string& tag : wanted) CheckTag(tag);
  EditSelectedMarks([&](const TkxMarks& had) {
    TkxMarksEdit edit;
    // The edit holds additions and removals, worked out per entry: one that had "red blue" and
    // gets "blue green" is asked to add both typed words and to remove "red".
    edit.AddTags = wanted;
    for (const std::string& tag : had.Tags) {
      // Both sides go through FoldName, so a tag typed in a spelling that folds to the same name
      // is kept and not removed.
      const bool kept = std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
        return FoldName(w, true) == FoldName(tag, true);
      });
      if (!kept) edit.RemoveTags.push_back(tag);
    }
    return edit;
  });
}

void TFormMediaViewer::EditNote() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  QString text =
      QString::fromStdString(facts_.MarksOf(EntryPathOf(listModel_->Caption(rows[0]))).Note);
  if (!markText_) markText_ = MakeMarkText();
  if (!markText_->Ask(acNote->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")),
                      MessageText(msg::SMarkNotePrompt), text))
    return;
  // The box started with the first entry's note, but the typed text goes to every selected entry.
  EditSelectedMarks([&](const TkxMarks&) {
    TkxMarksEdit edit;
    edit.Note = text.toStdString();
    return edit;
  });
}

// rating comes from the menu and runs from 0, for none, to 5. The edit sets only this field, so it
// carries no change of tags or note.
void TFormMediaViewer::Rate(int rating) {
  EditSelectedMarks([&](const TkxMarks&) {
    TkxMarksEdit edit;
    edit.Rating = rating;
    return edit;
  });
}

// ---- Facts ------------------------------------------------------------------------------

QString TFormMediaViewer::FactTitle(const TkxFactKey& key) const {
  return dorv::FactLabel(context_.Messages, key);
}

// Brings the model, the checks in the menu and the setting to the same list of facts. Unknown and
// repeated names are dropped: if only "a" is a known key, "a;a;z" is stored as "a".
void TFormMediaViewer::SetFactColumns(const std::vector<std::string>& keys) {
  std::vector<const TkxFactKey*> columns;
  std::string stored;
  for (const std::string& name : keys) {
    const TkxFactKey* key = FindFactKey(name);
    if (!key || std::find(columns.begin(), columns.end(), key) != columns.end()) continue;
    columns.push_back(key);
    stored += (stored.empty() ? "" : ";") + name;
  }
  for (size_t i = 0; i < FactColumnActions.size(); ++i) {
    // Without the blocker each setChecked could fire toggled, whose handler would call this method
    // with checks that are only partly updated.
    const QSignalBlocker quiet(FactColumnActions[i]);
    // Compares addresses, not names, so the pointers in columns have to point into the table that
    // FactKeys returns.
    FactColumnActions[i]->setChecked(std::find(columns.begin(), columns.end(), &FactKeys()[i]) !=
                                     columns.end());
  }
  // Both parts are needed: when the window is built, the setting already holds the stored names
  // while the model has no fact columns yet.
  if (stored == context_.Settings.MediaExplorer.FactColumns && columns == listModel_->FactColumns())
    return;
  // The four columns keep the widths the user gave them across the reset.
  if (shown_) SaveColumnWidths();
  context_.Settings.MediaExplorer.FactColumns = stored;
  listModel_->SetFactColumns(std::move(columns));
  QHeaderView* header = lvDetails->header();
  const auto& widths = context_.Settings.MediaExplorer.ColumnWidths;
  // Before the first show this is skipped, as showEvent sets these widths then.
  for (int i = 0; i < 4 && shown_; ++i) header->resizeSection(i, widths[size_t(i)]);
  for (int c = mlcFirstFact; c < listModel_->columnCount(); ++c) {
    header->setSectionResizeMode(c, QHeaderView::Interactive);
    // Fact columns have no stored width. They get the width of their title, but at least 80
    // pixels.
    header->resizeSection(c, std::max(80, header->sectionSizeHint(c)));
  }
}

std::vector<std::string> TFormMediaViewer::FactColumns() const {
  std::vector<std::string> keys;
  for (const TkxFactKey* key : listModel_->FactColumns()) keys.push_back(key->Name);
  return keys;
}

bool TFormMediaViewer::PreviewShown() const { return !pnlPreview->isHidden(); }

void TFormMediaViewer::SetPreviewShown(bool shown) {
  context_.Settings.MediaExplorer.Preview = shown;
  // Setting the check calls this method once more through toggled. That inner call finds the check
  // already right and goes no deeper.
  if (ToolButtonPreview->isChecked() != shown) ToolButtonPreview->setChecked(shown);
  pnlPreview->setVisible(shown);
  if (!shown) return;
  // A pane hidden since the window was made has no width in the splitter.
  QList<int> sizes = Splitter1->sizes();
  if (sizes.size() == 3 && sizes[2] < kThumbnailSide) {
    const int pane = kThumbnailSide + 24;
    // The list gives up what the pane gains but is asked to keep at least 200. With sizes 224, 580
    // and 0 and a thumbnail side of 256, the pane gets 280 and the list 300.
    sizes[1] = std::max(200, sizes[1] - (pane - sizes[2]));
    sizes[2] = pane;
    Splitter1->setSizes(sizes);
  }
  UpdatePreview();
}

void TFormMediaViewer::UpdatePreview() {
  // While the pane is hidden, moving through the list costs no lookup of pictures or facts;
  // SetPreviewShown calls this again when the pane appears.
  if (pnlPreview->isHidden()) return;
  const QModelIndex current = listSelection_->currentIndex();
  // Folders have no preview, so what an earlier file left in the pane is cleared.
  if (!current.isValid() || listModel_->IsFolder(current.row())) {
    imgPreview->clear();
    lblPreviewFacts->clear();
    return;
  }
  const std::string path = EntryPathOf(listModel_->Caption(current.row()));
  const QPixmap& picture = facts_.ThumbnailOf(path);
  // A file without a stored thumbnail is shown by the large icon of its type.
  if (picture.isNull()) {
    QString type;
    int icon = -1;
    context_.Images.FileTypeInfo(listModel_->Caption(current.row()), true, type, icon);
    imgPreview->setPixmap(context_.Images.Icon(icon).pixmap(kLargeIconSize, kLargeIconSize));
  } else {
    imgPreview->setPixmap(picture);
  }
  const TkxFactList& facts = facts_.FactsOf(path);
  const QString name = QStringLiteral("<p><b>") +
                       FromCatalogText(listModel_->Caption(current.row())).toHtmlEscaped() +
                       QStringLiteral("</b></p>");
  lblPreviewFacts->setText(name + (facts.empty() ? MessageText(msg::SNoFacts).toHtmlEscaped()
                                                 : FactsTable(context_.Messages, facts)));
}

void TFormMediaViewer::CopySelectedNames() {
  QStringList names;
  // SelectedRows is sorted, so the names are copied in the order of the list, whatever the order
  // they were selected in.
  for (int r : SelectedRows()) names << FromCatalogText(listModel_->Caption(r));
  QApplication::clipboard()->setText(names.join(QStringLiteral("\r\n")));
}

QString TFormMediaViewer::MessageText(std::string_view name,
                                      const std::vector<std::string>& args) const {
  // Qualified because this method has the same name as the free function and would hide it.
  return dorv::MessageText(context_.Messages, name, args);
}

void TFormMediaViewer::FindClick() {
  QString title = acFind->text();
  title.remove(QStringLiteral("...")).remove(QLatin1Char('&'));
  TFormFindName form(title, MessageText(msg::SFindName), findText_, this);
  // Ok with an empty box counts as Cancel. findText_ then keeps the previous search, which F3 can
  // still repeat.
  if (context_.Dialogs.Exec(form) != QDialog::Accepted || form.Text().isEmpty()) {
    ListView()->setFocus();
    return;
  }
  findText_ = form.Text();
  FindNext();
}

void TFormMediaViewer::FindNext() {
  if (findText_.isEmpty()) return;
  QAbstractItemView* view = ListView();
  const int count = listModel_->rowCount();
  const QModelIndex current = view->currentIndex();
  // Without a current row the search starts behind the last one, so that the first row tried is
  // row 0.
  const int start = current.isValid() ? current.row() : count - 1;
  for (int step = 1; step <= count; ++step) {
    // Wraps around at the end: with 5 rows and row 3 current, the rows tried are 4, 0, 1, 2 and 3.
    // The current row comes last, so it is found again when it is the only match. An empty list
    // skips the loop, and there is no division by zero.
    const int row = (start + step) % count;
    if (!FromCatalogText(listModel_->Caption(row)).contains(findText_, Qt::CaseInsensitive))
      continue;
    const QModelIndex index = listModel_->index(row, 0);
    listSelection_->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
    view->setFocus();
    return;
  }
  context_.Dialogs.Information(this, windowTitle(),
                               MessageText(msg::SNameNotFound, {ToCatalogText(findText_)}));
  view->setFocus();
}

// The button works in reverse: pressed in, it hides the tree.
void TFormMediaViewer::FoldersClick() {
  pnlTree->setVisible(!ToolButton10->isChecked());
  ListView()->viewport()->update();
}

void TFormMediaViewer::SetViewStyle(int style) {
  // Read before the stack turns to another page, because a focused view loses the focus when it is
  // hidden. The last line gives it to the view then in front.
  const bool hadFocus = ListView()->hasFocus();
  viewStyle_ = style;
  context_.Settings.MediaExplorerViewStyle = style;
  // Set for every style, so that leaving the Thumbnails view also switches the model back.
  listModel_->SetThumbnails(style == kThumbnailsStyle);
  lvIcons->setUniformItemSizes(style != kThumbnailsStyle);
  if (style == 3) {
    lvView->setCurrentWidget(lvDetails);
  } else if (style == kThumbnailsStyle) {
    lvIcons->setViewMode(QListView::IconMode);
    lvIcons->setFlow(QListView::LeftToRight);
    lvIcons->setWrapping(true);
    lvIcons->setIconSize(QSize(kThumbnailViewSide, kThumbnailViewSide));
    // The first row would size every cell, and a file's icon is smaller
    // than a thumbnail.
    lvIcons->setUniformItemSizes(false);
    lvIcons->setWordWrap(true);
    lvIcons->setMovement(QListView::Static);
    listModel_->SetLargeIcons(true);
    FitIconGrid();
    lvView->setCurrentWidget(lvIcons);
  } else {
    const bool large = style == 0;
    // Style 2 fills columns from top to bottom, as a compact list does; style 0 fills rows from
    // left to right.
    lvIcons->setViewMode(style == 2 ? QListView::ListMode : QListView::IconMode);
    lvIcons->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    lvIcons->setWrapping(true);
    lvIcons->setIconSize(large ? QSize(kLargeIconSize, kLargeIconSize)
                               : QSize(kSmallIconSize, kSmallIconSize));
    lvIcons->setWordWrap(large);
    lvIcons->setMovement(QListView::Static);
    listModel_->SetLargeIcons(large);
    FitIconGrid();
    lvView->setCurrentWidget(lvIcons);
  }
  // Needed for the details list, whose branch above does not touch the size of the icons.
  if (style != 0 && style != kThumbnailsStyle) listModel_->SetLargeIcons(false);
  // A style chosen while the map is shown is stored and prepared, but the map stays in front until
  // its button is released.
  if (ToolButtonMap->isChecked()) lvView->setCurrentWidget(SizeMap);
  if (hadFocus) ListView()->setFocus();
}

void TFormMediaViewer::FitIconGrid() {
  // The details list has no grid. For the other styles the cell depends on the font, the icon size
  // and, outside the Thumbnails view, the rows of the model.
  if (viewStyle_ == 3) return;
  if (viewStyle_ == kThumbnailsStyle) {
    // A thumbnail above two lines of its name.
    const QFontMetrics metrics(lvIcons->font());
    // A cell is 128 + 24 = 152 wide; with a font 15 high it is 128 + 30 + 16 = 174 high.
    lvIcons->setGridSize(
        QSize(kThumbnailViewSide + 24, kThumbnailViewSide + 2 * metrics.height() + 16));
    return;
  }
  const bool large = viewStyle_ == 0;
  lvIcons->setGridSize(
      IconGridSize(*listModel_, lvIcons->font(), large, large ? kLargeIconSize : kSmallIconSize));
}

void TFormMediaViewer::StepViewStyle() {
  // Goes from 3 to 0, from 0 to 2 and from 2 back to 3. The Thumbnails view is not part of the
  // round; from there a click leads to 3.
  SetViewStyle(viewStyle_ == 3 ? 0 : viewStyle_ == 0 ? 2 : 3);
}

// Selects every row whose caption is in names and scrolls to the one called current. Names that
// are not listed are passed over, and if none is found the selection stays as it was.
void TFormMediaViewer::SelectNames(const std::vector<std::string>& names,
                                   const std::string& current) {
  QItemSelection selection;
  QModelIndex currentIndex;
  for (int row = 0, count = listModel_->rowCount(); row < count; ++row) {
    const std::string caption = listModel_->Caption(row);
    if (std::find(names.begin(), names.end(), caption) == names.end()) continue;
    const QModelIndex index = listModel_->index(row, 0);
    selection.select(index, index);
    if (caption == current && !currentIndex.isValid()) currentIndex = index;
  }
  if (selection.isEmpty()) return;
  // When current is missing among the matches, a selected row becomes the current one.
  if (!currentIndex.isValid()) currentIndex = selection.indexes().front();
  // Moves the current row without touching the selection, which the next call then sets as a
  // whole. Rows widens the first-column indexes to full rows, as SelectedRows needs them.
  listSelection_->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
  listSelection_->select(selection,
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ListView()->scrollTo(currentIndex);
}

void TFormMediaViewer::ColumnClick(int column) {
  // The rows move; the selection stays with the entries the user picked.
  std::vector<std::string> selected;
  // Kept as names because a row number means another entry once the table is sorted.
  for (int row : SelectedRows()) selected.push_back(listModel_->Caption(row));
  const QModelIndex current = listSelection_->currentIndex();
  const std::string currentName = current.isValid() ? listModel_->Caption(current.row()) : "";
  table_.SortBy(column);
  listModel_->Resorted();
  // Has to follow Resorted, so that the names are looked up in the new order of the rows.
  SelectNames(selected, currentName);
  QHeaderView* header = lvDetails->header();
  header->setSortIndicatorShown(true);
  // The column and the direction are read back from the table, since SortBy alone settles which
  // way the rows now run.
  header->setSortIndicator(table_.SortField(), table_.IndexOrder() == ioAscend
                                                   ? Qt::AscendingOrder
                                                   : Qt::DescendingOrder);
  ListView()->viewport()->update();
}

// ---- Keys and errors ----------------------------------------------------------------------

template <typename Fn>
void TFormMediaViewer::Guard(Fn&& fn, bool silent) {
  // Catches what derives from std::exception and shows its text. With silent set the error is
  // dropped, and in both cases the caller goes on as if fn had returned.
  try {
    fn();
  } catch (const std::exception& e) {
    if (!silent) {
      context_.Dialogs.Error(this, QString::fromUtf8(DorvInfo.ProgramName),
                             QString::fromUtf8(e.what()));
    }
  }
}

// Watches the panels for resizing, the views for keys and their viewports for the mouse. Returning
// true ends the event here, while false passes it on to the widget it was meant for.
bool TFormMediaViewer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == Panel1) {
      const int left = lblPath->sizeHint().width() + 10;
      lblPath->setGeometry(4, 4, left - 6, 17);
      const int goWidth = btnGo->sizeHint().width() + 4;
      btnGo->setGeometry(Panel1->width() - goWidth - 2, 1, goWidth, 23);
      // The path box gets what is left between the label, measured by its text, and the Go button
      // at the right edge. Measuring at each resize fits captions of any language.
      PathBox->setGeometry(left, 2, btnGo->x() - left, 21);
    } else if (watched == Panel4) {
      PlaceNoItems();
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    // Only the two side buttons are taken; other presses must reach the views, which select and
    // drag with them.
    if (button == Qt::BackButton || button == Qt::ForwardButton) {
      Guard([this, button] { button == Qt::BackButton ? GoBack() : GoForward(); });
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Keys of the number block carry a modifier of their own. Without masking it, their Enter would
  // fail the test for no modifiers below.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == lvDetails || watched == lvIcons) {
    if (mods == Qt::ControlModifier) {
      switch (key->key()) {
        case Qt::Key_A:
        case Qt::Key_T:
          SelectAllRows();
          return true;
        case Qt::Key_C:
          CopySelectedNames();
          return true;
        case Qt::Key_F:
          FindClick();
          return true;
        default:
          // Other Ctrl combinations stay with the view, such as those that move the current row
          // without selecting.
          return false;
      }
    }
    if (mods != Qt::NoModifier) return false;
    if (key->key() == Qt::Key_F3) {
      FindNext();
      return true;
    }
    if (key->key() == Qt::Key_Space) {
      Guard([this] { ShowSelectionProperties(); });
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (enter) {
      Guard([this] { OpenSelected(); });
      return true;
    }
    if (key->key() == Qt::Key_Backspace) {
      Guard([this] { GoUp(); });
      return true;
    }
    // Arrow keys, paging and typing are left to the view.
    return false;
  }
  if (watched == trvFolders && key->key() == Qt::Key_Space && mods == Qt::NoModifier) {
    Guard([this] { ShowNodeProperties(); });
    return true;
  }
  if (watched == PathBox->Edit() && enter) {
    Guard([this] { GoToPath(PathBox->Text()); });
    // Reports Enter as handled, so that it does not travel on to the dialog's own handling of that
    // key.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Entry point ------------------------------------------------------------------------------

void ShowMediaExplorer(const TMediaExplorerContext& context, TkxMedia& media,
                       const std::string& startPath, QWidget* parent,
                       const std::string& selectName) {
  // The window lives on the stack for one modal run, so all it owns is gone when this returns. An
  // error that comes out of ExploreMedia, such as one from loading the tree, is shown over parent
  // instead of being passed to the caller.
  TFormMediaViewer viewer(context, parent);
  try {
    viewer.ExploreMedia(media, startPath, selectName);
  } catch (const std::exception& e) {
    context.Dialogs.Error(parent, QString::fromUtf8(DorvInfo.ProgramName),
                          QString::fromUtf8(e.what()));
  }
}

}  // namespace dorv
