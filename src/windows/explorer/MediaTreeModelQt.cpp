/*
 * Presents the folder tree to Qt views as a one-column model whose single top row is the root
 * node. Indexes carry the node pointer itself, so Node and IndexOf convert between the two without
 * a search. The model registers as the tree's observer, and Expand asks the tree to open a node
 * while BeginAddChildren announces new rows to the views.
 */
#include "windows/explorer/MediaTreeModelQt.h"

#include "windows/common/TextQt.h"

namespace dorv {

TMediaTreeModel::TMediaTreeModel(TkxMediaTree& tree, std::function<QIcon(int)> icon,
                                 QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), icon_(std::move(icon)) {
  tree_.SetObserver(this);
}

// Unregisters from the tree, which must therefore still exist when the model is destroyed.
TMediaTreeModel::~TMediaTreeModel() { tree_.SetObserver(nullptr); }

TkxFolderNode* TMediaTreeModel::Node(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TkxFolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TMediaTreeModel::IndexOf(const TkxFolderNode* node) const {
  // A null node maps to the invalid index, which Qt takes as the invisible parent of the root.
  if (!node) return {};
  return createIndex(node->Row(), 0, const_cast<TkxFolderNode*>(node));
}

QModelIndex TMediaTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    return row == 0 && tree_.Root() ? createIndex(0, 0, tree_.Root()) : QModelIndex();
  }
  TkxFolderNode* node = Node(parent);
  if (!node || row >= node->ChildCount()) return {};
  return createIndex(row, 0, node->Child(row));
}

QModelIndex TMediaTreeModel::parent(const QModelIndex& child) const {
  TkxFolderNode* node = Node(child);
  if (!node || !node->Parent()) return {};
  return IndexOf(node->Parent());
}

int TMediaTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return tree_.Root() ? 1 : 0;
  if (parent.column() != 0) return 0;
  TkxFolderNode* node = Node(parent);
  return node ? node->ChildCount() : 0;
}

int TMediaTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TMediaTreeModel::data(const QModelIndex& index, int role) const {
  TkxFolderNode* node = Node(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
      return FromCatalogText(node->Text());
    case Qt::DecorationRole:
      return icon_ ? icon_(tree_.NodeImage(*node)) : QIcon();
    default:
      return {};
  }
}

void TMediaTreeModel::Expand(const QModelIndex& index) {
  if (TkxFolderNode* node = Node(index)) tree_.ExpandFolderNode(*node);
}

void TMediaTreeModel::BeginAddChildren(TkxFolderNode& parent, int first, int count) {
  // Qt wants an inclusive last row: first 3 and count 2 announce rows 3 to 4. So count must be at
  // least 1, and the call must come before the children are added.
  beginInsertRows(IndexOf(&parent), first, first + count - 1);
}

}  // namespace dorv
