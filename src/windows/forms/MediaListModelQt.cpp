#include "forms/MediaListModelQt.h"

#include "common/LocaleNumbersQt.h"
#include "common/TextQt.h"
#include "controls/ImageList.h"
#include "kxEngine/kxCatalogs.h"

namespace dorv {

TMediaListModel::TMediaListModel(const TImageList& images, QObject* parent)
    : QAbstractTableModel(parent),
      images_(images),
      headers_{QStringLiteral("Media Name"), QStringLiteral("Media Type"), QStringLiteral("Size"),
               QStringLiteral("Media Contents")} {}

void TMediaListModel::SetNode(TkxCatalog* node, int count) {
  beginResetModel();
  node_ = node;
  isFolder_ = dynamic_cast<TkxCatFolder*>(node) != nullptr;
  count_ = node ? std::max(count, 0) : 0;
  endResetModel();
}

TkxMedia* TMediaListModel::MediaAt(int row) const {
  if (!node_ || row < 0 || row >= count_) return nullptr;
  try {
    return node_->GetMedia(row);
  } catch (const std::exception&) {
    // A table that went missing or cannot be read since the list was filled
    // shows an empty row; the next command that needs the media reports it.
    return nullptr;
  }
}

QString TMediaListModel::Caption(int row) const {
  TkxMedia* media = MediaAt(row);
  if (!media) return {};
  QString caption = FromCatalogText(media->Name);
  if (isFolder_)
    caption = FromCatalogText(media->Catalog->Name()) + QStringLiteral(" - ") + caption;
  return caption;
}

int TMediaListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

int TMediaListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TMediaListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_ || index.column() >= kColumnCount) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      if (index.column() == 0) return Caption(index.row());
      TkxMedia* media = MediaAt(index.row());
      if (!media) return {};
      if (index.column() == 1) return FromCatalogText(media->GetMediaTypeName());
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
