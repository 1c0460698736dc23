/*
 * Fills a tree widget with one item per catalog node, adds a second root for the collections and
 * limits drag and drop to drags that start in the same view. Item and node point at each other, so
 * NodeOfItem is usable only while the nodes behind the items still exist. Collection items carry a
 * name under a data role of their own, and the presence of that role tells them from catalog
 * items. BuildCatalogTree clears the whole widget, the collections' root included, so
 * AddCollectionsRoot has to follow each rebuild.
 */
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
// The collection's name on its item; the root holds an empty one.
constexpr int kCollectionRole = Qt::UserRole + 2;

// Returns an item without a parent; the caller has to hand it to the tree. An image index outside
// the list leaves the item without a picture.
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
  // One sort key per child, computed once, with keys[i] belonging to child i. Sorting moves only
  // the indexes: for the children "Disc 10", "Disc 2" order becomes {1, 0}.
  for (int i = 0; i < count; ++i)
    keys.push_back(collator.sortKey(FromCatalogText(folder.GetItems(i)->Name())));
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
  for (int i : order) {
    TkxCatalog* child = folder.GetItems(i);
    QTreeWidgetItem* item = MakeItem(*child, images);
    // The item joins the tree before its own children are read, so a throw further down leaves no
    // item without an owner.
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
    // A failure keeps the items added so far; only redrawing is restored before the error goes on
    // to the caller.
    tree.setUpdatesEnabled(true);
    throw;
  }
  tree.setUpdatesEnabled(true);
}

TkxCatalog* NodeOfItem(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  // A collection item has nothing under this role; the invalid QVariant converts to 0 and so to
  // null.
  return reinterpret_cast<TkxCatalog*>(item->data(0, kNodeRole).value<quintptr>());
}

QTreeWidgetItem* AddCollectionsRoot(QTreeWidget& tree, const QString& caption,
                                    const QStringList& names, const QIcon& icon) {
  auto* root = new QTreeWidgetItem;
  root->setText(0, caption);
  root->setIcon(0, icon);
  // An empty string is still a valid QVariant, which is what IsCollectionsItem tests for.
  root->setData(0, kCollectionRole, QString());
  // Neither the root nor a collection is dragged, dropped on or renamed here.
  root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  for (const QString& name : names) {
    auto* item = new QTreeWidgetItem(root);
    item->setText(0, name);
    item->setIcon(0, icon);
    item->setData(0, kCollectionRole, name);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  }
  tree.addTopLevelItem(root);
  return root;
}

// The collections' root and a catalog item both give an empty string here; IsCollectionsItem tells
// them apart.
QString CollectionOfItem(const QTreeWidgetItem* item) {
  return item ? item->data(0, kCollectionRole).toString() : QString();
}

bool IsCollectionsItem(const QTreeWidgetItem* item) {
  return item && item->data(0, kCollectionRole).isValid();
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

// Reports IgnoreAction to the drag because Qt's item view removes the dragged rows when a drag
// ends as a move.
void TCatalogTreeWidget::dropEvent(QDropEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  // The view never moves items itself: the tree is reloaded from disk.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // CanDropOn is asked again here, as dragMoveEvent also accepts places without an item.
  if (target && CanDropOn && CanDropOn(target) && DropOn) DropOn(target);
}

}  // namespace dorv
