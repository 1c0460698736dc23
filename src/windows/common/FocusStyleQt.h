// The program's style: the desktop's own, with a keyboard focus a user sees
// at a glance. Where the style marks the focused control or row with a thin
// or faint frame (Fusion draws one only after a Tab, in a light tint), this
// one draws a two-pixel frame in the selection colour, in the text colour of
// a selected row on that row, so the focus shows on the selection too.
#pragma once

#include <QProxyStyle>

namespace dorv {

class TFocusStyle : public QProxyStyle {
 public:
  // Over the application's default style.
  TFocusStyle() = default;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace dorv
