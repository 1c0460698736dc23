// Every window in German and in Portuguese: each text its section of the
// shipped language file translates is shown translated, whether the window
// was open when the language was chosen or was made after.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "CatalogWriter.h"
#include "Clicks.h"
#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "engine/settings/kxLanguageFile.h"
#include "engine/store/kxCatalogs.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/explorer/FolderListModelQt.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/forms/frmMediaProperties.h"
#include "windows/forms/frmProperties.h"
#include "windows/search/frmDuplicates.h"
#include "windows/search/frmMatches.h"
#include "windows/update/frmUpdateMedia.h"
#include "windows/update/frmUpdateResult.h"

using namespace dorv;
using namespace dorv::test;

namespace {

// Makes texts from the language file and from the controls comparable. Line ends become "\n" and
// each "&" goes, so "&No" and "No" count as equal. A "&" meant to be read is lost as well, which
// does no harm as long as both sides pass through here.
QString Plain(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.remove(QLatin1Char('&'));
  return text;
}

// Column titles from left to right, or an empty list if the target is not an item view. The tree
// widget has to be asked first, because it is an item view too and would otherwise be caught by
// the second cast.
QStringList HeaderTexts(QObject* target) {
  QStringList texts;
  if (auto* tree = qobject_cast<QTreeWidget*>(target)) {
    for (int i = 0; i < tree->headerItem()->columnCount(); ++i)
      texts << tree->headerItem()->text(i);
  } else if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
    // The model is tested in the loop condition, so a view that has none yet gives no titles.
    for (int i = 0; view->model() && i < view->model()->columnCount(); ++i)
      texts << view->model()->headerData(i, Qt::Horizontal).toString();
  }
  return texts;
}

// The text a user sees for "object.property"; a null string for a kind the
// language layer does not handle as text.
QString Shown(QWidget& window, QObject* target, const QString& property) {
  // Property names are compared without regard to case, so the spelling used in the language file
  // does not matter.
  const auto is = [&](const char* name) {
    return property.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
  };
  // An action is no widget, so it must be tried before the static cast, which takes whatever else
  // has a hint to be a widget.
  if (is("Hint")) {
    if (auto* action = qobject_cast<QAction*>(target)) return action->toolTip();
    return static_cast<QWidget*>(target)->toolTip();
  }
  if (is("Items")) {
    QStringList items;
    auto* combo = qobject_cast<QComboBox*>(target);
    for (int i = 0; combo && i < combo->count(); ++i) items << combo->itemText(i);
    return items.join(QLatin1Char('\n'));
  }
  if (is("Columns")) return HeaderTexts(target).join(QLatin1Char('\n'));
  if (!is("Caption") && !is("Text")) return {};
  // The window itself comes before the casts, since its caption is the window title and not the
  // text of a control.
  if (target == &window) return window.windowTitle();
  if (auto* action = qobject_cast<QAction*>(target)) return action->text();
  if (auto* menu = qobject_cast<QMenu*>(target)) return menu->title();
  if (auto* group = qobject_cast<QGroupBox*>(target)) return group->title();
  if (auto* label = qobject_cast<QLabel*>(target)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(target)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(target)) return edit->text();
  // What is left is taken to be a page of a tab widget. Qt keeps such pages in an inner stacked
  // widget, so the tab widget is two parents up, and the page's caption is the text on its tab. A
  // target that is no page ends in the null string.
  auto* page = static_cast<QWidget*>(target);
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  if (tabs) return tabs->tabText(tabs->indexOf(page));
  return {};
}

