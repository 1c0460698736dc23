/*
 * Paints a button with an optional picture and a caption of several lines, and turns mouse events
 * into its signals. Four flags carry the state: hovered_ and held_ follow the mouse, checked_ is
 * the lasting state of the check style, and down_ says whether the face is drawn sunken. The mouse
 * handlers and setters change these and ask for a repaint; paintEvent then derives picture,
 * positions, colours and border from them. Setters that affect the measured size go through
 * SizeChanged, which refits the button when auto-size is on.
 */
#include "windows/controls/ImageButton.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "windows/controls/ImageList.h"

namespace dorv {

namespace {

const QColor kCheckedFace(220, 220, 220);
const QColor kGray(128, 128, 128);

// Draws a horizontal or vertical line from (x1, y1) toward (x2, y2) leaving out
// the end point, the way every border rule is stated.
void LineTo(QPainter& p, const QColor& color, int x1, int y1, int x2, int y2) {
  // Without this return, a line of no length would fall into the horizontal case and draw two
  // pixels.
  if (x1 == x2 && y1 == y2) return;
  if (y1 == y2) {
    // drawLine includes both ends, so the end is pulled back by one: from x 0 to 10 paints 0 to 9,
    // and from 10 to 0 paints 10 to 1.
    x2 += (x2 > x1) ? -1 : 1;
  } else if (x1 == x2) {
    y2 += (y2 > y1) ? -1 : 1;
  }
  p.setPen(QPen(color, 0));
  p.drawLine(x1, y1, x2, y2);
}

}  // namespace

QStringList CaptionLines(const QString& caption) {
  QStringList lines;
  if (caption.isEmpty()) return lines;
  lines = caption.split(QLatin1Char('#'));
  // Only one closing '#' is dropped: "Open#" is one line, "Open##" is "Open" and an empty line,
  // and "#" alone is a single empty line.
  if (caption.endsWith(QLatin1Char('#'))) lines.removeLast();
  return lines;
}

TImageButton::TImageButton(QWidget* parent) : QWidget(parent) {
  backColor_ = palette().color(QPalette::Button);
  setFocusPolicy(Qt::NoFocus);  // TabStop false
  // Moves must arrive with no button pressed too, since mouseMoveEvent looks for the pointer
  // crossing the edge.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every paint fills the whole button
  resize(32, 32);
}

void TImageButton::SetChecked(bool value) {
  checked_ = value;
  // Only the check style stays down while checked; in the other styles this call releases the
  // button, whatever the value.
  down_ = IsCheckStyle() ? value : false;
  update();
}

void TImageButton::SetAutoSize(bool value) {
  autoSize_ = value;
  // Switching auto-size off leaves the button at its present size.
  if (value) ApplyAutoSize();
}

void TImageButton::SetTextAlign(Qt::AlignmentFlag value) {
  textAlign_ = value;
  SizeChanged();
}

void TImageButton::SetFlatButton(bool value) {
  flat_ = value;
  update();
}

void TImageButton::SetCaption(const QString& value) {
  caption_ = value;
  lines_ = CaptionLines(value);
  SizeChanged();
}

void TImageButton::SetImageList(const TImageList* value) {
  imageList_ = value;
  SizeChanged();
}

void TImageButton::SetImageIndex(int value) {
  imageIndex_ = value;
  update();
}

void TImageButton::SetPressedImageIndex(int value) {
  pressedImageIndex_ = value;
  update();
}

void TImageButton::SetBackColor(const QColor& value) {
  // Without this return, setting the same value again would still queue a repaint.
  if (backColor_ == value) return;  // the image edit sets these at every paint
  backColor_ = value;
  update();
}

void TImageButton::SetTransparentColor(const QColor& value) {
  transparentColor_ = value;
  update();
}

void TImageButton::SetBorderType(TBorderTypes value) {
  if (borderType_ == value) return;  // the image edit sets these at every paint
  borderType_ = value;
  update();
}

void TImageButton::SetBorder(bool value) {
  if (border_ == value) return;  // the image edit sets these at every paint
  border_ = value;
  update();
}

void TImageButton::SetBorderEdges(TBorderEdges value) {
  if (borderEdges_ == value) return;  // the image edit sets these at every paint
  borderEdges_ = value;
  update();
}

void TImageButton::SetImageAdjust(TImageAdjust value) {
  imageAdjust_ = value;
  SizeChanged();
}

void TImageButton::SetTextOffsetX(int value) {
  textOffsetX_ = value;
  update();
}

void TImageButton::SetTextOffsetY(int value) {
  textOffsetY_ = value;
  update();
}

void TImageButton::SetImageOffsetX(int value) {
  imageOffsetX_ = value;
  update();
}

void TImageButton::SetImageOffsetY(int value) {
  imageOffsetY_ = value;
  update();
}

void TImageButton::SizeChanged() {
  if (autoSize_) ApplyAutoSize();
  // Needed even after ApplyAutoSize, because a resize to the same size causes no repaint.
  update();
}

int TImageButton::TextWidth() const {
  QFontMetrics fm(font());
  int tw = 0;
  for (const QString& line : lines_) tw = std::max(tw, fm.horizontalAdvance(line));
  return tw;
}

int TImageButton::TextHeight() const { return QFontMetrics(font()).height() * lines_.size(); }

// Picks the size from picture, caption and border; 77 by 23 remains when there is neither picture
// nor caption. With a 16 by 16 picture left of a caption 40 wide and 15 high, the width is 40 + 16
// + 10 = 66 and the height 16 + 4 = 20, or 70 by 24 with a border.
void TImageButton::ApplyAutoSize() {
  int w = 77;
  int h = 23;
  const int tw = TextWidth();
  const int th = TextHeight();
  if (imageList_ != nullptr) {
    const int iw = imageList_->Width();
    const int ih = imageList_->Height();
    w = iw;
    h = ih;
    if (!caption_.isEmpty()) {
      switch (imageAdjust_) {
        case iaLeftOfText:
        case iaRightOfText:
          w = tw + iw + 10;
          h = std::max(ih, th) + 4;
          break;
        case iaBottomOfText:
        case iaTopOfText:
          w = std::max(iw, tw) + 4;
          h = ih + th + 1;
          break;
        default:
          w = tw + iw;
          h = ih + th;
      }
    }
  } else if (!caption_.isEmpty()) {
    w = tw + 4;
    // A caption without a picture is at least 23 high: a text height of 15 gives 23, and 30 gives
    // 31.
    h = th < 24 ? 23 : th + 1;
  }
  if (border_) {
    w += 4;
    h += 4;
  }
  resize(w, h);
}

// In the check style, checked wins over hovering. In the others, moving the pointer off a held
// button shows the normal look again until it returns.
TImageButton::TLook TImageButton::Look() const {
  if (IsCheckStyle()) {
    if (checked_) return lkPressed;
    return hovered_ ? lkHot : lkNormal;
  }
  if (!hovered_) return lkNormal;
  return held_ ? lkPressed : lkHot;
}

// An index of -1 means that no picture is set for that look, and the normal one is used instead.
// Stretched pictures are the exception: without a picture of their own, the hot and pressed looks
// get -1.
int TImageButton::PictureIndex() const {
  const TLook look = Look();
  if (look == lkPressed && pressedImageIndex_ != -1) return pressedImageIndex_;
  if (look == lkHot && enterImageIndex_ != -1) return enterImageIndex_;
  if (imageAdjust_ == iaStretch && look != lkNormal) return -1;
  return imageIndex_;
}

// The formulas for pictures beside text centre picture and caption as one block and must agree
// with the caption positions in paintEvent. With W 100, a picture 16 wide left of a caption 40
// wide starts at (100 - 16 - 40 - 5) / 2 = 19 and ends before 35; the caption starts at 22 + 16 =
// 38.
QPoint TImageButton::PicturePos() const {
  if (imageList_ == nullptr) return {};
  const int W = width();
  const int H = height();
  const int iw = imageList_->Width();
  const int ih = imageList_->Height();
  const int tw = TextWidth();
  const int th = TextHeight();
  const int ox = imageOffsetX_;
  const int oy = imageOffsetY_;
  // The border inset applies only where the picture sits against an edge; centred positions do
  // without it.
  const int b = border_ ? 2 : 0;
  switch (imageAdjust_) {
    case iaStretch:
      return {ox + b, oy + b};
    case IaCenter:
      return {ox + (W - iw) / 2, oy + (H - ih) / 2};
    case iaCenterX:
      return {ox + (W - iw) / 2, oy + b};
    case iaCenterY:
      return {ox + b, oy + (H - ih) / 2};
    case iaLeftOfText:
      return {ox + (W - iw - tw - 5) / 2, oy + (H - ih) / 2};
    case iaRightOfText:
      return {ox + (W - (iw + tw + 10)) / 2 + tw + 10, oy + (H - ih) / 2};
    case iaBottomOfText:
      return {ox + (W - iw) / 2, (H - ih - th - 1) / 2 + th + oy + 1};
    case iaTopOfText:
      return {ox + (W - iw) / 2, oy + (H - ih - th - 1) / 2};
    case iaNone:
      return {ox + b, oy + b};
  }
  return {};
}

void TImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  const int W = width();
  const int H = height();

