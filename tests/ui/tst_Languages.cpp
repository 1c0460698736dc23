// The language layer: applying .lng texts to windows, the language dialog,
// the start-up order and switching the language of every open window.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "engine/settings/kxLanguageFile.h"
#include "windows/acquisition/frmInsertMedia.h"
#include "windows/forms/MediaListModelQt.h"
#include "windows/forms/frmAbout.h"
#include "windows/forms/frmCatFolder.h"
#include "windows/forms/frmEditMedia.h"
#include "windows/forms/frmNewCatalog.h"
#include "windows/settings/frmLanguage.h"

using namespace dorv;
using namespace dorv::test;

namespace {

// Checks how the texts of .lng files reach the windows: first single texts on a hand-made sample
// window, then the shipped Portuguese and German files on the real windows, and last a switch of
// language in the running program. The single texts go through ApplyLanguageText and are read back
// from the widgets; the switch goes through the acLanguage command, with queued scripts answering
// for the user. The section names below drive the shipped-file test, so a name added here needs a
// section in both files and an entry in that test's table of windows.
const QStringList kSections{"TFormMain",      "TFormNewCatalog",  "TFormCatFolder",
                            "TFormEditMedia", "TFormInsertMedia", "TFormLanguage",
                            "TFormAbout"};

// A small window with one object of each kind the layer knows.
struct TSampleWindow : QWidget {
  // Texts are addressed by object name, so each target gets the name the test's keys use. For the
  // tab it is the page that is named, not the tab widget, and for the column titles it is the
  // view, not the model.
  TSampleWindow() {
    setObjectName("FormSample");
    label = new QLabel(this);
    label->setObjectName("Label1");
    group = new QGroupBox(this);
    group->setObjectName("GroupBox1");
    action = new QAction(this);
    action->setObjectName("acGo");
    combo = new QComboBox(this);
    combo->setObjectName("cboKinds");
    combo->addItems({"one", "two"});
    // The second item is current so that the test can tell changed texts from a refilled list:
    // clearing and filling a combo box again would leave it at index 0.
    combo->setCurrentIndex(1);
    tabs = new QTabWidget(this);
    page = new QWidget;
    page->setObjectName("TabSheet1");
    tabs->addTab(page, "Page");
    model.setColumnCount(2);
    view = new QTableView(this);
    view->setObjectName("lvItems");
    view->setModel(&model);
  }
  QLabel* label;
  QGroupBox* group;
  QAction* action;
  QComboBox* combo;
  QTabWidget* tabs;
  QWidget* page;
  QStandardItemModel model;
  QTableView* view;
};

}  // namespace

class TestLanguages : public QObject {
  Q_OBJECT

