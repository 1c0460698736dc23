// TFormLanguage: the small dialog in which the user picks the language of the
// windows, from English and the languages of the Languages folder.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace dorv {

class IDialogs;
class TLanguageManager;

class TFormLanguage : public QDialog {
  Q_OBJECT

 public:
  // Fills the list with the manager's languages, in its order, and selects the
  // first (English). Both must outlive the dialog.
  TFormLanguage(TLanguageManager& languages, IDialogs& dialogs, QWidget* parent = nullptr);

  // Shows the dialog modally: the selected index when closed with "&Ok",
  // otherwise -1.
  int ChooseLanguage();

  QLabel* Label1;  // "Please select your language"
  QComboBox* cboLanguages;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

  void RetranslateUi();

 private:
  IDialogs& dialogs_;
};

}  // namespace dorv
