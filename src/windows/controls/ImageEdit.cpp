/*
 * Joins a picture button and a line edit into one control and keeps the two placed side by side.
 * The picture properties live in the button; the picture's width and side are kept here. Setters
 * that can change the layout end in Relayout, which places the children and repaints.
 * LayoutChildren also runs on resize and before painting, and it derives the button's borders,
 * background and geometry afresh from the current state.
 */
#include "windows/controls/ImageEdit.h"

#include <cstdlib>

namespace dorv {

TImageEdit::TImageEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new TImageButton(this)) {
  // The button starts with auto-size on, which would compete with the geometry LayoutChildren
  // gives it.
  button_->SetAutoSize(false);
  button_->SetImageAdjust(iaNone);
  button_->SetBackColor(QColor(0xFF, 0xFF, 0xFF));
  SetColor(QColor(0xFF, 0xFF, 0xFF));
  setFocusPolicy(Qt::StrongFocus);  // TabStop true
  setFocusProxy(edit_);
  connect(edit_, &QLineEdit::textChanged, this, &TImageEdit::Change);
  connect(button_, &TImageButton::Click, this, &TImageEdit::ImageClick);
  resize(121, 19);
  // Qt holds back the resize event of a hidden widget until it is shown, so the first placing is
  // done by hand.
  LayoutChildren();
}

QColor TImageEdit::Color() const { return edit_->palette().color(QPalette::Base); }

void TImageEdit::SetColor(const QColor& color) {
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Base, color);
  edit_->setPalette(pal);
  // The button's background follows later, when paintEvent runs LayoutChildren.
  update();
}

void TImageEdit::Relayout() {
  LayoutChildren();
  update();
}

void TImageEdit::SetImageList(const TImageList* value) {
  button_->SetImageList(value);
  Relayout();
}

void TImageEdit::SetImageIndex(int value) {
  button_->SetImageIndex(value);
  Relayout();
}

void TImageEdit::SetPressedImageIndex(int value) {
  button_->SetPressedImageIndex(value);
  Relayout();
}

void TImageEdit::SetImageOffsetY(int value) {
  button_->SetImageOffsetY(value);
  Relayout();
}

void TImageEdit::SetImageWidth(int value) {
  imageWidth_ = value;
  Relayout();
}

void TImageEdit::SetImagePosition(TImagePositions value) {
  imagePosition_ = value;
  // Taking absolute values first makes repeated calls harmless: an x offset of 1 becomes -1 for
  // ipRight and 1 again for ipLeft.
  const int x = std::abs(button_->ImageOffsetX());
  const int y = std::abs(button_->ImageOffsetY());
  button_->SetImageOffsetX(value == ipRight ? -x : x);
  button_->SetImageOffsetY(value == ipRight ? -y : y);
  Relayout();
}

void TImageEdit::SetFocus() {
  setFocus();
  edit_->setFocus();
}

void TImageEdit::Assign(const TImageEdit& source) {
  resize(source.width(), source.height());
  button_->SetImageIndex(source.ImageIndex());
  button_->SetPressedImageIndex(source.PressedImageIndex());
  imageWidth_ = source.imageWidth_;
  // Offsets are copied with their signs, so the side is stored directly below instead of through
  // SetImagePosition.
  button_->SetImageOffsetX(source.ImageOffsetX());
  button_->SetImageOffsetY(source.ImageOffsetY());
  imagePosition_ = source.imagePosition_;
  button_->SetImageList(source.ImageList());
  button_->SetImageAdjust(source.ImageAdjust());
  button_->SetBackColor(source.ImageBackColor());
  button_->SetTransparentColor(source.ImageTransparentColor());
  Relayout();
}

void TImageEdit::LayoutChildren() {
  const int W = width();
  const int H = height();
  if (ImageList() != nullptr && ImageIndex() != -1) {
    button_->setGeometry(button_->x(), button_->y(), imageWidth_, H);
    button_->SetBorderType(btLowered);
    button_->SetBorder(true);
    button_->SetBackColor(Color());
    if (imagePosition_ == ipLeft) {
      button_->SetBorderEdges(beLeft | beBottom | beTop);
      button_->move(0, 0);
      // With a width of 121 and a picture width of 20, the text box starts at 18 and is 103 wide,
      // ending at 121.
      edit_->setGeometry(imageWidth_ - 2, 0, W - imageWidth_ + 2, H);
    } else {
      button_->SetBorderEdges(beRight | beBottom | beTop);
      edit_->setGeometry(0, 0, W - imageWidth_, H);
      button_->move(edit_->width() - 2, 0);
    }
    button_->show();
    button_->raise();
  } else {
    // The button is not hidden here; the text box covers the whole control and is raised above it.
    edit_->setGeometry(0, 0, W, H);
    edit_->raise();
  }
}

void TImageEdit::paintEvent(QPaintEvent* event) {
  LayoutChildren();
  QWidget::paintEvent(event);
}

void TImageEdit::resizeEvent(QResizeEvent* event) {
  LayoutChildren();
  QWidget::resizeEvent(event);
}

}  // namespace dorv
