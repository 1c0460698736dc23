#include "windows/search/frmMatches.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>

#include "engine/program/kxProgram.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSizeText.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxNames.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/IconGridQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/WorkProgressQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/search/ResultsTableQt.h"
#include "windows/search/SearchHitActions.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

// ---- the hook to the media explorer -------------------------------------------

void ExploreSearchHit(TFormMatches& window, TkxMedia& media, const std::string& folder) {
  ExploreMediaFolder(window.Context(), &window, media, folder);
}

// ---- pieces of the window ---------------------------------------------------------

// What the search worker and the window share.
struct TSearchJobState {
  std::atomic<bool> Stop{false};
  std::atomic<int> Percent{0};
  std::mutex Mutex;
  std::string Catalog;  // the catalog being read, under Mutex
  TSearchOutcome Outcome;
  double Seconds = 0;
  int64_t Total = 0;  // the sizes of the hits, summed on the worker
  bool Failed = false;
  std::string Error;
};

namespace {

// The kinds of the "Kind:" box after "Any", in its order.
constexpr const char* kKindKeys[] = {"image", "audio", "video", "document", "archive", "folder"};

// A status panel drawn as the window wants it: a label in black regular type
// at the left, the value in bold blue at the right.
class TDrawnStatusPanel : public QWidget {
 public:
  explicit TDrawnStatusPanel(QWidget* parent) : QWidget(parent) {}
  QString Label, Text;
  // Asks the status bar for the room Label and Text need.
  void TextsChanged() {
    updateGeometry();
    update();
  }
  QSize sizeHint() const override {
    QFont bold = font();
    bold.setBold(true);
    const int wanted =
        fontMetrics().horizontalAdvance(Label) + QFontMetrics(bold).horizontalAdvance(Text) + 24;
    return {std::max(wanted, minimumWidth()), fontMetrics().height() + 4};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFont regular = font();
    regular.setBold(false);
    p.setFont(regular);
    p.setPen(Qt::black);
    QRect r = rect().adjusted(2, 1, -5, 0);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, Label);
    QFont bold = regular;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(QColor(0, 0, 200));
    // Right-aligned, but never over the label: a narrow panel elides.
    QRect value = r.adjusted(QFontMetrics(regular).horizontalAdvance(Label), 0, 0, 0);
    p.drawText(value, Qt::AlignRight | Qt::AlignVCenter,
               QFontMetrics(bold).elidedText(Text, Qt::ElideRight, value.width()));
  }
};

QToolButton* SmallButton(QWidget* parent, const char* name, const QPixmap& picture) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(QIcon(picture));
  b->setIconSize(QSize(24, 16));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------

