// The explorer's folder tree as a Qt item model: one column, one item per
// node of a TkxMediaTree made so far. The tree grows as nodes expand (the
// view's expanded signal runs ExpandFolderNode through Expand), and the model
// follows it as the tree's observer.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>

#include "engine/explorer/kxMediaTree.h"

namespace dorv {

class TMediaTreeModel final : public QAbstractItemModel, public IkxMediaTreeObserver {
  Q_OBJECT

 public:
  // icon gives the picture of a tree image index. tree must outlive the model.
  TMediaTreeModel(TkxMediaTree& tree, std::function<QIcon(int imageIndex)> icon,
                  QObject* parent = nullptr);
  ~TMediaTreeModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  TkxFolderNode* Node(const QModelIndex& index) const;
  QModelIndex IndexOf(const TkxFolderNode* node) const;
  // ExpandFolderNode of the index's node.
  void Expand(const QModelIndex& index);

  // IkxMediaTreeObserver
  void BeginResetTree() override { beginResetModel(); }
  void EndResetTree() override { endResetModel(); }
  void BeginAddChildren(TkxFolderNode& parent, int first, int count) override;
  void EndAddChildren() override { endInsertRows(); }

 private:
  TkxMediaTree& tree_;
  std::function<QIcon(int)> icon_;
};

}  // namespace dorv
