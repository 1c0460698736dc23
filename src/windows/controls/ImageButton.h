// TImageButton: a custom-painted button that draws one picture of an image
// list and an optional multi-line caption in one of nine arrangements, with
// its own 3-D borders, hover and pressed looks and a check-button mode.
//
// Every position and size rule is exact integer arithmetic (divisions truncate
// toward zero) so that the control looks the same at every size; PicturePos()
// and TextLines() expose the computed layout to callers and tests.
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace dorv {

class TImageList;

enum TImageAdjust {
  iaStretch,
  IaCenter,
  iaCenterX,
  iaCenterY,
  iaLeftOfText,
  iaRightOfText,
  iaBottomOfText,
  iaTopOfText,
  iaNone
};
enum TImageButtonStyles { StButton, StCheckButton, StImage, stCheckImage };
enum TEdges { beLeft = 1, beRight = 2, beBottom = 4, beTop = 8 };
using TBorderEdges = int;  // a set of TEdges
constexpr TBorderEdges AllEdges = beLeft | beRight | beBottom | beTop;
enum TBorderTypes { btRaised, btLowered, btCaved };
enum TImagePositions { ipLeft, ipRight };

// Splits a caption into lines at every '#': empty lines in between are kept,
// a '#' at the very end adds no empty last line, an empty caption has none.
QStringList CaptionLines(const QString& caption);

class TImageButton : public QWidget {
  Q_OBJECT

 public:
  explicit TImageButton(QWidget* parent = nullptr);

  bool Checked() const { return checked_; }
  // Sets the down look to the new value for a check style (off otherwise).
  void SetChecked(bool value);
  TImageButtonStyles Style() const { return style_; }
  void SetStyle(TImageButtonStyles value) { style_ = value; }  // no repaint
  bool IsCheckStyle() const { return style_ == StCheckButton || style_ == stCheckImage; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  void SetTextAlign(Qt::AlignmentFlag value);  // Qt::AlignLeft, AlignRight or AlignHCenter
  void SetFlatButton(bool value);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& value);
  const QStringList& TextLines() const { return lines_; }
  // Not owned; may be null.
  const TImageList* ImageList() const { return imageList_; }
  void SetImageList(const TImageList* value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int PressedImageIndex() const { return pressedImageIndex_; }
  void SetPressedImageIndex(int value);
  void SetEnterImageIndex(int value) { enterImageIndex_ = value; }  // no repaint
  QColor BackColor() const { return backColor_; }
  void SetBackColor(const QColor& value);
  QColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(const QColor& value);
  TBorderTypes BorderType() const { return borderType_; }
  void SetBorderType(TBorderTypes value);
  bool Border() const { return border_; }
  void SetBorder(bool value);
  TBorderEdges BorderEdges() const { return borderEdges_; }
  void SetBorderEdges(TBorderEdges value);
  TImageAdjust ImageAdjust() const { return imageAdjust_; }
  void SetImageAdjust(TImageAdjust value);
  void SetTextOffsetX(int value);
  void SetTextOffsetY(int value);
  int ImageOffsetX() const { return imageOffsetX_; }
  void SetImageOffsetX(int value);
  int ImageOffsetY() const { return imageOffsetY_; }
  void SetImageOffsetY(int value);

  // Hover, held and down-look state, for the window that owns the button.
  bool Hovered() const { return hovered_; }
  bool Held() const { return held_; }
  bool DownLook() const { return down_; }

  enum TLook { lkNormal, lkHot, lkPressed };
  TLook Look() const;
  // The picture index drawn for the current look (-1: none).
  int PictureIndex() const;
  // Where the picture's top-left corner goes for the current size and caption.
  QPoint PicturePos() const;
  // Applies the auto-size rule now.
  void ApplyAutoSize();

 signals:
  void MouseEnter();
  void MouseLeave();
  void Click();
  void MouseDown(QMouseEvent* event);
  void MouseUp(QMouseEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void MouseEntered();
  void MouseLeft();
  // Repaints, or re-sizes when the property changes the size and AutoSize is on.
  void SizeChanged();
  int TextWidth() const;
  int TextHeight() const;
  void PaintBorders(class QPainter& p) const;

  bool checked_ = false;
  TImageButtonStyles style_ = StButton;
  bool autoSize_ = true;
  Qt::AlignmentFlag textAlign_ = Qt::AlignHCenter;
  bool flat_ = false;
  QString caption_;
  QStringList lines_;
  const TImageList* imageList_ = nullptr;
  int imageIndex_ = -1;
  int pressedImageIndex_ = -1;
  int enterImageIndex_ = -1;
  QColor backColor_;
  QColor transparentColor_{0xFF, 0xFF, 0xFF};
  TBorderTypes borderType_ = btRaised;
  bool border_ = true;
  TBorderEdges borderEdges_ = AllEdges;
  TImageAdjust imageAdjust_ = iaLeftOfText;
  int textOffsetX_ = 0;
  int textOffsetY_ = 0;
  int imageOffsetX_ = 1;
  int imageOffsetY_ = 0;

  bool hovered_ = false;
  bool held_ = false;
  bool down_ = false;
};

}  // namespace dorv
