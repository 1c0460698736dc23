/*
 * Presents the medias of one node as table rows and sorts them without touching the node. Rows and
 * media indexes are linked by one permutation, which is empty while the list is unsorted; cell
 * texts, pictures and captions go through it to fetch the media from the node when asked. SetNode
 * and sort both rebuild the permutation, the first inside a model reset, the second inside a
 * layout change that carries the view's persistent indexes along. Node, count and sort column must
 * be set before the rebuild, because it reads the medias through the same lookup as the cells.
 */
#include "windows/forms/MediaListModelQt.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/NameCollationQt.h"
#include "windows/common/TextQt.h"
#include "windows/controls/ImageList.h"

namespace dorv {

TMediaListModel::TMediaListModel(const TImageList& images, QObject* parent)
    : QAbstractTableModel(parent),
      images_(images),
      headers_{QStringLiteral("Media Name"), QStringLiteral("Media Type"), QStringLiteral("Size"),
               QStringLiteral("Media Contents")} {}

// The sort column and direction are left alone, so the new node comes up sorted like the last one.
// A negative count is taken as 0.
void TMediaListModel::SetNode(TkxCatalog* node, int count) {
  beginResetModel();
  node_ = node;
  isFolder_ = dynamic_cast<TkxCatFolder*>(node) != nullptr;
  count_ = node ? std::max(count, 0) : 0;
  BuildOrder();
  endResetModel();
}

int TMediaListModel::MediaIndexOfRow(int row) const {
  if (row < 0 || row >= count_) return -1;
  return order_.empty() ? row : order_[size_t(row)];
}

// The inverse of MediaIndexOfRow, found by a linear search. With order_ {2, 0, 1}, row 0 shows
// media 2 and media 0 is in row 1.
int TMediaListModel::RowOfMediaIndex(int index) const {
  if (index < 0 || index >= count_) return -1;
  if (order_.empty()) return index;
  return int(std::find(order_.begin(), order_.end(), index) - order_.begin());
}

void TMediaListModel::sort(int column, Qt::SortOrder order) {
  // Negative columns pass on purpose: BuildOrder then leaves order_ empty, which is the node's own
  // order.
  if (column >= kColumnCount) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> indexes;
  indexes.reserve(size_t(before.size()));
  // Persistent indexes, such as the view's selection, are noted as media indexes while the old
  // order still holds. After BuildOrder the old rows could no longer be traced to their medias.
  for (const QModelIndex& i : before) indexes.push_back(MediaIndexOfRow(i.row()));
  sortColumn_ = column;
  sortOrder_ = order;
  BuildOrder();
  QModelIndexList after;
  after.reserve(before.size());
  // Each index moves to the row its media has now. If row 0 showed media 2 and the new order is
  // {0, 1, 2}, it becomes row 2 in the same column.
  for (int k = 0; k < before.size(); ++k)
    after.append(index(RowOfMediaIndex(indexes[size_t(k)]), before[k].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TMediaListModel::BuildOrder() {
  order_.clear();
  if (sortColumn_ < 0 || count_ == 0) return;
  // While order_ is empty, row i is media i.
  std::vector<int> order(static_cast<size_t>(count_));
  std::iota(order.begin(), order.end(), 0);
  // Ties keep the node's order, whichever way the column runs.
  auto sortBy = [&](auto less) {
    // Descending swaps the arguments instead of negating the result. Negation would put two equal
    // medias each before the other, which std::stable_sort does not permit.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return sortOrder_ == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
  };
  if (sortColumn_ == 2) {
    // A media that cannot be read keeps -1 and so sorts below one of 0 bytes.
    std::vector<int64_t> sizes(size_t(count_), -1);
    for (int i = 0; i < count_; ++i)
      if (TkxMedia* media = MediaAt(i)) sizes[size_t(i)] = media->Size;
    sortBy([&](int a, int b) { return sizes[size_t(a)] < sizes[size_t(b)]; });
  } else {
    const QCollator collator = NameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(count_));
    // A key is added also for a media that cannot be read, made from an empty text, so that
    // keys[i] stays the key of media i.
    for (int i = 0; i < count_; ++i) {
      QString text;
      if (TkxMedia* media = MediaAt(i)) {
        if (sortColumn_ == 0) text = Caption(i);
        if (sortColumn_ == 1) text = TypeName(*media);
        if (sortColumn_ == 3) text = FromCatalogText(media->Comments);
      }
      keys.push_back(collator.sortKey(text));
    }
    sortBy([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
  }
  // Stored only after the reading and sorting are done, since MediaAt would otherwise translate
  // the indexes through it.
  order_ = std::move(order);
}

TkxMedia* TMediaListModel::MediaAt(int row) const {
  const int index = MediaIndexOfRow(row);
  if (!node_ || index < 0) return nullptr;
  try {
    return node_->GetMedia(index);
  } catch (const std::exception&) {
    // A table that went missing or cannot be read since the list was filled
    // shows an empty row; the next command that needs the media reports it.
    return nullptr;
  }
}

// The names are one text parted by "|" and indexed by media type: with "A|B|C", type 1 gives "B".
// A type past the end, or one without a built-in name, gets what GetMediaTypeName returns.
QString TMediaListModel::TypeName(const TkxMedia& media) const {
  const QStringList names = MessageText(Messages, msg::SMediaTypeNames).split(QLatin1Char('|'));
  if (media.MediaType < names.size() && !media.GetMediaTypeName().empty())
    return names[media.MediaType];
  return FromCatalogText(media.GetMediaTypeName());
}

QString TMediaListModel::Caption(int row) const {
  TkxMedia* media = MediaAt(row);
  if (!media) return {};
  QString caption = FromCatalogText(media->Name);
  // Below a folder, rows can come from several catalogs, so the catalog's name goes in front.
  if (isFolder_)
    caption = FromCatalogText(media->Catalog->Name()) + QStringLiteral(" - ") + caption;
  return caption;
}

// A table's cells have no children, so a valid parent has no rows.
int TMediaListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

int TMediaListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

// Nothing is cached here: each request for a text or the picture fetches the media again through
// MediaAt. A row whose media cannot be read gives empty values.
QVariant TMediaListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_ || index.column() >= kColumnCount) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      if (index.column() == 0) return Caption(index.row());
      TkxMedia* media = MediaAt(index.row());
      if (!media) return {};
      if (index.column() == 1) return TypeName(*media);
      if (index.column() == 2) return ByteSizeText(media->Size);
      return FromCatalogText(media->Comments);
    }
    case Qt::DecorationRole: {
      if (index.column() != 0) return {};
      TkxMedia* media = MediaAt(index.row());
      if (!media) return {};
      return images_.Icon(media->MediaType);
    }
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                 : QVariant(Qt::AlignCenter);
    default:
      return {};
  }
}

QVariant TMediaListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return headers_[section];
  if (role == Qt::TextAlignmentRole)
    return section == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
  return {};
}

// Takes the display role as well as the edit role and keeps a single text per column, which
// headerData returns for the display role only.
bool TMediaListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount ||
      (role != Qt::EditRole && role != Qt::DisplayRole))
    return false;
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags TMediaListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace dorv
