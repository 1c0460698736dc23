#include "windows/explorer/SizeMapView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "windows/common/BackgroundJobsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/explorer/SizeMapLegend.h"

namespace dorv {

namespace {

// Room around a folder's children for its frame and its name.
constexpr double kInset = 3;

// QRect's second corner is inclusive, hence the -1. A box from 0 to 10.4 covers pixels 0 to 9, and
// its neighbour starting at 10.4 begins at pixel 10.
QRect Pixels(const TkxMapRect& r) {
  // Edges rounded, not sizes, so neighbours meet without gaps or overlaps.
  const int left = int(std::lround(r.X)), top = int(std::lround(r.Y));
  return QRect(QPoint(left, top),
               QPoint(int(std::lround(r.X + r.W)) - 1, int(std::lround(r.Y + r.H)) - 1));
}

// A label on a dark strip, readable over every colour of the map.
void DrawStrip(QPainter& painter, const QRect& strip, const QString& text, int alpha, int flags) {
  painter.fillRect(strip, QColor(0, 0, 0, alpha));
  painter.setPen(Qt::white);
  painter.drawText(strip.adjusted(3, 1, -3, -1), flags, text);
}

// A size with its unit also below a kilobyte, where the byte count alone
// would read as a bare number on the map.
QString SizeText(int64_t bytes) {
  return bytes < 1024 ? QString::number(bytes) + QStringLiteral(" B") : ByteSizeText(bytes);
}

}  // namespace

TSizeMapView::TSizeMapView(QWidget* parent)
    : QWidget(parent),
      map_(std::make_shared<TkxSizeMap>()),
      legend_(new TSizeMapLegend(this)),
      jobs_(new TBackgroundJobs(this)) {
  setObjectName(QStringLiteral("SizeMap"));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(80, 60 + legend_->sizeHint().height());
  layingOut_ = QStringLiteral("Laying out the map...");
}

TSizeMapView::~TSizeMapView() {
  // No layout may come back for a view being destroyed.
  jobs_->Cancel();
}

QColor TSizeMapView::KindColor(TkxFileKind kind) { return TSizeMapLegend::KindColor(kind); }

QColor TSizeMapView::FolderColor(int depth) { return TSizeMapLegend::FolderColor(depth); }

void TSizeMapView::SetTexts(const QStringList& kindNames, const QString& hint,
                            const QString& layingOut) {
  legend_->SetTexts(kindNames, hint);
  layingOut_ = layingOut;
  // The key's height may change with its texts, and with it the map's area.
  resizeEvent(nullptr);
}

void TSizeMapView::ShowFolder(TkxMediaTree& tree, const TkxCatalogBase& base,
                              const std::string& folderPath) {
  hovered_ = -1;
  selected_ = -1;
  laidOut_ = false;
  layoutStarted_ = false;
  // A new map object: a layout still running on the worker keeps the old one.
  auto map = std::make_shared<TkxSizeMap>();
  folderPath_ = folderPath;
  try {
    map->Build(tree, base, folderPath, kLevels);
  } catch (...) {
    map_ = std::make_shared<TkxSizeMap>();
    update();
    throw;
  }
  map_ = std::move(map);
  update();
}

void TSizeMapView::Clear() {
  jobs_->Cancel();
  map_ = std::make_shared<TkxSizeMap>();
  folderPath_.clear();
  hovered_ = -1;
  selected_ = -1;
  laidOut_ = false;
  layoutStarted_ = false;
  update();
}

void TSizeMapView::SelectName(const std::string& name) {
  int found = -1;
  for (int i = 0; i < map_->TopCount() && !name.empty(); ++i) {
    if (map_->Entries()[size_t(i)].Name == name) {
      found = i;
      break;
    }
  }
  if (found == selected_) return;
  selected_ = found;
  update();
}

double TSizeMapView::LabelRoom() const { return fontMetrics().height() + 2; }

TkxMapRect TSizeMapView::MapArea() const {
  const int key = legend_->isHidden() ? 0 : legend_->height();
  return {0, 0, double(width()), double(std::max(0, height() - key))};
}

void TSizeMapView::StartLayout() {
  if (layoutStarted_) return;
  layoutStarted_ = true;
  const TkxMapRect area = MapArea();
  if (map_->Entries().size() <= kSyncLayoutEntries) {
    map_->Layout(area, kInset, LabelRoom());
    laidOut_ = true;
    emit LayoutReady();
    return;
  }
  // The entries are only read there: the map object is not changed until the
  // rectangles come back, and a new folder gets a new object.
  std::shared_ptr<const TkxSizeMap> map = map_;
  const double top = LabelRoom();
  jobs_->Replace([map, area, top](std::stop_token) { return map->LayoutRects(area, kInset, top); },
                 [this, map](std::vector<TkxMapRect> rects) {
                   if (map != map_ || !layoutStarted_ || laidOut_) return;
                   map_->SetRects(std::move(rects));
                   laidOut_ = true;
                   update();
                   emit LayoutReady();
                 });
}

void TSizeMapView::EnsureLayout() {
  if (laidOut_) return;
  jobs_->Cancel();
  map_->Layout(MapArea(), kInset, LabelRoom());
  layoutStarted_ = true;
  laidOut_ = true;
}

QRectF TSizeMapView::EntryRect(int entry) {
  EnsureLayout();
  if (entry < 0 || size_t(entry) >= map_->Rects().size()) return {};
  const TkxMapRect& r = map_->Rects()[size_t(entry)];
  return QRectF(r.X, r.Y, r.W, r.H);
}

QString TSizeMapView::EntryText(int entry) const {
  if (entry < 0 || size_t(entry) >= map_->Entries().size()) return {};
  const TkxSizeMapEntry& e = map_->Entries()[size_t(entry)];
  return FromCatalogText(e.Name) + QStringLiteral("  ") + SizeText(e.Bytes);
}

void TSizeMapView::resizeEvent(QResizeEvent* event) {
  const int key = legend_->heightForWidth(width());
  const int keyHeight = key > 0 ? key : legend_->sizeHint().height();
  legend_->setGeometry(0, height() - keyHeight, width(), keyHeight);
  laidOut_ = false;
  layoutStarted_ = false;
  if (event != nullptr) QWidget::resizeEvent(event);
  update();
}

void TSizeMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base).darker(160));
  StartLayout();
  if (!laidOut_) {
    painter.setPen(Qt::white);
    const TkxMapRect area = MapArea();
    painter.drawText(QRectF(area.X, area.Y, area.W, area.H), Qt::AlignCenter, layingOut_);
    return;
  }
  const auto& entries = map_->Entries();
  const auto& rects = map_->Rects();
  // One pass in entry order: parents come before their children, so a
  // folder's frame is drawn first and its children on top.
  for (size_t i = 0; i < entries.size(); ++i) {
    const TkxMapRect& r = rects[i];
    if (r.W < 1 || r.H < 1) continue;
    const QRect box = Pixels(r);
    const TkxSizeMapEntry& e = entries[i];
    QColor color;
    if (e.IsFolder && e.Kind == TkxFileKind::Archive) {
      // An archive opened keeps its colour on its frame.
      color = KindColor(TkxFileKind::Archive).darker(e.ChildCount > 0 ? 140 : 100);
    } else if (e.IsFolder) {
      color = FolderColor(e.Depth);
    } else {
      color = KindColor(e.Kind);
    }
    if (int(i) == hovered_) color = color.lighter(135);
    painter.fillRect(box.adjusted(0, 0, -1, -1), color);
  }
  PaintLabels(painter);
  for (const int framed : {hovered_, selected_}) {
    if (framed < 0 || size_t(framed) >= rects.size()) continue;
    painter.setPen(QPen(framed == selected_ ? QColor(0xFF, 0xEB, 0x3B) : QColor(Qt::white),
                        framed == selected_ ? 3 : 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(Pixels(rects[size_t(framed)]).adjusted(1, 1, -2, -2));
  }
}

void TSizeMapView::PaintLabels(QPainter& painter) {
  const auto& entries = map_->Entries();
  const auto& rects = map_->Rects();
  const QFontMetrics metrics = fontMetrics();
  const int line = metrics.height() + 2;
  // A label that would cover one drawn before is left out: the folder's own
  // entries come first, then the folders opened inside them, then the files
  // deeper down, so the nearer names always stand.
  std::vector<QRect> drawn;
  auto clear = [&](const QRect& strip) {
    for (const QRect& other : drawn) {
      if (other.intersects(strip)) return false;
    }
    drawn.push_back(strip);
    return true;
  };
  // A folder's name and size at its top, where both fit, else the name.
  auto topLabel = [&](size_t i, int alpha) {
    const QRect box = Pixels(rects[i]);
    if (box.width() <= 40 || box.height() <= line) return;
    const TkxSizeMapEntry& e = entries[i];
    const QString full = FromCatalogText(e.Name) + QStringLiteral("  ") + SizeText(e.Bytes);
    const QString text =
        metrics.horizontalAdvance(full) + 6 <= box.width()
            ? full
            : metrics.elidedText(FromCatalogText(e.Name), Qt::ElideRight, box.width() - 6);
    const QRect strip(box.left(), box.top(), metrics.horizontalAdvance(text) + 6, line);
    if (clear(strip)) DrawStrip(painter, strip, text, alpha, Qt::AlignLeft | Qt::AlignTop);
  };
  for (int i = 0; i < map_->TopCount(); ++i) topLabel(size_t(i), 110);
  for (size_t i = size_t(map_->TopCount()); i < entries.size(); ++i) {
    const TkxSizeMapEntry& e = entries[i];
    if (e.IsFolder && e.ChildCount > 0 && Pixels(rects[i]).height() > 3 * line) topLabel(i, 80);
  }
  // Files deeper down are named in the middle of their box, the size below
  // the name when there is room for a second line.
  for (size_t i = size_t(map_->TopCount()); i < entries.size(); ++i) {
    const TkxSizeMapEntry& e = entries[i];
    if (e.IsFolder && e.ChildCount > 0) continue;
    const QRect box = Pixels(rects[i]);
    if (box.width() <= 40 || box.height() <= 3 * metrics.height()) continue;
    const QString name =
        metrics.elidedText(FromCatalogText(e.Name), Qt::ElideRight, box.width() - 12);
    const QString size = SizeText(e.Bytes);
    const bool both =
        box.height() > 4 * metrics.height() && metrics.horizontalAdvance(size) + 12 <= box.width();
    const int width =
        std::max(metrics.horizontalAdvance(name), both ? metrics.horizontalAdvance(size) : 0) + 6;
    QRect strip(0, 0, width, both ? 2 * line : line);
    strip.moveCenter(box.center());
    if (clear(strip)) {
      DrawStrip(painter, strip, both ? name + QLatin1Char('\n') + size : name, 70, Qt::AlignCenter);
    }
  }
}

void TSizeMapView::mouseMoveEvent(QMouseEvent* event) {
  if (!laidOut_) return QWidget::mouseMoveEvent(event);
  const QPointF at = event->position();
  const int entry = map_->EntryAt(at.x(), at.y());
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
    // Forgetting the entry makes a return to the same box count as a change, so its text is
    // announced again.
    hovered_ = -1;
    update();
    emit Hovered(QString());
  }
  QWidget::leaveEvent(event);
}

