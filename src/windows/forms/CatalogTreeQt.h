// The catalog tree view of the main window: one item per node of the catalog
// tree, the item's data pointing at its node (and the node's TreeNode at the
// item), dragging a catalog onto a folder, and below the catalogs a second
// root listing the collections by name.
#pragma once

#include <QTreeWidget>
#include <functional>

namespace dorv {

class TkxCatalog;
class TkxCatFolder;

// Empties the view and shows root and every node below it, children in the
// windows' name order (NameCollationQt.h: "Disc 2" before "Disc 10"), each with its name and its
// picture (GetImageIndex into the view's image list, given as icons). Sets every node's TreeNode to
// its item. Redrawing is suspended meanwhile and resumed also when a step fails.
void BuildCatalogTree(TkxCatFolder& root, QTreeWidget& tree, const QList<QIcon>& images);

// The node an item shows; null for a null item.
TkxCatalog* NodeOfItem(const QTreeWidgetItem* item);

// Adds the collections' root after the catalogs' root, captioned caption,
// with one child per name, in the order given; returns the root.
QTreeWidgetItem* AddCollectionsRoot(QTreeWidget& tree, const QString& caption,
                                    const QStringList& names, const QIcon& icon);
// The collection an item shows (its name as stored); empty for any other item.
QString CollectionOfItem(const QTreeWidgetItem* item);
// Whether an item is the collections' root or one of its children.
bool IsCollectionsItem(const QTreeWidgetItem* item);

class TCatalogTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TCatalogTreeWidget(QWidget* parent = nullptr);

  // Asked while a drag from this view is over an item: accept a drop there?
  std::function<bool(QTreeWidgetItem* target)> CanDropOn;
  // A drop on an item that CanDropOn accepted.
  std::function<void(QTreeWidgetItem* target)> DropOn;
  // Whether a name is being edited in place.
  bool Editing() const { return state() == EditingState; }
  // The box the item's name is being edited in; null when none.
  QWidget* NameEditor(QTreeWidgetItem* item) const { return indexWidget(indexFromItem(item)); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace dorv
