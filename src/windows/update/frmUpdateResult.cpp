/*
 * Shows the outcome of a media update as fixed totals above a table of single changes. The model
 * holds no copy of the changes: rows_ lists positions in the caller's comparison, and changing the
 * filter rebuilds only that list. The texts of the filter box also name the kinds in the first
 * column, so a new translation of the box reaches the table through a signal. Export reads its
 * lines back through the model and so writes just the rows in view.
 */
#include "windows/update/frmUpdateResult.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/store/kxDates.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {

// The header texts, the cases in data and the column array in RetranslateUi all follow this number
// and must change together with it.
constexpr int kColumns = 5;

QString Count(int64_t n) { return GroupedNumber(n); }

// The line of one change in the exported list.
QByteArray ListedLine(const TkxMediaChange& c) {
  // The file is opened without text translation, so the line end stays a single newline on every
  // platform.
  return QByteArray::fromStdString(ChangeListLine(c)) + '\n';
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

// ---- The list ------------------------------------------------------------------

TUpdateChangesModel::TUpdateChangesModel(const TkxMediaComparison& comparison, QObject* parent)
    : QAbstractTableModel(parent), comparison_(comparison) {
  // Empty places are made first because setHeaderData and headerData reach headers_ by index.
  for (int i = 0; i < kColumns; ++i) headers_ << QString();
  SetFilter(-1);
}

// Keeps the order of the comparison. With changes of kinds 0, 2, 0, filter 0 gives rows_ 0 and 2,
// filter 2 gives 1, and a negative filter gives 0, 1, 2. The reset tells the view to drop its old
// indexes, selection included.
void TUpdateChangesModel::SetFilter(int kind) {
  beginResetModel();
  rows_.clear();
  for (size_t i = 0; i < comparison_.Changes.size(); ++i) {
    if (kind < 0 || int(comparison_.Changes[i].Kind) == kind) rows_.push_back(i);
  }
  endResetModel();
}

void TUpdateChangesModel::SetKindTexts(const QStringList& texts) {
  kindTexts_ = texts;
  // Only the first column shows these texts. An empty list is skipped because its last row would
  // be -1, which has no valid index.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

int TUpdateChangesModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : int(rows_.size());
}
int TUpdateChangesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TUpdateChangesModel::data(const QModelIndex& index, int role) const {
  // Change does not check its row, so a row beyond the filtered list must be stopped here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TkxMediaChange& c = Change(index.row());
  // A removed item has no new state, so its size after is left blank and its date is the old one.
  const bool removed =
      c.Kind == TkxChangeKind::FileRemoved || c.Kind == TkxChangeKind::FolderRemoved;
  if (role == Qt::TextAlignmentRole && (index.column() == 2 || index.column() == 3))
    return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: {
      const int k = int(c.Kind);
      // Until SetKindTexts has been called the list is empty, so even kind 0 fails the test and
      // the cell falls back to the change's sign.
      return k < kindTexts_.size() ? kindTexts_[k] : QString(QChar::fromLatin1(ChangeSign(c.Kind)));
    }
    case 1:
      if (c.Kind == TkxChangeKind::FileMoved) {
        return FromCatalogText(c.OldPath) + QStringLiteral(" -> ") + FromCatalogText(c.Path);
      }
      return FromCatalogText(c.Path);
    case 2:
      // Folders show no size in either column, and an added file has none from before. A moved or
      // changed file shows both.
      if (IsFolderChange(c.Kind) || c.Kind == TkxChangeKind::FileAdded) return QString();
      return Count(c.OldSize);
    case 3:
      if (IsFolderChange(c.Kind) || removed) return QString();
      return Count(c.NewSize);
    case 4:
      return CatalogDateText(FromCatalogText(
          FileDateText("dd/mm/yyyy hh:nn", std::to_string(removed ? c.OldTime : c.NewTime))));
  }
  return {};
}

QVariant TUpdateChangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns)
    return QAbstractTableModel::headerData(section, orientation, role);
  return headers_[section];
}

// The base class stores no header texts and would return false, so this override keeps them. Both
// roles are taken since the edit role is the default of this call, and the signal makes the view
// redraw the header.
bool TUpdateChangesModel::setHeaderData(int section, Qt::Orientation orientation,
                                        const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns ||
      (role != Qt::DisplayRole && role != Qt::EditRole))
    return false;
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

// ---- The window ----------------------------------------------------------------

