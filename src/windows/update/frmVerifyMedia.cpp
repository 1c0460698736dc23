/*
 * Compares a media with what its catalog recorded and lists the lines of the result.
 * ShowVerifyMedia runs the comparison in a progress window and, if the volume is not mounted, asks
 * once for a folder and starts over. The finished result stays in that function while the result
 * window, whose model only refers to it, is open. The window counts the lines by kind for its
 * summary, and its filter decides both what the table shows and what Export writes.
 */
#include "windows/update/frmVerifyMedia.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "windows/acquisition/frmAddingMedia.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

namespace {

constexpr int kColumns = 3;

// Turns a path such as a\b into a/b. The table and the exported text both use it, so they show the
// same path.
QString Slashed(const std::string& path) {
  QString text = FromCatalogText(path);
  text.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return text;
}

}  // namespace

// ---- The list ------------------------------------------------------------------

TVerifyLinesModel::TVerifyLinesModel(const TkxVerifyResult& result, const TkxMessages* messages,
                                     QObject* parent)
    : QAbstractTableModel(parent),
      result_(result),
      // In the order of TkxVerifyKind.
      kinds_(MessageText(messages, msg::SVerifyKinds).split(QLatin1Char('|'))),
      columns_(MessageText(messages, msg::SVerifyColumns).split(QLatin1Char('|'))) {
  SetFilter(-1);
}

// Fills rows_ with positions in result_.Lines, in their order. With lines of kinds 1, 0, 1, filter
// 1 gives 0 and 2, and any negative number gives all three. The result must therefore keep its
// lines unchanged while the model exists.
void TVerifyLinesModel::SetFilter(int kind) {
  beginResetModel();
  rows_.clear();
  for (size_t i = 0; i < result_.Lines.size(); ++i) {
    if (kind < 0 || int(result_.Lines[i].Kind) == kind) rows_.push_back(i);
  }
  endResetModel();
}

int TVerifyLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}
int TVerifyLinesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TVerifyLinesModel::data(const QModelIndex& index, int role) const {
  // Line is asked only for rows inside the filtered list, and roles other than the display text
  // get no value.
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  const TkxVerifyLine& line = Line(index.row());
  switch (index.column()) {
    case 0:
      // The sign comes first, then the kind's name from the message. Reading with value gives an
      // empty name when the message has fewer parts than there are kinds, so the sign still
      // appears.
      return QString(QLatin1Char(VerifySign(line.Kind))) + QLatin1Char(' ') +
             kinds_.value(int(line.Kind));
    case 1:
      return Slashed(line.Path);
    case 2:
      return FromCatalogText(line.Reason);
  }
  return {};
}

QVariant TVerifyLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns)
    return QAbstractTableModel::headerData(section, orientation, role);
  // A missing column title likewise gives an empty header instead of an index out of range.
  return columns_.value(section);
}

// ---- The window ----------------------------------------------------------------

TFormVerifyResult::TFormVerifyResult(IDialogs& dialogs, const TkxVerifyResult& result,
                                     const TkxMessages* messages, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  auto text = [messages](std::string_view name, const std::vector<std::string>& args = {}) {
    return MessageText(messages, name, args);
  };
  // Message arguments are catalog strings, so the grouped number is converted back from Qt text.
  auto number = [](size_t n) { return ToCatalogText(GroupedNumber(int64_t(n))); };
  setObjectName(QStringLiteral("FormVerifyResult"));
  setWindowTitle(text(msg::SVerifyTitle));
  resize(720, 480);
  size_t differ = 0, missing = 0, added = 0;
  for (const TkxVerifyLine& line : result.Lines) {
    // The nested choice picks the counter itself, which is then raised. Lines of kinds Differs,
    // Missing, Differs give 2, 1 and 0; any kind other than these two counts as added, so a new
    // kind needs its own branch here.
    ++(line.Kind == TkxVerifyKind::Differs   ? differ
       : line.Kind == TkxVerifyKind::Missing ? missing
                                             : added);
  }
  lblTotals = new QLabel(this);
  lblTotals->setObjectName(QStringLiteral("lblTotals"));
  QString totals =
      text(msg::SVerifyTotals, {number(result.Unchanged), number(differ), number(missing),
                                number(added), number(result.NotHashed)});
  if (result.ChangedWhileRead > 0) {
    // Appended with nothing in between, as is the stopped note below, so any space or line break
    // has to be part of the message.
    totals += text(msg::SVerifyChangedWhileRead, {number(result.ChangedWhileRead)});
  }
  // A stopped comparison can still bring a result; the lines found up to then are shown with this
  // note.
  if (result.Cancelled) totals += text(msg::SVerifyStopped);
  lblTotals->setText(totals);

  cboFilter = new QComboBox(this);
  cboFilter->setObjectName(QStringLiteral("cboFilter"));
  // In the order of TkxVerifyKind after the first.
  cboFilter->addItems(text(msg::SVerifyFilter).split(QLatin1Char('|')));
  auto* filter = new QHBoxLayout;
  auto* show = new QLabel(text(msg::SVerifyShow), this);
  filter->addWidget(show);
  filter->addWidget(cboFilter);
  filter->addStretch(1);

  // The model is a child of the window and is deleted with it, but the result belongs to the
  // caller and must outlive both.
  Lines = new TVerifyLinesModel(result, messages, this);
  lvLines = new QTableView(this);
  lvLines->setObjectName(QStringLiteral("lvLines"));
  lvLines->setModel(Lines);
  lvLines->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLines->verticalHeader()->hide();
  // The sign and kind fit their text and the path takes the spare width, while the reason column
  // keeps the header's default mode and can be dragged.
  lvLines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  lvLines->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

  btnExport = new QPushButton(text(msg::SExportButton), this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnClose = new QPushButton(text(msg::SClose), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnExport);
  buttons->addWidget(btnClose);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTotals);
  layout->addLayout(filter);
  layout->addWidget(lvLines, 1);
  layout->addLayout(buttons);
  connect(cboFilter, &QComboBox::currentIndexChanged, this,
          [this](int i) { Lines->SetFilter(i - 1); });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

QByteArray TFormVerifyResult::ListedText() const {
  QByteArray text;
  for (int row = 0; row < Lines->rowCount(); ++row) {
    const TkxVerifyLine& line = Lines->Line(row);
    // Each line is the sign, a space and the path in UTF-8. The reason and the kind's name, which
    // the table shows, are not written.
    text += QByteArray(1, VerifySign(line.Kind)) + ' ' + Slashed(line.Path).toUtf8() + '\n';
  }
  return text;
}

void TFormVerifyResult::btnExportClick() {
  const QString path =
      dialogs_.SaveFileName(this, btnExport->text().remove(QLatin1Char('&')),
                            QStringLiteral("verify.txt"), QStringLiteral("Text (*.txt);;All (*)"));
  if (path.isEmpty()) return;
  QFile file(path);
  // Built from the model, so a filter that matches nothing gives an empty file.
  const QByteArray text = ListedText();
  // The number of written bytes is compared with the text and the buffer is flushed, so that a
  // partly written file is reported and not taken for a complete one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
      !file.flush()) {
    dialogs_.Error(this, QStringLiteral("Dorv"), file.errorString() + QStringLiteral(": ") + path);
  }
}

