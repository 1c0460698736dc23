/*
 * Ties a search box to the search lists in the settings through a drop-down menu. The menu is
 * rebuilt from the settings at each click of the button, so changes made through another box show
 * up without any notice between them. A chosen entry goes into the box and then runs the callback;
 * saving and clearing write straight to the settings object. Texts are turned into catalog bytes
 * on the way in and back on the way out.
 */
#include "windows/common/SearchHistoryQt.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>

#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

TSearchHistory::TSearchHistory(QLineEdit& box, TkxSettings& settings, IDialogs& dialogs,
                               const TkxMessages* messages, std::function<void()> run)
    : QObject(&box),
      box_(box),
      settings_(settings),
      dialogs_(dialogs),
      messages_(messages),
      run_(std::move(run)) {
  setObjectName(box.objectName() + QStringLiteral("History"));
  Menu = new QMenu(&box);
  Menu->setObjectName(box.objectName() + QStringLiteral("HistoryMenu"));
  Button =
      box.addAction(box.style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  Button->setObjectName(box.objectName() + QStringLiteral("HistoryButton"));
  // Owned by the history and not by the menu: QMenu::clear() deletes the actions the menu owns,
  // while this one and acClear must survive each Fill().
  acSave = new QAction(this);
  acSave->setObjectName(QStringLiteral("acSaveSearch"));
  acClear = new QAction(this);
  acClear->setObjectName(QStringLiteral("acClearRecent"));
  connect(acSave, &QAction::triggered, this, [this] { SaveCurrent(); });
  // Only the recent searches go; the saved ones stay.
  connect(acClear, &QAction::triggered, this, [this] { settings_.RecentSearches.clear(); });
  connect(Button, &QAction::triggered, this, [this] {
    Fill();
    Menu->popup(box_.mapToGlobal(QPoint(0, box_.height())));
  });
  // Needs the menu, the button and both actions made above.
  Fill();
}

void TSearchHistory::Remember(const QString& text) {
  settings_.RememberSearch(ToCatalogText(text));
}

void TSearchHistory::Fill() {
  Menu->clear();
  Button->setToolTip(MessageText(messages_, msg::SRecentSearches));
  auto heading = [this](std::string_view name) {
    QAction* title = Menu->addAction(MessageText(messages_, name));
    // Disabled, so the heading shows as a title and cannot be chosen.
    title->setEnabled(false);
  };
  heading(msg::SRecentSearches);
  for (const std::string& recent : settings_.RecentSearches) {
    const QString text = FromCatalogText(recent);
    QAction* item = Menu->addAction(text);
    // The text is captured by value, since the list entry it came from may be gone by the time the
    // item is chosen.
    connect(item, &QAction::triggered, this, [this, text] { Choose(text); });
  }
  if (!settings_.SavedSearches.empty()) {
    Menu->addSeparator();
    heading(msg::SSavedSearches);
    for (const auto& [name, search] : settings_.SavedSearches) {
      const QString text = FromCatalogText(search);
      QAction* item = Menu->addAction(FromCatalogText(name) + QStringLiteral("  \u2013  ") + text);
      connect(item, &QAction::triggered, this, [this, text] { Choose(text); });
    }
  }
  Menu->addSeparator();
  acSave->setText(MessageText(messages_, msg::SSaveSearch));
  // Uses the same trimmed test as SaveCurrent(), so a box of blanks offers nothing to save.
  acSave->setEnabled(!box_.text().trimmed().isEmpty());
  Menu->addAction(acSave);
  acClear->setText(MessageText(messages_, msg::SClearRecent));
  acClear->setEnabled(!settings_.RecentSearches.empty());
  Menu->addAction(acClear);
}

void TSearchHistory::Choose(const QString& text) {
  box_.setText(text);
  box_.setFocus();
  // Runs after the text is set, because the callback searches for what the box holds.
  if (run_) run_();
}

void TSearchHistory::SaveCurrent() {
  const QString text = box_.text().trimmed();
  if (text.isEmpty()) return;
  QInputDialog ask(box_.window());
  ask.setObjectName(QStringLiteral("FormSaveSearch"));
  ask.setWindowTitle(MessageText(messages_, msg::SSavedSearches));
  ask.setLabelText(MessageText(messages_, msg::SSearchName));
  // The search itself is the suggested name, so accepting at once saves it under its own text.
  ask.setTextValue(text);
  if (dialogs_.Exec(ask) != QDialog::Accepted) return;
  const QString name = ask.textValue().trimmed();
  if (name.isEmpty()) return;
  settings_.SaveSearch(ToCatalogText(name), ToCatalogText(text));
}

}  // namespace dorv
