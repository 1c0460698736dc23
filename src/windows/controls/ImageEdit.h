// TImageEdit: a one-line text box with a TImageButton glued to its left or
// right edge to show a picture (the media explorer's path box).
//
// The layout follows the picture: with a picture the button is ImageWidth wide
// and as high as the control, and the text box overlaps it by two pixels so
// their borders meet; without one the text box fills the control.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QWidget>

#include "windows/controls/ImageButton.h"

namespace dorv {

class TImageEdit : public QWidget {
  Q_OBJECT

 public:
  explicit TImageEdit(QWidget* parent = nullptr);

  // The inner text box keeps Text, ReadOnly, MaxLength, EditMask, Font and
  // its events; reach them through Edit().
  QLineEdit* Edit() const { return edit_; }
  TImageButton* Button() const { return button_; }

  QString Text() const { return edit_->text(); }
  void SetText(const QString& text) { edit_->setText(text); }
  QColor Color() const;
  void SetColor(const QColor& color);

  const TImageList* ImageList() const { return button_->ImageList(); }
  void SetImageList(const TImageList* value);
  int ImageIndex() const { return button_->ImageIndex(); }
  void SetImageIndex(int value);
  int PressedImageIndex() const { return button_->PressedImageIndex(); }
  void SetPressedImageIndex(int value);
  int ImageOffsetX() const { return button_->ImageOffsetX(); }
  void SetImageOffsetX(int value) { button_->SetImageOffsetX(value); }
  int ImageOffsetY() const { return button_->ImageOffsetY(); }
  void SetImageOffsetY(int value);
  TImageAdjust ImageAdjust() const { return button_->ImageAdjust(); }
  void SetImageAdjust(TImageAdjust value) { button_->SetImageAdjust(value); }
  QColor ImageBackColor() const { return button_->BackColor(); }
  void SetImageBackColor(const QColor& value) { button_->SetBackColor(value); }
  QColor ImageTransparentColor() const { return button_->TransparentColor(); }
  void SetImageTransparentColor(const QColor& value) { button_->SetTransparentColor(value); }
  int ImageWidth() const { return imageWidth_; }
  void SetImageWidth(int value);
  // ipRight makes both image offsets negative, ipLeft positive.
  void SetImagePosition(TImagePositions value);

  // Focuses the control and then its text box.
  void SetFocus();
  // Copies size, pictures, offsets, position and colours of another image edit.
  void Assign(const TImageEdit& source);

  // Places the button and the text box for the current size and picture.
  void LayoutChildren();

 signals:
  void Change(const QString& text);
  void ImageClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Relayout();

  QLineEdit* edit_;
  TImageButton* button_;
  int imageWidth_ = 20;
  TImagePositions imagePosition_ = ipLeft;
};

}  // namespace dorv
