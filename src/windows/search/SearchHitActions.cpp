/*
 * Carries out what can be done with search hits: finding, exploring, opening, dragging and
 * exporting them. A hit holds only names, so FindSearchHit first turns these into a catalog and a
 * media; opening and dragging then point the program's shared media base at that catalog before
 * they look for the entry. Exports go from the path dialog, whose file suffix decides the format,
 * through ExportTableText to the file. Exceptions caught on the way are shown in a dialog.
 */
#include "windows/search/SearchHitActions.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxNames.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/TextQt.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/search/SearchWindowContext.h"

namespace dorv {

// Tries the exact path first, then node itself, then the catalogs the iterator gives, comparing
// names as SameFieldName does. Returns true only with both catalog and media set; on false,
// catalog may already be set while media is null. A name that is not found gives no message, but
// an exception while reading the medias does. parent must not be null, as its title is used for
// that message.
bool FindSearchHit(const TSearchWindowContext& context, QWidget* parent, TkxCatalog& node,
                   const TSearchHit& hit, TkxCatalog*& catalog, TkxMedia*& media) {
  catalog = nullptr;
  media = nullptr;
  const std::string path = context.Program.CatalogsRoot().GetPathName() + "\\" + hit.Catalog;
  catalog = node.FindByPathName(path);
  // A ';' in a catalog or media name reads ',' in the result line.
  if (catalog == nullptr && SameFieldName(node.GetRelativePathName(), hit.Catalog)) {
    catalog = &node;
  }
  TkxCatalogIterator walk(&node);
  for (walk.First(); catalog == nullptr && !walk.IsDone(); walk.Next()) {
    if (SameFieldName(walk.Current()->GetRelativePathName(), hit.Catalog)) {
      catalog = walk.Current();
    }
  }
  if (catalog == nullptr) return false;
  try {
    // The exact name has precedence. The loop runs only if it finds nothing, and takes the first
    // media whose name matches as a result field.
    media = FindMediaByName(*catalog, hit.Media);
    for (int i = 0, n = catalog->GetMediaCount(); media == nullptr && i < n; ++i) {
      TkxMedia* m = catalog->GetMedia(i);
      if (m != nullptr && SameFieldName(m->Name, hit.Media)) media = m;
    }
  } catch (const std::exception& e) {
    context.Dialogs.Error(parent, parent->windowTitle(), FromCatalogText(e.what()));
    return false;
  }
  return media != nullptr;
}

// folder is where the explorer opens, and name is the entry to select there; ExploreRow passes an
// empty name to open the folder alone.
void ExploreMediaFolder(const TSearchWindowContext& c, QWidget* parent, TkxMedia& media,
                        const std::string& folder, const std::string& name) {
  TMediaExplorerContext explorer{c.Program, c.Images, c.FormImages, c.Settings, c.Dialogs};
  explorer.Plugins = &c.Program.Plugins();
  explorer.Locator = c.MediaLocator;
  explorer.Languages = c.Languages;
  explorer.Messages = &c.Messages;
  ShowMediaExplorer(explorer, media, folder, parent, name);
}

void OpenSearchHit(const TSearchWindowContext& context, IMediaLocator& locator, QWidget* parent,
                   const QString& title, TkxCatalog& catalog, TkxMedia& media,
                   const TSearchHit& hit) {
  try {
    TkxProgram& program = context.Program;
    // Both bases are shared by the whole program and must name this catalog before the entry is
    // located, since the media base is handed to the search below. They keep that name afterwards.
    program.MediaBase().SetBaseName(catalog.GetNativePath());
    program.CatalogBase().SetBaseName(catalog.GetNativePath());
    TkxEntryLocation at;
    // Folder and name are joined without a separator, so hit.Folder has to end with its own or be
    // empty. On false, nothing is opened and no further message is shown here.
    if (!LocateEntryAsking(locator, parent, program.MediaBase(), media, hit.Folder + hit.Name,
                           hit.IsFolder ? TkxEntryKind::Folder : TkxEntryKind::File, at)) {
      return;
    }
    OpenLocatedEntry(context.Dialogs, parent, title, at, &context.Messages);
  } catch (const std::exception& e) {
    context.Dialogs.Error(parent, title, FromCatalogText(e.what()));
  }
}

// The drag carries files only if every hit was found on a mounted volume; one that was not turns
// the whole drag into text. The result is a new object without a parent, left to the caller, or
// null when there are no hits.
QMimeData* HitsDragData(const TSearchWindowContext& context, IMediaLocator& locator,
                        QWidget* parent, TkxCatalog& node, const std::vector<TSearchHit>& hits) {
  if (hits.empty()) return nullptr;
  QStringList texts;
  QList<QUrl> urls;
  bool allFound = true;
  for (const TSearchHit& hit : hits) {
    // The text is collected for each hit, even after one has failed, because the fallback needs
    // the full list. With the second of three hits not mounted, the third is no longer looked up
    // but still gets its line.
    texts << FromCatalogText(hit.Media + ":\\" + hit.Folder + hit.Name);
    if (!allFound) continue;
    TkxCatalog* catalog = nullptr;
    TkxMedia* media = nullptr;
    std::string root;
    if (!FindSearchHit(context, parent, node, hit, catalog, media)) {
      allFound = false;
      continue;
    }
    context.Program.MediaBase().SetBaseName(catalog->GetNativePath());
    // Only asks whether the media is mounted and does not prompt for it; on success root is the
    // place where the entry is then looked for.
    if (!locator.IsMounted(context.Program.MediaBase(), *media, root)) {
      allFound = false;
      continue;
    }
    const TkxEntryLocation at = LocateEntryOnVolume(
        root, hit.Folder + hit.Name, hit.IsFolder ? TkxEntryKind::Folder : TkxEntryKind::File);
    if (at.State == TkxEntryState::Found)
      urls << QUrl::fromLocalFile(LocalPathText(at.RealPath));
    else
      allFound = false;
  }
  auto* data = new QMimeData;
  // Files also go out as plain text, one local path to a line, for targets that take no URLs. In
  // the other case the URLs gathered so far are dropped.
  if (allFound) {
    data->setUrls(urls);
    QStringList paths;
    for (const QUrl& url : urls) paths << url.toLocalFile();
    data->setText(paths.join(QLatin1Char('\n')));
  } else {
    data->setText(texts.join(QLatin1Char('\n')));
  }
  return data;
}

QString ExportField(QString text, bool tsv) {
  if (tsv) {
    // Tab-separated text has no quoting here, so characters that would break a row or column
    // become spaces, one for one: a CR LF pair leaves two.
    for (QChar& c : text) {
      if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        c = QLatin1Char(' ');
      }
    }
    return text;
  }
  // Quotes are added only where a comma, a quote or a line break needs them. The inner quotes are
  // doubled before the outer pair is put on, so 5" disc becomes "5"" disc".
  if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
      text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
  }
  return text;
}

