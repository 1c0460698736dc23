/*
 * Answers a view's questions about one folder by reading table rows on demand and turning their
 * stored text into shown text, icons and tooltips. Reload swaps the rows and fixes the row count;
 * the other setters change how the rows look or where extra facts come from. Name and size text go
 * through Caption and SizeText, which check the row range, and PathOf builds the key under which
 * facts, marks and thumbnails are looked up. Fact columns are numbered from mlcFirstFact on, so
 * that value is subtracted before factColumns_ is indexed.
 */
#include "windows/explorer/FolderListModelQt.h"

#include <QIcon>
#include <QMimeData>
#include <algorithm>
#include <charconv>

#include "engine/explorer/kxMediaTree.h"
#include "engine/facts/kxFacts.h"
#include "windows/common/FactsTextQt.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/MediaFactsQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"

namespace dorv {

TFolderListModel::TFolderListModel(TMoxTable& table, TkxImages& images, QObject* parent)
    : QAbstractTableModel(parent), table_(table), images_(images) {
  Titles = {QStringLiteral("Name"), QStringLiteral("File Size"), QStringLiteral("Type"),
            QStringLiteral("Modified")};
}

void TFolderListModel::Reload(const std::function<void()>& change) {
  // The change must run between the two reset calls, so that views drop their old indexes before
  // the rows are replaced. The count is read after it, because it belongs to the new rows.
  beginResetModel();
  change();
  count_ = table_.RowCount();
  endResetModel();
}

void TFolderListModel::Resorted() {
  // This pair makes views read the rows again. No persistent index is moved, so a selection stays
  // on its row number.
  emit layoutAboutToBeChanged();
  emit layoutChanged();
}

void TFolderListModel::SetLargeIcons(bool large) {
  if (large == large_) return;
  large_ = large;
  // The name column alone carries pictures. An empty list is skipped because row -1 has no valid
  // index.
  if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, 0), {Qt::DecorationRole});
}

// Emits no signal; cells use the new source when a view next asks for them.
void TFolderListModel::SetFacts(TMediaFacts* facts, std::string folder) {
  facts_ = facts;
  folder_ = std::move(folder);
}

void TFolderListModel::SetFactColumns(std::vector<const TkxFactKey*> keys) {
  // Compares pointers, not key contents. The keys are not copied and are read again for cells and
  // headers, so they must outlive their use here. A reset is used because the number of columns
  // may change.
  if (keys == factColumns_) return;
  beginResetModel();
  factColumns_ = std::move(keys);
  endResetModel();
}

void TFolderListModel::SetThumbnails(bool shown) {
  if (shown == thumbnails_) return;
  thumbnails_ = shown;
  if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, 0), {Qt::DecorationRole});
}

std::string TFolderListModel::PathOf(int row) const {
  // In folder "Music\Rock" the file "a.mp3" gives "Music\Rock\a.mp3"; with an empty folder the
  // name stands alone.
  return folder_.empty() ? Caption(row) : folder_ + '\\' + Caption(row);
}

int TFolderListModel::rowCount(const QModelIndex& parent) const {
  // The smaller count wins: a table that shrank outside Reload is not read past its end, and one
  // that grew shows no rows the views were not told about.
  return parent.isValid() ? 0 : std::min(count_, table_.RowCount());
}

int TFolderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : mlcFirstFact + int(factColumns_.size());
}

std::string TFolderListModel::Caption(int row) const {
  return row >= 0 && row < rowCount() ? table_.GetFieldText(0, row) : std::string();
}

std::string TFolderListModel::SizeText(int row) const {
  return row >= 0 && row < rowCount() ? table_.GetFieldText(1, row) : std::string();
}

