/*
 * Stores pictures fitted to one common size and hands them out by index. Add and Replace pass
 * through Fit, so the reading and drawing methods need no scaling, just a range check.
 */
#include "windows/controls/ImageList.h"

#include <QPainter>

namespace dorv {

TImageList::TImageList(int width, int height) : width_(width), height_(height) {}

// A null picture becomes a transparent entry, so it still takes up an index.
QPixmap TImageList::Fit(const QPixmap& picture) const {
  if (picture.isNull()) {
    QPixmap empty(width_, height_);
    empty.fill(Qt::transparent);
    return empty;
  }
  if (picture.width() == width_ && picture.height() == height_) return picture;
  QPixmap source = picture;
  // Smaller pictures are not enlarged. For a 16 by 16 list, a 32 by 16 picture shrinks to 16 by 8
  // and lands at (0, 4); a 10 by 10 one keeps its size and lands at (3, 3).
  if (source.width() > width_ || source.height() > height_)
    source = source.scaled(width_, height_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmap canvas(width_, height_);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  p.drawPixmap((width_ - source.width()) / 2, (height_ - source.height()) / 2, source);
  return canvas;
}

int TImageList::Add(const QPixmap& picture) {
  pictures_.push_back(Fit(picture));
  return Count() - 1;
}

void TImageList::Replace(int index, const QPixmap& picture) {
  if (index >= 0 && index < Count()) pictures_[index] = Fit(picture);
}

QPixmap TImageList::Pixmap(int index) const {
  if (index < 0 || index >= Count()) return {};
  return pictures_[index];
}

QIcon TImageList::Icon(int index) const {
  QPixmap pixmap = Pixmap(index);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

void TImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  if (enabled) {
    painter.drawPixmap(x, y, pictures_[index]);
  } else {
    // QIcon derives the greyed picture from the normal one, so no second set is stored.
    painter.drawPixmap(x, y, QIcon(pictures_[index]).pixmap(width_, height_, QIcon::Disabled));
  }
}

}  // namespace dorv
