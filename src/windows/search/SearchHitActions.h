// What the search window and the duplicates window do with a row that stands
// for a catalogued entry: find its catalog and media, show it in the media
// explorer, open the real file on a mounted volume, and write the rows as
// CSV or tab-separated text.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QMimeData;
class QWidget;

namespace dorv {

class IMediaLocator;
class TkxCatalog;
class TkxMedia;
struct TSearchWindowContext;

// One entry as a result line names it (kxCatalogSearch.h).
struct TSearchHit {
  std::string Catalog;  // below the catalogs root ("Work\Backups")
  std::string Media;
  std::string Folder;  // with a trailing '\', empty at the media's root
  std::string Name;
  bool IsFolder = false;
};

// The catalog and media of a hit among node's catalogs; false when either is
// gone (an error reading the media table reaches the error box).
bool FindSearchHit(const TSearchWindowContext& context, QWidget* parent, TkxCatalog& node,
                   const TSearchHit& hit, TkxCatalog*& catalog, TkxMedia*& media);

// Opens the media explorer on media at folder (relative, '\'-separated).
// name: the entry of folder to select there (none: the first row).
void ExploreMediaFolder(const TSearchWindowContext& context, QWidget* parent, TkxMedia& media,
                        const std::string& folder, const std::string& name = {});

// What a drag of hits carries (none is asked for: a drag cannot wait): the
// real files as text/uri-list when the media of every hit is mounted and each
// is found on it, else the hits as "Media:\Folder\Name" lines of text. The
// hits' catalogs are found among node's; null for no hit.
QMimeData* HitsDragData(const TSearchWindowContext& context, IMediaLocator& locator,
                        QWidget* parent, TkxCatalog& node, const std::vector<TSearchHit>& hits);

// Asks for the media until it is mounted (or the user gives up), then opens
// the entry with the desktop, or tells that it is no longer there. Errors
// reach the error box titled title.
void OpenSearchHit(const TSearchWindowContext& context, IMediaLocator& locator, QWidget* parent,
                   const QString& title, TkxCatalog& catalog, TkxMedia& media,
                   const TSearchHit& hit);

// One field of a CSV file (RFC 4180: quoted, with its quotes doubled, when
// it holds a comma, a quote or a line break) or of tab-separated text, which
// has no quoting (tabs and line breaks become blanks).
QString ExportField(QString text, bool tsv);

// The rows of model as CSV (RFC 4180: CR LF, fields with a comma, quote or
// line break quoted) or tab-separated text (LF; tabs and line breaks in a
// field become blanks): a header of the columns' titles, then cell(row,
// column) of every row.
std::string ExportTableText(const QAbstractItemModel& model, const QList<int>& columns, bool tsv,
                            const std::function<QString(int row, int column)>& cell);

// Asks for the file to export to; empty when the user gave none. tsv tells
// whether its extension (".tsv", ".txt") asks for tab-separated text.
QString AskExportPath(const TSearchWindowContext& context, QWidget* parent, const QString& caption,
                      bool& tsv);

// What a file name's extension asks an export of search results for: CSV, tab-separated
// text (".tsv", ".txt"), an HTML report (".html", ".htm") or JSON Lines (".jsonl", ".json").
enum class TResultsExport { Csv, Tsv, Html, JsonLines };
TResultsExport ResultsExportOf(const QString& path);
// AskExportPath offering the HTML report and JSON Lines too.
QString AskResultsExportPath(const TSearchWindowContext& context, QWidget* parent,
                             const QString& caption, TResultsExport& kind);

// Tells the user where a written file went.
void TellFileWritten(const TSearchWindowContext& context, QWidget* parent, const QString& path);

// Asks for a file name (".csv", or ".tsv"/".txt" for tab-separated text) and
// writes ExportTableText there in one piece, then says where; errors reach the error
// box.
void ExportTable(const TSearchWindowContext& context, QWidget* parent, const QString& caption,
                 const QAbstractItemModel& model, const QList<int>& columns,
                 const std::function<QString(int row, int column)>& cell);

}  // namespace dorv