// ---- The run -------------------------------------------------------------------

bool ShowVerifyMedia(const TUpdateMediaContext& context, TkxCatCatalog& catalog,
                     const std::string& mediaName, QWidget* parent) {
  const std::string base = catalog.GetNativePath();
  const QString title = QStringLiteral("Dorv");
  // Kept outside the loop so that a folder chosen after a failed round is still there in the next
  // one.
  TkxVerifyRequest request;
  request.MediaName = mediaName;
  request.Volumes = context.Volumes;
  std::optional<TkxVerifyResult> result;
  // Ends after the first round that gives a result. A second round happens only after the user has
  // chosen a folder.
  for (;;) {
    // Each round gets a new progress window, which is gone before the next round begins.
    TFormAddingMedia progress(context.Dialogs, parent);
    progress.setWindowTitle(MessageText(&context.Messages, msg::SVerifyProgressTitle));
    progress.Label1->setText(MessageText(&context.Messages, msg::SVerifyProgress, {mediaName}));
    progress.Messages = &context.Messages;
    try {
      const TkxPlugins& plugins = context.Program.Plugins();
      progress.Run([&](IkxScanProgress& window) {
        // The worker's own engine objects; the plug-in host is only read.
        TkxMediaBase mediaBase;
        TkxCatalogBase catalogBase(plugins);
        // The callbacks set below refer to the window of this run, so they go into a copy and the
        // outer request stays free of them for a second round.
        TkxVerifyRequest asked = request;
        asked.Reading.Progress = [&window](const TkxHashProgress& p) {
          TkxScanLabels labels;
          labels.Stage = HashProgressText(p);
          // The same progress text is given to both labels, as this report carries no separate
          // folder.
          labels.CurrentFolder = labels.Stage;
          labels.StageAsIs = true;
          window.ShowProgress(labels);
        };
        asked.Reading.Cancel = [&window] { return window.CancelRequested(); };
        result = VerifyMedia(base, asked, catalogBase, mediaBase, plugins, &window);
      });
    } catch (const ECancelAdd&) {
      // A cancel that arrives as an exception ends quietly, without a result window. One that
      // VerifyMedia reports in its result is shown as a stopped comparison.
      return false;
    } catch (const std::exception& e) {
      // The case is recognised by words in the exception's text, so that wording in the engine and
      // this test must stay in step. The root must also be empty: once a folder was given, a
      // failure is reported and the loop cannot ask again.
      const bool notMounted = request.RootPath.empty() &&
                              std::string(e.what()).find("is not mounted") != std::string::npos;
      if (!notMounted) {
        context.Dialogs.Error(parent, title, FromCatalogText(e.what()));
        return false;
      }
      // The volume is not there: the user may give the folder it is in.
      const QString folder = context.Dialogs.ExistingDirectory(
          parent, MessageText(&context.Messages, msg::SVerifyReadFrom), QString());
      // Without a folder there is nothing to read, so cancelling the choice ends the verification.
      if (folder.isEmpty()) return false;
      request.RootPath = QFile::encodeName(folder).toStdString();
      continue;
    }
    break;
  }
  // Reached only through the break, when the run has ended without an exception and result has
  // been assigned.
  TFormVerifyResult window(context.Dialogs, *result, &context.Messages, parent);
  window.setWindowTitle(window.windowTitle() + QStringLiteral(" - ") + FromCatalogText(mediaName));
  context.Dialogs.Exec(window);
  // True means that a result was shown, whether or not differences were found or the comparison
  // was stopped.
  return true;
}

}  // namespace dorv