  // The whole area must be filled first, as the opaque-paint attribute stops Qt from clearing it.
  p.fillRect(rect(), IsCheckStyle() && down_ ? kCheckedFace : backColor_);

  const int iw = imageList_ ? imageList_->Width() : 0;
  const int ih = imageList_ ? imageList_->Height() : 0;
  if (imageList_ != nullptr) {
    const int index = PictureIndex();
    const QPoint pos = PicturePos();
    if (imageAdjust_ == iaStretch) {
      QPixmap picture = imageList_->Pixmap(index);
      if (!picture.isNull()) {
        // Pixels of transparentColor_ are masked out, so the face painted above shows through
        // them.
        picture.setMask(picture.createMaskFromColor(transparentColor_, Qt::MaskInColor));
        p.drawPixmap(QRect(pos.x(), pos.y(), W, H), picture);
      }
    } else {
      imageList_->Draw(p, pos.x(), pos.y(), index, isEnabled());
    }
  }

  // Without a picture the caption is drawn in each mode; with one, the stretched and centred modes
  // leave it out.
  const bool captionDrawn =
      !lines_.isEmpty() &&
      (imageList_ == nullptr || (imageAdjust_ != iaStretch && imageAdjust_ != IaCenter &&
                                 imageAdjust_ != iaCenterX && imageAdjust_ != iaCenterY));
  if (captionDrawn) {
    QFontMetrics fm(font());
    const int tw = TextWidth();
    const int th = TextHeight();
    const QColor textColor = isEnabled() ? palette().color(QPalette::WindowText) : kGray;
    // The grey text background holds while the button is checked, unless it is held with the
    // pointer outside, and also while it is held with the pointer inside.
    const bool checkFace =
        IsCheckStyle() && ((checked_ && (!held_ || hovered_)) || (held_ && hovered_));
    const QColor textBack = checkFace ? kCheckedFace : backColor_;
    int y = 0;
    if (imageList_ == nullptr || imageAdjust_ == iaRightOfText || imageAdjust_ == iaLeftOfText ||
        imageAdjust_ == iaNone) {
      y = (H - th) / 2;
    } else if (imageAdjust_ == iaBottomOfText) {
      y = (H - ih - th) / 2;
    } else {  // iaTopOfText
      // With H 60, a picture 16 high and text 15 high, the picture starts at 14 and ends before
      // 30, and the text starts at 14 + 16 + 1 = 31.
      y = (H - ih - th) / 2 + ih + 1;
    }
    for (const QString& line : lines_) {
      const int lw = fm.horizontalAdvance(line);
      // Left alignment places each line by the widest one, so all share a left edge. With W 100,
      // no picture and a widest line of 40, a line of 20 starts at 30; centred, it starts at 40.
      const int w = textAlign_ == Qt::AlignLeft ? tw : lw;
      int x = 0;
      if (textAlign_ != Qt::AlignRight) {
        if (imageList_ == nullptr) {
          x = (W - w) / 2;
        } else if (imageAdjust_ == iaRightOfText) {
          x = (W - iw - w) / 2;
        } else {
          x = (W - iw - w) / 2 + iw;
        }
      }
      const QRect box(x + textOffsetX_, y + textOffsetY_, lw, fm.height());
      p.fillRect(box, textBack);
      p.setPen(textColor);
      p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
      y += fm.height();
    }
  }

