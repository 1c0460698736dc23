// The main window's media list: the medias of one tree node (a catalog, or
// every catalog below a folder), one row per media, built when a row is asked
// for. The model holds no media data: a row reads its media from the node
// (TkxCatalog::GetMedia), which reads one record the first time.
//
// Columns: 0 media name (for a folder "Catalog - Media"), 1 media type name,
// 2 size text, 3 comments. The row's picture is its media type's.
//
// Rows come in the node's media order until the list is sorted by a column
// (texts in the windows' name order, NameCollationQt.h, so "Disc 2" comes
// before "Disc 10"; sizes by their byte count); that sort is kept for the
// next node shown. A row's media index in the node is MediaIndexOfRow.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace dorv {

class TkxCatalog;
class TkxMedia;
class TkxMessages;
class TImageList;

class TMediaListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum { kColumnCount = 4 };
  // images: the 24 x 24 media type pictures; must outlive the model.
  explicit TMediaListModel(const TImageList& images, QObject* parent = nullptr);

  // Shows count rows of node (count = node.GetMediaCount(), which the caller
  // has). A null node empties the list. The node must stay valid until the
  // next call: after a reload of the tree, call again.
  void SetNode(TkxCatalog* node, int count);
  TkxCatalog* Node() const { return node_; }
  // The media of a row; null for a row outside the list or one that cannot
  // be read.
  TkxMedia* MediaAt(int row) const;
  // The row's caption as the first column shows it.
  QString Caption(int row) const;
  // The node's media index shown in a row, and the row showing a media
  // index; -1 outside the list.
  int MediaIndexOfRow(int row) const;
  int RowOfMediaIndex(int index) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A column of -1 goes back to the node's media order. Reads every media.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // The media type's name in the chosen language (SMediaTypeNames of
  // Messages, English when null or when the language lacks it).
  QString TypeName(const TkxMedia& media) const;
  const TkxMessages* Messages = nullptr;

 private:
  // The media index of each row after sorting by sortColumn_.
  void BuildOrder();

  const TImageList& images_;
  TkxCatalog* node_ = nullptr;
  bool isFolder_ = false;
  int count_ = 0;
  QStringList headers_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::vector<int> order_;  // row -> media index; empty while unsorted
};

}  // namespace dorv