// Builds the whole table as UTF-8 text in memory, titles first. Columns are logical numbers in the
// order wanted, and cell gives the text, so an export can differ from what the model displays.
// Titles and cells both pass through ExportField.
std::string ExportTableText(const QAbstractItemModel& model, const QList<int>& columns, bool tsv,
                            const std::function<QString(int row, int column)>& cell) {
  auto field = [tsv](const QString& text) { return ExportField(text, tsv); };
  const QString separator = tsv ? QStringLiteral("\t") : QStringLiteral(",");
  const char* eol = tsv ? "\n" : "\r\n";
  std::string out;
  auto addLine = [&](const QStringList& cells) {
    out += cells.join(separator).toUtf8().toStdString();
    out += eol;
  };
  QStringList cells;
  for (int c : columns) cells.append(field(model.headerData(c, Qt::Horizontal).toString()));
  addLine(cells);
  const int rows = model.rowCount();
  for (int r = 0; r < rows; ++r) {
    cells.clear();
    for (int c : columns) cells.append(field(cell(r, c)));
    addLine(cells);
  }
  return out;
}

namespace {

// A file dialog's type: its name in the chosen language, its patterns as
// they are (they give the saved file its extension, DialogsQt.h).
QString FileType(const TSearchWindowContext& context, std::string_view name, const char* patterns) {
  // Gives the form Qt expects of a file type, a name followed by its patterns in brackets. The
  // callers join several of them with ";;".
  return FromCatalogText(context.Messages.Text(name)) + QStringLiteral(" (") +
         QLatin1String(patterns) + QLatin1Char(')');
}

}  // namespace

