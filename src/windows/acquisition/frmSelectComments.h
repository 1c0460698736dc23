// TFormSelectComments ("Select Names to insert in comments..."): the user
// ticks some of a list of names (the entries of a folder) and gets them back
// as one comment text.
#pragma once

#include <QDialog>

#include "engine/store/kxStringList.h"

class QListWidget;
class QPushButton;

namespace dorv {

class IDialogs;

class TFormSelectComments : public QDialog {
  Q_OBJECT

 public:
  // dialogs must outlive the window.
  explicit TFormSelectComments(IDialogs& dialogs, QWidget* parent = nullptr);

  // Shows the names, all ticked, modally. The result is every ticked name in
  // list order followed by ", " ("a, b, c, "); empty when none is ticked or
  // the user pressed "&Cancel". The list is emptied afterwards.
  std::string Pick(const TStringList& names);
  // The text of the ticked items, as Pick returns it.
  std::string CheckedText() const;

  QListWidget* List1;
  QPushButton* Button1;  // "Unselect All"
  QPushButton* Button2;  // "Select All"
  QPushButton* Button3;  // "&Cancel"
  QPushButton* Button4;  // "OK"

  void RetranslateUi();
  void CheckAll(bool checked);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  IDialogs& dialogs_;
};

}  // namespace dorv
