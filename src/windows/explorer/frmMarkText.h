// TFormMarkText: asks for one line of the user's marks of explorer entries
// (their tags as words, or a note), the text shown as it is and returned as
// typed. The caller sets the caption and the prompt, already translated.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dorv {

class IDialogs;

class TFormMarkText : public QDialog {
  Q_OBJECT

 public:
  explicit TFormMarkText(IDialogs& dialogs, QWidget* parent = nullptr);

  // Shows text under prompt; true when closed with Ok, text then as typed.
  bool Ask(const QString& caption, const QString& prompt, QString& text);

  QLabel* Label1;  // the prompt
  QLineEdit* edtText;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

  void RetranslateUi();

 private:
  IDialogs& dialogs_;
};

}  // namespace dorv
