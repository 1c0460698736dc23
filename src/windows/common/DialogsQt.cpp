/*
 * Shows Qt's stock dialogs and turns their results into the values the windows work with. Message
 * maps the kind and the button set to a QMessageBox, and the button that ended it back to a
 * TAnswer. SaveFileName passes the picked path and the chosen filter through WithTypeExtension, so
 * a caller gets a name that already carries its extension. Nothing is kept between calls.
 */
#include "windows/common/DialogsQt.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace dorv {

// Each button set also fixes the escape button, which is the answer when the box is closed without
// a choice: No for YesNo, Cancel for YesNoCancel.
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
  // NoButton means no explicit default, which leaves the choice to Qt; only YesNoDefaultNo sets
  // one.
  QMessageBox::StandardButton initial = QMessageBox::NoButton;
  switch (buttons) {
    case TMessageButtons::Ok:
      break;
    case TMessageButtons::YesNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      escape = QMessageBox::No;
      break;
    case TMessageButtons::YesNoDefaultNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      escape = QMessageBox::No;
      initial = QMessageBox::No;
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
  if (initial != QMessageBox::NoButton) box.setDefaultButton(initial);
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
      // Any other result counts as the escape button, so the caller still gets an answer that
      // belongs to the set it asked for.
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
  QString selected;
  const QString path = QFileDialog::getSaveFileName(parent, caption, startPath, filter, &selected);
  // An empty path means cancelled and must stay empty: with an extension added it would look like
  // a chosen file.
  return path.isEmpty() ? path : WithTypeExtension(path, selected);
}

QString WithTypeExtension(const QString& path, const QString& selectedFilter) {
  // The patterns between the parentheses: "(*.tsv *.txt)".
  const qsizetype open = selectedFilter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = selectedFilter.lastIndexOf(QLatin1Char(')'));
  // Covers an empty filter and one without a closing parenthesis, where close is -1.
  if (open < 0 || close < open) return path;
  const QStringList patterns =
      selectedFilter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QStringList extensions;
  for (const QString& p : patterns) {
    // Only plain "*.ext" patterns name an extension; "*", "*." and "*.*" are skipped.
    if (!p.startsWith(QLatin1String("*.")) || p.size() < 3 || p.lastIndexOf(QLatin1Char('*')) > 0)
      continue;
    extensions << p.mid(1);  // ".csv"
  }
  if (extensions.isEmpty()) return path;
  const QString name = QFileInfo(path).fileName();
  // With "(*.tsv *.txt)", "list.TXT" stays as it is and "list" becomes "list.tsv". A name that is
  // nothing but the extension, such as ".tsv", counts as having none.
  for (const QString& e : extensions)
    if (name.endsWith(e, Qt::CaseInsensitive) && name.size() > e.size()) return path;
  return path + extensions.first();
}

}  // namespace dorv
