#include "windows/forms/CatalogTreeQt.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/store/kxCatalogs.h"
#include "windows/common/NameCollationQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

QTreeWidgetItem* MakeItem(TkxCatalog& node, const QList<QIcon>& images) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, FromCatalogText(node.Name()));
  const int image = node.GetImageIndex();
  if (image >= 0 && image < images.size()) item->setIcon(0, images[image]);
  item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
  node.TreeNode = item;
  return item;
}

void AddChildren(TkxCatalog& folder, QTreeWidgetItem& parent, const QList<QIcon>& images) {
  // The names as the other lists of the windows order them; equal names keep
  // the folder's order (a folder before the catalog of its name).
  const int count = folder.GetItemsCount();
  const QCollator collator = NameCollator();
  std::vector<QCollatorSortKey> keys;
  keys.reserve(size_t(count));
  for (int i = 0; i < count; ++i)
    keys.push_back(collator.sortKey(FromCatalogText(folder.GetItems(i)->Name())));
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
  for (int i : order) {
    TkxCatalog* child = folder.GetItems(i);
    QTreeWidgetItem* item = MakeItem(*child, images);
    parent.addChild(item);
    AddChildren(*child, *item, images);
  }
}

}  // namespace

void BuildCatalogTree(TkxCatFolder& root, QTreeWidget& tree, const QList<QIcon>& images) {
  tree.setUpdatesEnabled(false);
  const QSignalBlocker block(&tree);  // the caller selects afterwards
  try {
    tree.clear();
    QTreeWidgetItem* top = MakeItem(root, images);
    tree.addTopLevelItem(top);
    AddChildren(root, *top, images);
  } catch (...) {
    tree.setUpdatesEnabled(true);
    throw;
  }
  tree.setUpdatesEnabled(true);
}

TkxCatalog* NodeOfItem(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return reinterpret_cast<TkxCatalog*>(item->data(0, kNodeRole).value<quintptr>());
}

TCatalogTreeWidget::TCatalogTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(false);
}

void TCatalogTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TCatalogTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  // Away from any item the drop is taken and does nothing.
  if (!target || (CanDropOn && CanDropOn(target))) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TCatalogTreeWidget::dropEvent(QDropEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  // The view never moves items itself: the tree is reloaded from disk.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (target && CanDropOn && CanDropOn(target) && DropOn) DropOn(target);
}

}  // namespace dorv