TFormMatches::TFormMatches(const TSearchWindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      context_(context) {
  locator_ = ContextMediaLocator(context_, ownLocator_);
  OnExplore = [this](TkxMedia& media, const std::string& folder) {
    ExploreSearchHit(*this, media, folder);
  };
  model_ = new TSearchResultsModel(context_.Images, this);
  startTimer_ = new QTimer(this);
  startTimer_->setObjectName(QStringLiteral("StartTimer"));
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

TFormMatches::~TFormMatches() {
  StopSearch();
  JoinWorkers();
}

void TFormMatches::BuildUi() {
  setObjectName(QStringLiteral("FormMatches"));
  TFormImages& pictures = context_.FormImages;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Tool bar.
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(48, 32));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  auto action = [&](const char* name, int picture) {
    auto* a = new QAction(QIcon(pictures.ToolBarBitmap(picture)), QString(), this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  acClose = action("acClose", tbiClose);
  acShowFilters = action("acShowFilters", tbiShowFilters);
  acShowFilters->setCheckable(true);
  acShowFilters->setChecked(true);
  acGridLines = action("acGridLines", tbiGridLines);
  acGridLines->setCheckable(true);
  acViewStyle = action("acViewStyle", tbiViewStyle);
  ViewStyleMenu = new QMenu(this);
  ViewStyleMenu->setObjectName(QStringLiteral("ViewStyleMenu"));
  acViewNormal = ViewStyleMenu->addAction(QString());
  acViewNormal->setObjectName(QStringLiteral("acViewNormal"));
  acViewSmall = ViewStyleMenu->addAction(QString());
  acViewSmall->setObjectName(QStringLiteral("acViewSmall"));
  acViewLarge = ViewStyleMenu->addAction(QString());
  acViewLarge->setObjectName(QStringLiteral("acViewLarge"));
  acViewStyle->setMenu(ViewStyleMenu);
  acTextReport = action("acTextReport", tbiTextReport);
  acTextReport->setEnabled(false);  // no text report belongs to the program
  acWriteToText = action("acWriteToText", tbiWriteToText);
  acExport = action("acExport", tbiWriteToText);
  acExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  acExplore = action("acExplore", tbiExploreMedia);
  acOpen = action("acOpen", tbiOpen);
  for (QAction* a : {acClose, acShowFilters, acGridLines, acViewStyle, acTextReport, acWriteToText,
                     acExport, acExplore, acOpen}) {
    ToolBar1->addAction(a);
  }
  if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(acViewStyle))) {
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  root->addWidget(ToolBar1);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  root->addWidget(Splitter1, 1);

  // Left panel: the options, the three buttons, the filter tree, the gauge.
  Panel1 = new QWidget(Splitter1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* left = new QVBoxLayout(Panel1);
  left->setContentsMargins(4, 4, 4, 4);
  PageControl1 = new QTabWidget(Panel1);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSearch = new QWidget(PageControl1);
  TabSearch->setObjectName(QStringLiteral("TabSearch"));
  auto* tab = new QVBoxLayout(TabSearch);
  GroupBox1 = new QGroupBox(TabSearch);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* g1 = new QGridLayout(GroupBox1);
  chkDirs = new QCheckBox(GroupBox1);
  chkDirs->setObjectName(QStringLiteral("chkDirs"));
  chkDirs->setChecked(true);
  chkFiles = new QCheckBox(GroupBox1);
  chkFiles->setObjectName(QStringLiteral("chkFiles"));
  chkFiles->setChecked(true);
  chkDont = new QCheckBox(GroupBox1);
  chkDont->setObjectName(QStringLiteral("chkDont"));
  g1->addWidget(chkDirs, 0, 0);
  g1->addWidget(chkFiles, 0, 1);
  g1->addWidget(chkDont, 0, 2);
  lblPos = new QLabel(GroupBox1);
  lblPos->setObjectName(QStringLiteral("lblPos"));
  cbPos = new QComboBox(GroupBox1);
  cbPos->setObjectName(QStringLiteral("cbPos"));
  cbPos->addItems({QString(), QString(), QString(), QString()});
  cbPos->setCurrentIndex(poContains);
  g1->addWidget(lblPos, 1, 0);
  g1->addWidget(cbPos, 1, 1, 1, 2);
  lblMultiWords = new QLabel(GroupBox1);
  lblMultiWords->setObjectName(QStringLiteral("lblMultiWords"));
  cbMultiWords = new QComboBox(GroupBox1);
  cbMultiWords->setObjectName(QStringLiteral("cbMultiWords"));
  cbMultiWords->addItems({QString(), QString(), QString()});
  cbMultiWords->setCurrentIndex(mwAnd);
  g1->addWidget(lblMultiWords, 2, 0);
  g1->addWidget(cbMultiWords, 2, 1, 1, 2);
  edSearch = new QLineEdit(GroupBox1);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  g1->addWidget(edSearch, 3, 0, 1, 3);
  // Off: "cafe" finds "Café"; on: accented letters must match as typed.
  chkAccents = new QCheckBox(GroupBox1);
  chkAccents->setObjectName(QStringLiteral("chkAccents"));
  g1->addWidget(chkAccents, 4, 0, 1, 3);
  rgField = new QGroupBox(GroupBox1);
  rgField->setObjectName(QStringLiteral("rgField"));
  auto* fields = new QHBoxLayout(rgField);
  rbName = new QRadioButton(rgField);
  rbName->setObjectName(QStringLiteral("rbName"));
  rbName->setChecked(true);
  rbPath = new QRadioButton(rgField);
  rbPath->setObjectName(QStringLiteral("rbPath"));
  rbMedia = new QRadioButton(rgField);
  rbMedia->setObjectName(QStringLiteral("rbMedia"));
  fields->addWidget(rbName);
  fields->addWidget(rbPath);
  fields->addWidget(rbMedia);
  g1->addWidget(rgField, 5, 0, 1, 3);
  tab->addWidget(GroupBox1);
  tab->addStretch(1);
  PageControl1->addTab(TabSearch, QString());

  TabAdvanced = new QWidget(PageControl1);
  TabAdvanced->setObjectName(QStringLiteral("TabAdvanced"));
  auto* adv = new QGridLayout(TabAdvanced);
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  lblMinSize = static_cast<QLabel*>(named(new QLabel(TabAdvanced), "lblMinSize"));
  edMinSize = static_cast<QLineEdit*>(named(new QLineEdit(TabAdvanced), "edMinSize"));
  lblMaxSize = static_cast<QLabel*>(named(new QLabel(TabAdvanced), "lblMaxSize"));
  edMaxSize = static_cast<QLineEdit*>(named(new QLineEdit(TabAdvanced), "edMaxSize"));
  lblMinSize->setBuddy(edMinSize);
  lblMaxSize->setBuddy(edMaxSize);
  chkFromDate = static_cast<QCheckBox*>(named(new QCheckBox(TabAdvanced), "chkFromDate"));
  dtFromDate = static_cast<QDateEdit*>(named(new QDateEdit(TabAdvanced), "dtFromDate"));
  chkToDate = static_cast<QCheckBox*>(named(new QCheckBox(TabAdvanced), "chkToDate"));
  dtToDate = static_cast<QDateEdit*>(named(new QDateEdit(TabAdvanced), "dtToDate"));
  for (QDateEdit* d : {dtFromDate, dtToDate}) {
    // Days as the command line takes them, whatever the locale.
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setDate(QDate::currentDate());
    d->setEnabled(false);
  }
  connect(chkFromDate, &QCheckBox::toggled, dtFromDate, &QWidget::setEnabled);
  connect(chkToDate, &QCheckBox::toggled, dtToDate, &QWidget::setEnabled);
  lblKind = static_cast<QLabel*>(named(new QLabel(TabAdvanced), "lblKind"));
  cbKind = static_cast<QComboBox*>(named(new QComboBox(TabAdvanced), "cbKind"));
  cbKind->addItems(QStringList(int(std::size(kKindKeys)) + 1, QString()));
  lblKind->setBuddy(cbKind);
  chkRegex = static_cast<QCheckBox*>(named(new QCheckBox(TabAdvanced), "chkRegex"));
  adv->addWidget(lblMinSize, 0, 0);
  adv->addWidget(edMinSize, 0, 1);
  adv->addWidget(lblMaxSize, 1, 0);
  adv->addWidget(edMaxSize, 1, 1);
  adv->addWidget(chkFromDate, 2, 0);
  adv->addWidget(dtFromDate, 2, 1);
  adv->addWidget(chkToDate, 3, 0);
  adv->addWidget(dtToDate, 3, 1);
  adv->addWidget(lblKind, 4, 0);
  adv->addWidget(cbKind, 4, 1);
  adv->addWidget(chkRegex, 5, 0, 1, 2);
  adv->setRowStretch(6, 1);
  PageControl1->addTab(TabAdvanced, QString());
  for (QLineEdit* e : {edMinSize, edMaxSize}) {
    connect(e, &QLineEdit::textChanged, this, &TFormMatches::UpdateButtons);
    e->installEventFilter(this);
  }
  for (QCheckBox* c : {chkFromDate, chkToDate, chkRegex})
    connect(c, &QCheckBox::toggled, this, &TFormMatches::UpdateButtons);
  connect(cbKind, &QComboBox::currentIndexChanged, this, &TFormMatches::UpdateButtons);
  left->addWidget(PageControl1);

  auto* buttons = new QHBoxLayout;
  BtnSearch = SmallButton(Panel1, "BtnSearch", pictures.ToolBarBitmap(tbiSearch));
  BtnFilter = SmallButton(Panel1, "BtnFilter", pictures.ToolBarBitmap(tbiFilter));
  BtnAdd = SmallButton(Panel1, "BtnAdd", pictures.ToolBarBitmap(tbiAddToSearch));
  buttons->addWidget(BtnSearch);
  buttons->addWidget(BtnFilter);
  buttons->addWidget(BtnAdd);
  left->addLayout(buttons);

  GroupBox2 = new QGroupBox(Panel1);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* g2 = new QVBoxLayout(GroupBox2);
  tvFilters = new QTreeWidget(GroupBox2);
  tvFilters->setObjectName(QStringLiteral("tvFilters"));
  tvFilters->setHeaderHidden(true);
  tvFilters->setIconSize(QSize(24, 16));
  // A criterion reads as a sentence: as wide as it is, scrolled sideways in
  // the narrow panel, never cut.
  tvFilters->header()->setStretchLastSection(false);
  tvFilters->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  g2->addWidget(tvFilters, 1);
  auto* gauge = new QHBoxLayout;
  pbSearch = new QProgressBar(GroupBox2);
  pbSearch->setObjectName(QStringLiteral("pbSearch"));
  pbSearch->setRange(0, 100);
  pbSearch->setValue(0);
  pbSearch->setTextVisible(false);
  pbSearch->setMaximumHeight(14);
  QPalette navy = pbSearch->palette();
  navy.setColor(QPalette::Highlight, QColor(0, 0, 128));
  pbSearch->setPalette(navy);
  BtnStop = new QToolButton(GroupBox2);
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  BtnStop->setEnabled(false);
  gauge->addWidget(pbSearch, 1);
  gauge->addWidget(BtnStop);
  g2->addLayout(gauge);
  left->addWidget(GroupBox2, 1);
  listIcon_ = QIcon(pictures.ToolBarBitmap(tbiSearch));
  criterionIcon_ = QIcon(pictures.ToolBarBitmap(tbiFilter));

  // The result list: report style, or icons / list in a list view over the
  // same model and selection.
  ViewStack = new QStackedWidget(Splitter1);
  ViewStack->setObjectName(QStringLiteral("ViewStack"));
  lvMatches = new QTableView(ViewStack);
  lvMatches->setObjectName(QStringLiteral("lvMatches"));
  lvMatches->setModel(model_);
  SetUpResultsTable(*lvMatches, QAbstractItemView::ExtendedSelection);
  lvMatches->setShowGrid(false);
  lvMatches->setIconSize(QSize(16, 16));
  lvMatches->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lvMatches->horizontalHeader()->setHighlightSections(false);
  lvMatches->setContextMenuPolicy(Qt::CustomContextMenu);
  ViewStack->addWidget(lvMatches);
  lvIcons = new QListView(ViewStack);
  lvIcons->setObjectName(QStringLiteral("lvIcons"));
  lvIcons->setModel(model_);
  lvIcons->setSelectionModel(lvMatches->selectionModel());
  lvIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvIcons->setUniformItemSizes(true);
  lvIcons->setLayoutMode(QListView::Batched);
  lvIcons->setBatchSize(10000);
  lvIcons->setResizeMode(QListView::Adjust);
  lvIcons->setContextMenuPolicy(Qt::CustomContextMenu);
  ViewStack->addWidget(lvIcons);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({203, 597});

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  acCopyNames = new QAction(this);
  acCopyNames->setObjectName(QStringLiteral("acCopyNames"));
  acCopyNames->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  acCopyNames->setShortcutContext(Qt::WidgetShortcut);
  acFind = new QAction(this);
  acFind->setObjectName(QStringLiteral("acFind"));
  acFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  acFind->setShortcutContext(Qt::WidgetShortcut);
  PopupMenu1->addAction(acCopyNames);
  PopupMenu1->addAction(acFind);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(acExplore);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(acOpen);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(lvMatches), static_cast<QAbstractItemView*>(lvIcons)}) {
    view->addAction(acCopyNames);
    view->addAction(acFind);
    view->installEventFilter(this);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      PopupMenu1->popup(view->viewport()->mapToGlobal(at));
    });
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { ActivateRow(index.row()); });
  }

  // Status bar: three panels.
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  auto* p0 = new TDrawnStatusPanel(StatusBar1);
  p0->setObjectName(QStringLiteral("StatusPanel0"));
  // The count takes what it needs; the time, a long sentence in some
  // languages, gets the rest.
  p0->setMinimumWidth(200);
  StatusPanel0 = p0;
  StatusPanel1 = new QLabel(StatusBar1);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  StatusPanel1->setFixedWidth(200);
  StatusPanel1->setAlignment(Qt::AlignCenter);
  auto* p2 = new TDrawnStatusPanel(StatusBar1);
  p2->setObjectName(QStringLiteral("StatusPanel2"));
  p2->setMinimumWidth(210);  // a maximised window leaves room for the whole text
  StatusPanel2 = p2;
  StatusBar1->addWidget(StatusPanel0);
  StatusBar1->addWidget(StatusPanel1);
  StatusBar1->addWidget(StatusPanel2, 1);
  StatusBar1->setMinimumHeight(fontMetrics().height() + 8);
  root->addWidget(StatusBar1);

  // Behaviour.
  connect(acClose, &QAction::triggered, this, [this] { close(); });
  connect(acShowFilters, &QAction::toggled, Panel1, &QWidget::setVisible);
  connect(acGridLines, &QAction::toggled, lvMatches, &QTableView::setShowGrid);
  connect(acViewStyle, &QAction::triggered, this, [this] {
    SetViewStyle(viewStyle_ == vsReport       ? vsLargeIcons
                 : viewStyle_ == vsLargeIcons ? vsList
                                              : vsReport);
  });
  connect(acViewNormal, &QAction::triggered, this, [this] { SetViewStyle(vsReport); });
  connect(acViewSmall, &QAction::triggered, this, [this] { SetViewStyle(vsList); });
  connect(acViewLarge, &QAction::triggered, this, [this] { SetViewStyle(vsLargeIcons); });
  connect(acWriteToText, &QAction::triggered, this, &TFormMatches::WriteToText);
  connect(acExport, &QAction::triggered, this, &TFormMatches::ExportResults);
  connect(acExplore, &QAction::triggered, this, &TFormMatches::ExploreSelected);
  connect(acOpen, &QAction::triggered, this, &TFormMatches::OpenSelected);
  connect(acCopyNames, &QAction::triggered, this, &TFormMatches::CopySelectedNames);
  connect(BtnSearch, &QToolButton::clicked, this, &TFormMatches::BtnSearchClick);
  connect(BtnFilter, &QToolButton::clicked, this, &TFormMatches::BtnFilterClick);
  connect(BtnAdd, &QToolButton::clicked, this, &TFormMatches::BtnAddClick);
  connect(BtnStop, &QToolButton::clicked, this, &TFormMatches::StopSearch);
  connect(edSearch, &QLineEdit::textChanged, this, &TFormMatches::UpdateButtons);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TFormMatches::UpdateButtons);
  connect(cbPos, &QComboBox::activated, this, [this] {
    edSearch->setFocus();
    edSearch->selectAll();
  });
  connect(lvMatches->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TFormMatches::SortByColumn);
  edSearch->installEventFilter(this);
}

