/*
 * Keeps the windows in the current language by laying the texts of a language file over their
 * built-in English ones. SetCurrentID reads the file, switches Qt's locale and translator, then
 * runs Apply on each registered window. Apply calls the window's retranslate function and then
 * Translate, which passes every entry of the window's section to ApplyLanguageText. That function
 * finds the object by name and picks a setter by property. Index 0 stands for English and index n
 * for languages_[n - 1]; currentIndex_ and current_ must change together.
 */
#include "windows/settings/LanguageQt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>

#include "windows/common/TextQt.h"

namespace dorv {

namespace {

// Line ends are unified first, or "a\r\nb" would leave a "\r" on its first line. An empty text
// gives one empty line, not none, so it blanks the first item or column.
QStringList Lines(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t.split(QLatin1Char('\n'));
}

// The text a toolbar shows for an action: its menu caption without the
// accelerator marks.
QString WithoutAccelerator(QString text) {
  // A doubled mark stands for a real ampersand and is parked as "\x01" while the single ones are
  // removed: "Save && E&xit" becomes "Save & Exit".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// The order of the tests matters: menus, group boxes, labels, buttons and edits are widgets too,
// so the general QWidget case has to come last. Returns false when the target has no caption to
// set.
bool SetCaption(QWidget& window, QObject* target, const QString& text) {
  if (target == &window) {
    window.setWindowTitle(text);
    return true;
  }
  if (auto* action = qobject_cast<QAction*>(target)) {
    action->setText(text);
    // Set along with the text, because an icon text once set explicitly does not follow setText.
    action->setIconText(WithoutAccelerator(text));
    return true;
  }
  if (auto* menu = qobject_cast<QMenu*>(target)) {
    menu->setTitle(text);
    return true;
  }
  if (auto* group = qobject_cast<QGroupBox*>(target)) {
    group->setTitle(text);
    return true;
  }
  if (auto* label = qobject_cast<QLabel*>(target)) {
    label->setText(text);
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(target)) {
    button->setText(text);
    return true;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(target)) {
    edit->setText(text);
    return true;
  }
  // A tab page: its caption is the tab's text.
  if (auto* page = qobject_cast<QWidget*>(target)) {
    // QTabWidget keeps its pages in a stacked widget of its own, so the tab widget is the page's
    // grandparent.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs && tabs->indexOf(page) >= 0) {
      tabs->setTabText(tabs->indexOf(page), text);
      return true;
    }
    if (page->isWindow()) {
      page->setWindowTitle(text);
      return true;
    }
  }
  return false;
}

bool SetHint(QObject* target, const QString& text) {
  if (auto* action = qobject_cast<QAction*>(target)) {
    action->setToolTip(text);
    action->setStatusTip(text);
    return true;
  }
  if (auto* widget = qobject_cast<QWidget*>(target)) {
    widget->setToolTip(text);
    return true;
  }
  return false;
}

// The shorter of the two lists decides: with three items and two lines, the third item keeps its
// text.
bool SetItems(QObject* target, const QString& text) {
  auto* combo = qobject_cast<QComboBox*>(target);
  if (!combo) return false;
  const QStringList items = Lines(text);
  // Only the texts change: the items, their data and the selection stay.
  for (int i = 0; i < combo->count() && i < items.size(); ++i) combo->setItemText(i, items[i]);
  return true;
}

bool SetColumns(QObject* target, const QString& text) {
  const QStringList columns = Lines(text);
  // A QTreeWidget is an item view as well, so it is tested first and its captions go to the header
  // item.
  if (auto* tree = qobject_cast<QTreeWidget*>(target)) {
    QTreeWidgetItem* header = tree->headerItem();
    for (int i = 0; i < header->columnCount() && i < columns.size(); ++i)
      header->setText(i, columns[i]);
    return true;
  }
  if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
    QAbstractItemModel* model = view->model();
    if (!model) return false;
    // This shows where the model implements setHeaderData; the base class version changes nothing.
    for (int i = 0; i < model->columnCount() && i < columns.size(); ++i)
      model->setHeaderData(i, Qt::Horizontal, columns[i]);
    return true;
  }
  return false;
}

}  // namespace

