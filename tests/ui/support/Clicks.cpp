/*
 * Sends a real mouse click to a row; ClickItem turns its item into an index and hands over to
 * ClickIndex. A failed QVERIFY returns only from the helper, so the calling test runs on.
 */
#include "Clicks.h"

#include <QAbstractItemView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace dorv::test {

void ClickIndex(QAbstractItemView& view, const QModelIndex& index, Qt::KeyboardModifiers modifiers,
                Qt::MouseButton button) {
  QWidget* window = view.window();
  if (!window->isVisible()) {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  // A row under a collapsed parent has no rectangle, so the parents open before scrolling.
  if (auto* tree = qobject_cast<QTreeView*>(&view))
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree->expand(p);
  view.scrollTo(index);
  // Read after scrolling, since the rectangle is in viewport coordinates; the click goes to the
  // viewport for the same reason.
  const QRect rect = view.visualRect(index);
  QVERIFY2(rect.isValid() && view.viewport()->rect().contains(rect.center()),
           "the row is not on screen");
  QTest::mouseClick(view.viewport(), button, modifiers, rect.center());
}

void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers,
               Qt::MouseButton button) {
  QVERIFY(item != nullptr);
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  ClickIndex(tree, tree.indexFromItem(item), modifiers, button);
}

}  // namespace dorv::test