// Fails on the first text of the section that the window does not show.
void ExpectTranslated(QWidget& window, const QString& section, int languageID) {
  // Any ID other than 1031 reads the Portuguese file, so this must not be called while the windows
  // are in English. The checks below return from this function only: after a failure the caller
  // goes on, though the test is already marked as failed.
  const std::string file = languageID == 1031 ? "German.lng" : "Portuguese.lng";
  const TkxLanguageFile lng = ReadLanguageFile(SourceLanguagesDir() + "/" + file);
  const TkxLanguageSection* texts = lng.FindSection(section.toStdString());
  QVERIFY2(texts, qPrintable(section));
  for (const auto& [key, text] : texts->Entries) {
    // The key is split at its first dot: "lblSelected.Caption" gives the name "lblSelected" and
    // the property "Caption". Further dots would stay in the property.
    const QString name = QString::fromStdString(key).section(QLatin1Char('.'), 0, 0);
    const QString property = QString::fromStdString(key).section(QLatin1Char('.'), 1);
    // findChild looks only below the window, so the window's own name is compared first. Searching
    // for plain QObjects finds actions as well as widgets.
    QObject* target = window.objectName() == name ? &window : window.findChild<QObject*>(name);
    QVERIFY2(target, qPrintable(section + QLatin1Char(' ') + name));
    // The selection's name stands where the file has a placeholder.
    if (key == "lblSelected.Caption") continue;
    const QString shown = Plain(Shown(window, target, property));
    const QString wanted = Plain(QString::fromStdString(text));
    const QString where =
        QStringLiteral("%1 [%2] %3: shows \"%4\", wants \"%5\"")
            .arg(QString::fromStdString(file), section, QString::fromStdString(key), shown, wanted);
    if (target == &window) {
      // A caption the window adds its place to ("Explorer - CD1:\").
      QVERIFY2(shown.startsWith(wanted), qPrintable(where));
    } else if (property.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0 ||
               property.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0) {
      // Only as many as the control has are used.
      const QStringList have = shown.split(QLatin1Char('\n'));
      const QStringList want = wanted.split(QLatin1Char('\n'));
      // The file may hold more lines than the control has columns or items, but not fewer. With
      // three lines in the file and two columns in the view, the first two lines are compared.
      QVERIFY2(have.size() <= want.size(), qPrintable(where));
      QVERIFY2(have == want.mid(0, have.size()), qPrintable(where));
    } else if (!shown.isNull()) {
      QVERIFY2(shown == wanted, qPrintable(where));
    }
  }
}

// The window on the screen as the user sees it in that language, for the
// screenshots to look at.
void ShowAndShoot(QWidget& window, const QString& name, int languageID) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // The suffix keeps the pictures of the two languages apart under the same name.
  SaveScreenshot(window,
                 name + (languageID == 1031 ? QStringLiteral("_de") : QStringLiteral("_pt")));
}

// A main window over one catalog with one media, and what the windows made
// from it need.
struct TEnv {
  TMainWindowFixture f;
  TkxImages fileImages;
  TkxMedia* media = nullptr;

  TEnv() {
    f.WriteLanguageSetting(1033);
    // The root holds the folder Data and a.txt, and b.txt lies inside Data. Tests rely on this:
    // the two files differ in name and size, so a search for duplicates finds none, and a.txt is
    // in the second row of the explorer's list.
    TestMedia disc{"CD1"};
    disc.root = {FolderLine("Data"), FileLine("a.txt", 1000)};
    disc.blocks = {{"Data", {FileLine("b.txt", 7)}}};
    WriteCatalog(f.Data("Catalogs/Home"), {disc});
    f.Start();
    // The catalog has to be selected before its first media row can be, and SelectedMedia reads
    // that selection, so these steps must keep their order.
    f.Select("Catalogs\\Home");
    f.SelectRow(0);
    media = f.Form().SelectedMedia(true);
  }
  TMediaExplorerContext Explorer() {
    // The context carries pointers into the fixture, so the TEnv must outlive each window made
    // from it. The tests ensure this by declaring the environment first.
    TMediaExplorerContext c{*f.program_, fileImages, f.images_, f.settings_, f.dialogs_};
    c.Plugins = &f.program_->Plugins();
    c.Languages = f.languages_.get();
    c.Messages = &f.messages_;
    return c;
  }
  TSearchWindowContext Search() {
    TSearchWindowContext c{*f.program_, fileImages,  f.images_,
                           f.messages_, f.settings_, f.dialogs_};
    c.Languages = f.languages_.get();
    return c;
  }
  // Switches both sources of text: the language object that windows are registered with, and the
  // table of messages. The messages are loaded second because they come from the constants of the
  // language just chosen.
  void SetLanguage(int id) {
    f.languages_->SetCurrentID(id);
    QCOMPARE(f.languages_->CurrentID(), id);
    // As the main window does after the language dialog.
    f.messages_.Load(f.languages_->Constants());
  }
};