QString AskExportPath(const TSearchWindowContext& context, QWidget* parent, const QString& caption,
                      bool& tsv) {
  const QString path = context.Dialogs.SaveFileName(
      parent, caption, QString(),
      FileType(context, msg::SCsvFiles, "*.csv") + QStringLiteral(";;") +
          FileType(context, msg::STabSeparatedFiles, "*.tsv *.txt"));
  // The suffix of the path decides, not the type picked in the dialog. An empty path, from a
  // cancelled dialog, leaves tsv false, so the caller has to test the path itself.
  const QString suffix = QFileInfo(path).suffix().toLower();
  tsv = suffix == QLatin1String("tsv") || suffix == QLatin1String("txt");
  return path;
}

// Only the last suffix counts, in either case: "Report.HTM" gives Html. Anything unknown, as well
// as no suffix at all, gives Csv.
TResultsExport ResultsExportOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("tsv") || suffix == QLatin1String("txt")) return TResultsExport::Tsv;
  if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
    return TResultsExport::Html;
  }
  if (suffix == QLatin1String("jsonl") || suffix == QLatin1String("json")) {
    return TResultsExport::JsonLines;
  }
  return TResultsExport::Csv;
}

QString AskResultsExportPath(const TSearchWindowContext& context, QWidget* parent,
                             const QString& caption, TResultsExport& kind) {
  const QString path = context.Dialogs.SaveFileName(
      parent, caption, QString(),
      FileType(context, msg::SCsvFiles, "*.csv") + QStringLiteral(";;") +
          FileType(context, msg::STabSeparatedFiles, "*.tsv *.txt") + QStringLiteral(";;") +
          FileType(context, msg::SHtmlReport, "*.html *.htm") + QStringLiteral(";;") +
          FileType(context, msg::SJsonLines, "*.jsonl *.json"));
  // kind is set even when path is empty, so it means something only after the path was checked.
  kind = ResultsExportOf(path);
  return path;
}

void ExportTable(const TSearchWindowContext& context, QWidget* parent, const QString& caption,
                 const QAbstractItemModel& model, const QList<int>& columns,
                 const std::function<QString(int row, int column)>& cell) {
  bool tsv = false;
  const QString path = AskExportPath(context, parent, caption, tsv);
  // An empty path means that the user cancelled, and ends the export without a message.
  if (path.isEmpty()) return;
  try {
    // The text is built inside the try as well, so an exception from the cells is reported like
    // one from writing, and the message of success is not reached.
    WriteFileAtomically(QFile::encodeName(path).toStdString(),
                        ExportTableText(model, columns, tsv, cell));
  } catch (const std::exception& e) {
    context.Dialogs.Error(parent, parent->windowTitle(), FromCatalogText(e.what()));
    return;
  }
  TellFileWritten(context, parent, path);
}

// parent must not be null, because its window title becomes the title of the message.
void TellFileWritten(const TSearchWindowContext& context, QWidget* parent, const QString& path) {
  context.Dialogs.Information(
      parent, parent->windowTitle(),
      FromCatalogText(
          FormatMessageText(context.Messages.Text(msg::SFileWritten), {ToCatalogText(path)})));
}

}  // namespace dorv
