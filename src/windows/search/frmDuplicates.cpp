/*
 * Shows a dialog that searches the catalogs of a node for duplicates and acts on the row the user
 * picks. OpenDuplicates creates the window, gives it the node and runs it. FindClick turns the
 * rule and the minimum size into a report, hands that to the model and refreshes the totals.
 * Explore and Open start from the current row, find its catalog and media again through FindRow,
 * and leave the rest to the actions shared with the search window. The texts are set apart from
 * the layout, in RetranslateUi, so a change of language can set them anew.
 */
#include "windows/search/frmDuplicates.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "engine/program/kxProgram.h"
#include "engine/search/kxContentDuplicates.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSizeText.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/frmProperties.h"
#include "windows/search/DuplicatesModelQt.h"
#include "windows/search/ResultsTableQt.h"
#include "windows/search/SearchHitActions.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

namespace {

// Hands the widget back, so that it can be created, named and assigned in one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TFormDuplicates::TFormDuplicates(const TSearchWindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      context_(context) {
  setObjectName(QStringLiteral("FormDuplicates"));
  locator_ = ContextMediaLocator(context_, ownLocator_);
  OnExplore = [this](TkxMedia& media, const std::string& folder, const std::string& name) {
    ExploreMediaFolder(context_, this, media, folder, name);
  };
  resize(900, 560);

  auto* layout = new QVBoxLayout(this);
  auto* options = new QGridLayout;
  lblNode = Named(new QLabel(this), "lblNode");
  lblNodeName = Named(new QLabel(this), "lblNodeName");
  lblRule = Named(new QLabel(this), "lblRule");
  cbRule = Named(new QComboBox(this), "cbRule");
  // Three empty entries, because setItemText in RetranslateUi changes existing items only. Their
  // order matters: FindClick tells the rules apart by index.
  cbRule->addItems({QString(), QString(), QString()});
  lblMinSize = Named(new QLabel(this), "lblMinSize");
  edMinSize = Named(new QLineEdit(QStringLiteral("1M"), this), "edMinSize");
  edMinSize->setMaximumWidth(120);
  lblRule->setBuddy(cbRule);
  lblMinSize->setBuddy(edMinSize);
  BtnFind = Named(new QPushButton(this), "BtnFind");
  BtnFind->setDefault(true);
  options->addWidget(lblNode, 0, 0);
  options->addWidget(lblNodeName, 0, 1, 1, 3);
  options->addWidget(lblRule, 1, 0);
  options->addWidget(cbRule, 1, 1);
  options->addWidget(lblMinSize, 1, 2);
  options->addWidget(edMinSize, 1, 3);
  options->addWidget(BtnFind, 1, 4);
  options->setColumnStretch(5, 1);
  layout->addLayout(options);

  model_ = new TDuplicatesModel(this);
  lvDuplicates = Named(new QTableView(this), "lvDuplicates");
  lvDuplicates->setModel(model_);
  lvDuplicates->setSortingEnabled(true);
  SetUpResultsTable(*lvDuplicates, QAbstractItemView::SingleSelection);
  layout->addWidget(lvDuplicates, 1);

  auto* buttons = new QHBoxLayout;
  lblTotals = Named(new QLabel(this), "lblTotals");
  BtnExplore = Named(new QPushButton(this), "BtnExplore");
  BtnOpen = Named(new QPushButton(this), "BtnOpen");
  BtnExport = Named(new QPushButton(this), "BtnExport");
  BtnClose = Named(new QPushButton(this), "BtnClose");
  buttons->addWidget(lblTotals, 1);
  for (QPushButton* b : {BtnExplore, BtnOpen, BtnExport, BtnClose}) {
    // Otherwise a button that gets the focus would become the default one, and Enter would press
    // it instead of Find.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);

  connect(BtnFind, &QPushButton::clicked, this, &TFormDuplicates::FindClick);
  connect(edMinSize, &QLineEdit::returnPressed, this, &TFormDuplicates::FindClick);
  connect(BtnExplore, &QPushButton::clicked, this, &TFormDuplicates::ExploreSelected);
  connect(BtnOpen, &QPushButton::clicked, this, &TFormDuplicates::OpenSelected);
  connect(BtnExport, &QPushButton::clicked, this, &TFormDuplicates::ExportResults);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvDuplicates, &QTableView::doubleClicked, this,
          [this](const QModelIndex&) { OpenSelected(); });
  // Runs once without the language layer, so the window has its texts even when Languages is null.
  // It needs the widgets and the model to exist, hence its place at the end.
  RetranslateUi();
  if (context_.Languages)
    context_.Languages->Register(this, QStringLiteral("TFormDuplicates"),
                                 [this] { RetranslateUi(); });
}