bool TSizeMapView::FollowsLastPress(const QPointF& at) const {
  return lastPress_.isValid() && lastPress_.elapsed() < QApplication::doubleClickInterval() &&
         (at - lastPressAt_).manhattanLength() <= QApplication::startDragDistance();
}

void TSizeMapView::ClickAt(const QPointF& at) {
  lastPress_.start();
  lastPressAt_ = at;
  // One level at a time, as a zoom goes: the entry of the folder shown that
  // holds the point, whatever lies deeper inside it.
  const int entry = map_->TopOf(map_->EntryAt(at.x(), at.y()));
  if (entry < 0) return;
  const TkxSizeMapEntry& e = map_->Entries()[size_t(entry)];
  if (e.IsFolder) {
    emit EntryClicked(e.Path, std::string());
  } else {
    emit EntryClicked(folderPath_, e.Name);
  }
}

void TSizeMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  if (!laidOut_) return;
  // The second press of a double click (where the platform delivers one
  // before the double click itself) would zoom once more into the folder
  // the first press opened: the double click shows the list instead.
  if (FollowsLastPress(event->position())) return;
  ClickAt(event->position());
}

void TSizeMapView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Normally the first press went into the folder already; a double click
  // that comes alone does what that press would have done.
  if (laidOut_ && !FollowsLastPress(event->position())) ClickAt(event->position());
  lastPress_.invalidate();
  emit OpenInListRequested();
}

void TSizeMapView::keyPressEvent(QKeyEvent* event) {
  lastPress_.invalidate();  // a key between two clicks: no double click
  if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
    emit UpRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace dorv
