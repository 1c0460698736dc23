// The main window's answer to local files dropped on it: where the catalogs
// hold copies of them (engine/search/kxLocalCopies.h), by content on hashed
// medias and by name and size on the others; for a folder, its files that
// exist nowhere else.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "engine/program/kxProgram.h"
#include "engine/search/kxLocalCopies.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "windows/acquisition/frmAddingMedia.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/frmMain.h"

namespace dorv {

namespace {

// The local paths of a drop; empty when it holds anything else.
std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // One URL that is not a local file refuses the whole drop, even if local paths were already
    // collected; the user never gets an answer for only part of what was dropped.
    if (!url.isLocalFile()) return {};
    paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

// Gives an indented line such as "  Home / Disk 1 / docs/a.txt". Paths within a media are stored
// with backslashes and shown with slashes. The ending in parentheses marks the weaker match, where
// the content was not compared.
QString CopyLine(const TkxFoundCopy& c) {
  QString path = FromCatalogText(c.Path);
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QStringLiteral("  ") + FromCatalogText(c.Catalog) + QStringLiteral(" / ") +
         FromCatalogText(c.Media) + QStringLiteral(" / ") + path +
         (c.ByContent ? QString() : QStringLiteral("  (by name and size)"));
}

}  // namespace

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  // Uses the same test as dropEvent. Qt delivers no drop to a widget that did not accept the drag,
  // so without this dropEvent would not be called.
  if (!LocalPaths(event->mimeData()).empty()) {
    event->acceptProposedAction();
    return;
  }
  QMainWindow::dragEnterEvent(event);
}

void TFormMain::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = LocalPaths(event->mimeData());
  if (paths.empty()) {
    QMainWindow::dropEvent(event);
    return;
  }
  // Accepted before the search, because WhereFiles returns only after its progress window and
  // message are done.
  event->acceptProposedAction();
  WhereFiles(paths);
}

void TFormMain::WhereFiles(const std::vector<std::string>& paths) {
  const QString title = QStringLiteral("Dorv");
  // Both are declared outside the try because the answer below is built from them after the
  // progress window is gone.
  TkxLocalCopies found;
  TkxLocalFiles local;
  try {
    local = LocalFilesOf(paths);
    const TkxCopyIndex index(CatalogsOf(program_.CatalogsRoot()));
    TFormAddingMedia progress(dialogs_, this);
    progress.setWindowTitle(QStringLiteral("Looking for copies..."));
    progress.Label1->setText(QStringLiteral("Reading the files to find their copies..."));
    progress.Messages = &context_.Messages;
    progress.Run([&](IkxScanProgress& window) {
      TkxHashReadOptions reading;
      // The callbacks refer to the window given to this function, so they must not be used after
      // it returns; FindLocalCopies is done with them by then.
      reading.Progress = [&window](const TkxHashProgress& p) {
        TkxScanLabels labels;
        labels.Stage = HashProgressText(p);
        labels.CurrentFolder = labels.Stage;
        labels.StageAsIs = true;
        window.ShowProgress(labels);
      };
      // Lets the reading stop between steps when the user cancels; the result then carries
      // Cancelled.
      reading.Cancel = [&window] { return window.CancelRequested(); };
      found = FindLocalCopies(index, local.Files, reading);
    });
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  // A cancelled search shows nothing, since its counts would cover only part of the files.
  if (found.Cancelled) return;

  QString text;
  // Limits the files listed, not the lines: a file with ten copies counts once. The summary is
  // taken from the totals and is not affected.
  constexpr int kListed = 40;
  int listed = 0;
  for (const TkxLocalAnswer& a : found.Answers) {
    if (listed == kListed) {
      text += QStringLiteral("...\n");
      break;
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(a.File.Path));
    // Files that cannot be read are listed in both kinds of answer, as nothing can be said about
    // their copies.
    if (!a.Read) {
      text += path + QStringLiteral(": cannot be read: ") + FromCatalogText(a.Problem) +
              QLatin1Char('\n');
      ++listed;
    } else if (local.FromFolder) {
      // A folder's answer: the files that exist nowhere else.
      if (a.Copies.empty()) {
        text += path + QLatin1Char('\n');
        ++listed;
      }
    } else {
      // With copies the path becomes a heading, followed by one indented line for each copy.
      text += path + (a.Copies.empty() ? QStringLiteral(": no copy\n") : QStringLiteral("\n"));
      for (const TkxFoundCopy& c : a.Copies) text += CopyLine(c) + QLatin1Char('\n');
      ++listed;
    }
  }
  // Unread files are left out of the total: with 10 files, 2 unread and 3 without a copy, it says
  // "3 of 8 files". The three values go into one arg call, so a "%" in one cannot be taken for a
  // placeholder.
  const QString summary = QStringLiteral("%1 of %2 files, %3, exist nowhere else.")
                              .arg(GroupedNumber(int64_t(found.Alone)),
                                   GroupedNumber(int64_t(local.Files.size() - found.Unread)),
                                   FromCatalogText(FormatByteSize(found.AloneBytes)));
  text = summary + (text.isEmpty() ? QString() : QStringLiteral("\n\n") + text.trimmed());
  dialogs_.Information(this, title, text);
}

}  // namespace dorv
