// The new-catalog and catalog-folder dialogs.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "CatalogWriter.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxInterfaces.h"
#include "windows/common/FormImages.h"
#include "windows/forms/frmCatFolder.h"
#include "windows/forms/frmNewCatalog.h"

using namespace dorv;
using namespace dorv::test;
namespace fs = std::filesystem;

// Drives the dialogs that name a catalog folder and create a catalog, with scripts queued in
// TScriptedDialogs playing the user. Execute hands the open dialog to the next script, which types
// into it and returns a result code; Execute then gives the chosen name or path, or an empty
// string when nothing came of it. A script must therefore be queued before the Execute it is meant
// for. The new-catalog tests work in a temporary folder and judge the outcome by the files found
// there and by the messages the scripted dialogs recorded.
class TestCatalogDialogs : public QObject {
  Q_OBJECT

  TFormImages images_;

 private slots:
  // The script returns int, so the QtTest macros, which leave by a plain return, can't be used
  // inside it. Each failed check returns its own negative number instead, apart from Rejected (0)
  // and Accepted (1), and so names the step that failed.
  void okOnlyForANonEmptyName() {
    TScriptedDialogs dialogs;
    TFormCatFolder dialog(dialogs, images_);
    dialog.BaseFolder = "Catalogs\\Music";
    dialogs.DialogScripts.push_back([](QDialog& d) {
      auto& dlg = static_cast<TFormCatFolder&>(d);
      d.show();
      // A window that never reaches the screen ends as a Cancel, so the comparison after Execute
      // fails instead of the key presses going astray.
      if (!QTest::qWaitForWindowExposed(&d)) return int(QDialog::Rejected);
      // Opens empty, focused, with Ok disabled.
      if (!dlg.edtName->text().isEmpty() || dlg.BtnOk->isEnabled()) return -1;
      // BaseFolder was set after construction, so the label has to be filled when the dialog is
      // executed.
      if (dlg.lblFolder->text() != QStringLiteral("Catalogs\\Music")) return -2;
      QTest::keyClicks(dlg.edtName, "Jazz");
      if (!dlg.BtnOk->isEnabled()) return -3;
      SaveScreenshot(d, QStringLiteral("dialog_catalog_folder"));
      // One Backspace for each letter of "Jazz" empties the field again: Ok has to follow every
      // edit, not just the first one.
      for (int i = 0; i < 4; ++i) QTest::keyClick(dlg.edtName, Qt::Key_Backspace);
      if (dlg.BtnOk->isEnabled()) return -4;
      QTest::keyClick(dlg.edtName, Qt::Key_Return);  // Enter does nothing now
      if (!d.isVisible()) return -5;
      // Three characters, A, a backslash and B: the backslash is allowed in a folder name and does
      // not block Enter.
      QTest::keyClicks(dlg.edtName, "A\\B");
      QTest::keyClick(dlg.edtName, Qt::Key_Return);
      // Hands back what Enter left in the dialog, not a fixed Accepted. Had Enter not closed it
      // through Ok, the result would not be Accepted and Execute would not give the name.
      return d.result();
    });
    // The name comes back as typed, without BaseFolder in front; the new-catalog dialog, in
    // contrast, returns the base and the name joined.
    QCOMPARE(dialog.Execute(), QStringLiteral("A\\B"));
    QVERIFY(dialog.isHidden());
    // Reused: the next showing starts empty, and Cancel gives nothing.
    dialogs.DialogScripts.push_back([](QDialog& d) {
      auto& dlg = static_cast<TFormCatFolder&>(d);
      return dlg.edtName->text().isEmpty() ? int(QDialog::Rejected) : -1;
    });
    QCOMPARE(dialog.Execute(), QString());
  }