  // The border comes last, over picture and text. A flat button shows it only while hovered, or
  // while checked in the check style.
  if (border_ && !(flat_ && !hovered_ && !(IsCheckStyle() && checked_))) PaintBorders(p);
}

// A pressed button gets the lowered border whatever borderType_ says. Edges are painted bottom,
// top, right, left, and where two meet in a corner the later one wins, so reordering them changes
// the corners.
void TImageButton::PaintBorders(QPainter& p) const {
  const int W = width();
  const int H = height();
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  const QColor highlight = palette().color(QPalette::Light);
  const QColor light3d = palette().color(QPalette::Midlight);
  const QColor face = palette().color(QPalette::Button);
  const bool bottom = borderEdges_ & beBottom;
  const bool top = borderEdges_ & beTop;
  const bool right = borderEdges_ & beRight;
  const bool left = borderEdges_ & beLeft;
  if (down_ || borderType_ == btLowered) {
    if (bottom) {
      LineTo(p, light3d, 0, H - 2, W, H - 2);
      LineTo(p, highlight, 0, H - 1, W, H - 1);
    }
    if (top) {
      LineTo(p, kGray, 0, 0, W, 0);
      LineTo(p, black, 0, 1, W, 1);
    }
    if (right) {
      LineTo(p, highlight, W - 1, 1, W - 1, H - 1);
      LineTo(p, face, W - 2, 2, W - 2, H - 2);
    }
    if (left) {
      LineTo(p, kGray, 0, 0, 0, H);
      LineTo(p, black, 1, 1, 1, H - 1);
    }
  } else if (borderType_ == btCaved) {
    if (bottom) {
      LineTo(p, white, 0, H - 1, W - 1, H - 1);
      LineTo(p, black, 1, H - 2, W - 2, H - 2);
    }
    if (top) {
      LineTo(p, kGray, 0, 0, W - 1, 0);
      LineTo(p, black, 1, 1, W - 3, 1);
      LineTo(p, white, 2, 2, W - 4, 2);
    }
    if (right) {
      LineTo(p, white, W - 1, 0, W - 1, H);
      LineTo(p, highlight, W - 2, 1, W - 2, H - 1);
      LineTo(p, black, W - 3, 1, W - 3, H - 2);
      LineTo(p, kGray, W - 4, 3, W - 4, H - 2);
    }
    if (left) {
      LineTo(p, kGray, 0, 0, 0, H - 1);
      LineTo(p, black, 1, 1, 1, H - 2);
      LineTo(p, white, 2, 2, 2, H - 3);
    }
  } else {
    if (bottom) {
      LineTo(p, black, 0, H - 1, W, H - 1);
      LineTo(p, kGray, 1, H - 2, W - 1, H - 2);
    }
    if (top) LineTo(p, highlight, 0, 0, W - 1, 0);
    if (right) {
      LineTo(p, black, W - 1, 0, W - 1, H);
      LineTo(p, kGray, W - 2, 1, W - 2, H - 1);
    }
    if (left) LineTo(p, highlight, 0, 0, 0, H - 1);
  }
}

