// Handing a file, folder or web address to the desktop's default program,
// and telling the user when none took it: a desktop without a launcher
// (no xdg-open) would otherwise leave the click without any answer. The
// dialog names what was to be opened and copies it to the clipboard, so the
// user can open it by hand.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dorv {

class IDialogs;
class TkxMessages;

// What the user sees of a URL: a local file's path, otherwise the URL
// without its scheme for mail addresses, the whole URL else.
QString OpenTargetText(const QUrl& url);

// "No program could open ...": the target in a read-only box, selected, and
// a button that copies it.
class TFormOpenFailed final : public QDialog {
  Q_OBJECT
 public:
  // messages: the chosen language's texts; null shows English.
  TFormOpenFailed(const QUrl& url, const TkxMessages* messages, QWidget* parent = nullptr);

  QLabel* lblOpenFailed;
  QLineEdit* edTarget;
  QPushButton* BtnCopyPath;
  QPushButton* BtnClose;
};

// Opens url through the dialogs seam; when nothing opens it, shows
// TFormOpenFailed (through the seam too) and returns false.
bool OpenUrlOrTell(IDialogs& dialogs, QWidget* parent, const QUrl& url,
                   const TkxMessages* messages);

}  // namespace dorv
