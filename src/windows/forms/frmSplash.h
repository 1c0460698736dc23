// TFormLogo: the splash window shown when the program starts. It closes by
// itself 2.5 seconds after each showing, or at once on a key press or a mouse
// button released anywhere over it.
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QFrame;

namespace dorv {

class TFormLogo : public QDialog {
  Q_OBJECT

 public:
  explicit TFormLogo(QWidget* parent = nullptr);

  static constexpr int kShowMilliseconds = 2500;

  QFrame* Bevel1;
  QLabel* Image1;  // the logo
  QLabel* Label1;  // "V " + version
  QLabel* Label2;  // the maker's line
  QTimer* Timer1;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void done(int result) override;

 private:
  void Timer1Timer();
};

}  // namespace dorv
