// Selecting as a user does: a click on the row's visual rectangle, so that
// the press, the current item and the selection arrive in the order a real
// mouse makes them.
#pragma once

#include <QModelIndex>
#include <Qt>

class QAbstractItemView;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorv::test {

// Shows the view's window when it is not shown yet (a dialog still to be
// run), opens the parents, scrolls the row into view and clicks its centre.
void ClickIndex(QAbstractItemView& view, const QModelIndex& index,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                Qt::MouseButton button = Qt::LeftButton);
void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton);

}  // namespace dorv::test
