// An IDialogs for UI tests: answers come from queues the test fills, and
// everything the windows showed or asked for is recorded.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

#include "windows/common/DialogsQt.h"

namespace dorv {

struct TShownMessage {
  TMessageKind Kind;
  QString Title;
  QString Text;
  TMessageButtons Buttons;
};

class TScriptedDialogs final : public IDialogs {
 public:
  // Answers for the next message boxes, in order. With none queued a box is
  // answered with its safe choice: Ok for Ok boxes, No for Yes/No, Cancel for
  // the others.
  std::deque<TAnswer> Answers;
  // Handlers for the next modal dialogs, in order: each gets the dialog (not
  // yet shown) and returns its result, typically after filling its fields. With
  // none queued a dialog is rejected without being shown.
  std::deque<std::function<int(QDialog&)>> DialogScripts;
  // Answers for the next folder and file pickers (an empty text cancels).
  std::deque<QString> Paths;
  // What OpenUrl returns.
  bool OpenUrlResult = true;

  std::vector<TShownMessage> Messages;
  QStringList DialogsShown;  // object names of the dialogs executed
  // What each "no program opens it" dialog named (OpenFailedQt.h).
  QStringList OpenFailedTargets;
  std::vector<QUrl> OpenedUrls;
  // The caption and the types of each file picker, as shown.
  QStringList PickerCaptions;
  QStringList SaveFilters;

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
