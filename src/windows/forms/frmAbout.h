// TFormAbout: the about box. Shows the logo, the version and the makers'
// lines; the contact name and the web address are links handed to the
// desktop's mail program and browser.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace dorv {

class IDialogs;
class TkxMessages;

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  // dialogs opens the links; it must outlive the box.
  explicit TFormAbout(IDialogs& dialogs, QWidget* parent = nullptr);

  QFrame* Bevel1;
  QLabel* Image1;
  QLabel* Label5;  // "Version: "
  QLabel* lblVersion;
  QLabel* Label1;  // "Programming:"
  QLabel* Label9;  // the contact name (link)
  QLabel* Label2;  // "Testing:"
  QLabel* Label3;  // tester names
  QLabel* Label6;
  QLabel* Label4;  // the web address (link)
  QFrame* Bevel2;
  QPushButton* Button1;  // "Close"

  void Label9Click();
  void Label4Click();

  // The chosen language's message texts for a link no program opens; null
  // shows English.
  const TkxMessages* Messages = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  IDialogs& dialogs_;
};

}  // namespace dorv