QString TFormMatches::Msg(std::string_view name) const {
  return QString::fromStdString(context_.Messages.Text(name));
}

void TFormMatches::RetranslateUi() {
  setWindowTitle(QStringLiteral("Search Matches"));
  acClose->setText(QStringLiteral("Close"));
  acShowFilters->setText(QStringLiteral("Show Filters"));
  acGridLines->setText(QStringLiteral("Grid Lines"));
  acViewStyle->setText(QStringLiteral("View Style"));
  acViewNormal->setText(QStringLiteral("Normal"));
  acViewSmall->setText(QStringLiteral("Small"));
  acViewLarge->setText(QStringLiteral("Large"));
  acTextReport->setText(QStringLiteral("Text Report"));
  acWriteToText->setText(QStringLiteral("Write to Text"));
  acExport->setText(QStringLiteral("Export..."));
  acExport->setToolTip(QStringLiteral("Write the visible columns as CSV or tab-separated text"));
  acExplore->setText(QStringLiteral("Explore..."));
  acOpen->setText(QStringLiteral("Open..."));
  acCopyNames->setText(QStringLiteral("Copy selected Names to Clipboard"));
  acFind->setText(QStringLiteral("Find..."));
  PageControl1->setTabText(0, QStringLiteral("Search"));
  GroupBox1->setTitle(QStringLiteral("Search For:"));
  chkDirs->setText(QStringLiteral("Dirs"));
  chkFiles->setText(QStringLiteral("Files"));
  chkDont->setText(QStringLiteral("Don't"));
  chkAccents->setText(QStringLiteral("Match accents"));
  lblPos->setText(QStringLiteral("Pos:"));
  cbPos->setItemText(0, QStringLiteral("Equal To"));
  cbPos->setItemText(1, QStringLiteral("Contains"));
  cbPos->setItemText(2, QStringLiteral("Starts With"));
  cbPos->setItemText(3, QStringLiteral("Ends With"));
  lblMultiWords->setText(QStringLiteral("Multi Words"));
  cbMultiWords->setItemText(0, QStringLiteral("Normal"));
  cbMultiWords->setItemText(1, QStringLiteral("AND"));
  cbMultiWords->setItemText(2, QStringLiteral("OR"));
  cbMultiWords->setToolTip(
      QStringLiteral("If more than one word is entered, use the especified logic"));
  rgField->setTitle(QStringLiteral("In Field:"));
  rbName->setText(QStringLiteral("Name"));
  rbPath->setText(QStringLiteral("Path"));
  rbMedia->setText(QStringLiteral("Media"));
  BtnSearch->setText(QStringLiteral("Search"));
  BtnSearch->setToolTip(QStringLiteral("Start New Search (Enter)"));
  BtnFilter->setText(QStringLiteral("Filter"));
  BtnFilter->setToolTip(QStringLiteral("Filter Current Search (ALT + ENTER)"));
  BtnAdd->setText(QStringLiteral("Add"));
  BtnAdd->setToolTip(QStringLiteral("Add to current search (CTRL + ENTER)"));
  BtnStop->setText(QStringLiteral("Stop"));
  BtnStop->setToolTip(QStringLiteral("Stop the search and keep what was found (Esc)"));
  GroupBox2->setTitle(QStringLiteral("Display Only:"));
  PageControl1->setTabText(1, QStringLiteral("Advanced"));
  lblMinSize->setText(QStringLiteral("Size at least:"));
  lblMaxSize->setText(QStringLiteral("Size at most:"));
  const QString sizeHint = QStringLiteral("Bytes, or with K, M or G (1024s): 64K, 700M, 4G");
  edMinSize->setToolTip(sizeHint);
  edMaxSize->setToolTip(sizeHint);
  chkFromDate->setText(QStringLiteral("Modified from:"));
  chkToDate->setText(QStringLiteral("Modified up to:"));
  lblKind->setText(QStringLiteral("Kind:"));
  cbKind->setItemText(0, QStringLiteral("Any"));
  cbKind->setItemText(1, QStringLiteral("Pictures"));
  cbKind->setItemText(2, QStringLiteral("Audio"));
  cbKind->setItemText(3, QStringLiteral("Video"));
  cbKind->setItemText(4, QStringLiteral("Documents"));
  cbKind->setItemText(5, QStringLiteral("Archives"));
  cbKind->setItemText(6, QStringLiteral("Folders"));
  chkRegex->setText(QStringLiteral("The search text is a regular expression"));
  chkRegex->setToolTip(QStringLiteral("Case is ignored unless the pattern says (?-i)"));
  model_->SetHeaders({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                      QStringLiteral("In Media"), QStringLiteral("Path"),
                      QStringLiteral("Modified"), QStringLiteral("Catalog")});
  for (auto [panel, label] :
       {std::pair{StatusPanel0, msg::STotalMatches}, std::pair{StatusPanel2, msg::SLastElapsed}}) {
    auto* p = static_cast<TDrawnStatusPanel*>(panel);
    p->Label = Msg(label) + ": ";
    p->TextsChanged();
  }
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
    lvMatches->setColumnWidth(c, c == TSearchResultsModel::cModified
                                     ? std::max(widths[size_t(c)], 100)
                                     : widths[size_t(c)]);
    // A remembered width never cuts the caption (a longer one in another language).
    const int caption = lvMatches->horizontalHeader()->sectionSizeHint(c);
    if (lvMatches->columnWidth(c) < caption) lvMatches->setColumnWidth(c, caption);
  }
  startTimer_->start();
}

