// TFormFindName: asks for the text the explorer's "Find..." looks for in the
// names of the folder shown.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace dorv {

class TFormFindName : public QDialog {
  Q_OBJECT

 public:
  // prompt: the text above the box; text: what the box holds at first (selected).
  TFormFindName(const QString& title, const QString& prompt, const QString& text,
                QWidget* parent = nullptr);

  QString Text() const;

  QLabel* lblFind;
  QLineEdit* edtFind;
  QDialogButtonBox* Buttons;  // Ok and Cancel, in Qt's words for the chosen language
};

}  // namespace dorv
