// The search window's controls: made once, in the order the keyboard visits
// them, and given their texts in the chosen language.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/facts/kxFacts.h"
#include "engine/search/kxSearchCriteria.h"
#include "engine/settings/kxMessages.h"
#include "windows/common/FactsTextQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/SearchHistoryQt.h"
#include "windows/search/DrawnStatusPanel.h"
#include "windows/search/ResultsTableQt.h"
#include "windows/search/frmMatches.h"

namespace dorv {

namespace {

// Builds the window as a tree of Qt widgets and keeps the pointers in members that the rest of the
// form uses. BuildUi calls the builders in a fixed order, since later ones use actions and views
// made by earlier ones, and ConnectControls comes at the end, when the widgets it names exist.
// Controls are made with empty texts and empty combo items; RetranslateUi fills them in afterwards
// by index, so the item counts and their order must agree between the two.
QToolButton* SmallButton(QWidget* parent, const char* name, const QPixmap& picture) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(QIcon(picture));
  b->setIconSize(QSize(24, 16));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Expanding in width lets the three buttons of the row share the panel evenly.
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

}  // namespace

// The order is binding. The tool bar makes acExplore and acOpen for the popup menu, Splitter1 is
// the parent of the criteria panel and the result views, and the popup menu attaches itself to
// both views.
void TFormMatches::BuildUi() {
  setObjectName(QStringLiteral("FormMatches"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(BuildToolBar());
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // The stretch gives the splitter all the height that the tool bar and status bar leave.
  root->addWidget(Splitter1, 1);
  BuildCriteriaPanel();
  BuildResultViews();
  BuildPopupMenu();
  root->addWidget(BuildStatusBar());
  ConnectControls();
}

// Makes the actions without texts and without connections; the popup menu later reuses acExplore
// and acOpen, so enabling or disabling one shows in both places.
QToolBar* TFormMatches::BuildToolBar() {
  TFormImages& pictures = context_.FormImages;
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
  // Matches the criteria panel, which starts visible. The toggled signal is connected later, when
  // Panel1 exists, so this call reaches nothing yet.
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
  // The order of this list is the order of the buttons.
  for (QAction* a : {acClose, acShowFilters, acGridLines, acViewStyle, acTextReport, acWriteToText,
                     acExport, acExplore, acOpen}) {
    ToolBar1->addAction(a);
  }
  // The button is split: a click on it triggers acViewStyle, which steps to the next style, while
  // its arrow opens the menu to pick one directly.
  if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(acViewStyle))) {
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  return ToolBar1;
}

// Has to run before BuildResultViews: a QSplitter places its children in the order they are
// created, and the panel must be the left one, at index 0.
void TFormMatches::BuildCriteriaPanel() {
  TFormImages& pictures = context_.FormImages;
  // Left panel: the options, the three buttons, the filter tree, the gauge.
  Panel1 = new QWidget(Splitter1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* left = new QVBoxLayout(Panel1);
  left->setContentsMargins(4, 4, 4, 4);
  PageControl1 = new QTabWidget(Panel1);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // RetranslateUi names the tabs by position, 0 for the search page and 1 for the advanced one, so
  // the order of these two calls matters.
  PageControl1->addTab(BuildSearchPage(), QString());
  PageControl1->addTab(BuildAdvancedPage(), QString());
  left->addWidget(PageControl1);

  auto* buttons = new QHBoxLayout;
  BtnSearch = SmallButton(Panel1, "BtnSearch", pictures.ToolBarBitmap(tbiSearch));
  BtnFilter = SmallButton(Panel1, "BtnFilter", pictures.ToolBarBitmap(tbiFilter));
  BtnAdd = SmallButton(Panel1, "BtnAdd", pictures.ToolBarBitmap(tbiAddToSearch));
  buttons->addWidget(BtnSearch);
  buttons->addWidget(BtnFilter);
  buttons->addWidget(BtnAdd);
  left->addLayout(buttons);

  // The filter box alone has a stretch, so a taller window lengthens the tree and not the options
  // above it.
  left->addWidget(BuildFilterBox(), 1);
  listIcon_ = QIcon(pictures.ToolBarBitmap(tbiSearch));
  criterionIcon_ = QIcon(pictures.ToolBarBitmap(tbiFilter));
}

// Qt's default tab order is the order of creation, so moving a constructor here also moves the
// path of the Tab key, even if the grid cells stay the same.
QWidget* TFormMatches::BuildSearchPage() {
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
  // The four empty items are needed now: without them the next line would have no item to select.
  // The poContains value serves as an item index, so the items must stay in the order of those
  // constants.
  cbPos->addItems({QString(), QString(), QString(), QString()});
  cbPos->setCurrentIndex(poContains);
  g1->addWidget(lblPos, 1, 0);
  g1->addWidget(cbPos, 1, 1, 1, 2);
  lblMultiWords = new QLabel(GroupBox1);
  lblMultiWords->setObjectName(QStringLiteral("lblMultiWords"));
  cbMultiWords = new QComboBox(GroupBox1);
  cbMultiWords->setObjectName(QStringLiteral("cbMultiWords"));
  // Three placeholders for the same reason, with mwAnd as the index. RetranslateUi writes Normal,
  // AND and OR into positions 0, 1 and 2.
  cbMultiWords->addItems({QString(), QString(), QString()});
  cbMultiWords->setCurrentIndex(mwAnd);
  g1->addWidget(lblMultiWords, 2, 0);
  g1->addWidget(cbMultiWords, 2, 1, 1, 2);
  edSearch = new QLineEdit(GroupBox1);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  g1->addWidget(edSearch, 3, 0, 1, 3);
  // The history works on the edit field itself and gets a callback that starts a search just as
  // the Search button does. The lambda holds this window, so the history must not outlive it.
  SearchHistory = new TSearchHistory(*edSearch, context_.Settings, context_.Dialogs,
                                     &context_.Messages, [this] { BtnSearchClick(); });
  // Off: "cafe" finds "Café"; on: accented letters must match as typed.
  chkAccents = new QCheckBox(GroupBox1);
  chkAccents->setObjectName(QStringLiteral("chkAccents"));
  g1->addWidget(chkAccents, 4, 0, 1, 3);
  // The three radio buttons share this box as parent, which is what makes them exclude one
  // another. Giving one another parent would let two be checked at once.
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
  // Takes the spare height, so the group keeps its natural size at the top of the page.
  tab->addStretch(1);
  return TabSearch;
}

// Unlike the search page, this one connects its own controls: each change of a size, kind, fact or
// check box calls UpdateButtons. The connections are made after the controls have been filled.
QWidget* TFormMatches::BuildAdvancedPage() {
  TabAdvanced = new QWidget(PageControl1);
  TabAdvanced->setObjectName(QStringLiteral("TabAdvanced"));
  auto* adv = new QGridLayout(TabAdvanced);
  // Returns a plain QWidget pointer, so callers cast back to the type they have just created. The
  // type in the cast and the one after new must be kept the same.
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
    // The check boxes start unchecked and toggled is sent only on a change, so the first state has
    // to be set by hand. After that the two connections below keep each date in step with its box.
    d->setEnabled(false);
  }
  connect(chkFromDate, &QCheckBox::toggled, dtFromDate, &QWidget::setEnabled);
  connect(chkToDate, &QCheckBox::toggled, dtToDate, &QWidget::setEnabled);
  lblKind = static_cast<QLabel*>(named(new QLabel(TabAdvanced), "lblKind"));
  cbKind = static_cast<QComboBox*>(named(new QComboBox(TabAdvanced), "cbKind"));
  // One item more than there are keys: item 0 stands for any kind, and the key at index k belongs
  // to item k + 1. A key added to kKindKeys also needs its text in RetranslateUi, or its item
  // stays blank.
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
  gbMetadata = static_cast<QGroupBox*>(named(new QGroupBox(TabAdvanced), "gbMetadata"));
  auto* facts = new QGridLayout(gbMetadata);
  // Object names count from 1 while the arrays count from 0, so cbFact[0] is called cbFact1.
  for (int i = 0; i < kFactRows; ++i) {
    cbFact[i] = new QComboBox(gbMetadata);
    cbFact[i]->setObjectName(QStringLiteral("cbFact%1").arg(i + 1));
    // Item 0 stays empty and means that no fact is chosen; FactKeys()[k] is item k + 1.
    // RetranslateUi relies on the same shift.
    cbFact[i]->addItems(QStringList(int(FactKeys().size()) + 1, QString()));
    edFact[i] = new QLineEdit(gbMetadata);
    edFact[i]->setObjectName(QStringLiteral("edFact%1").arg(i + 1));
    facts->addWidget(cbFact[i], i, 0);
    facts->addWidget(edFact[i], i, 1);
    // Connected after addItems, because filling an empty combo box moves its index from -1 to 0
    // and sends this signal, at a time when later controls have not been made.
    connect(cbFact[i], &QComboBox::currentIndexChanged, this, &TFormMatches::UpdateButtons);
    connect(edFact[i], &QLineEdit::textChanged, this, &TFormMatches::UpdateButtons);
    // Lets this form's eventFilter see the field's events, key presses among them, before the
    // field does.
    edFact[i]->installEventFilter(this);
  }
  facts->setColumnStretch(1, 1);
  lblFactHint = static_cast<QLabel*>(named(new QLabel(gbMetadata), "lblFactHint"));
  lblFactHint->setWordWrap(true);
  // The fact rows fill grid rows 0 to kFactRows - 1, so the hint lands right below them, across
  // both columns.
  facts->addWidget(lblFactHint, kFactRows, 0, 1, 2);
  adv->addWidget(gbMetadata, 6, 0, 1, 2);
  // Row 7 holds no widget. It lies below the metadata box in row 6 and soaks up the spare height.
  adv->setRowStretch(7, 1);
  for (QLineEdit* e : {edMinSize, edMaxSize}) {
    connect(e, &QLineEdit::textChanged, this, &TFormMatches::UpdateButtons);
    e->installEventFilter(this);
  }
  for (QCheckBox* c : {chkFromDate, chkToDate, chkRegex})
    connect(c, &QCheckBox::toggled, this, &TFormMatches::UpdateButtons);
  connect(cbKind, &QComboBox::currentIndexChanged, this, &TFormMatches::UpdateButtons);
  return TabAdvanced;
}

// Panel1 must exist already, as it is the parent of the box. The caller puts the returned box into
// the panel's layout.
QWidget* TFormMatches::BuildFilterBox() {
  GroupBox2 = new QGroupBox(Panel1);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* g2 = new QVBoxLayout(GroupBox2);
  tvFilters = new QTreeWidget(GroupBox2);
  tvFilters->setObjectName(QStringLiteral("tvFilters"));
  tvFilters->setHeaderHidden(true);
  tvFilters->setIconSize(QSize(24, 16));
  // A criterion reads as a sentence: it wraps in the narrow panel, whole in
  // any language, and its tool tip holds it too.
  tvFilters->header()->setStretchLastSection(true);
  tvFilters->setWordWrap(true);
  tvFilters->setTextElideMode(Qt::ElideNone);
  tvFilters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g2->addWidget(tvFilters, 1);
  auto* gauge = new QHBoxLayout;
  pbSearch = new QProgressBar(GroupBox2);
  pbSearch->setObjectName(QStringLiteral("pbSearch"));
  // The gauge counts in percent.
  pbSearch->setRange(0, 100);
  pbSearch->setValue(0);
  pbSearch->setTextVisible(false);
  pbSearch->setMaximumHeight(14);
  // The palette is copied, changed in one colour and set back, so the gauge keeps its other
  // colours.
  QPalette navy = pbSearch->palette();
  navy.setColor(QPalette::Highlight, QColor(0, 0, 128));
  pbSearch->setPalette(navy);
  BtnStop = new QToolButton(GroupBox2);
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  // No search is running while the window is being built, so there is nothing to stop yet.
  BtnStop->setEnabled(false);
  gauge->addWidget(pbSearch, 1);
  gauge->addWidget(BtnStop);
  g2->addLayout(gauge);
  return GroupBox2;
}

// Both views share one model and one selection model, so a change of view style keeps the selected
// and the current row, and the methods that work on rows need to ask lvMatches only.
void TFormMatches::BuildResultViews() {
  // The result list: report style, or icons / list in a list view over the
  // same model and selection.
  ViewStack = new QStackedWidget(Splitter1);
  ViewStack->setObjectName(QStringLiteral("ViewStack"));
  lvMatches = new QTableView(ViewStack);
  lvMatches->setObjectName(QStringLiteral("lvMatches"));
  lvMatches->setModel(model_);
  SetUpResultsTable(*lvMatches, QAbstractItemView::ExtendedSelection);
  // Agrees with acGridLines, which starts unchecked; from then on its toggled signal drives the
  // grid.
  lvMatches->setShowGrid(false);
  lvMatches->setIconSize(QSize(16, 16));
  // Fixed rows cannot be dragged to another height and are not measured by their contents, which
  // matters with long result lists.
  lvMatches->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lvMatches->horizontalHeader()->setHighlightSections(false);
  lvMatches->setContextMenuPolicy(Qt::CustomContextMenu);
  // Hits go out to a file manager or a mail as files, or as text.
  lvMatches->setDragEnabled(true);
  lvMatches->setDragDropMode(QAbstractItemView::DragOnly);
  // The model asks the window for the drag data, because the hits can be resolved only with the
  // window's node and locator. The callback holds this window and must not be called after it is
  // gone.
  model_->DragData = [this](const QModelIndexList& indexes) { return HitsDragData(indexes); };
  ViewStack->addWidget(lvMatches);
  lvIcons = new QListView(ViewStack);
  lvIcons->setObjectName(QStringLiteral("lvIcons"));
  lvIcons->setModel(model_);
  // Must follow both setModel calls: setModel gives a view a new selection model of its own, which
  // would undo the sharing. Setting another model on either view later would break it in the same
  // way.
  lvIcons->setSelectionModel(lvMatches->selectionModel());
  lvIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With uniform sizes the view measures one item and takes that for the rest. Together with the
  // layout in batches of 10000 this keeps the window answering while a long list is laid out:
  // 25000 hits take three batches.
  lvIcons->setUniformItemSizes(true);
  lvIcons->setLayoutMode(QListView::Batched);
  lvIcons->setBatchSize(10000);
  // Arranges the icons anew when the view is resized; by default they would keep their first
  // places.
  lvIcons->setResizeMode(QListView::Adjust);
  lvIcons->setContextMenuPolicy(Qt::CustomContextMenu);
  ViewStack->addWidget(lvIcons);
  // Index 1 is the result stack. Only it has a stretch, so widening the window widens the results
  // and leaves the criteria panel as it is.
  Splitter1->setStretchFactor(1, 1);
  // Starting widths for a total of 800; at another total the splitter shares out the difference in
  // proportion to these numbers.
  Splitter1->setSizes({203, 597});
}

// Needs the actions of the tool bar and both views. One menu serves the two views, and each view
// also gets the copy and find actions for their shortcuts.
void TFormMatches::BuildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  acCopyNames = new QAction(this);
  acCopyNames->setObjectName(QStringLiteral("acCopyNames"));
  acCopyNames->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  // With this context the shortcut works only while a widget that holds the action has the focus.
  // Ctrl+C in the search field therefore still copies the text of the field, not the names of the
  // hits.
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
  // The casts give both pointers one common type, without which the braced list could not be
  // deduced.
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(lvMatches), static_cast<QAbstractItemView*>(lvIcons)}) {
    // Being in the menu is not enough: a widget shortcut reaches a view only if the action is
    // added to that view.
    view->addAction(acCopyNames);
    view->addAction(acFind);
    view->installEventFilter(this);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      // The position is given relative to the viewport, not to the whole view. Mapping it from the
      // view would put the table's menu too high by the height of its header.
      PopupMenu1->popup(view->viewport()->mapToGlobal(at));
    });
    // Passes only the row, so a double click on any column of the table acts on the whole hit.
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { ActivateRow(index.row()); });
  }
}

