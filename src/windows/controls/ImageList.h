// A list of pictures of one fixed size, addressed by index: what windows and
// controls share to draw small pictures (toolbar buttons, media types, the
// icons of file types).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QVector>

class QPainter;

namespace dorv {

class TImageList {
 public:
  TImageList(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(pictures_.size()); }

  // Appends a picture and returns its index. A picture of another size is
  // scaled down (keeping its proportions) when too large and centred on a
  // transparent canvas of the list's size, so every entry has the list's size.
  int Add(const QPixmap& picture);
  // Replaces the picture at index (same fitting as Add); ignored out of range.
  void Replace(int index, const QPixmap& picture);

  // The picture at index; a null pixmap when the index is out of range.
  QPixmap Pixmap(int index) const;
  QIcon Icon(int index) const;

  // Draws picture index with its top-left corner at (x, y); a disabled picture
  // is drawn greyed. Out-of-range indexes draw nothing.
  void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

 private:
  QPixmap Fit(const QPixmap& picture) const;

  int width_;
  int height_;
  QVector<QPixmap> pictures_;
};

}  // namespace dorv