TFormUpdateResult::TFormUpdateResult(IDialogs& dialogs, const TkxMediaComparison& comparison,
                                     QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("FormUpdateResult"));
  resize(720, 480);
  auto* totals = new QGridLayout;
  Label1 = MakeLabel(this, "Label1");
  lblFilesAdded = MakeLabel(this, "lblFilesAdded");
  Label2 = MakeLabel(this, "Label2");
  lblFilesRemoved = MakeLabel(this, "lblFilesRemoved");
  Label3 = MakeLabel(this, "Label3");
  lblFilesChanged = MakeLabel(this, "lblFilesChanged");
  Label4 = MakeLabel(this, "Label4");
  lblFoldersAdded = MakeLabel(this, "lblFoldersAdded");
  Label5 = MakeLabel(this, "Label5");
  lblFoldersRemoved = MakeLabel(this, "lblFoldersRemoved");
  // These come from the whole comparison and do not follow the filter. Moved files have an entry
  // in the filter but no total here.
  const TkxChangeTotals& t = comparison.Totals;
  lblFilesAdded->setText(Count(t.FilesAdded));
  lblFilesRemoved->setText(Count(t.FilesRemoved));
  lblFilesChanged->setText(Count(t.FilesChanged));
  lblFoldersAdded->setText(Count(t.FoldersAdded));
  lblFoldersRemoved->setText(Count(t.FoldersRemoved));
  totals->addWidget(Label1, 0, 0);
  totals->addWidget(lblFilesAdded, 0, 1);
  totals->addWidget(Label2, 1, 0);
  totals->addWidget(lblFilesRemoved, 1, 1);
  totals->addWidget(Label3, 2, 0);
  totals->addWidget(lblFilesChanged, 2, 1);
  totals->addWidget(Label4, 0, 2);
  totals->addWidget(lblFoldersAdded, 0, 3);
  totals->addWidget(Label5, 1, 2);
  totals->addWidget(lblFoldersRemoved, 1, 3);
  // The empty fifth column takes the spare width, so the labels and their numbers stay close
  // together.
  totals->setColumnStretch(4, 1);

  lblNotRelisted = MakeLabel(this, "lblNotRelisted");
  lblNotRelisted->setWordWrap(true);
  lblNotRelisted->setTextFormat(Qt::PlainText);
  // Stays hidden unless ShowNotRelisted gives it a text.
  lblNotRelisted->hide();
  Label6 = MakeLabel(this, "Label6");
  cboFilter = new QComboBox(this);
  cboFilter->setObjectName(QStringLiteral("cboFilter"));
  // RetranslateUi only changes the texts of existing items, so all seven are made here: one for
  // everything and six kinds. Adding the first one moves the current index to 0; the filter is
  // connected further down, when Changes exists.
  for (int i = 0; i < 7; ++i) cboFilter->addItem(QString());
  auto* filter = new QHBoxLayout;
  filter->addWidget(Label6);
  filter->addWidget(cboFilter);
  filter->addStretch(1);

  Changes = new TUpdateChangesModel(comparison, this);
  lvChanges = new QTableView(this);
  lvChanges->setObjectName(QStringLiteral("lvChanges"));
  lvChanges->setModel(Changes);
  lvChanges->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvChanges->verticalHeader()->hide();
  lvChanges->verticalHeader()->setDefaultSectionSize(20);
  // The kinds, sizes and dates are never cut, in any language: the path
  // takes what is left.
  for (int c : {0, 2, 3, 4})
    lvChanges->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  lvChanges->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

  btnExport = new QPushButton(this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnClose = new QPushButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnExport);
  buttons->addWidget(btnClose);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(totals);
  layout->addWidget(lblNotRelisted);
  layout->addLayout(filter);
  layout->addWidget(lvChanges, 1);
  layout->addLayout(buttons);

  connect(cboFilter, &QComboBox::currentIndexChanged, this,
          [this](int i) { Changes->SetFilter(i - 1); });
  // The change column names the kinds as the filter does, in its language.
  connect(cboFilter->model(), &QAbstractItemModel::dataChanged, this, [this] {
    // Starts at 1 to leave out the item for all changes, so that position 0 of the list is kind 0.
    // It runs for each item text that changes, and after the last one the list is complete.
    QStringList kinds;
    for (int i = 1; i < cboFilter->count(); ++i) kinds << cboFilter->itemText(i);
    Changes->SetKindTexts(kinds);
  });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  // Comes last because it needs the model and the connection above: setting the item texts is what
  // first fills the kind names.
  RetranslateUi();
}

void TFormUpdateResult::RetranslateUi() {
  setWindowTitle(QStringLiteral("Media Updated"));
  Label1->setText(QStringLiteral("Files added:"));
  Label2->setText(QStringLiteral("Files removed:"));
  Label3->setText(QStringLiteral("Files changed:"));
  Label4->setText(QStringLiteral("Folders added:"));
  Label5->setText(QStringLiteral("Folders removed:"));
  Label6->setText(QStringLiteral("Show:"));
  // In the order of TkxChangeKind after the first.
  const char* items[] = {"All changes",   "Files added",     "Files removed", "Files changed",
                         "Folders added", "Folders removed", "Files moved"};
  for (int i = 0; i < 7; ++i) cboFilter->setItemText(i, QString::fromLatin1(items[i]));
  const char* columns[] = {"Change", "Path", "Size before", "Size after", "Modified"};
  for (int i = 0; i < kColumns; ++i)
    Changes->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(columns[i]), Qt::DisplayRole);
  btnExport->setText(QStringLiteral("&Export..."));
  btnClose->setText(QStringLiteral("&Close"));
}

void TFormUpdateResult::ShowNotRelisted(const QString& text) {
  lblNotRelisted->setText(text);
  lblNotRelisted->show();
}

// Follows the current filter and order: with 10 changes of which 3 pass, the result has 3 lines.
QByteArray TFormUpdateResult::ListedText() const {
  QByteArray text;
  for (int row = 0; row < Changes->rowCount(); ++row) text += ListedLine(Changes->Change(row));
  return text;
}

void TFormUpdateResult::btnExportClick() {
  const QString path =
      dialogs_.SaveFileName(this, btnExport->text().remove(QLatin1Char('&')),
                            QStringLiteral("changes.txt"), QStringLiteral("Text (*.txt);;All (*)"));
  // An empty path means the user cancelled, and no file is touched.
  if (path.isEmpty()) return;
  QFile file(path);
  const QByteArray text = ListedText();
  // The steps run in order and stop at the first failure. Writing may only fill a buffer, so the
  // flush is needed to notice a full disk while the error can still be told.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
      !file.flush()) {
    dialogs_.Error(this, QStringLiteral("Dorv"), file.errorString() + QStringLiteral(": ") + path);
  }
}

}  // namespace dorv
