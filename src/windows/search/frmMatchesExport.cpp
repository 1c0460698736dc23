// The search window's results written out: the selected names to the
// clipboard, the names as a text file, the shown columns as CSV or TSV, every
// hit as an HTML report or JSON Lines.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QUrl>

#include "engine/export/kxExport.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxNames.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/OpenFailedQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/WorkProgressQt.h"
#include "windows/search/ResultsTableQt.h"
#include "windows/search/SearchHitActions.h"
#include "windows/search/frmMatches.h"

namespace dorv {

// Text exports share one path: the window's thread asks for the file name, then WriteInBackground
// has a worker build the whole text in memory and write it in one go. The builders take their rows
// from SnapshotRows, which goes back to the window's thread to read the model, so sorting or
// closing a column later does not disturb a running export. A builder that sees a cancel returns
// an empty string, and WriteInBackground tests the same flag before it touches the file.
// Exceptions that come out of the run are shown by WriteToText and ExportResults.
void TFormMatches::CopySelectedNames() {
  QStringList names;
  for (int row : SelectedRows()) names.append(FromCatalogText(model_->NameAt(row)));
  // An empty selection still replaces the clipboard's text, with an empty one.
  QApplication::clipboard()->setText(names.join(QLatin1Char('\n')));
}

// Must be called from the worker: a blocking queued call to an object of the calling thread would
// wait for itself forever.
std::unique_ptr<TSearchResultsModel::TRowsSnapshot> TFormMatches::SnapshotRows(bool withTypes) {
  // Runs on the worker: the extensions are collected there, named on the
  // window's thread (which runs the progress window's event loop meanwhile).
  std::vector<std::string> keys;
  if (withTypes && model_->Lines()) keys = TSearchResultsModel::TypeKeysOf(*model_->Lines());
  std::unique_ptr<TSearchResultsModel::TRowsSnapshot> rows;
  QMetaObject::invokeMethod(
      this,
      [&] {
        // Both steps run in one visit to the window's thread, so no other event handled there
        // comes between them. The worker waits meanwhile, which keeps the captured references
        // valid.
        model_->CacheTypeNames(keys);
        rows = model_->Snapshot();
      },
      Qt::BlockingQueuedConnection);
  return rows;
}

// True only when the file was written; a cancel gives false, and callers then stay silent.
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
        // The text is complete before this line, so an exception in build leaves an existing file
        // untouched.
        WriteFileAtomically(QFile::encodeName(path).toStdString(), text);
        written = true;
      });
  // A cancelled build also returns normally from the lambda, so written is needed to tell the two
  // apart.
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
        // True for rows 0, 4096, 8192 and so on. With 10000 rows the gauge gets 0, 40 and 81. The
        // loop body runs only when count is above zero, so the division holds.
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
  OpenUrlOrTell(context_.Dialogs, this, QUrl::fromLocalFile(path), &context_.Messages);
}

void TFormMatches::ExportResults() {
  TResultsExport kind = TResultsExport::Csv;
  const QString path = AskResultsExportPath(context_, this, acExport->text(), kind);
  if (path.isEmpty()) return;
  if (kind == TResultsExport::Html || kind == TResultsExport::JsonLines) {
    // Every hit with all its fields, in the order shown, by the engine's writer: the
    // command line's export writes the same.
    const std::string title = windowTitle().toUtf8().toStdString();
    try {
      const bool written = WriteInBackground(path, [&](TWorkProgress&) {
        auto rows = SnapshotRows(false);
        // The qualifier is needed: inside the class the plain name finds this method, not the
        // engine's function.
        return dorv::ExportResults(
            *rows->Lines, &rows->Order,
            kind == TResultsExport::Html ? TkxExportFormat::Html : TkxExportFormat::JsonLines,
            title);
      });
      if (written) TellFileWritten(context_, this, path);
    } catch (const std::exception& e) {
      context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
    }
    return;
  }
  const bool tsv = kind == TResultsExport::Tsv;
  // Columns and headers are read here, before the worker starts, because widgets belong to the
  // window's thread.
  const QList<int> columns = ShownColumns(*lvMatches->horizontalHeader());
  auto field = [tsv](const QString& text) { return ExportField(text, tsv); };
  const QString separator = tsv ? QStringLiteral("\t") : QStringLiteral(",");
  const char* eol = tsv ? "\n" : "\r\n";
  QStringList headers;
  for (int c : columns) headers.append(field(model_->headerData(c, Qt::Horizontal).toString()));
  try {
    const bool written = WriteInBackground(path, [&](TWorkProgress& progress) {
      // Type names are looked up only when the type column is shown.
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
        // Order turns the position on screen into the index of the result line that Field expects.
        const size_t line = rows->Order[r];
        cells.clear();
        // Files for programs carry the size as a plain byte count, not
        // "90.7 KB"; the type is the name the window shows.
        for (int c : columns) {
          // The type arrives as UTF-8, the other fields in the catalog's encoding, hence two
          // conversions.
          const std::string text = rows->Field(c, line);
          cells.append(field(c == TSearchResultsModel::cType ? QString::fromStdString(text)
                                                             : FromCatalogText(text)));
        }
        addLine(cells);
      }
      return out;
    });
    if (written) TellFileWritten(context_, this, path);
  } catch (const std::exception& e) {
    context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
  }
}

}  // namespace dorv
