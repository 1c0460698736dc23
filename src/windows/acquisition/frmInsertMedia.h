// TFormInsertMedia ("Media Unavailable"): asks the user to put a media that is
// not in any drive into one, then to press Retry.
//
// The program's media locator (TInsertMediaLocator, MediaLocatorQt.h) shows a
// new one, in the current language, each time LocateEntryAsking finds the
// media it looks for absent; the window that opens the entry waits on it.
#pragma once

#include <QDialog>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;

namespace dorv {

class IDialogs;
class TFormImages;
class TkxMediaBase;

class TFormInsertMedia : public QDialog {
  Q_OBJECT

 public:
  // All must outlive the dialog.
  TFormInsertMedia(IDialogs& dialogs, const TFormImages& images, TkxMediaBase& mediaBase,
                   QWidget* parent = nullptr);

  // Reads record recordNumber of the media table MediaBase is set to, shows
  // its name, type text, serial and picture, and waits for Retry or Cancel.
  // Returns !Cancelled. A failure to read the record propagates (EInOutError,
  // EkxError) and shows nothing.
  bool AskForMedia(int32_t recordNumber);

  // Set each time the dialog is shown; cleared by Retry, set by Cancel (and
  // by closing the dialog any other way). Callers clear it after acting on it.
  bool Cancelled = false;

  QGroupBox* GroupBox1;
  QLabel* Label1;  // "The following media was not found ..."
  QLabel* Label2;  // "Please Insert the media ..."
  QLabel* Image1;
  QLabel* lblMediaName2;
  QGroupBox* GroupBox2;  // "Media Info"
  QLabel* Label3;        // "Media Name:"
  QLabel* lblMediaName;
  QLabel* Label4;  // "MediaType:"
  QLabel* lblMediaType;
  QLabel* Label5;  // "Serial Number:"
  QLabel* lblMediaSerial;
  QPushButton* BtnCancel;
  QPushButton* BtnRetry;

  void RetranslateUi();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  IDialogs& dialogs_;
  const TFormImages& images_;
  TkxMediaBase& mediaBase_;
};

}  // namespace dorv