TFormDuplicates::~TFormDuplicates() = default;

void TFormDuplicates::RetranslateUi() {
  setWindowTitle(QStringLiteral("Duplicates"));
  lblNode->setText(QStringLiteral("Look in:"));
  lblRule->setText(QStringLiteral("&Same:"));
  cbRule->setItemText(0, QStringLiteral("Name and size"));
  cbRule->setItemText(1, QStringLiteral("Name, size and modified time"));
  cbRule->setItemText(2, QStringLiteral("Same content"));
  lblMinSize->setText(QStringLiteral("&Minimum size:"));
  edMinSize->setToolTip(QStringLiteral("Bytes, or with K, M or G (1M = 1024 K)"));
  BtnFind->setText(QStringLiteral("&Find"));
  BtnExplore->setText(QStringLiteral("&Explore..."));
  BtnOpen->setText(QStringLiteral("&Open..."));
  BtnExport->setText(QStringLiteral("E&xport..."));
  BtnClose->setText(QStringLiteral("&Close"));
  // The totals are put together from message texts, so they have to be built again along with the
  // captions.
  ShowTotals();
}

// The window lives on the stack and is gone when Exec returns; the node has to last until then.
int TFormDuplicates::OpenDuplicates(const TSearchWindowContext& context, TkxCatalog& node,
                                    QWidget* parent) {
  TFormDuplicates window(context, parent);
  window.SetNode(node);
  return context.Dialogs.Exec(window);
}

// Keeps the address only, so node must outlive the window's use of it. Until this is called,
// searching, exploring and opening do nothing.
void TFormDuplicates::SetNode(TkxCatalog& node) {
  node_ = &node;
  lblNodeName->setText(FromCatalogText(node.GetPathName()));
}

void TFormDuplicates::FindClick() {
  if (node_ == nullptr) return;
  const auto minSize = ParseSizeWithSuffix(edMinSize->text().toStdString());
  // A text that is no size stops the search before anything changes: the old rows stay, and the
  // focus goes back to the field to be corrected.
  if (!minSize) {
    context_.Dialogs.Error(
        this, windowTitle(),
        QString::fromStdString(FormatMessageText(context_.Messages.Text(msg::SNoSizeText),
                                                 {edMinSize->text().toStdString()})));
    edMinSize->setFocus();
    return;
  }
  TDuplicateOptions options;
  // Index 2 ends up as NameSize as well, but that has no effect: a search by content takes only
  // the minimum size and never reads these options.
  options.Rule =
      cbRule->currentIndex() == 1 ? TDuplicateRule::NameSizeTime : TDuplicateRule::NameSize;
  options.MinSize = *minSize;
  // Qt stacks override cursors, so the wait cursor stays until it is taken off again, on success
  // and in the handler alike.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The third rule: equal content hashes, whatever the names.
    const bool byContent = cbRule->currentIndex() == 2;
    TDuplicateReport report;
    // Reset for each search, or the count from a search by content would still be shown after one
    // by name.
    notHashed_ = 0;
    if (byContent) {
      TContentDuplicateReport found = FindContentDuplicates(CatalogsOf(*node_), *minSize);
      report = std::move(found.Report);
      notHashed_ = found.NotHashed;
    } else {
      report = FindDuplicates(CatalogsOf(*node_), options);
    }
    QApplication::restoreOverrideCursor();
    // Done before the new report goes in, so the header does not go on pointing at a sort made on
    // the previous rows.
    lvDuplicates->horizontalHeader()->setSortIndicatorShown(false);
    model_->SetReport(std::move(report));
  } catch (const std::exception& e) {
    // Comes before the error box, which would otherwise be shown under the wait cursor.
    QApplication::restoreOverrideCursor();
    context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
    return;
  }
  // Set only once a search has succeeded; until then ShowTotals leaves its label empty, also when
  // the texts are set again.
  searched_ = true;
  lvDuplicates->resizeColumnsToContents();
  // Gives Explore and Open a row to work on without a click in the list.
  if (model_->rowCount() > 0) lvDuplicates->selectRow(0);
  ShowTotals();
}

