#include "windows/explorer/SizeMapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "engine/store/kxDisplayText.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {

// Room around a folder's children for its frame and its name.
constexpr double kInset = 3;

QRect Pixels(const TkxMapRect& r) {
  // Edges rounded, not sizes, so neighbours meet without gaps or overlaps.
  const int left = int(std::lround(r.X)), top = int(std::lround(r.Y));
  return QRect(QPoint(left, top),
               QPoint(int(std::lround(r.X + r.W)) - 1, int(std::lround(r.Y + r.H)) - 1));
}

}  // namespace

TSizeMapView::TSizeMapView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SizeMap"));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(80, 60);
}

QColor TSizeMapView::KindColor(TkxFileKind kind) {
  switch (kind) {
    case TkxFileKind::Image:
      return QColor(0x4C, 0xAF, 0x50);
    case TkxFileKind::Audio:
      return QColor(0xFF, 0x98, 0x00);
    case TkxFileKind::Video:
      return QColor(0xE5, 0x39, 0x35);
    case TkxFileKind::Document:
      return QColor(0x1E, 0x88, 0xE5);
    case TkxFileKind::Archive:
      return QColor(0x8E, 0x24, 0xAA);
    case TkxFileKind::Other:
      break;
  }
  return QColor(0x9E, 0x9E, 0x9E);
}

void TSizeMapView::ShowFolder(TkxMediaTree& tree, const TkxCatalogBase& base,
                              const std::string& folderPath) {
  hovered_ = -1;
  laidOut_ = false;
  try {
    map_.Build(tree, base, folderPath, kLevels);
  } catch (...) {
    map_ = TkxSizeMap();
    update();
    throw;
  }
  update();
}

void TSizeMapView::Clear() {
  map_ = TkxSizeMap();
  hovered_ = -1;
  laidOut_ = false;
  update();
}

void TSizeMapView::EnsureLayout() {
  if (laidOut_) return;
  map_.Layout({0, 0, double(width()), double(height())}, kInset);
  laidOut_ = true;
}

QRectF TSizeMapView::EntryRect(int entry) {
  EnsureLayout();
  if (entry < 0 || size_t(entry) >= map_.Rects().size()) return {};
  const TkxMapRect& r = map_.Rects()[size_t(entry)];
  return QRectF(r.X, r.Y, r.W, r.H);
}

QString TSizeMapView::EntryText(int entry) const {
  if (entry < 0 || size_t(entry) >= map_.Entries().size()) return {};
  const TkxSizeMapEntry& e = map_.Entries()[size_t(entry)];
  return FromCatalogText(e.Name) + QStringLiteral("  ") +
         QString::fromStdString(FormatByteSize(e.Bytes));
}

void TSizeMapView::resizeEvent(QResizeEvent* event) {
  laidOut_ = false;
  QWidget::resizeEvent(event);
}

void TSizeMapView::paintEvent(QPaintEvent*) {
  EnsureLayout();
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base).darker(160));
  const auto& entries = map_.Entries();
  const auto& rects = map_.Rects();
  const QFontMetrics metrics = fontMetrics();
  // One pass in entry order: parents come before their children, so a
  // folder's frame is drawn first and its children on top.
  for (size_t i = 0; i < entries.size(); ++i) {
    const TkxMapRect& r = rects[i];
    if (r.W < 1 || r.H < 1) continue;
    const QRect box = Pixels(r);
    const TkxSizeMapEntry& e = entries[i];
    if (e.IsFolder && e.ChildCount > 0) {
      // Deeper folders lighter, so the nesting reads at a glance.
      painter.fillRect(box.adjusted(0, 0, -1, -1),
                       QColor(0x55, 0x5F, 0x6B).lighter(100 + 15 * e.Depth));
    } else {
      QColor color = KindColor(e.IsFolder ? TkxFileKind::Other : e.Kind);
      if (int(i) == hovered_) color = color.lighter(135);
      painter.fillRect(box.adjusted(0, 0, -1, -1), color);
    }
  }
  // Files deeper down are named in the middle of their box, where it is
  // roomy enough to keep clear of their folder's name at its top.
  for (size_t i = size_t(map_.TopCount()); i < entries.size(); ++i) {
    const TkxSizeMapEntry& e = entries[i];
    if (e.IsFolder && e.ChildCount > 0) continue;
    const QRect box = Pixels(rects[i]);
    if (box.width() <= 40 || box.height() <= 3 * metrics.height()) continue;
    const QString name =
        metrics.elidedText(FromCatalogText(e.Name), Qt::ElideRight, box.width() - 12);
    QRect strip(0, 0, metrics.horizontalAdvance(name) + 6, metrics.height() + 2);
    strip.moveCenter(box.center());
    painter.fillRect(strip, QColor(0, 0, 0, 70));
    painter.setPen(Qt::white);
    painter.drawText(strip, Qt::AlignCenter, name);
  }
  // The names of the folder's own entries, over their children, where they
  // fit.
  for (int i = 0; i < map_.TopCount(); ++i) {
    const QRect box = Pixels(rects[size_t(i)]);
    if (box.width() <= 40 || box.height() <= metrics.height() + 2) continue;
    const QString name = metrics.elidedText(FromCatalogText(entries[size_t(i)].Name),
                                            Qt::ElideRight, box.width() - 6);
    const QRect strip(box.left(), box.top(), metrics.horizontalAdvance(name) + 6,
                      metrics.height() + 2);
    painter.fillRect(strip, QColor(0, 0, 0, 110));
    painter.setPen(Qt::white);
    painter.drawText(strip.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignTop, name);
  }
  if (hovered_ >= 0 && size_t(hovered_) < rects.size()) {
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(Pixels(rects[size_t(hovered_)]).adjusted(1, 1, -1, -1));
  }
}

void TSizeMapView::mouseMoveEvent(QMouseEvent* event) {
  EnsureLayout();
  const QPointF at = event->position();
  const int entry = map_.EntryAt(at.x(), at.y());
  if (entry != hovered_) {
    hovered_ = entry;
    update();
    const QString text = EntryText(entry);
    setToolTip(text);
    if (!text.isEmpty()) QToolTip::showText(event->globalPosition().toPoint(), text, this);
    emit Hovered(text);
  }
  QWidget::mouseMoveEvent(event);
}

void TSizeMapView::leaveEvent(QEvent* event) {
  if (hovered_ >= 0) {
    hovered_ = -1;
    update();
    emit Hovered(QString());
  }
  QWidget::leaveEvent(event);
}

void TSizeMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  EnsureLayout();
  const QPointF at = event->position();
  // The innermost folder under the click: the file's own folder when a file
  // inside an opened folder is clicked.
  int entry = map_.EntryAt(at.x(), at.y());
  while (entry >= 0 && !map_.Entries()[size_t(entry)].IsFolder) {
    entry = map_.Entries()[size_t(entry)].Parent;
  }
  if (entry >= 0) emit FolderClicked(map_.Entries()[size_t(entry)].Path);
}

}  // namespace dorv
