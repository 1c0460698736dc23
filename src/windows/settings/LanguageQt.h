// The language layer of the windows: the languages found in the Languages
// folder, the current one, and the translation of every open window.
//
// English is built in and is language 0: its texts are the ones each window
// sets in its own RetranslateUi. Another language is a .lng file
// (settings/kxLanguageFile.h); its section named after a window class holds
// "objectName.property=text" lines, applied over the English texts:
//
//   Caption, Text  the text of a label, button, check box, action or menu, the
//                  title of a group box, the caption of a window (its own
//                  objectName) or of a tab page
//   Hint           tool tip (and status text of actions)
//   Items          the texts of a combo box's items, one per line ("\n")
//   Columns        the column captions of a list or tree, one per line
//   any other      the Qt property of that name with a lower-case first
//                  letter, when the object has one
// Lines naming an object or a property the window does not have are ignored,
// so a language file written for another version never breaks a window.
//
// Windows register while they live; setting the current language translates
// every registered window at once.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings/kxLanguageFile.h"

class QTranslator;

namespace dorv {

class TLanguageManager {
 public:
  // languagesDir: the folder scanned for "*.lng" (not its subfolders).
  explicit TLanguageManager(std::string languagesDir);
  ~TLanguageManager();

  // Looks for the language files again; the current language stays when its
  // file is still there, else English is current.
  void Scan();

  // English plus one per language file, English first.
  int Count() const { return 1 + static_cast<int>(languages_.size()); }
  int ID(int index) const;
  QString Name(int index) const;
  // Index of a language identifier; -1 when none has it.
  int IndexOfID(int id) const;

  int CurrentID() const { return currentIndex_ == 0 ? kDefaultLanguageID : ID(currentIndex_); }
  // Makes the language of that identifier current (English when no file has
  // it) and translates every registered window. A file that can no longer be
  // read leaves English current and raises the reading error.
  void SetCurrentID(int id);
  // The locale of the current language ("de", "pt_BR"; "en" for English and
  // for an identifier the program does not know). Numbers in the windows are
  // written in it, and Qt's own texts (standard buttons, file dialogs) come
  // in its language when Qt ships a translation for it.
  QString LocaleName() const;
  // The locale name of a language identifier.
  static QString LocaleNameOfID(int id);
  // The named texts ([Constants]) of the current language; empty for English.
  const TkxNamedTexts& Constants() const;

  // Keeps a window translated while it lives: retranslate sets its English
  // texts; the current language's section `section` is then applied over
  // them. Translates the window at once.
  void Register(QWidget* window, const QString& section, std::function<void()> retranslate);
  // Translates a window once with the current language (no registration).
  void Translate(QWidget& window, const QString& section) const;

 private:
  struct TRegistered {
    QPointer<QWidget> Window;
    QString Section;
    std::function<void()> Retranslate;
  };
  void Apply(TRegistered& entry) const;
  void UseQtLanguage();

  std::string languagesDir_;
  std::vector<TkxLanguageInfo> languages_;
  int currentIndex_ = 0;
  TkxLanguageFile current_;  // the current file's contents; empty for English
  std::vector<TRegistered> windows_;
  std::unique_ptr<QTranslator>
      qtTexts_;  // installed while a language other than English is current
};

// Applies one "objectName.property" text to a window (see above). Returns
// false when the window has no such object or the property is unknown.
bool ApplyLanguageText(QWidget& window, const QString& key, const QString& text);

}  // namespace dorv