void TFormDuplicates::ShowTotals() {
  if (!searched_) {
    lblTotals->clear();
    return;
  }
  const TDuplicateReport& r = model_->Report();
  // A single group has a message of its own. Both messages are filled with the same values in the
  // same order: groups, lines, reclaimable bytes. The part about files without a hash follows only
  // when a search by content left some out.
  lblTotals->setText(QString::fromStdString(FormatMessageText(
                         context_.Messages.Text(r.Groups.size() == 1 ? msg::SDuplicateTotalsOneGroup
                                                                     : msg::SDuplicateTotals),
                         {GroupedNumber(int64_t(r.Groups.size())).toStdString(),
                          GroupedNumber(int64_t(r.Lines.size())).toStdString(),
                          ByteSizeText(r.Reclaimable).toStdString()})) +
                     (notHashed_ == 0 ? QString()
                                      : QStringLiteral("; %1 files without a content hash left out")
                                            .arg(GroupedNumber(int64_t(notHashed_)))));
}

// Gives -1 when the list has no current row, which FindRow turns down.
int TFormDuplicates::CurrentRow() const {
  const QModelIndex current = lvDuplicates->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// The row is checked first, so HitAt is not asked for one outside the model. A row in range can
// still fail, when its catalog or media has gone since the search.
bool TFormDuplicates::FindRow(int row, TkxCatalog*& catalog, TkxMedia*& media) {
  if (node_ == nullptr || row < 0 || row >= model_->rowCount()) return false;
  return FindSearchHit(context_, this, *node_, model_->HitAt(row), catalog, media);
}

void TFormDuplicates::ExploreSelected() {
  const int row = CurrentRow();
  TkxCatalog* catalog = nullptr;
  TkxMedia* media = nullptr;
  if (!FindRow(row, catalog, media)) return;
  // The hit names the folder to show and the entry to select in it; an empty OnExplore makes this
  // a no-op.
  if (OnExplore) OnExplore(*media, model_->HitAt(row).Folder, model_->HitAt(row).Name);
}

void TFormDuplicates::OpenSelected() {
  const int row = CurrentRow();
  TkxCatalog* catalog = nullptr;
  TkxMedia* media = nullptr;
  if (!FindRow(row, catalog, media)) return;
  // The locator asks for the media if it is not mounted, so this call can wait for the user.
  OpenSearchHit(context_, *locator_, this, windowTitle(), *catalog, *media, model_->HitAt(row));
}

void TFormDuplicates::ExportResults() {
  // The button's caption serves as the title of the file dialog, without the mark of its shortcut:
  // "E&xport..." becomes "Export...".
  ExportTable(context_, this, BtnExport->text().remove(QLatin1Char('&')), *model_,
              ShownColumns(*lvDuplicates->horizontalHeader()),
              [this](int r, int c) { return model_->ExportText(r, c); });
}

// Enter in the list opens the row. Passed on to QDialog it would press the default button and
// start a new search instead. Key_Enter is the one on the numeric keypad.
void TFormDuplicates::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      lvDuplicates->hasFocus()) {
    OpenSelected();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace dorv