QStatusBar* TFormMatches::BuildStatusBar() {
  // Status bar: three panels.
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  auto* p0 = new TDrawnStatusPanel(StatusBar1);
  p0->setObjectName(QStringLiteral("StatusPanel0"));
  // The count takes what it needs; the time, a long sentence in some
  // languages, gets the rest.
  p0->setMinimumWidth(200);
  // The member is set from a TDrawnStatusPanel, and RetranslateUi casts it back without a check.
  // Replacing the panel by another type here means changing that loop as well; the same goes for
  // StatusPanel2.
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
  // Only the last panel has a stretch, so it gets the width left over by the first two.
  StatusBar1->addWidget(StatusPanel2, 1);
  // Follows the font: a font 16 pixels high gives a bar of at least 24.
  StatusBar1->setMinimumHeight(fontMetrics().height() + 8);
  return StatusBar1;
}

// Wires up the controls after all builders have run, since connecting to a widget that has not
// been made would fail. The advanced page and the popup menu have connected their own controls by
// then.
void TFormMatches::ConnectControls() {
  connect(acClose, &QAction::triggered, this, [this] { close(); });
  connect(acShowFilters, &QAction::toggled, Panel1, &QWidget::setVisible);
  connect(acGridLines, &QAction::toggled, lvMatches, &QTableView::setShowGrid);
  // A click on the button itself steps round: report, large icons, list, and back to report.
  connect(acViewStyle, &QAction::triggered, this, [this] {
    SetViewStyle(viewStyle_ == vsReport       ? vsLargeIcons
                 : viewStyle_ == vsLargeIcons ? vsList
                                              : vsReport);
  });
  connect(acViewNormal, &QAction::triggered, this, [this] { SetViewStyle(vsReport); });
  // The entry called Small picks the list style, not a small icon style.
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
  // The activated signal is sent for a choice by the user, not for an index set in code, so only a
  // real choice moves the focus to the search text and selects it for retyping.
  connect(cbPos, &QComboBox::activated, this, [this] {
    edSearch->setFocus();
    edSearch->selectAll();
  });
  // The header sends the column's logical index, which stays the same when the user has moved
  // columns about.
  connect(lvMatches->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TFormMatches::SortByColumn);
  edSearch->installEventFilter(this);
}

