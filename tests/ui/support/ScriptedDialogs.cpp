/*
 * Answers the windows' questions from queues and logs each one before it answers, so a test can
 * check a question even when nothing was queued for it. A queued answer is used once, from the
 * front, and an empty queue falls back to a refusal or a plain Ok, so no test waits for a user.
 */
#include "ScriptedDialogs.h"

#include <QLineEdit>

#include "windows/common/OpenFailedQt.h"

namespace dorv {

TAnswer TScriptedDialogs::Message(QWidget*, TMessageKind kind, const QString& title,
                                  const QString& text, TMessageButtons buttons) {
  Messages.push_back({kind, title, text, buttons});
  if (!Answers.empty()) {
    TAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  switch (buttons) {
    case TMessageButtons::Ok:
      return TAnswer::Ok;
    case TMessageButtons::YesNo:
    case TMessageButtons::YesNoDefaultNo:
      return TAnswer::No;
    default:
      return TAnswer::Cancel;
  }
}

int TScriptedDialogs::Exec(QDialog& dialog) {
  DialogsShown << dialog.objectName();
  if (auto* form = qobject_cast<TFormOpenFailed*>(&dialog)) {
    OpenFailedTargets << form->edTarget->text();
  }
  if (DialogScripts.empty()) return QDialog::Rejected;
  // The script leaves the queue before it runs, so a dialog opened from within it takes the next
  // script.
  auto script = std::move(DialogScripts.front());
  DialogScripts.pop_front();
  return script(dialog);
}

bool TScriptedDialogs::OpenUrl(const QUrl& url) {
  OpenedUrls.push_back(url);
  return OpenUrlResult;
}

QString TScriptedDialogs::ExistingDirectory(QWidget*, const QString& caption, const QString&) {
  PickerCaptions << caption;
  if (Paths.empty()) return {};
  QString path = Paths.front();
  Paths.pop_front();
  return path;
}

QString TScriptedDialogs::SaveFileName(QWidget*, const QString& caption, const QString&,
                                       const QString& filter) {
  SaveFilters << filter;
  // File and folder pickers share one queue of paths and one list of captions, so a test queues
  // paths in the order the pickers come.
  return ExistingDirectory(nullptr, caption, {});
}

}  // namespace dorv