// The key is split at its last dot, so "BtnOk.Caption" gives the object "BtnOk" and the property
// "Caption", and an object name may itself hold dots. A key with no dot, or with nothing before
// it, is refused.
bool ApplyLanguageText(QWidget& window, const QString& key, const QString& text) {
  const int dot = key.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return false;
  const QString name = key.left(dot);
  const QString property = key.mid(dot + 1);
  // findChild searches the children alone, so the window's own name is compared first.
  QObject* target = window.objectName() == name ? &window : window.findChild<QObject*>(name);
  if (!target) return false;
  if (property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0 ||
      property.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
    return SetCaption(window, target, text);
  if (property.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0 ||
      property.compare(QLatin1String("ToolTip"), Qt::CaseInsensitive) == 0)
    return SetHint(target, text);
  if (property.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0)
    return SetItems(target, text);
  if (property.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0)
    return SetColumns(target, text);
  // A key such as "Label1." ends up here; the code below needs a first letter to change.
  if (property.isEmpty()) return false;
  QByteArray qtName = property.toLatin1();
  // "PlaceholderText" becomes "placeholderText", as Qt names its properties.
  qtName[0] = static_cast<char>(QChar::toLower(static_cast<char32_t>(qtName[0])));
  // Checked first because setProperty would add a dynamic property under an unknown name.
  if (target->metaObject()->indexOfProperty(qtName.constData()) < 0) return false;
  return target->setProperty(qtName.constData(), text);
}

TLanguageManager::TLanguageManager(std::string languagesDir)
    : languagesDir_(std::move(languagesDir)) {}

TLanguageManager::~TLanguageManager() {
  // The manager may be destroyed after the application object, and then there is nothing to remove
  // the translator from.
  if (qtTexts_ && QCoreApplication::instance()) QCoreApplication::removeTranslator(qtTexts_.get());
}

QString TLanguageManager::LocaleNameOfID(int id) {
  // The identifiers are the 16-bit language identifiers the language files
  // carry; these are the ones with a language file or a likely one.
  struct Known {
    int ID;
    const char* Name;
  };
  static const Known known[] = {
      {1031, "de"}, {2055, "de_CH"}, {3079, "de_AT"}, {1046, "pt_BR"}, {2070, "pt_PT"},
      {1034, "es"}, {3082, "es"},    {1036, "fr"},    {1040, "it"},    {1043, "nl"},
      {1045, "pl"}, {1049, "ru"},    {1053, "sv"},    {1029, "cs"},    {1038, "hu"},
      {1055, "tr"}, {2057, "en_GB"}, {1033, "en"},
  };
  for (const Known& k : known)
    if (k.ID == id) return QString::fromLatin1(k.Name);
  return QStringLiteral("en");
}

QString TLanguageManager::LocaleName() const { return LocaleNameOfID(CurrentID()); }

// Sets the default locale for numbers, then replaces the translator for Qt's own texts. It reads
// currentIndex_, so that must be settled before the call.
void TLanguageManager::UseQtLanguage() {
  const QString name = LocaleName();
  // Numbers in the windows follow the language; English keeps the
  // locale the program started with (the desktop's) when that is an English
  // one, so a German desktop with English chosen groups 7,987,846.
  static const QLocale started;
  // The static is made on the first call, before setDefault below replaces the default locale, and
  // later calls still see that first one. A desktop in British English thus keeps its own number
  // format.
  const QLocale english = started.language() == QLocale::English
                              ? started
                              : QLocale(QLocale::English, QLocale::UnitedStates);
  QLocale::setDefault(currentIndex_ == 0 ? english : QLocale(name));
  if (!QCoreApplication::instance()) return;
  if (qtTexts_) {
    QCoreApplication::removeTranslator(qtTexts_.get());
    qtTexts_.reset();
  }
  if (currentIndex_ == 0) return;
  auto texts = std::make_unique<QTranslator>();
  // "pt_BR" finds qtbase_pt_BR.qm, "de_CH" falls back to qtbase_de.qm.
  if (texts->load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The application does not take ownership, so qtTexts_ must hold the translator while it is
    // installed. If loading fails, none is installed and Qt's texts stay in English.
    QCoreApplication::installTranslator(texts.get());
    qtTexts_ = std::move(texts);
  }
}

// An unreadable file falls back to English without raising, unlike in SetCurrentID. Windows and
// Qt's locale are not touched here.
void TLanguageManager::Scan() {
  // The identifier is taken before the list is replaced: indexes may shift with a new scan, and
  // CurrentID looks into the old list.
  const int id = CurrentID();
  TkxLanguageScan scan = ScanLanguageFiles(languagesDir_);
  languages_ = std::move(scan.Languages);
  currentIndex_ = 0;
  current_ = TkxLanguageFile{};
  const int index = IndexOfID(id);
  if (index > 0) {
    try {
      current_ = ReadLanguageFile(languages_[static_cast<size_t>(index - 1)].FileName);
      // Set after the read has succeeded, so a failure leaves index 0 with empty texts.
      currentIndex_ = index;
    } catch (const std::exception&) {
      current_ = TkxLanguageFile{};
    }
  }
}

// An index out of range is answered as English, as in Name.
int TLanguageManager::ID(int index) const {
  if (index <= 0 || index >= Count()) return kDefaultLanguageID;
  return languages_[static_cast<size_t>(index - 1)].ID;
}

QString TLanguageManager::Name(int index) const {
  if (index <= 0 || index >= Count()) return FromCatalogText(std::string(kDefaultLanguageName));
  return QString::fromStdString(languages_[static_cast<size_t>(index - 1)].Name);
}

// Files are searched before the built-in English, so a file carrying kDefaultLanguageID wins over
// index 0. Of two files with the same identifier the first is found.
int TLanguageManager::IndexOfID(int id) const {
  for (int i = 1; i < Count(); ++i)
    if (ID(i) == id) return i;
  return id == kDefaultLanguageID ? 0 : -1;
}

void TLanguageManager::SetCurrentID(int id) {
  const int index = IndexOfID(id);
  currentIndex_ = 0;
  current_ = TkxLanguageFile{};
  std::exception_ptr failure;
  if (index > 0) {
    try {
      current_ = ReadLanguageFile(languages_[static_cast<size_t>(index - 1)].FileName);
      currentIndex_ = index;
    } catch (...) {
      current_ = TkxLanguageFile{};
      // Held back until the windows have been translated, so they already show English when the
      // caller gets the error.
      failure = std::current_exception();
    }
  }
  // Comes before the windows, so numbers their retranslate functions write in the default locale
  // follow the new language.
  UseQtLanguage();
  for (TRegistered& entry : windows_) Apply(entry);
  if (failure) std::rethrow_exception(failure);
}

const TkxNamedTexts& TLanguageManager::Constants() const { return current_.Constants; }

void TLanguageManager::Register(QWidget* window, const QString& section,
                                std::function<void()> retranslate) {
  // Forget windows that are gone, so the list does not grow with every
  // dialog created for one use.
  std::erase_if(windows_, [](const TRegistered& e) { return e.Window.isNull(); });
  windows_.push_back({QPointer<QWidget>(window), section, std::move(retranslate)});
  Apply(windows_.back());
}

// Without a section for the window its present texts stay.
void TLanguageManager::Translate(QWidget& window, const QString& section) const {
  const TkxLanguageSection* texts = current_.FindSection(section.toStdString());
  if (!texts) return;
  for (const auto& [key, text] : texts->Entries)
    ApplyLanguageText(window, QString::fromStdString(key), QString::fromStdString(text));
}

// The English texts go in first, because a section may leave some out; those would otherwise keep
// the words of the previous language.
void TLanguageManager::Apply(TRegistered& entry) const {
  if (entry.Window.isNull()) return;
  if (entry.Retranslate) entry.Retranslate();
  Translate(*entry.Window, entry.Section);
}

}  // namespace dorv
