/*
 * Draws a label and its value on one line and reports the width both need. The owner sets Label
 * and Text, which are plain members, and then has to call TextsChanged for the layout and the
 * picture to follow.
 */
#include "windows/search/DrawnStatusPanel.h"

#include <QPainter>
#include <algorithm>

namespace dorv {

void TDrawnStatusPanel::TextsChanged() {
  updateGeometry();
  update();
}

QSize TDrawnStatusPanel::sizeHint() const {
  // The value is measured in bold because paintEvent draws it so. A label of 40 and a value of 60
  // pixels ask for 124, unless minimumWidth() is larger.
  QFont bold = font();
  bold.setBold(true);
  const int wanted =
      fontMetrics().horizontalAdvance(Label) + QFontMetrics(bold).horizontalAdvance(Text) + 24;
  return {std::max(wanted, minimumWidth()), fontMetrics().height() + 4};
}

void TDrawnStatusPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont regular = font();
  regular.setBold(false);
  p.setFont(regular);
  p.setPen(Qt::black);
  QRect r = rect().adjusted(2, 1, -5, 0);
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, Label);
  QFont bold = regular;
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(QColor(0, 0, 200));
  // Right-aligned, but never over the label: a narrow panel elides.
  QRect value = r.adjusted(QFontMetrics(regular).horizontalAdvance(Label), 0, 0, 0);
  p.drawText(value, Qt::AlignRight | Qt::AlignVCenter,
             QFontMetrics(bold).elidedText(Text, Qt::ElideRight, value.width()));
}

}  // namespace dorv