 private slots:
  void appliesTextsByObjectAndProperty() {
    TSampleWindow w;
    QVERIFY(ApplyLanguageText(w, "FormSample.Caption", "Janela"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Janela"));
    QVERIFY(ApplyLanguageText(w, "Label1.Caption", "Rótulo"));
    QCOMPARE(w.label->text(), QStringLiteral("Rótulo"));
    QVERIFY(ApplyLanguageText(w, "GroupBox1.Caption", "Grupo"));
    QCOMPARE(w.group->title(), QStringLiteral("Grupo"));
    // In a Qt action text a single & marks the shortcut letter and && stands for a real ampersand.
    // The text must arrive untouched; iconText, which Qt derives from it, then drops the first and
    // shows the second as "Ir & voltar".
    QVERIFY(ApplyLanguageText(w, "acGo.Caption", "&Ir && voltar"));
    QCOMPARE(w.action->text(), QStringLiteral("&Ir && voltar"));
    QCOMPARE(w.action->iconText(), QStringLiteral("Ir & voltar"));
    QVERIFY(ApplyLanguageText(w, "acGo.Hint", "Vai"));
    QCOMPARE(w.action->toolTip(), QStringLiteral("Vai"));
    QCOMPARE(w.action->statusTip(), QStringLiteral("Vai"));
    // Items are separated by CR LF. Three texts meet two items here, so the third has no item to
    // go to and must not add one.
    QVERIFY(ApplyLanguageText(w, "cboKinds.Items", "um\r\ndois\r\ntrês"));
    QCOMPARE(w.combo->count(), 2);  // only the texts change
    QCOMPARE(w.combo->itemText(0), QStringLiteral("um"));
    QCOMPARE(w.combo->currentIndex(), 1);
    QVERIFY(ApplyLanguageText(w, "TabSheet1.Caption", "Aba"));
    QCOMPARE(w.tabs->tabText(0), QStringLiteral("Aba"));
    QVERIFY(ApplyLanguageText(w, "lvItems.Columns", "A\r\nB"));
    QCOMPARE(w.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
    QVERIFY(ApplyLanguageText(w, "Label1.WordWrap", "true"));  // any Qt property
    QVERIFY(w.label->wordWrap());
    // What the window does not have is passed over.
    QVERIFY(!ApplyLanguageText(w, "Nothing.Caption", "x"));
    // The object exists this time but the property does not; the next key names no property at
    // all. Both have to answer false.
    QVERIFY(!ApplyLanguageText(w, "Label1.NoSuchProperty", "x"));
    QVERIFY(!ApplyLanguageText(w, "NoDot", "x"));
  }

  // Every text of every window section of the shipped files reaches an object
  // of the real window, and both files translate the same texts.
  void shippedFilesTranslateEveryWindow() {
    TMainWindowFixture f;
    // With a language stored, the start does not ask for one.
    f.WriteLanguageSetting(1033);
    TFormMain& form = f.Start();
    TFormLanguage language(*f.languages_, f.dialogs_);
    TFormAbout about(f.dialogs_);
    TFormInsertMedia insertMedia(f.dialogs_, f.images_, f.program_->MediaBase());
    // The keys must cover kSections: looking up a missing name in a QHash gives a null pointer,
    // which the loop below would dereference.
    QHash<QString, QWidget*> windows{{"TFormMain", &form},
                                     {"TFormNewCatalog", form.FormNewCatalog},
                                     {"TFormCatFolder", form.FormCatFolder},
                                     {"TFormEditMedia", form.FormEditMedia},
                                     {"TFormInsertMedia", &insertMedia},
                                     {"TFormLanguage", &language},
                                     {"TFormAbout", &about}};
    QHash<QString, QStringList> keysBySection;
    for (const char* file : {"Portuguese.lng", "German.lng"}) {
      const TkxLanguageFile lng = ReadLanguageFile(SourceLanguagesDir() + "/" + file);
      for (const QString& name : kSections) {
        const TkxLanguageSection* section = lng.FindSection(name.toStdString());
        QVERIFY2(section, qPrintable(QString("%1 has no [%2]").arg(file, name)));
        QStringList keys;
        for (const auto& [key, text] : section->Entries) {
          keys << QString::fromStdString(key);
          QVERIFY2(!text.empty(), key.c_str());
          QVERIFY2(ApplyLanguageText(*windows[name], QString::fromStdString(key),
                                     QString::fromStdString(text)),
                   qPrintable(QString("%1 [%2] %3").arg(file, name).arg(key.c_str())));
        }
        keys.sort();
        // The first file read, Portuguese, fills the table and German is compared with it, so a
        // key that only one of them has fails at the second file.
        if (keysBySection.contains(name))
          QCOMPARE(keys, keysBySection[name]);
        else
          keysBySection[name] = keys;
      }
    }
  }

  void languageDialogListsEnglishFirst() {
    TempDir langs;
    WriteFile(langs / "a.lng", "[Language]\nID=1046\nName=Português\n");
    WriteFile(langs / "b.lng", "[Language]\nID=1031\nName=Deutsch\n");
    TLanguageManager manager(langs.Path());
    manager.Scan();
    // Two files and the built-in English make three languages. Português comes before Deutsch, so
    // the list is not sorted by language name.
    QCOMPARE(manager.Count(), 3);
    QCOMPARE(manager.ID(0), 1033);
    TScriptedDialogs dialogs;
    TFormLanguage dialog(manager, dialogs);
    QCOMPARE(dialog.cboLanguages->count(), 3);
    QCOMPARE(dialog.cboLanguages->itemText(0), QStringLiteral("English"));
    QCOMPARE(dialog.cboLanguages->itemText(1), QStringLiteral("Português"));
    QCOMPARE(dialog.cboLanguages->currentIndex(), 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Language"));
    dialog.show();
    SaveScreenshot(dialog, QStringLiteral("dialog_language"));
    dialog.hide();
    // The script answers for the user: it picks the third entry and accepts. ChooseLanguage gives
    // back that position in the list, 2, and not a language ID.
    dialogs.DialogScripts.push_back([](QDialog& d) {
      static_cast<TFormLanguage&>(d).cboLanguages->setCurrentIndex(2);
      return int(QDialog::Accepted);
    });
    QCOMPARE(dialog.ChooseLanguage(), 2);
    // The only script is used up, and a dialog without a script counts as cancelled.
    QCOMPARE(dialog.ChooseLanguage(), -1);  // cancelled
  }

  void switchingLanguageTranslatesEveryOpenWindow() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    TFormMain& form = f.Start();
    QCOMPARE(form.acAddCatalog->text(), QStringLiteral("&Add Catalog..."));
    const int portuguese = f.languages_->IndexOfID(1046);
    QVERIFY(portuguese > 0);
    f.dialogs_.DialogScripts.push_back([portuguese](QDialog& d) {
      static_cast<TFormLanguage&>(d).cboLanguages->setCurrentIndex(portuguese);
      return int(QDialog::Accepted);
    });
    form.acLanguage->trigger();
    QCOMPARE(form.acAddCatalog->text(), QStringLiteral("&Adicionar Catálogo..."));
    QCOMPARE(form.acAddCatalog->iconText(), QStringLiteral("Adicionar Catálogo..."));
    QCOMPARE(form.lblSearch->text(), QStringLiteral("Pesquisar:"));
    QCOMPARE(form.MediaList->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Nome da Mídia"));
    // The main window's dialogs are translated as well, though this test has not opened them.
    QCOMPARE(form.FormNewCatalog->windowTitle(), QStringLiteral("Novo Catálogo"));
    QCOMPARE(form.FormEditMedia->cboMediaType->itemText(1), QStringLiteral("Disco Rígido (HD)"));
    // The status bar's message texts follow at once.
    QCOMPARE(form.StatusText(0), QStringLiteral("Pasta: Cat\u00E1logos"));
    // The strip lays out the longer texts before the picture is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    SaveScreenshot(form, QStringLiteral("main_window_portuguese"));

    // Back to English: the windows' own texts come back. The dialog opens
    // on the current language, centred over the window.
    int offered = -1;
    QPoint offset;
    // Notes what the user would find when the dialog opens, then presses Home, which moves a combo
    // box to its first entry, English. The notes are compared after the command has returned.
    f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      offered = static_cast<TFormLanguage&>(d).cboLanguages->currentIndex();
      offset = d.geometry().center() - form.frameGeometry().center();
      QTest::keyClick(static_cast<TFormLanguage&>(d).cboLanguages, Qt::Key_Home);
      return int(QDialog::Accepted);
    });
    form.acLanguage->trigger();
    QCOMPARE(offered, portuguese);
    // The centres may differ by a few pixels from rounding: an offset of 1,2 has the length 3 and
    // passes, 2,2 has 4 and fails.
    QVERIFY2(offset.manhattanLength() < 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QCOMPARE(form.acAddCatalog->text(), QStringLiteral("&Add Catalog..."));
    QCOMPARE(form.FormNewCatalog->windowTitle(), QStringLiteral("New Catalog"));
    QCOMPARE(form.StatusText(0), QStringLiteral("Folder: Catalogs"));
    QCOMPARE(f.settings_.LanguageID, 1033);

    // Started again in Portuguese, the message texts follow too.
    f.settings_.LanguageID = 1046;
    // Stopping writes the program's settings to the ini file, so the file is changed only after
    // it; an earlier change would be overwritten. Loading before saving keeps the other settings.
    f.Stop();
    TkxSettings stored;
    stored.LoadSettings(f.Data("Dorv.Ini"));
    stored.LanguageID = 1046;
    stored.SaveSettings(f.Data("Dorv.Ini"));
    TFormMain& again = f.Start();
    QCOMPARE(again.StatusText(0), QStringLiteral("Pasta: Cat\u00E1logos"));
    QCOMPARE(again.acExit->text(), QStringLiteral("Sa&ir"));
  }

  void aStoredLanguageWithoutItsFileFallsBackToEnglish() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(2052);
    TFormMain& form = f.Start();
    // The language in use is reported as English, not as the stored 2052, and the user is not
    // asked again.
    QCOMPARE(f.languages_->CurrentID(), 1033);
    QCOMPARE(form.acAddCatalog->text(), QStringLiteral("&Add Catalog..."));
    QVERIFY(!f.dialogs_.DialogsShown.contains(QStringLiteral("FormLanguage")));
  }
};

// Makes main() with a QApplication. The moc file has to be included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestLanguages)
#include "tst_Languages.moc"