void TFormMatches::AutoSearch() {
  startTimer_->stop();
  if (edSearch->text().isEmpty()) return;
  autoSearch_ = true;
  BtnSearchClick();
  lvMatches->setFocus();
  if (!Searching()) autoSearch_ = false;
}

// ---- the three actions ----------------------------------------------------------------

TSearchOptions TFormMatches::Options() const {
  TSearchOptions o;
  o.Dirs = chkDirs->isChecked();
  o.Files = chkFiles->isChecked();
  o.Dont = chkDont->isChecked();
  o.Position = static_cast<uint8_t>(std::max(0, cbPos->currentIndex()));
  o.Field = rbPath->isChecked() ? sfPath : rbMedia->isChecked() ? sfMedia : sfName;
  o.MultiWords = static_cast<uint8_t>(std::max(0, cbMultiWords->currentIndex()));
  o.MatchAccents = chkAccents->isChecked();
  return o;
}

int TFormMatches::SelectedList() const {
  QTreeWidgetItem* item = tvFilters->currentItem();
  if (item == nullptr || !item->isSelected()) return -1;
  if (item->parent() != nullptr) item = item->parent();
  return tvFilters->indexOfTopLevelItem(item);
}

void TFormMatches::RebuildFilterTree(int selectList) {
  tvFilters->clear();
  TMessageLookup lookup = [this](const char* name) -> std::string {
    try {
      return context_.Messages.Text(name);
    } catch (const std::exception&) {
      return {};
    }
  };
  for (size_t i = 0; i < lists_.size(); ++i) {
    const TSearchParametersList& list = lists_[i];
    auto* top = new QTreeWidgetItem(tvFilters);
    top->setText(0, FromCatalogText(Describe(list.front(), lookup)));
    top->setToolTip(0, top->text(0));
    top->setIcon(0, listIcon_);
    for (size_t j = 1; j < list.size(); ++j) {
      auto* child = new QTreeWidgetItem(top);
      child->setText(0, FromCatalogText(Describe(list[j], lookup)));
      child->setToolTip(0, child->text(0));
      child->setIcon(0, criterionIcon_);
    }
  }
  tvFilters->expandAll();
  if (selectList >= 0 && selectList < tvFilters->topLevelItemCount()) {
    tvFilters->setCurrentItem(tvFilters->topLevelItem(selectList));
  }
}

