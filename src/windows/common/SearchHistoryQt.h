// The searches a search box remembers: a button at the box's right end opens a
// menu of the recent searches (newest first), the searches the user saved under
// a name, "Save this search..." and "Clear recent searches". Choosing one puts
// its text in the box and runs it. The lists live in the settings object
// (kxSettings.h: [RecentSearches], [SavedSearches]), so every search box of the
// run shares them and they outlive it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;

namespace dorv {

class IDialogs;
class TkxMessages;
class TkxSettings;

class TSearchHistory : public QObject {
  Q_OBJECT

 public:
  // All must outlive the history, which the box owns. run: searches for the
  // box's text. messages: the chosen language's texts; null shows English.
  TSearchHistory(QLineEdit& box, TkxSettings& settings, IDialogs& dialogs,
                 const TkxMessages* messages, std::function<void()> run);

  // A search was run with text: it goes first among the recent ones.
  void Remember(const QString& text);
  // Builds the menu as the settings now stand (the button does it before
  // showing it).
  void Fill();

  QAction* Button;  // the box's trailing button
  QMenu* Menu;
  QAction* acSave;
  QAction* acClear;

 private:
  void Choose(const QString& text);
  void SaveCurrent();

  QLineEdit& box_;
  TkxSettings& settings_;
  IDialogs& dialogs_;
  const TkxMessages* messages_;
  std::function<void()> run_;
};

}  // namespace dorv