QVariant TFolderListModel::data(const QModelIndex& index, int role) const {
  const int r = index.row();
  if (!index.isValid() || r >= rowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case mlcName:
          return FromCatalogText(Caption(r));
        case mlcSize: {
          std::string size = SizeText(r);
          if (size == "<DIR>") return QStringLiteral("<DIR>");
          // Stays 0 when the text does not begin with a number, since from_chars then leaves it
          // untouched.
          int64_t bytes = 0;
          std::from_chars(size.data(), size.data() + size.size(), bytes);
          return ByteSizeText(bytes);
        }
        case mlcType: {
          QString type;
          int icon = -1;
          // A folder is looked up with an empty name, so one called "a.txt" cannot be typed by its
          // name. The icon lookup below does the same.
          images_.FileTypeInfo(IsFolder(r) ? std::string() : Caption(r), large_, type, icon);
          return type;
        }
        case mlcModified:
          return CatalogDateText(QString::fromStdString(table_.GetFieldText(3, r)));
      }
      // Column 4 reads factColumns_[0]. The first fact with the key's name is shown; a file
      // without one, and every folder, gets an empty cell.
      if (index.column() >= mlcFirstFact && facts_ != nullptr && !IsFolder(r)) {
        const TkxFactKey* key = factColumns_[size_t(index.column() - mlcFirstFact)];
        for (const TkxFact& fact : facts_->FactsOf(PathOf(r))) {
          if (fact.Key == key->Name) return FactValueShown(fact);
        }
      }
      return {};
    case Qt::DecorationRole:
      if (index.column() == mlcName) {
        // Without a thumbnail, the row falls through to its file type icon.
        if (thumbnails_ && facts_ != nullptr && !IsFolder(r)) {
          const QPixmap& picture = facts_->ThumbnailOf(PathOf(r));
          // As an icon: the view scales it into its icon size.
          if (!picture.isNull()) return QIcon(picture);
        }
        QString type;
        int icon = -1;
        images_.FileTypeInfo(IsFolder(r) ? std::string() : Caption(r), large_, type, icon);
        return images_.Icon(icon);
      }
      return {};
    case Qt::ToolTipRole:
      // The icon and list views cut a name longer than their grid.
      if (index.column() == mlcName) {
        QString tip = FromCatalogText(Caption(r));
        if (facts_ != nullptr) {
          // The user's marks: tags as #words, the rating as stars, the note.
          const TkxMarks& marks = facts_->MarksOf(PathOf(r));
          QStringList parts;
          for (const std::string& tag : marks.Tags)
            parts << QLatin1Char('#') + QString::fromStdString(tag);
          // Tags "live" and "demo" with a rating of 3 give the line "#live #demo" followed by
          // three stars. A rating of 0 adds no part, so an unmarked row gets no blank line.
          if (marks.Rating > 0) parts << QString(marks.Rating, QChar(0x2605));
          if (!parts.isEmpty()) tip += QLatin1Char('\n') + parts.join(QLatin1Char(' '));
          if (!marks.Note.empty()) tip += QLatin1Char('\n') + QString::fromStdString(marks.Note);
        }
        return tip;
      }
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == mlcSize) return int(Qt::AlignRight | Qt::AlignVCenter);
      // Facts that are not text align right, as their headers do in headerData. The column test
      // comes first because it guards the index.
      if (index.column() >= mlcFirstFact &&
          factColumns_[size_t(index.column() - mlcFirstFact)]->Type != TkxFactType::Text) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
      }
      return {};
    default:
      return {};
  }
}

bool TFolderListModel::setHeaderData(int section, Qt::Orientation orientation,
                                     const QVariant& value, int role) {
  // Accepts the captions held in Titles; fact columns are refused, as their captions come from
  // FactTitle or the key's label.
  if (orientation != Qt::Horizontal || section < 0 || section >= Titles.size() ||
      (role != Qt::EditRole && role != Qt::DisplayRole))
    return false;
  Titles[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

QVariant TFolderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section >= mlcFirstFact && section < columnCount()) {
    const TkxFactKey& key = *factColumns_[size_t(section - mlcFirstFact)];
    if (role == Qt::DisplayRole) return FactTitle ? FactTitle(key) : QString::fromUtf8(key.Label);
    if (role == Qt::TextAlignmentRole && key.Type != TkxFactType::Text)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  if (orientation != Qt::Horizontal || section < 0 || section >= Titles.size()) return {};
  if (role == Qt::DisplayRole) return Titles[section];
  if (role == Qt::TextAlignmentRole && section == mlcSize) {
    return int(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

// The start row is itself tested first and is clamped into range. An empty text matches that row
// at once.
int TFolderListModel::FindRow(const std::string& text, int start, bool wrap) const {
  const int count = rowCount();
  if (count == 0) return -1;
  const std::string wanted = FastUpperCase(text);
  start = std::clamp(start, 0, count - 1);
  int r = start;
  // With 5 rows, start 3 and wrap on, the order is 3, 4, 0, 1, 2, and the loop ends on coming back
  // to 3. Without wrap it gives up after row 4.
  do {
    if (FastUpperCase(Caption(r)).compare(0, wanted.size(), wanted) == 0) return r;
    ++r;
    if (r >= count) {
      if (!wrap) return -1;
      r = 0;
    }
  } while (r != start);
  return -1;
}

QModelIndexList TFolderListModel::match(const QModelIndex& start, int role, const QVariant& value,
                                        int hits, Qt::MatchFlags flags) const {
  const Qt::MatchFlags kind = flags & Qt::MatchTypeMask;
  // The three kinds accepted here are all answered as a search by beginning, with at most one hit
  // whatever hits asks for. An invalid start index has column -1 and so takes the default search.
  if (role != Qt::DisplayRole || start.column() != mlcName ||
      (kind != Qt::MatchStartsWith && kind != Qt::MatchFixedString && kind != Qt::MatchExactly)) {
    return QAbstractTableModel::match(start, role, value, hits, flags);
  }
  // The typed text is converted to catalog bytes first, because Caption returns the stored bytes.
  int row = FindRow(ToCatalogText(value.toString()), start.row(), flags & Qt::MatchWrap);
  if (row < 0) return {};
  return {index(row, mlcName)};
}

Qt::ItemFlags TFolderListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && DragData) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList TFolderListModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* TFolderListModel::mimeData(const QModelIndexList& indexes) const {
  // A null result makes Qt's views start no drag; otherwise the drag they start takes ownership of
  // the object.
  return DragData ? DragData(indexes) : nullptr;
}

}  // namespace dorv