// Runs check on a modal dialog the action brings up, then closes it.
void OnNextDialog(TEnv& env, const std::function<void(QDialog&)>& check) {
  // The script is only queued here, so this must be called before the action that opens the
  // dialog. Rejected makes the dialog end as if cancelled, so the caller's action changes nothing
  // by an OK. If no dialog comes up, the check never runs, which is why callers keep a flag and
  // verify it afterwards.
  env.f.dialogs_.DialogScripts.push_back([check](QDialog& d) {
    check(d);
    return int(QDialog::Rejected);
  });
}

using TOpen = std::function<void(TEnv&, int languageID)>;

}  // namespace

// Lets a function be a column of the test data and be read back by QFETCH. The macro has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TOpen)

class TestWindowLanguages : public QObject {
  Q_OBJECT

 private slots:
  // Windows made after the language was chosen.
  void windowsComeUpInTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("section");
    QTest::addColumn<TOpen>("open");
    const TOpen search = [](TEnv& env, int id) {
      TFormMatches w(env.Search());
      ExpectTranslated(w, QStringLiteral("TFormMatches"), id);
      ShowAndShoot(w, QStringLiteral("search"), id);
    };
    const TOpen explorer = [](TEnv& env, int id) {
      TFormMediaViewer v(env.Explorer());
      v.PrepareMedia(*env.media, {});
      ExpectTranslated(v, QStringLiteral("TFormMediaViewer"), id);
    };
    const TOpen properties = [](TEnv& env, int id) {
      TFormMediaViewer v(env.Explorer());
      v.PrepareMedia(*env.media, {});
      // The click makes the first root of the folder tree the current node, which is the one
      // ShowNodeProperties is then asked about.
      ClickIndex(*v.trvFolders, v.trvFolders->model()->index(0, 0));
      bool shown = false;
      OnNextDialog(env, [&](QDialog& d) {
        shown = true;
        ExpectTranslated(d, QStringLiteral("TFormProperties"), id);
        // The catalog's path begins with the root as the tree names it.
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("lblCatalog"))->text(),
                 id == 1031 ? QStringLiteral("Kataloge\\Home")
                            : QString::fromUtf8("Cat\u00e1logos\\Home"));
        ShowAndShoot(d, QStringLiteral("properties"), id);
        // Translated tab titles can be longer than the English ones. The tab bar's preferred width
        // must still fit the control, or the tabs would have to scroll.
        auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        QVERIFY(tabs->tabBar()->sizeHint().width() <= tabs->width());
      });
      v.ShowNodeProperties();
      QVERIFY(shown);
    };
    const TOpen selectionProperties = [](TEnv& env, int id) {
      TFormMediaViewer v(env.Explorer());
      v.PrepareMedia(*env.media, {});
      bool shown = false;
      OnNextDialog(env, [&](QDialog& d) {
        shown = true;
        ExpectTranslated(d, QStringLiteral("TFormMediaProperties"), id);
        ShowAndShoot(d, QStringLiteral("selection_properties"), id);
      });
      v.show();
      QVERIFY(QTest::qWaitForWindowExposed(&v));
      // Here the first row of the list is clicked, not a node of the tree, so the properties asked
      // for are those of the selection.
      ClickIndex(*v.ListView(), v.ListView()->model()->index(0, 0));
      v.ShowSelectionProperties();
      QVERIFY(shown);
    };
    const TOpen insertMedia = [](TEnv& env, int id) {
      TInsertMediaLocator locator(env.f.dialogs_, env.f.images_, env.f.program_->MediaBase());
      locator.Languages = env.f.languages_.get();
      bool shown = false;
      OnNextDialog(env, [&](QDialog& d) {
        shown = true;
        ExpectTranslated(d, QStringLiteral("TFormInsertMedia"), id);
      });
      // The scripted dialog is rejected, so the locator has to report that no media was given.
      QVERIFY(!locator.AskForMedia(&env.f.Form(), *env.media));
      QVERIFY(shown);
    };
    const TOpen updateMedia = [](TEnv& env, int id) {
      const TUpdateMediaContext c{*env.f.program_, env.f.dialogs_,         env.f.messages_,
                                  env.f.images_,   env.f.languages_.get(), {}};
      bool shown = false;
      OnNextDialog(env, [&](QDialog& d) {
        shown = true;
        ExpectTranslated(d, QStringLiteral("TFormUpdateMedia"), id);
      });
      // False for the same reason: the scripted rejection counts as an update not carried out.
      QVERIFY(!ShowUpdateMedia(c, *env.media->Catalog, env.media->Name, &env.f.Form()));
      QVERIFY(shown);
    };
    const TOpen updateResult = [](TEnv& env, int id) {
      const TkxMediaComparison none;
      TFormUpdateResult w(env.f.dialogs_, none);
      // This window's constructor is given no language object, so the test registers it by hand.
      // The check follows at once, so registering must itself bring in the current language; the
      // callback redoes the texts the window sets on its own.
      env.f.languages_->Register(&w, QStringLiteral("TFormUpdateResult"),
                                 [&w] { w.RetranslateUi(); });
      ExpectTranslated(w, QStringLiteral("TFormUpdateResult"), id);
    };
    const TOpen duplicates = [](TEnv& env, int id) {
      TFormDuplicates w(env.Search());
      w.SetNode(*env.media->Catalog);
      ExpectTranslated(w, QStringLiteral("TFormDuplicates"), id);
      // The totals of a search, too.
      w.show();
      QTest::mouseClick(w.BtnFind, Qt::LeftButton);
      // Only the part before the first comma is compared, the number of groups with its translated
      // noun. It is 0 because the catalog's two files, of 1000 and 7 bytes, are no duplicates.
      QCOMPARE(w.lblTotals->text().section(QLatin1Char(','), 0, 0),
               id == 1031 ? QStringLiteral("0 Gruppen") : QStringLiteral("0 grupos"));
    };
    const TOpen editMedia = [](TEnv& env, int id) {
      bool shown = false;
      OnNextDialog(env, [&](QDialog& d) {
        shown = true;
        ExpectTranslated(d, QStringLiteral("TFormEditMedia"), id);
        ShowAndShoot(d, QStringLiteral("edit_media"), id);
        // The serial shows whole beside the longer labels.
        auto* serial = d.findChild<QLineEdit*>(QStringLiteral("Drive1"));
        QVERIFY(!serial->text().isEmpty());
        // Compares the room inside the edit's frame with the width of the serial in the edit's own
        // font, so a label that grew in translation and squeezed the field would be noticed.
        QVERIFY2(serial->contentsRect().width() >=
                     serial->fontMetrics().horizontalAdvance(serial->text()),
                 qPrintable(serial->text()));
      });
      env.f.Form().acEditMedia->trigger();
      QVERIFY(shown);
    };
    // Unlike the other windows here, the main window was already open when the language was set,
    // so this row checks that it follows the switch.
    const TOpen mainWindow = [](TEnv& env, int id) {
      ExpectTranslated(env.f.Form(), QStringLiteral("TFormMain"), id);
    };
    // Each language gets a row for each of the ten windows, twenty in all. The row name begins
    // with the language, so a failure tells both.
    for (int id : {1031, 1046}) {
      const char* lang = id == 1031 ? "German" : "Portuguese";
      QTest::addRow("%s search", lang) << id << "TFormMatches" << search;
      QTest::addRow("%s explorer", lang) << id << "TFormMediaViewer" << explorer;
      QTest::addRow("%s properties", lang) << id << "TFormProperties" << properties;
      QTest::addRow("%s selection properties", lang)
          << id << "TFormMediaProperties" << selectionProperties;
      QTest::addRow("%s media unavailable", lang) << id << "TFormInsertMedia" << insertMedia;
      QTest::addRow("%s main", lang) << id << "TFormMain" << mainWindow;
      QTest::addRow("%s edit media", lang) << id << "TFormEditMedia" << editMedia;
      QTest::addRow("%s update media", lang) << id << "TFormUpdateMedia" << updateMedia;
      QTest::addRow("%s update result", lang) << id << "TFormUpdateResult" << updateResult;
      QTest::addRow("%s duplicates", lang) << id << "TFormDuplicates" << duplicates;
    }
  }
  void windowsComeUpInTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(TOpen, open);
    // A fresh environment for each row starts in English. The language is set before the opener
    // runs, so the windows it makes find the choice already in force.
    TEnv env;
    env.SetLanguage(language);
    open(env, language);
  }

  // Windows that were open when the language was chosen.
  void openWindowsFollowTheSwitch_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("German") << 1031;
    QTest::newRow("Portuguese") << 1046;
  }
  void openWindowsFollowTheSwitch() {
    QFETCH(int, language);
    TEnv env;
    // Both windows are made while the language is still English, and the title check below
    // confirms that starting point before the switch.
    TFormMatches search(env.Search());
    TFormMediaViewer explorer(env.Explorer());
    explorer.PrepareMedia(*env.media, {});
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    QVERIFY(explorer.windowTitle().startsWith(QStringLiteral("Media Explorer - CD1")));
    env.SetLanguage(language);
    ExpectTranslated(search, QStringLiteral("TFormMatches"), language);
    ExpectTranslated(explorer, QStringLiteral("TFormMediaViewer"), language);
    // The caption must be translated without losing the place shown after it. ExpectTranslated
    // compares only the beginning of a window title, so the end is checked here.
    QVERIFY(explorer.windowTitle().endsWith(QStringLiteral(" - CD1:\\")));
    // And back.
    env.SetLanguage(1033);
    QCOMPARE(search.windowTitle(), QStringLiteral("Search Matches"));
    QVERIFY(explorer.windowTitle().startsWith(QStringLiteral("Media Explorer - CD1")));
  }

  // The explorer names file types in the chosen language (shared-mime-info's
  // translations), also with pictures and names read before the switch.
  void fileTypesAreNamedInTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("textType");
    QTest::newRow("German") << 1031 << QStringLiteral("Einfaches Textdokument");
    QTest::newRow("Portuguese") << 1046 << QStringLiteral("Documento de Texto");
    QTest::newRow("English") << 1033 << QStringLiteral("plain text document");
  }
  void fileTypesAreNamedInTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(QString, textType);
    TEnv env;
    QString before;
    int icon = -1;
    // Asks for a type name before the switch, so that a name remembered in English would show up
    // below as a wrong text in the list.
    env.fileImages.FileTypeInfo("notes.txt", false, before, icon);
    env.SetLanguage(language);
    TFormMediaViewer explorer(env.Explorer());
    explorer.PrepareMedia(*env.media, {});
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    QAbstractItemModel* list = explorer.lvDetails->model();
    // Row 0 is the folder Data, so a.txt is in row 1. Its name is checked first, so that a change
    // in the order is not mistaken for a wrong type name.
    QCOMPARE(list->index(1, mlcName).data().toString(), QStringLiteral("a.txt"));
    QCOMPARE(list->index(1, mlcType).data().toString(), textType);
    // The same image object is asked again after the return to English, and must give the first
    // name and not the one of the language just left.
    env.SetLanguage(1033);
    QString after;
    env.fileImages.FileTypeInfo("notes.txt", false, after, icon);
    QCOMPARE(after, before);
  }

  // Qt's own texts (the standard buttons) follow the language too.
  void standardButtonsFollowTheLanguage() {
    TEnv env;
    env.SetLanguage(1031);
    // A new button box is made after each switch, so the test covers buttons created in the
    // current language and not ones already on the screen. Plain takes out the shortcut marks,
    // which may differ between translations.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::No);
    QCOMPARE(Plain(buttons.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Abbrechen"));
    QCOMPARE(Plain(buttons.button(QDialogButtonBox::No)->text()), QStringLiteral("Nein"));
    env.SetLanguage(1046);
    QDialogButtonBox again(QDialogButtonBox::Cancel);
    QCOMPARE(Plain(again.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Cancelar"));
    // Back to English, where Qt's own text must return, so the Portuguese one may not stay in
    // force.
    env.SetLanguage(1033);
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    QCOMPARE(Plain(english.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Cancel"));
  }
};

QTEST_MAIN(TestWindowLanguages)
#include "tst_WindowLanguages.moc"
