/*
 * Measures the names in the given font and derives one cell size for the whole view.
 */
#include "windows/common/IconGridQt.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <algorithm>

namespace dorv {

QSize IconGridSize(const QAbstractItemModel& model, const QFont& font, bool largeIcons,
                   int iconSize) {
  const QFontMetrics metrics(font);
  const int rows = std::min(model.rowCount(), 2000);
  int widest = 0;
  for (int r = 0; r < rows; ++r) {
    widest = std::max(
        widest, metrics.horizontalAdvance(model.index(r, 0).data(Qt::DisplayRole).toString()));
  }
  // At least 1, so that the limits below never collapse to zero. With em 7 and a widest name of
  // 150, large icons get 150 + 14 = 164, within 84 to 280.
  const int em = std::max(1, metrics.averageCharWidth());
  if (largeIcons) {
    const int width = std::clamp(widest + 2 * em, 12 * em, 40 * em);
    return {width, iconSize + 2 * metrics.lineSpacing() + 12};
  }
  const int width = std::clamp(widest + iconSize + 3 * em, 16 * em, 48 * em);
  return {width, std::max(iconSize, metrics.height()) + 6};
}

}  // namespace dorv
