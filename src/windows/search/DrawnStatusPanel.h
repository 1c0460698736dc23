// TDrawnStatusPanel: a panel of the search window's status bar, drawn as the
// window wants it: a label in black regular type at the left, the value in
// bold blue at the right, elided rather than drawn over the label.
#pragma once

#include <QString>
#include <QWidget>

namespace dorv {

class TDrawnStatusPanel : public QWidget {
 public:
  explicit TDrawnStatusPanel(QWidget* parent) : QWidget(parent) {}
  QString Label, Text;
  // Asks the status bar for the room Label and Text need.
  void TextsChanged();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace dorv