  // base and name use the backslash of catalog paths, while expected is the path on disk below the
  // temporary folder, with forward slashes and no extension. A backslash in the name makes a
  // folder: "2007\Jazz" in "Catalogs" ends up as Catalogs/2007/Jazz.
  void newCatalogCreatesItsFiles_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in the root") << "Catalogs"
                                 << "Films"
                                 << "Catalogs/Films";
    QTest::newRow("nested name") << "Catalogs"
                                 << "2007\\Jazz"
                                 << "Catalogs/2007/Jazz";
    QTest::newRow("in a folder") << "Catalogs\\Music"
                                 << "Rock"
                                 << "Catalogs/Music/Rock";
  }
  void newCatalogCreatesItsFiles() {
    QFETCH(QString, base);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TempDir dir;
    // Only Catalogs is made here. The folders 2007 and Music of the later rows must be created
    // along with the catalog.
    fs::create_directories(dir / "Catalogs");
    TScriptedDialogs dialogs;
    TkxExtensionClassifier archives;
    TkxCatalogBase catalogBase(archives);
    TFormNewCatalog dialog(dialogs, images_, catalogBase, dir.Path());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Catalog"));
    QCOMPARE(dialog.width(), 510);
    QCOMPARE(dialog.minimumHeight(), 322);
    dialog.BaseFolder = base;
    dialogs.DialogScripts.push_back([name](QDialog& d) {
      auto& dlg = static_cast<TFormNewCatalog&>(d);
      dlg.show();
      SaveScreenshot(d, QStringLiteral("dialog_new_catalog"));
      dlg.edtName->setText(name);
      // Accepted is returned without a click on Ok, so it is Execute, acting on the result code,
      // that must have created the files.
      return int(QDialog::Accepted);
    });
    QCOMPARE(dialog.Execute(), base + "\\" + name);
    // A new catalog is three files with one base name, all of them present and empty.
    for (const char* ext : {".dat", ".cat", ".tre"}) {
      const std::string file = dir / (expected.toStdString() + ext);
      QVERIFY2(fs::exists(file), file.c_str());
      QCOMPARE(fs::file_size(file), uintmax_t(0));
    }
  }

  // In the second row the colon stands in the folder part, before the backslash; a check of the
  // last part alone, "Jazz", would let it through.
  void namesThatWouldBreakFieldsAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("semicolon") << "a;b";
    QTest::newRow("colon in a folder") << "x:y\\Jazz";
    QTest::newRow("outer blank") << " sp";
    QTest::newRow("control character") << "a\tb";
  }
  void namesThatWouldBreakFieldsAreRefused() {
    QFETCH(QString, name);
    TempDir dir;
    fs::create_directories(dir / "Catalogs");
    TScriptedDialogs dialogs;
    TkxExtensionClassifier archives;
    TkxCatalogBase catalogBase(archives);
    TFormNewCatalog dialog(dialogs, images_, catalogBase, dir.Path());
    dialog.BaseFolder = QStringLiteral("Catalogs");
    // A text no default could match, which proves that the message shown is taken from this field
    // and can be translated.
    dialog.NameFaultText = QStringLiteral("translated fault");
    dialogs.DialogScripts.push_back([name](QDialog& d) {
      static_cast<TFormNewCatalog&>(d).edtName->setText(name);
      return int(QDialog::Accepted);
    });
    QCOMPARE(dialog.Execute(), QString());
    QCOMPARE(dialogs.Messages.size(), size_t(1));
    QCOMPARE(dialogs.Messages[0].Text, QStringLiteral("translated fault"));
    // Not even a folder may be left behind, as the "x:y" of the second row would be if folders
    // were made before the name was checked.
    QVERIFY(fs::is_empty(dir / "Catalogs"));
  }

  void anExistingCatalogIsRefusedAndKept() {
    TempDir dir;
    TestMedia media{"Disc"};
    // The catalog needs some content: over an empty one, a new set of empty files would go
    // unnoticed.
    media.root = {FileLine("a.txt", 5)};
    WriteCatalog(dir / "Catalogs/Films", {media});
    // The bytes are kept from before the attempt, so the comparison at the end catches any
    // rewrite, not just a deletion.
    const std::string dat = ReadFile(dir / "Catalogs/Films.dat");
    const std::string cat = ReadFile(dir / "Catalogs/Films.cat");
    TScriptedDialogs dialogs;
    TkxExtensionClassifier archives;
    TkxCatalogBase catalogBase(archives);
    TFormNewCatalog dialog(dialogs, images_, catalogBase, dir.Path());
    dialog.BaseFolder = "Catalogs";
    dialogs.DialogScripts.push_back([](QDialog& d) {
      static_cast<TFormNewCatalog&>(d).edtName->setText("Films");
      return int(QDialog::Accepted);
    });
    QCOMPARE(dialog.Execute(), QString());
    QCOMPARE(dialogs.Messages.size(), size_t(1));
    QCOMPARE(dialogs.Messages[0].Kind, TMessageKind::Error);
    QCOMPARE(ReadFile(dir / "Catalogs/Films.dat"), dat);
    QCOMPARE(ReadFile(dir / "Catalogs/Films.cat"), cat);
    // Cancelled: nothing is created.
    QCOMPARE(dialog.Execute(), QString());
    // Messages adds up over both calls. The one entry is from the refused name, so the second
    // Execute, which had no script queued, added none.
    QCOMPARE(dialogs.Messages.size(), size_t(1));
  }

  // A refused name keeps the dialog open with the name selected: the user
  // types another and Ok goes on.
  void aRefusedNameKeepsTheDialog_data() {
    // The kind tells the two refusals apart: a name already taken is an Error, a name that may not
    // be used is a Warning. It travels as an int, and the check casts the recorded kind the same
    // way.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("a catalog of that name") << "Films" << int(TMessageKind::Error);
    QTest::newRow("a leading blank") << " New" << int(TMessageKind::Warning);
    QTest::newRow("a colon") << "a:b" << int(TMessageKind::Warning);
  }
  // Here the script clicks the real Ok button, as the refusal must happen while the dialog is
  // open. What it sees is stored in keptOpen and selected and checked once Execute has returned.
  void aRefusedNameKeepsTheDialog() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    TempDir dir;
    WriteCatalog(dir / "Catalogs/Films", {TestMedia{"Disc"}});
    const std::string dat = ReadFile(dir / "Catalogs/Films.dat");
    TScriptedDialogs dialogs;
    TkxExtensionClassifier archives;
    TkxCatalogBase catalogBase(archives);
    TFormNewCatalog dialog(dialogs, images_, catalogBase, dir.Path());
    dialog.BaseFolder = "Catalogs";
    bool keptOpen = false;
    QString selected;
    dialogs.DialogScripts.push_back([&](QDialog& d) {
      auto& form = static_cast<TFormNewCatalog&>(d);
      form.show();
      if (!QTest::qWaitForWindowExposed(&form)) return int(QDialog::Rejected);
      QTest::keyClicks(form.edtName, name);
      QTest::mouseClick(form.BtnOk, Qt::LeftButton);
      keptOpen = form.isVisible();
      // Read before the selectAll below, which would otherwise hide that the dialog had selected
      // nothing itself.
      selected = form.edtName->selectedText();
      form.edtName->selectAll();
      QTest::keyClicks(form.edtName, QStringLiteral("Series"));
      QTest::mouseClick(form.BtnOk, Qt::LeftButton);
      return form.result();
    });
    QCOMPARE(dialog.Execute(), QStringLiteral("Catalogs\\Series"));
    QVERIFY(keptOpen);
    QCOMPARE(selected, name);
    // One message for two clicks on Ok: the first name was refused, "Series" was not.
    QCOMPARE(dialogs.Messages.size(), size_t(1));
    QCOMPARE(int(dialogs.Messages[0].Kind), kind);
    QVERIFY(fs::exists(dir / "Catalogs/Series.dat"));
    QCOMPARE(ReadFile(dir / "Catalogs/Films.dat"), dat);
  }
};

// Supplies a main with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestCatalogDialogs)
#include "tst_CatalogDialogs.moc"