// Changes texts only and leaves checks, chosen items and typed values alone, so it can run again
// on a window in use. It needs BuildUi to have run, as it writes through the pointers made there.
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
  // Sets the texts in place by index. Clearing and refilling the box would lose the user's choice
  // and send index signals.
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
  // Item 0 is the extra one made ahead of the keys; items 1 to 6 must follow the order of
  // kKindKeys.
  cbKind->setItemText(0, QStringLiteral("Any"));
  cbKind->setItemText(1, QStringLiteral("Pictures"));
  cbKind->setItemText(2, QStringLiteral("Audio"));
  cbKind->setItemText(3, QStringLiteral("Video"));
  cbKind->setItemText(4, QStringLiteral("Documents"));
  cbKind->setItemText(5, QStringLiteral("Archives"));
  cbKind->setItemText(6, QStringLiteral("Folders"));
  chkRegex->setText(QStringLiteral("The search text is a regular expression"));
  chkRegex->setToolTip(QStringLiteral("Case is ignored unless the pattern says (?-i)"));
  gbMetadata->setTitle(QStringLiteral("Metadata"));
  lblFactHint->setText(
      QStringLiteral("Texts are contained; numbers take >, >=, <, <=, = or a range: "
                     ">=4000, 1960..1969; Taken a year, month or day: 2019-07"));
  for (QComboBox* combo : cbFact) {
    combo->setItemText(0, QString());
    // Item 0 was blanked above, so the label of key 0 goes to item 1, that of key 1 to item 2, and
    // so on. The items were counted from the same FactKeys list.
    for (size_t k = 0; k < FactKeys().size(); ++k)
      combo->setItemText(int(k) + 1, FactLabel(&context_.Messages, FactKeys()[k]));
  }
  // The place in this list is the column number, so the order must agree with the model's
  // constants such as cName and cType. The CSV and TSV exports take their first line from these
  // headers too.
  model_->SetHeaders({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                      QStringLiteral("In Media"), QStringLiteral("Path"),
                      QStringLiteral("Modified"), QStringLiteral("Catalog")});
  // StatusPanel1 is left out: it is a plain QLabel without a fixed caption, and the cast below
  // would be wrong for it.
  for (auto [panel, label] :
       {std::pair{StatusPanel0, msg::STotalMatches}, std::pair{StatusPanel2, msg::SLastElapsed}}) {
    auto* p = static_cast<TDrawnStatusPanel*>(panel);
    p->Label = Msg(label) + ": ";
    // Label is a plain member whose assignment tells the panel nothing, so the call has to come
    // after it.
    p->TextsChanged();
  }
}

}  // namespace dorv