void TFormMatches::UpdateButtons() {
  // Limits alone make a search; a pattern needs its text.
  const bool limits = !edMinSize->text().trimmed().isEmpty() ||
                      !edMaxSize->text().trimmed().isEmpty() || chkFromDate->isChecked() ||
                      chkToDate->isChecked() || cbKind->currentIndex() > 0;
  const bool text = !edSearch->text().isEmpty() || (limits && !chkRegex->isChecked());
  const bool idle = !Searching();
  BtnSearch->setEnabled(text && idle);
  BtnAdd->setEnabled(text && idle);
  BtnFilter->setEnabled(text && idle && tvFilters->topLevelItemCount() > 0);
  BtnStop->setEnabled(!idle);
}

bool TFormMatches::ActionInput(TSearchOptions& options, std::string& text) {
  options = Options();
  text = ToCatalogText(edSearch->text());
  TEntryLimits& limits = options.Limits;
  for (auto [edit, limit] : {std::pair{edMinSize, &limits.MinSize}, {edMaxSize, &limits.MaxSize}}) {
    const std::string typed = ToCatalogText(edit->text().trimmed());
    if (typed.empty()) continue;
    *limit = ParseSizeWithSuffix(typed);
    if (!*limit) {
      context_.Dialogs.Error(this, windowTitle(), edit->toolTip());
      PageControl1->setCurrentWidget(TabAdvanced);
      edit->setFocus();
      edit->selectAll();
      return false;
    }
  }
  auto day = [](const QDate& d) { return TDateParts{d.year(), d.month(), d.day(), 0, 0, 0}; };
  if (chkFromDate->isChecked()) limits.From = day(dtFromDate->date());
  if (chkToDate->isChecked()) limits.To = day(dtToDate->date());
  if (cbKind->currentIndex() > 0) {
    limits.Kind = SearchKindFromKey(kKindKeys[size_t(cbKind->currentIndex() - 1)]);
  }
  if (chkRegex->isChecked()) {
    limits.Pattern = text;
    text.clear();
  }
  return true;
}

