#include "common/DialogsQt.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace dorv {

TAnswer TQtDialogs::Message(QWidget* parent, TMessageKind kind, const QString& title,
                            const QString& text, TMessageButtons buttons) {
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (kind) {
    case TMessageKind::Information:
      icon = QMessageBox::Information;
      break;
    case TMessageKind::Warning:
      icon = QMessageBox::Warning;
      break;
    case TMessageKind::Error:
      icon = QMessageBox::Critical;
      break;
    case TMessageKind::Question:
      icon = QMessageBox::Question;
      break;
  }
  QMessageBox::StandardButtons standard = QMessageBox::Ok;
  QMessageBox::StandardButton escape = QMessageBox::Ok;
  switch (buttons) {
    case TMessageButtons::Ok:
      break;
    case TMessageButtons::YesNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      escape = QMessageBox::No;
      break;
    case TMessageButtons::YesNoCancel:
      standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
    case TMessageButtons::OkCancel:
      standard = QMessageBox::Ok | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
  }
  QMessageBox box(icon, title, text, standard, parent);
  box.setEscapeButton(escape);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return TAnswer::Yes;
    case QMessageBox::No:
      return TAnswer::No;
    case QMessageBox::Cancel:
      return TAnswer::Cancel;
    case QMessageBox::Ok:
      return TAnswer::Ok;
    default:
      return escape == QMessageBox::Ok   ? TAnswer::Ok
             : escape == QMessageBox::No ? TAnswer::No
                                         : TAnswer::Cancel;
  }
}

int TQtDialogs::Exec(QDialog& dialog) { return dialog.exec(); }

bool TQtDialogs::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

QString TQtDialogs::ExistingDirectory(QWidget* parent, const QString& caption,
                                      const QString& startDir) {
  return QFileDialog::getExistingDirectory(parent, caption, startDir);
}

QString TQtDialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                                 const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

}  // namespace dorv
