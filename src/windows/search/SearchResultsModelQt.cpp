/*
 * Feeds views from a table over shared result lines, and lets a sort or an export read those lines
 * on another thread. SetLines puts a new unsorted table over the lines, and data asks it for a
 * cell's text on demand. StartSort and Snapshot build tables of their own with a copy of the type
 * names, so a worker does not touch the ones the window goes on using. Type names are looked up
 * through images_ and cached by extension; for a sort by type, CacheTypeNames has to run before
 * StartSort takes its copy.
 */
#include "windows/search/SearchResultsModelQt.h"

#include <QIcon>
#include <QMimeData>
#include <unordered_set>

#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxTextOrder.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/NameCollationQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"

namespace dorv {

namespace {

// An extension is empty or starts with '.', so this key cannot meet one.
const QString kFolderKey = QStringLiteral("/");

QString TypeKey(std::string_view name, bool folder) {
  if (folder) return kFolderKey;
  return QString::fromLatin1(ExtractFileExt(name));  // bytes kept apart, case kept
}

// Fails on empty text and on anything but digits, such as a sign or a blank. A failure may leave
// the digits read so far in value ("12x" leaves 12), which is why DisplayText sets its result back
// to 0.
bool ReadSize(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

TSearchResultsModel::TSearchResultsModel(TkxImages& images, QObject* parent)
    : QAbstractTableModel(parent),
      images_(images),
      typeNames_(std::make_shared<QHash<QString, std::string>>()) {
  headers_ = {QStringLiteral("Name"),     QStringLiteral("Size"), QStringLiteral("Type"),
              QStringLiteral("In Media"), QStringLiteral("Path"), QStringLiteral("Modified"),
              QStringLiteral("Catalog")};
  table_ = MakeTable(typeNames_);
}

TSearchResultsModel::~TSearchResultsModel() = default;

// The callback holds a share of typeNames, so the hash lives as long as the table that reads it,
// whatever the model does with its own pointer.
std::unique_ptr<TMoxTable> TSearchResultsModel::MakeTable(
    std::shared_ptr<const QHash<QString, std::string>> typeNames) const {
  auto table = std::make_unique<TMoxTable>();
  // The type of a row: its name's extension looked up in the cache that the
  // window's thread filled (CacheTypeNames), so this may run anywhere.
  SetupResultTable(*table, [typeNames](TMoxField&, int row, TMoxTable& t, std::string& text) {
    // The row is a position in the current sort order and has to be turned into a line first. The
    // field numbers below count the fields of a stored line, not the model's columns.
    size_t line = t.LineOfRow(row);
    bool folder = t.FieldOfLine(line, 3) == kFolderSize;
    auto it = typeNames->constFind(TypeKey(t.FieldOfLine(line, 1), folder));
    // An extension that is not in the hash leaves text as it was, so a sort by type is right only
    // when the names were cached before.
    if (it != typeNames->constEnd()) text = *it;
  });
  table->Fields()[0].Ranking = CollatedNameRanking();
  return table;
}

// The table gets a bare pointer, and lines_ is what keeps the lines alive for it. The new table
// also drops the sort of the old one.
void TSearchResultsModel::SetLines(std::shared_ptr<const TMoxLines> lines) {
  beginResetModel();
  lines_ = std::move(lines);
  table_ = MakeTable(typeNames_);
  table_->SetLines(lines_.get());
  endResetModel();
}

void TSearchResultsModel::SetHeaders(const QStringList& headers) {
  headers_ = headers;
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void TSearchResultsModel::SetLargeIcons(bool large) {
  if (large_ == large) return;
  large_ = large;
  // Only the icons of the name column depend on large_; those of the path column are always asked
  // for small.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

// Returns a reference into the hash, which the next insertion may invalidate: use or copy it
// before asking for another name.
DORV_RESTRICT_FALSE_POSITIVE_BEGIN
const std::string& TSearchResultsModel::TypeNameOf(std::string_view name, bool folder) const {
  QString key = TypeKey(name, folder);
  auto it = typeNames_->constFind(key);
  if (it != typeNames_->constEnd()) return *it;
  QString typeName;
  int icon = -1;
  // The icon source wants a file name, so the extension gets a made-up stem (".jpg" is asked for
  // as "x.jpg"); an empty name stands for a folder.
  images_.FileTypeInfo(folder ? std::string() : "x" + key.toLatin1().toStdString(), false, typeName,
                       icon);
  // A worker may hold the current hash: change a copy of it.
  if (typeNames_.use_count() > 1) {
    // The window's own table shares the hash too, from MakeTable. The first new name after
    // SetLines therefore makes one copy, and later names go straight into it. The table keeps the
    // older hash, so DisplayText takes type names from here and not from the table.
    typeNames_ = std::make_shared<QHash<QString, std::string>>(*typeNames_);
  }
  return *typeNames_->insert(key, typeName.toStdString());
}
DORV_RESTRICT_FALSE_POSITIVE_END

std::vector<std::string> TSearchResultsModel::TypeKeysOf(const TMoxLines& lines) {
  // Most results share a handful of extensions: views into the lines, kept once.
  std::unordered_set<std::string_view> keys;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    TkxResultFields fields;
    const int count = SplitResultLine(line, fields);
    // A line of fewer than two fields has no name to take an extension from. One with two or three
    // is counted as a file, since the folder test needs four.
    if (count < 2) continue;
    if (count >= 4 && fields.IsFolder()) {
      keys.insert("/");
      continue;
    }
    std::string_view name = fields.Name;
    // Looking for separators as well keeps a dot in a folder part from counting: "a.b\c" stops at
    // the backslash and gives the empty key, while "a.tar.gz" gives ".gz". The result has to match
    // what TypeKey cuts off, or the cached names would not be found.
    size_t dot = name.find_last_of(".\\/");
    keys.insert(dot == std::string_view::npos || name[dot] != '.' ? std::string_view()
                                                                  : name.substr(dot));
  }
  // Copied into strings of their own, because the views are good only while the lines exist.
  return std::vector<std::string>(keys.begin(), keys.end());
}

// Belongs on the window's thread, as it changes typeNames_. Keys already named are passed over, so
// repeating a call costs only the lookups.
void TSearchResultsModel::CacheTypeNames(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (key == "/") {
      TypeNameOf(std::string_view(), true);
    } else if (!typeNames_->contains(QString::fromLatin1(key))) {
      // "x.jpg" goes through TypeKey and comes back as ".jpg", the very key tested above; the
      // empty key becomes "x", a name without extension.
      TypeNameOf("x" + key, false);
    }
  }
}

// Null means that there is nothing left to run: no rows, a column out of range, or a reversal
// already done here.
std::unique_ptr<TSearchResultsModel::TSortJob> TSearchResultsModel::StartSort(int column) {
  if (rowCount() == 0 || column < 0 || column >= kColumnCount) return nullptr;
  if (column == table_->SortField()) {
    table_->SortBy(column);  // only reverses the direction
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    return nullptr;
  }
  auto job = std::make_unique<TSortJob>();
  job->Lines = lines_;
  job->Column = column;
  // A snapshot the worker alone reads; the window keeps adding to its own.
  job->Table = MakeTable(std::make_shared<const QHash<QString, std::string>>(*typeNames_));
  // Carries the present direction over, so that another column is sorted the way the list is
  // sorted now.
  job->Table->SetIndexOrder(table_->IndexOrder());
  // The table holds a bare pointer; job->Lines keeps the lines alive even when the window attaches
  // others before the sort ends.
  job->Table->SetLines(lines_.get());
  return job;
}

// Touches nothing but the job, so the model may go on answering views while this runs.
void TSearchResultsModel::RunSort(TSortJob& job) { job.Table->SortBy(job.Column); }

void TSearchResultsModel::FinishSort(TSortJob& job) {
  // The job still owns its lines, so their address cannot have been reused and comparing pointers
  // tells for certain whether they are the current ones. A job whose table was already taken is
  // ignored.
  if (!job.Table || job.Lines != lines_) return;
  emit layoutAboutToBeChanged();
  table_ = std::move(job.Table);
  emit layoutChanged();
}

std::unique_ptr<TSearchResultsModel::TRowsSnapshot> TSearchResultsModel::Snapshot() const {
  auto snapshot = std::make_unique<TRowsSnapshot>();
  snapshot->Lines = lines_;
  const int rows = rowCount();
  snapshot->Order.reserve(size_t(rows));
  for (int r = 0; r < rows; ++r) snapshot->Order.push_back(table_->LineOfRow(r));
  snapshot->Table = MakeTable(std::make_shared<const QHash<QString, std::string>>(*typeNames_));
  if (lines_) snapshot->Table->SetLines(lines_.get());
  return snapshot;
}

std::string TSearchResultsModel::NameAt(int row) const { return table_->GetFieldText(cName, row); }
std::string TSearchResultsModel::SizeTextAt(int row) const {
  return table_->GetFieldText(cSize, row);
}
std::string TSearchResultsModel::MediaAt(int row) const {
  return table_->GetFieldText(cMedia, row);
}
bool TSearchResultsModel::IsGoneAt(int row) const { return SizeTextAt(row) == kGoneSize; }

std::string TSearchResultsModel::PathAt(int row) const { return table_->GetFieldText(cPath, row); }
std::string TSearchResultsModel::CatalogAt(int row) const {
  return table_->GetFieldText(cCatalog, row);
}

QString TSearchResultsModel::DisplayText(int row, int column) const {
  switch (column) {
    case cSize: {
      std::string size = SizeTextAt(row);
      if (size == "<DIR>") return QStringLiteral("<DIR>");
      if (size == kGoneSize)
        return QString::fromUtf8(kGoneSize.data(), qsizetype(kGoneSize.size()));
      int64_t bytes = 0;
      // A size that cannot be read is shown as zero bytes.
      if (!ReadSize(size, bytes)) bytes = 0;
      return ByteSizeText(bytes);
    }
    case cType: {
      bool folder = IsFolderAt(row);
      // Names an extension on first sight, so the column is filled even if CacheTypeNames never
      // ran.
      return QString::fromStdString(TypeNameOf(folder ? std::string() : NameAt(row), folder));
    }
    case cModified:
      return CatalogDateText(FromCatalogText(table_->GetFieldText(column, row)));
    default:
      return FromCatalogText(table_->GetFieldText(column, row));
  }
}

int TSearchResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_->RowCount();
}

int TSearchResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TSearchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) {
    return {};
  }
  const int row = index.row(), column = index.column();
  switch (role) {
    case Qt::ToolTipRole:
      if (column == cName && NameTip) {
        // An empty tip falls through to the plain text, so each cell still has a tooltip.
        QString tip = NameTip(row);
        if (!tip.isEmpty()) return tip;
      }
      return DisplayText(row, column);
    case Qt::DisplayRole:
      return DisplayText(row, column);
    case Qt::DecorationRole: {
      QString typeName;
      int icon = -1;
      if (column == cName) {
        bool folder = IsFolderAt(row);
        // Only the icon is wanted here; typeName is filled because the call returns both.
        images_.FileTypeInfo(folder ? std::string() : NameAt(row), large_, typeName, icon);
        return images_.Icon(icon);
      }
      if (column == cPath) {
        std::string path = PathAt(row);
        std::string upper = UpperCaseAscii(path);
        // The upper-case copy serves the test alone; the icon is asked for with the name as
        // stored.
        if (upper.find(".ZIP") != std::string::npos || upper.find(".RAR") != std::string::npos) {
          // "Data\Old.zip\" has to lose its last backslash, or ExtractFileName would find nothing
          // behind it instead of "Old.zip".
          if (!path.empty() && path.back() == '\\') path.pop_back();
          images_.FileTypeInfo(ExtractFileName(path), false, typeName, icon);
        } else {
          images_.FileTypeInfo(std::string(), false, typeName, icon);
        }
        return images_.Icon(icon);
      }
      return {};
    }
    case Qt::TextAlignmentRole:
      if (column == cSize) return int(Qt::AlignRight | Qt::AlignVCenter);
      if (column == cMedia) return int(Qt::AlignCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

// Takes the edit and display roles alike and pads a list that is too short with empty captions, so
// that section can be assigned.
bool TSearchResultsModel::setHeaderData(int section, Qt::Orientation orientation,
                                        const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount ||
      (role != Qt::EditRole && role != Qt::DisplayRole))
    return false;
  while (headers_.size() <= section) headers_.append(QString());
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

QVariant TSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  // value gives an empty string when SetHeaders was handed fewer captions than there are columns.
  if (role == Qt::DisplayRole) return headers_.value(section);
  if (role == Qt::TextAlignmentRole) {
    if (section == cSize) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (section == cMedia) return int(Qt::AlignCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags TSearchResultsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && DragData) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList TSearchResultsModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* TSearchResultsModel::mimeData(const QModelIndexList& indexes) const {
  // Qt starts no drag when it gets null.
  return DragData ? DragData(indexes) : nullptr;
}

}  // namespace dorv
