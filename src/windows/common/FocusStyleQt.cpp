/*
 * Replaces one primitive of the underlying style, the focus rectangle, with a frame of its own;
 * every other element passes through unchanged.
 */
#include "windows/common/FocusStyleQt.h"

#include <QPainter>
#include <QStyleOption>

namespace dorv {

void TFocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
  if (element != PE_FrameFocusRect) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // On a selected row the Highlight colour would vanish into the background, so HighlightedText is
  // used there.
  const bool onSelection = option->state & State_Selected;
  QPen pen(option->palette.color(onSelection ? QPalette::HighlightedText : QPalette::Highlight));
  pen.setWidth(2);
  pen.setJoinStyle(Qt::MiterJoin);
  // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // The pen straddles the path: one pixel in from each edge keeps it whole.
  painter->drawRect(option->rect.adjusted(1, 1, -1, -1));
  painter->restore();
}

}  // namespace dorv
