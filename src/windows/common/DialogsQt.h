// Every message box, modal dialog, folder or file picker and "open this in
// another program" request of the windows goes through IDialogs, so that the
// UI tests can answer them and see what was shown without a person.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QWidget;

namespace dorv {

enum class TMessageKind { Information, Warning, Error, Question };
// YesNoDefaultNo: Yes and No with No as the default, for a question whose
// Yes destroys something, so that Enter pressed by habit keeps it.
enum class TMessageButtons { Ok, YesNo, YesNoCancel, OkCancel, YesNoDefaultNo };
enum class TAnswer { Ok, Yes, No, Cancel };

class IDialogs {
 public:
  virtual ~IDialogs() = default;

  // A message box; returns the button chosen (closing the box counts as the
  // last choice: No for YesNo and YesNoDefaultNo, Cancel for YesNoCancel/OkCancel).
  virtual TAnswer Message(QWidget* parent, TMessageKind kind, const QString& title,
                          const QString& text, TMessageButtons buttons) = 0;
  // Shows a dialog modally and returns its result (QDialog::Accepted or
  // Rejected, or whatever it was closed with).
  virtual int Exec(QDialog& dialog) = 0;
  // Hands a URL (a file, a folder, a web page, a mailto: address) to the
  // desktop's default program. False when nothing could open it.
  virtual bool OpenUrl(const QUrl& url) = 0;
  // A folder picked by the user, or empty when cancelled.
  virtual QString ExistingDirectory(QWidget* parent, const QString& caption,
                                    const QString& startDir) = 0;
  // A file name to write to, or empty when cancelled.
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                               const QString& filter) = 0;

  void Information(QWidget* parent, const QString& title, const QString& text) {
    Message(parent, TMessageKind::Information, title, text, TMessageButtons::Ok);
  }
  void Warning(QWidget* parent, const QString& title, const QString& text) {
    Message(parent, TMessageKind::Warning, title, text, TMessageButtons::Ok);
  }
  // The program's standard error box.
  void Error(QWidget* parent, const QString& title, const QString& text) {
    Message(parent, TMessageKind::Error, title, text, TMessageButtons::Ok);
  }
  bool QuestionYesNo(QWidget* parent, const QString& title, const QString& text) {
    return Message(parent, TMessageKind::Question, title, text, TMessageButtons::YesNo) ==
           TAnswer::Yes;
  }
};

// A saved file's name with the extension of the type chosen in the file
// dialog ("CSV files (*.csv)" gives ".csv") when the typed name has no
// extension of that type; unchanged when the type names no extension.
QString WithTypeExtension(const QString& path, const QString& selectedFilter);

// The real thing: QMessageBox, QDialog::exec, QDesktopServices, QFileDialog.
class TQtDialogs final : public IDialogs {
 public:
  TAnswer Message(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                  TMessageButtons buttons) override;
  int Exec(QDialog& dialog) override;
  bool OpenUrl(const QUrl& url) override;
  QString ExistingDirectory(QWidget* parent, const QString& caption,
                            const QString& startDir) override;
  QString SaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                       const QString& filter) override;
};

}  // namespace dorv