void TImageButton::MouseEntered() {
  if (!hovered_) {
    hovered_ = true;
    // Coming back onto a held button presses it again, as MouseLeft had released it. An unchecked
    // check button is left as it is.
    if (held_ && (!IsCheckStyle() || checked_)) down_ = true;
  }
  if (pressedImageIndex_ != enterImageIndex_ || flat_) update();
  emit MouseEnter();
}

void TImageButton::MouseLeft() {
  if (hovered_) {
    hovered_ = false;
    if (held_ && (!IsCheckStyle() || checked_)) down_ = false;
  }
  if (pressedImageIndex_ != enterImageIndex_ || flat_) update();
  emit MouseLeave();
}

void TImageButton::enterEvent(QEnterEvent*) { MouseEntered(); }

void TImageButton::leaveEvent(QEvent*) {
  // mouseMoveEvent may have noticed the exit already; the test keeps MouseLeave from being sent
  // twice for it.
  if (hovered_) MouseLeft();
}

void TImageButton::mouseMoveEvent(QMouseEvent* event) {
  // While the button holds the mouse the toolkit sends no enter or leave, so
  // crossing the edge is found here.
  const bool inside = rect().contains(event->position().toPoint());
  if (inside && !hovered_) MouseEntered();
  if (!inside && hovered_) MouseLeft();
  QWidget::mouseMoveEvent(event);
}

void TImageButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The check style toggles at the press, not at the click. SetChecked also sets down_, so the
    // assignment below must follow it: a button just unchecked still looks pressed until it is
    // released.
    if (IsCheckStyle()) SetChecked(!checked_);
    held_ = true;
    down_ = true;
    update();
  }
  // Sent for each mouse button, while only the left one changes the state.
  emit MouseDown(event);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event) {
  emit MouseUp(event);
  if (event->button() != Qt::LeftButton) return;
  // A click needs a left press that began on this button and a release inside it; dragging off
  // before letting go cancels it.
  const bool click = held_ && rect().contains(event->position().toPoint());
  // The handlers run while held_ is still set, and members are written after they return, so a
  // handler must not delete the button directly.
  if (click) emit Click();
  held_ = false;
  // A checked check button stays down; each other one comes up.
  down_ = IsCheckStyle() && checked_;
  update();
}

}  // namespace dorv