bool TFormMatches::TryAction(const std::function<TSearchActionResult()>& action,
                             TSearchActionResult& result) {
  try {
    result = action();
    return true;
  } catch (const EkxError& e) {
    context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
    edSearch->setFocus();
    return false;
  }
}

void TFormMatches::BtnSearchClick() {
  if (!BtnSearch->isEnabled()) return;
  startTimer_->stop();
  TSearchOptions options;
  std::string text;
  TSearchActionResult r;
  if (!ActionInput(options, text)) return;
  // A pattern that does not compile leaves the criteria as they were.
  TSearchParametersLists before = lists_;
  if (!TryAction([&] { return NewSearch(lists_, text, options); }, r)) {
    lists_ = std::move(before);
    return;
  }
  RebuildFilterTree(r.SelectedList);
  RunSearch();
  UpdateButtons();
}

void TFormMatches::BtnAddClick() {
  if (!BtnAdd->isEnabled()) return;
  TSearchOptions options;
  std::string text;
  TSearchActionResult r;
  if (!ActionInput(options, text)) return;
  if (!TryAction([&] { return AddSearch(lists_, text, options); }, r)) return;
  RebuildFilterTree(r.SelectedList);
  UpdateButtons();
  edSearch->selectAll();
  RunSearch();
  UpdateButtons();
}

void TFormMatches::BtnFilterClick() {
  if (!BtnFilter->isEnabled()) return;
  int selected = SelectedList();
  TSearchOptions options;
  std::string text;
  TSearchActionResult r;
  if (!ActionInput(options, text)) return;
  if (!TryAction([&] { return FilterSearch(lists_, selected, text, options); }, r)) return;
  RebuildFilterTree(selected);
  UpdateButtons();
  edSearch->selectAll();
  RunSearch();
  UpdateButtons();
}

// ---- the search on its worker ----------------------------------------------------------

void TFormMatches::RunSearch() {
  if (node_ == nullptr || Searching()) return;
  SetPanelText(2, Msg(msg::SSearching) + " " + FromCatalogText(node_->GetPathName()) + "...");
  std::vector<TCatalogRef> catalogs;
  try {
    catalogs = CatalogsOf(*node_);
  } catch (const std::exception& e) {
    context_.Dialogs.Error(this, windowTitle(), QString::fromStdString(e.what()));
    return;
  }
  auto job = std::make_shared<TSearchJobState>();
  searchJob_ = job;
  pbSearch->setValue(0);
  lvMatches->viewport()->setCursor(Qt::BusyCursor);
  TSearchParametersLists lists = lists_;
  searchThread_ =
      std::thread([this, job, lists = std::move(lists), catalogs = std::move(catalogs)] {
        TSearchControl control;
        control.Progress = [&job](int percent, const std::string& catalog) {
          job->Percent.store(percent);
          std::lock_guard<std::mutex> lock(job->Mutex);
          job->Catalog = catalog;
        };
        control.StopRequested = [&job] { return job->Stop.load(); };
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
        job->Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        QMetaObject::invokeMethod(
            this, [this, job] { SearchDone(job); }, Qt::QueuedConnection);
      });
  progressTimer_->start();
  UpdateButtons();
}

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

void TFormMatches::StopSearch() {
  if (searchJob_) searchJob_->Stop.store(true);
}

void TFormMatches::SearchDone(std::shared_ptr<TSearchJobState> job) {
  if (job != searchJob_) return;  // the window was closed meanwhile
  if (searchThread_.joinable()) searchThread_.join();
  progressTimer_->stop();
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
    if (empty && !stopped) {
      context_.Dialogs.Information(this, windowTitle(), Msg(msg::SNoMatchFound));
    }
    if (PageControl1->currentIndex() == 0 && !autoSearch_) {
      edSearch->setFocus();
      edSearch->selectAll();
    }
    SetPanelText(1, Msg(msg::STotalSize) + ": " + ByteSizeText(total));
  }
  UpdateButtons();
  const bool wasAuto = autoSearch_;
  autoSearch_ = false;
  emit SearchFinished();
  if (wasAuto) {
    if (model_->rowCount() == 0 && !stopped) {
      close();
    } else if (model_->rowCount() > 0) {
      lvMatches->setFocus();
      lvMatches->setCurrentIndex(model_->index(0, 0));
    }
  }
}

