// The cell of a list view in icon or list mode, sized to the names it shows.
// With uniform item sizes a view would size every cell like its first row,
// so "IMG_20230101_123456.jpg" after "a.jpg" came out as "IMG…".
#pragma once

#include <QSize>

class QAbstractItemModel;
class QFont;

namespace dorv {

// The grid for the names (column 0, display role) of the model's first 2,000
// rows: as wide as the widest of them, within limits taken from the font
// (12 to 40 average characters for large icons, 16 to 48 for the list);
// longer names are cut, and the rows' tooltips show them whole.
QSize IconGridSize(const QAbstractItemModel& model, const QFont& font, bool largeIcons,
                   int iconSize);

}  // namespace dorv
