// The two properties dialogs: the media's record on three tabs, and the
// counters of a folder, archive or selection, with their number texts.
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "CatalogWriter.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/program/kxProgram.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxUnreadItems.h"
#include "windows/common/FormImages.h"
#include "windows/forms/frmMediaProperties.h"
#include "windows/forms/frmProperties.h"

using namespace dorv;

// The tests share the one catalog Music/Rock built in initTestCase, and Qt Test runs the slots in
// the order they are declared. A test that changes the default locale or adds unread items puts
// that back at its end, because others expect US separators and a hidden tab for unread items.
class TestProperties : public QObject {
  Q_OBJECT

 private:
  // Declared first and so destroyed last: the program works on files in this directory until it is
  // gone itself.
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TFormImages> images_;
  TScriptedDialogs dialogs_;

 private slots:
  void initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dir_ = std::make_unique<test::TempDir>();
    program_ = std::make_unique<TkxProgram>(dir_->Path());
    test::TestMedia m{"Backup 2024"};
    m.root = {test::FileLine("a.txt", 10)};
    m.label = "BACKUP";
    m.record.Comments = "Photos of the summer";
    m.record.MediaTypeText = "Hard Disk";
    const std::string base = program_->CatalogsDir() + "/Music/Rock";
    test::WriteCatalog(base, {m});
    // Counters beyond what a small fixture holds, written into the record.
    TkxMediaBase& table = program_->MediaBase();
    table.SetBaseName(base);
    // Read, changed and written back, so the fields not set here, such as the name, keep what
    // WriteCatalog stored.
    MediaRecord r = table.ReadRecord(0);
    r.Files = 1234567;
    r.Folders = 4321;
    r.FreeBytes = 5368709120;
    r.Size = 3 * 1073741824LL;
    r.Archives = 12;
    r.FilesInArchives = 3456;
    r.FoldersInArchives = 78;
    r.ArchiveBytes = 1073741824;
    r.BytesInArchives = 2147483648LL;
    // Both ends are inclusive: 1999 - 1000 + 1 gives the 1,000 bytes the dialog shows as the size
    // in the catalog.
    r.CatStart = 1000;
    r.CatEnd = 1999;
    r.TreStart = 0;
    r.TreEnd = 1234;
    r.DateAdded = DateTimeFromParts({2024, 6, 15, 12, 30, 0});
    table.WriteRecord(0, r);
    // Loaded after the record is written; the tests look Rock up in this tree, so it has to be
    // filled before they run.
    program_->CatalogsRoot().LoadCatalogFromDisk();
    images_ = std::make_unique<TFormImages>();
  }

  void numberTexts() {
    QCOMPARE(GroupedText(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(GigabyteText(5368709120), QStringLiteral("5.00"));
    QCOMPARE(MegabyteCount(1572864), QStringLiteral("2"));  // 1.5 to the even 2
    QCOMPARE(MegabyteCount(2621440), QStringLiteral("2"));  // 2.5 to the even 2
    QCOMPARE(MegabyteCount(1048575), QStringLiteral("1"));
    // Changing the default between calls shows that the separators follow the locale of the moment
    // and are not kept from the first call.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(GigabyteText(5368709120), QStringLiteral("5,00"));
    QCOMPARE(GigabyteText(1100LL * 1073741824), QStringLiteral("1.100,00"));
    QCOMPARE(GroupedText(1234567), QStringLiteral("1.234.567"));  // German groups
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(GigabyteText(1100LL * 1073741824), QStringLiteral("1,100.00"));
  }

  void mediaProperties() {
    TFormProperties form(program_->MediaBase(), dialogs_, *images_);
    TkxMedia& media = *program_->CatalogsRoot().FindByName("Rock")->GetMedia(0);
    bool shown = false;
    // Stands in for the user: notes that the dialog handed over is this very form and returns 1,
    // the value of QDialog::Accepted, without running it.
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      shown = &d == &form;
      return 1;
    });
    form.ShowMediaProperties(media);
    QVERIFY(shown);
    QCOMPARE(form.windowTitle(), QStringLiteral("Properties"));
    QCOMPARE(form.lblName->text(), QStringLiteral("Backup 2024"));
    QCOMPARE(form.lblLabel->text(), QStringLiteral("BACKUP"));
    QCOMPARE(form.lblSerial->text(), QStringLiteral("1a2b-3c4d"));
    QCOMPARE(form.lblFiles->text(), QStringLiteral("1,234,567"));
    QCOMPARE(form.lblDirs->text(), QStringLiteral("4,321"));
    QCOMPARE(form.lblFree->text(), QStringLiteral("5,368,709,120 Bytes   (5 GB)"));
    // The rounded part comes from FormatByteSize itself, so only the layout and the grouped byte
    // count are checked here.
    QCOMPARE(form.lblSize->text(), QStringLiteral("3,221,225,472 Bytes   (") +
                                       QString::fromStdString(FormatByteSize(3 * 1073741824LL)) +
                                       ")");
    QCOMPARE(form.lblCatalog->text(), QStringLiteral("Catalogs\\Music\\Rock"));
    QCOMPARE(form.lblMediaSizeInCatalog->text(), QStringLiteral("1,000 Bytes"));
    QVERIFY(form.lblDate->text().contains(QStringLiteral("12:30:00")));
    QCOMPARE(form.lblType->text(), QStringLiteral("Hard Disk"));
    QCOMPARE(form.txtComments->toPlainText(), QStringLiteral("Photos of the summer"));
    QCOMPARE(form.txtComments->toolTip(), QStringLiteral("Photos of the summer"));
    QCOMPARE(form.lblTotalZip->text(), QStringLiteral("12"));
    QCOMPARE(form.lblTotalFilesZip->text(), QStringLiteral("3,456"));
    QCOMPARE(form.lblTotalDirsZip->text(), QStringLiteral("78"));
    // Exactly 1 GB is still written as 1024 MB, while the 2 GB below change to GB.
    QCOMPARE(form.lblTotalSizeZipCompressed->text(),
             QStringLiteral("1,073,741,824 Bytes   (1024 MB)"));
    QCOMPARE(form.lblTotalSizeZipUncompressed->text(),
             QStringLiteral("2,147,483,648 Bytes   (2 GB)"));
    // Files on the media plus files in archives: 1,234,567 + 3,456 = 1,238,023; for folders 4,321
    // + 78 = 4,399.
    QCOMPARE(form.lblTotaMedialFilesZip->text(), QStringLiteral("1,238,023"));
    QCOMPARE(form.lblTotalMediaDirsZip->text(), QStringLiteral("4,399"));
    // The size on the media already contains the archives in their compressed form, so nothing is
    // added to it.
    QCOMPARE(form.lblTotalMediaSizeZipCompressed->text(), form.lblSize->text());
    // The archives' packed bytes are swapped for their unpacked ones: 3 GB - 1 GB + 2 GB = 4 GB.
    // This text has two blanks before the bracket, the ones above have three.
    QCOMPARE(form.lblTotalMediaSizeZipUnCompressed->text(),
             QStringLiteral("4,294,967,296 Bytes  (4 GB)"));
    QCOMPARE(form.lblMediaStart->text(), QStringLiteral("1,000"));
    QCOMPARE(form.lblMediaEnd->text(), QStringLiteral("1,999"));
    QCOMPARE(form.lblMediaTreeStart->text(), QStringLiteral("0"));
    QCOMPARE(form.lblMediaTreeEnd->text(), QStringLiteral("1,234"));
    // and the breakdown by kind, and what could not be read (none here)
    QCOMPARE(form.PageControl1->count(), 5);
    // A hidden tab still counts towards count(), so index 4 stays the unread tab whether it shows
    // or not.
    QVERIFY(!form.PageControl1->isTabVisible(4));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SaveScreenshot(form, QStringLiteral("media_properties"));
    form.PageControl1->setCurrentIndex(1);
    SaveScreenshot(form, QStringLiteral("media_properties_zip"));
  }

  // What the add could not read, kept with the media, has a tab of its own.
  void itemsNotReadAreShown() {
    const std::string base = program_->CatalogsDir() + "/Music/Rock";
    TkxMediaBase& table = program_->MediaBase();
    table.SetBaseName(base);
    // Filed under the record of media 0, the one the form is filled from below. The .unread file
    // next to the catalog is removed at the end, so the shared media has no such items again.
    AppendUnreadItems(base, table.ReadRecord(0),
                      {{"Locked Folder", "permission denied"}, {"old.7z", "truncated"}});
    TFormProperties form(program_->MediaBase(), dialogs_, *images_);
    // Fills the form without opening it, so no dialog script is needed.
    form.FillMediaProperties(*program_->CatalogsRoot().FindByName("Rock")->GetMedia(0));
    QVERIFY(form.PageControl1->isTabVisible(4));
    QCOMPARE(form.PageControl1->tabText(4), QStringLiteral("Not Read"));
    QCOMPARE(form.txtUnread->toPlainText(),
             QStringLiteral("Locked Folder: permission denied\nold.7z: truncated"));
    ::unlink((base + ".unread").c_str());
  }

  void unreadableRecordShowsNothing() {
    TFormProperties form(program_->MediaBase(), dialogs_, *images_);
    TkxMedia& media = *program_->CatalogsRoot().FindByName("Rock")->GetMedia(0);
    // The catalog holds a single media, record 0, so index 5 has no record to read.
    TkxMedia missing(media.Catalog, 5);
    // Earlier tests share dialogs_ and may have left entries; once cleared, the list tells whether
    // this call opened a dialog.
    dialogs_.DialogsShown.clear();
    QVERIFY_THROWS_EXCEPTION(std::exception, form.ShowMediaProperties(missing));
    QVERIFY(dialogs_.DialogsShown.isEmpty());
  }

  void contentStats_data() {
    // Eight numbers split by semicolons: files, folders, their bytes, two that show up in none of
    // the texts, uncompressed bytes, archives and compressed bytes. The expected texts follow the
    // labels instead, so the seventh and eighth number come before the sixth.
    QTest::addColumn<QString>("stats");
    QTest::addColumn<QStringList>("texts");  // files, dirs, size, zips, compressed, uncompressed
    QTest::newRow("documented example")
        << "3;1;2048;0;0;0;1;1048576"
        << QStringList{"3",
                       "1",
                       "2,048 Bytes  (" + QString::fromStdString(FormatByteSize(2048)) + ")",
                       "1",
                       "1,048,576 Bytes  (1024 KB)",
                       "0 Bytes"};
    // 1,572,864 / 1,048,576 is 1.5 and 2,621,440 / 1,048,576 is 2.5; the decimal stays here, where
    // MegabyteCount rounds both to 2.
    QTest::newRow("no count below a KB, one decimal above")
        << "1234567;2;0;10;4;2621440;3;1572864" << QStringList{"1,234,567",
                                                               "2",
                                                               "0 Bytes",
                                                               "3",
                                                               "1,572,864 Bytes  (1.5 MB)",
                                                               "2,621,440 Bytes  (2.5 MB)"};
  }

  void contentStats() {
    QFETCH(QString, stats);
    QFETCH(QStringList, texts);
    TFormMediaProperties form(dialogs_, *images_);
    // The caption a new form starts with; ShowContentStats replaces it with the name it is given.
    QCOMPARE(form.lblSelected->text(), QStringLiteral("Multiple..."));
    dialogs_.DialogScripts.push_back([](QDialog&) { return 1; });
    form.ShowContentStats(stats, QStringLiteral("backup.zip"), images_->ImageIcon(0));
    QCOMPARE(form.lblSelected->text(), QStringLiteral("backup.zip"));
    QCOMPARE(form.lblFiles->text(), texts[0]);
    QCOMPARE(form.lblDirs->text(), texts[1]);
    QCOMPARE(form.lblTotalFileBytes->text(), texts[2]);
    QCOMPARE(form.lblTotalZips->text(), texts[3]);
    QCOMPARE(form.lblTotalBytesZipC->text(), texts[4]);
    QCOMPARE(form.lblTotalBytesZipU->text(), texts[5]);
    QVERIFY(!form.Image1->pixmap().isNull());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SaveScreenshot(form, QStringLiteral("content_properties"));
  }
};

QTEST_MAIN(TestProperties)
#include "tst_Properties.moc"