void TFormMatches::ShowResults(std::shared_ptr<const TMoxLines> lines, const std::string& elapsed) {
  model_->SetLines(std::move(lines));
  QHeaderView* header = lvMatches->horizontalHeader();
  header->setSortIndicatorShown(false);
  // No column shows its rows on screen cut; one made wider stays so.
  for (int c = 0; c < TSearchResultsModel::kColumnCount; ++c) {
    if (header->isSectionHidden(c)) continue;
    const int before = header->sectionSize(c);
    lvMatches->resizeColumnToContents(c);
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

// ---- sorting and view styles ---------------------------------------------------------

void TFormMatches::SortByColumn(int column) {
  if (model_->rowCount() == 0 || Sorting()) return;
  auto updateIndicator = [this] {
    QHeaderView* header = lvMatches->horizontalHeader();
    header->setSortIndicatorShown(model_->Table().SortField() >= 0);
    header->setSortIndicator(model_->Table().SortField(), model_->Table().IndexOrder() == ioAscend
                                                              ? Qt::AscendingOrder
                                                              : Qt::DescendingOrder);
  };
  const bool namesReady = typeNamesReady_;
  typeNamesReady_ = false;
  if (!namesReady && model_->NeedsTypeNames(column)) {
    // Collect the extensions off this thread, name them here, then sort.
    lvMatches->viewport()->setCursor(Qt::BusyCursor);
    std::shared_ptr<const TMoxLines> lines = model_->Lines();
    sortThread_ = std::thread([this, lines, column] {
      auto keys =
          std::make_shared<std::vector<std::string>>(TSearchResultsModel::TypeKeysOf(*lines));
      QMetaObject::invokeMethod(
          this,
          [this, keys, lines, column] {
            if (sortThread_.joinable()) sortThread_.join();
            lvMatches->viewport()->unsetCursor();
            if (lines != model_->Lines()) return;  // other results meanwhile
            model_->CacheTypeNames(*keys);
            typeNamesReady_ = true;
            SortByColumn(column);
          },
          Qt::QueuedConnection);
    });
    return;
  }
  std::shared_ptr<TSearchResultsModel::TSortJob> job = model_->StartSort(column);
  if (!job) {
    updateIndicator();
    emit SortFinished();
    return;
  }
  lvMatches->viewport()->setCursor(Qt::BusyCursor);
  sortThread_ = std::thread([this, job, updateIndicator] {
    try {
      TSearchResultsModel::RunSort(*job);
    } catch (const std::exception&) {
      job->Table.reset();
    }
    QMetaObject::invokeMethod(
        this,
        [this, job, updateIndicator] {
          if (sortThread_.joinable()) sortThread_.join();
          if (job->Table) model_->FinishSort(*job);
          lvMatches->viewport()->unsetCursor();
          updateIndicator();
          emit SortFinished();
        },
        Qt::QueuedConnection);
  });
}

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
  lvIcons->setFlow(large ? QListView::LeftToRight : QListView::TopToBottom);
  lvIcons->setWrapping(true);
  lvIcons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
  lvIcons->setGridSize(IconGridSize(*model_, lvIcons->font(), large, large ? 32 : 16));
  lvIcons->setWordWrap(large);
  lvIcons->setResizeMode(QListView::Adjust);
  ViewStack->setCurrentWidget(lvIcons);
}

// ---- rows ------------------------------------------------------------------------------

int TFormMatches::CurrentRow() const {
  QModelIndex current = lvMatches->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

QList<int> TFormMatches::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : lvMatches->selectionModel()->selectedRows()) {
    rows.append(index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFormMatches::CopySelectedNames() {
  QStringList names;
  for (int row : SelectedRows()) names.append(FromCatalogText(model_->NameAt(row)));
  QApplication::clipboard()->setText(names.join(QLatin1Char('\n')));
}

std::unique_ptr<TSearchResultsModel::TRowsSnapshot> TFormMatches::SnapshotRows(bool withTypes) {
  // Runs on the worker: the extensions are collected there, named on the
  // window's thread (which runs the progress window's event loop meanwhile).
  std::vector<std::string> keys;
  if (withTypes && model_->Lines()) keys = TSearchResultsModel::TypeKeysOf(*model_->Lines());
  std::unique_ptr<TSearchResultsModel::TRowsSnapshot> rows;
  QMetaObject::invokeMethod(
      this,
      [&] {
        model_->CacheTypeNames(keys);
        rows = model_->Snapshot();
      },
      Qt::BlockingQueuedConnection);
  return rows;
}

bool TFormMatches::WriteInBackground(const QString& path,
                                     const std::function<std::string(TWorkProgress&)>& build) {
  bool written = false;
  const bool finished = RunWithProgress(
      this, windowTitle(),
      FromCatalogText(FormatMessageText(context_.Messages.Text(msg::SWritingFile),
                                        {ToCatalogText(QFileInfo(path).fileName())})),
      true, [&](TWorkProgress& progress) {
        std::string text = build(progress);
        // Cancelled: nothing is written, an older file stays as it was.
        if (progress.CancelRequested.load()) return;
        WriteFileAtomically(QFile::encodeName(path).toStdString(), text);
        written = true;
      });
  return finished && written;
}

void TFormMatches::WriteToText() {
  QString path = context_.Dialogs.SaveFileName(this, acWriteToText->text(), QString(),
                                               QStringLiteral("Text  Files (*.txt)"));
  if (path.isEmpty()) return;
  const char* eol = context_.WriteTextCrLf ? "\r\n" : "\n";
  try {
    const bool written = WriteInBackground(path, [&](TWorkProgress& progress) {
      auto rows = SnapshotRows(false);
      std::string text;
      const size_t count = rows->Order.size();
      for (size_t r = 0; r < count; ++r) {
        if ((r & 4095) == 0) {
          if (progress.CancelRequested.load()) return std::string();
          progress.Percent.store(int(r * 100 / count));
        }
        text +=
            FromCatalogText(RemoveFileExt(rows->Field(TSearchResultsModel::cName, rows->Order[r])))
                .toUtf8()
                .toStdString();
        text += eol;
      }
      return text;
    });
    if (!written) return;
  } catch (const std::exception& e) {
    context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
    return;
  }
  context_.Dialogs.Information(this, windowTitle(), QStringLiteral("File Successfully Created !"));
  context_.Dialogs.OpenUrl(QUrl::fromLocalFile(path));
}

void TFormMatches::ExportResults() {
  bool tsv = false;
  const QString path = AskExportPath(context_, this, acExport->text(), tsv);
  if (path.isEmpty()) return;
  const QList<int> columns = ShownColumns(*lvMatches->horizontalHeader());
  auto field = [tsv](const QString& text) { return ExportField(text, tsv); };
  const QString separator = tsv ? QStringLiteral("\t") : QStringLiteral(",");
  const char* eol = tsv ? "\n" : "\r\n";
  QStringList headers;
  for (int c : columns) headers.append(field(model_->headerData(c, Qt::Horizontal).toString()));
  try {
    WriteInBackground(path, [&](TWorkProgress& progress) {
      auto rows = SnapshotRows(columns.contains(TSearchResultsModel::cType));
      std::string out;
      auto addLine = [&](const QStringList& cells) {
        out += cells.join(separator).toUtf8().toStdString();
        out += eol;
      };
      addLine(headers);
      QStringList cells;
      const size_t count = rows->Order.size();
      for (size_t r = 0; r < count; ++r) {
        if ((r & 4095) == 0) {
          if (progress.CancelRequested.load()) return std::string();
          progress.Percent.store(int(r * 100 / count));
        }
        const size_t line = rows->Order[r];
        cells.clear();
        // Files for programs carry the size as a plain byte count, not
        // "90.7 KB"; the type is the name the window shows.
        for (int c : columns) {
          const std::string text = rows->Field(c, line);
          cells.append(field(c == TSearchResultsModel::cType ? QString::fromStdString(text)
                                                             : FromCatalogText(text)));
        }
        addLine(cells);
      }
      return out;
    });
  } catch (const std::exception& e) {
    context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
  }
}

bool TFormMatches::FindHit(int row, TkxCatalog*& catalog, TkxMedia*& media) {
  catalog = nullptr;
  media = nullptr;
  if (node_ == nullptr || row < 0 || row >= model_->rowCount()) return false;
  TSearchHit hit;
  hit.Catalog = model_->CatalogAt(row);
  hit.Media = model_->MediaAt(row);
  return FindSearchHit(context_, this, *node_, hit, catalog, media);
}

void TFormMatches::ActivateRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  lvMatches->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                               QItemSelectionModel::NoUpdate);
  if (model_->IsFolderAt(row) || context_.Program.Plugins().IsArchiveFile(model_->NameAt(row))) {
    ExploreSelected();
  } else {
    OpenSelected();
  }
}

void TFormMatches::ExploreSelected() {
  const int row = CurrentRow();
  TkxCatalog* catalog = nullptr;
  TkxMedia* media = nullptr;
  if (!FindHit(row, catalog, media)) return;
  std::string folder = model_->PathAt(row);
  if (model_->IsFolderAt(row)) folder += model_->NameAt(row);
  if (OnExplore) OnExplore(*media, folder);
}

void TFormMatches::OpenSelected() {
  const int row = CurrentRow();
  TkxCatalog* catalog = nullptr;
  TkxMedia* media = nullptr;
  if (!FindHit(row, catalog, media)) return;
  TSearchHit hit;
  hit.Folder = model_->PathAt(row);
  hit.Name = model_->NameAt(row);
  hit.IsFolder = model_->IsFolderAt(row);
  OpenSearchHit(context_, *locator_, this, windowTitle(), *catalog, *media, hit);
}

// ---- keys and closing ------------------------------------------------------------------

bool TFormMatches::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // A line edit takes Ctrl+E as "end of line"; in the criteria boxes it
    // is the window's Export, as everywhere else in the window.
    const bool typed = watched == edSearch || watched == edMinSize || watched == edMaxSize;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (typed && QKeySequence(key->keyCombination()) == acExport->shortcut()) return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool typed = watched == edSearch || watched == edMinSize || watched == edMaxSize;
    if (typed && enter) {
      const Qt::KeyboardModifiers m = key->modifiers() & ~Qt::KeypadModifier;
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

void TFormMatches::JoinWorkers() {
  if (searchThread_.joinable()) searchThread_.join();
  if (sortThread_.joinable()) sortThread_.join();
}

void TFormMatches::done(int result) {
  StopSearch();
  JoinWorkers();
  searchJob_.reset();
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
