// The main window's Export: a catalog, every catalog of a catalog folder, or one media,
// written by the engine's writers (kxExport.h) as dorv-cli export writes them.
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>

#include "engine/export/kxExport.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxNames.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/MediaListModelQt.h"
#include "windows/forms/frmMain.h"

namespace dorv {

namespace {

// Builds one entry of the file dialog's filter string, such as "Name (*.csv)". Qt reads the
// patterns between the parentheses, so they must stay separated by spaces; ExportTo joins the
// entries with ";;".
QString FileType(const TkxMessages& messages, std::string_view name, const char* patterns) {
  return FromCatalogText(messages.Text(name)) + QStringLiteral(" (") +
         QString::fromLatin1(patterns) + QLatin1Char(')');
}

// Asks for the file and writes the medias there whole; the extension picks the form. The
// user is told where the file went.
void ExportTo(IDialogs& dialogs, const TkxMessages& messages, QWidget* parent,
              const QString& caption, const std::vector<TkxExportMedia>& medias,
              const std::string& title) {
  const QString path = dialogs.SaveFileName(
      parent, caption, QString(),
      FileType(messages, msg::SHtmlReport, "*.html *.htm") + QStringLiteral(";;") +
          FileType(messages, msg::SCsvFiles, "*.csv") + QStringLiteral(";;") +
          FileType(messages, msg::SJsonLines, "*.jsonl *.json"));
  // An empty path means the dialog was cancelled, so nothing is written or told.
  if (path.isEmpty()) return;
  // Only the typed extension decides, not the filter picked in the dialog. Lower case makes
  // "Report.HTM" an HTML report; any other extension, or none, falls through to CSV.
  const QString suffix = QFileInfo(path).suffix().toLower();
  const TkxExportFormat format =
      suffix == QLatin1String("html") || suffix == QLatin1String("htm") ? TkxExportFormat::Html
      : suffix == QLatin1String("jsonl") || suffix == QLatin1String("json")
          ? TkxExportFormat::JsonLines
          : TkxExportFormat::Csv;
  // The whole export is built in memory before the write starts, and the message follows both, so
  // an exception from either leaves the user without a false "written".
  WriteFileAtomically(QFile::encodeName(path).toStdString(), ExportMedias(medias, format, title));
  dialogs.Information(
      parent, QStringLiteral("Dorv"),
      FromCatalogText(FormatMessageText(messages.Text(msg::SFileWritten), {ToCatalogText(path)})));
}

}  // namespace

void TFormMain::acExportCatalogExecute() {
  TkxCatalog* node = SelectedCatalog(true);
  std::vector<TkxExportMedia> medias;
  TkxMediaBase mediaBase;
  for (const TCatalogRef& catalog : CatalogsOf(*node)) {
    // One media base serves all the catalogs in turn, so it must be pointed at a catalog before
    // that catalog's records are read.
    mediaBase.SetBaseName(catalog.BasePath);
    for (const MediaRecord& r : mediaBase.ReadAllRecords()) {
      // Deleted records still come back from ReadAllRecords and have to be skipped here.
      if (!r.Deleted) medias.push_back({catalog.Name, catalog.BasePath, r});
    }
  }
  // The action's text serves as the dialog caption; the "&" that marks its shortcut letter would
  // show there.
  ExportTo(dialogs_, context_.Messages, this, acExportCatalog->text().remove(QLatin1Char('&')),
           medias, node->GetPathName());
}

void TFormMain::acExportMediaExecute() {
  if (lvMedias->selectionModel()->selectedRows().isEmpty()) return;
  TkxMedia* media = SelectedMedia(true);
  TkxCatCatalog* catalog = media->Catalog;
  TkxMediaBase mediaBase;
  mediaBase.SetBaseName(catalog->GetNativePath());
  // The record is read from the catalog's base by the media's index, and its name, as UTF-8,
  // becomes the title.
  const MediaRecord record = mediaBase.ReadRecord(media->Index);
  ExportTo(dialogs_, context_.Messages, this, acExportMedia->text().remove(QLatin1Char('&')),
           {{catalog->GetRelativePathName(), catalog->GetNativePath(), record}},
           NameToUtf8(record.Name));
}

}  // namespace dorv
