// The edit-media and media-unavailable dialogs.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "CatalogWriter.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaTypes.h"
#include "windows/acquisition/frmInsertMedia.h"
#include "windows/common/FormImages.h"
#include "windows/forms/frmEditMedia.h"

using namespace dorv;
using namespace dorv::test;

// Runs the edit-media and media-unavailable dialogs without a user. A test queues a function in
// TScriptedDialogs, then calls Edit or AskForMedia; the function gets the live dialog, works its
// widgets and returns the result code. Checks after the call read the same dialog object, whose
// widgets still hold their last values. Tables and catalogs live in a temporary folder made by the
// test itself, so the tests share nothing but images_.
class TestMediaDialogs : public QObject {
  Q_OBJECT

  TFormImages images_;

  static QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
  }

 private slots:
  void editShowsTheRecordAndItsSubTypes() {
    TempDir dir;
    TkxMediaSubTypes subTypes(dir / "Dorv.mdt");
    subTypes.Open();
    TScriptedDialogs dialogs;
    TFormEditMedia dialog(dialogs, images_, subTypes);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Media"));
    // The index in this box is the number stored in MediaRecord::MediaType, so the order of the
    // entries matters: type 7 must be the last of the eight.
    QCOMPARE(dialog.cboMediaType->count(), 8);
    QCOMPARE(dialog.cboMediaType->itemText(7), QStringLiteral("DVD-ROM"));
    MediaRecord record;
    record.Name = "Backup";
    record.MediaType = 7;
    record.MediaTypeText = "DVD-ROM - DVD+R";
    record.Comments = "photos";
    record.DriveLetter = '/';
    record.SerialNumber = "1a2b-3c4d";
    const MediaRecord original = record;
    dialogs.DialogScripts.push_back([](QDialog& d) {
      auto& dlg = static_cast<TFormEditMedia&>(d);
      dlg.show();
      SaveScreenshot(d, QStringLiteral("dialog_edit_media"));
      return int(QDialog::Rejected);
    });
    QVERIFY(!dialog.Edit(record, "/media/ann/BACKUP"));
    QVERIFY(record == original);  // cancelled: unchanged
    QCOMPARE(dialog.cboMediaType->currentText(), QStringLiteral("DVD-ROM"));
    // The list holds the bare sub-types of type 7; the "DVD-ROM - " prefix belongs to the composed
    // text.
    QCOMPARE(Items(*dialog.cboSubTypes),
             (QStringList{"DVD+R", "DVD+RW", "DVD-R", "DVD-RAM", "DVD-RW"}));
    QVERIFY(dialog.cboSubTypes->isEnabled());
    QCOMPARE(dialog.txtMediaSubType->text(), QStringLiteral("DVD-ROM - DVD+R"));  // left alone
    QCOMPARE(dialog.txtMediaName->text(), QStringLiteral("Backup"));
    QCOMPARE(dialog.txtMediaComments->text(), QStringLiteral("photos"));
    // What identifies the media here, shown only: no drive letter on Linux.
    QCOMPARE(dialog.Drive1->text(), QStringLiteral("1a2b-3c4d"));
    QCOMPARE(dialog.edtMountPoint->text(), QStringLiteral("/media/ann/BACKUP"));
    QVERIFY(dialog.Drive1->isReadOnly());
    QVERIFY(dialog.edtMountPoint->isReadOnly());
    // Called without a mount point, the box must be emptied and not keep the path of the call
    // before.
    QVERIFY(!dialog.Edit(record));
    QVERIFY(dialog.edtMountPoint->text().isEmpty());
    QCOMPARE(dialog.edtMountPoint->placeholderText(), QStringLiteral("not mounted"));
  }

  void pickingATypeComposesTheTypeText_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("subType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("subTypesEnabled");
    // The type is an index in cboMediaType. Type 2 with "100 MB" gives "Zip Disk - 100 MB"; type 3
    // has no sub-types, so its name stands alone without a dash.
    QTest::newRow("zip disk 100 MB") << 2 << "100 MB"
                                     << "Zip Disk - 100 MB" << true;
    QTest::newRow("no sub-types") << 3 << ""
                                  << "Audio CD" << false;
  }
  void pickingATypeComposesTheTypeText() {
    QFETCH(int, type);
    QFETCH(QString, subType);
    QFETCH(QString, text);
    QFETCH(bool, subTypesEnabled);
    TempDir dir;
    TkxMediaSubTypes subTypes(dir / "Dorv.mdt");
    subTypes.Open();
    TScriptedDialogs dialogs;
    TFormEditMedia dialog(dialogs, images_, subTypes);
    MediaRecord record;
    record.Name = std::string(40, 'n');
    record.MediaType = 0;
    dialogs.DialogScripts.push_back([&](QDialog& d) {
      auto& dlg = static_cast<TFormEditMedia&>(d);
      dlg.cboMediaType->setCurrentIndex(type);
      // QComboBox sends no activated signal for a change made by code, so the handler is called
      // directly. The type goes first because the choice of sub-types depends on it.
      dlg.cboMediaTypeChange();
      if (!subType.isEmpty()) {
        dlg.cboSubTypes->setCurrentText(subType);
        dlg.cboSubTypesChange();
      }
      // Both texts are longer than the record keeps: 300 characters end as 255, and 40 as 32.
      dlg.txtMediaComments->setText(QString(300, 'c'));
      dlg.txtMediaName->setText(QString(40, 'x'));
      return int(QDialog::Accepted);
    });
    QVERIFY(dialog.Edit(record));
    QCOMPARE(dialog.cboSubTypes->isEnabled(), subTypesEnabled);
    QCOMPARE(QString::fromStdString(record.MediaTypeText), text);
    QCOMPARE(int(record.MediaType), type);
    QCOMPARE(record.Name, std::string(32, 'x'));  // cut to the record's 32
    QCOMPARE(record.Comments.size(), size_t(255));
  }

  void askForMediaShowsTheMediaAndRemembersCancel() {
    TempDir dir;
    TestMedia media{"Holiday DVD"};
    media.root = {FileLine("a.jpg", 5)};
    media.record.SerialNumber = "1a2b-3c4d";
    media.record.MediaTypeText = "DVD-ROM - DVD-R";
    media.record.MediaType = 7;
    WriteCatalog(dir / "Catalogs/Photos", {media});
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(dir / "Catalogs/Photos");
    TScriptedDialogs dialogs;
    TFormInsertMedia dialog(dialogs, images_, mediaBase);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Media Unavailable"));
    QVERIFY(!dialog.Cancelled);
    dialogs.DialogScripts.push_back([](QDialog& d) {
      auto& dlg = static_cast<TFormInsertMedia&>(d);
      dlg.show();
      SaveScreenshot(d, QStringLiteral("dialog_media_unavailable"));
      // QVERIFY returns without a value and cannot be used in a function returning int, so a wrong
      // state is reported as -1, which is not Accepted.
      if (!dlg.Cancelled) return -1;  // set while shown
      // click() runs the connected handlers before it returns, so the result is already set on the
      // next line.
      dlg.BtnRetry->click();
      return d.result();
    });
    QVERIFY(dialog.AskForMedia(0));
    QVERIFY(!dialog.Cancelled);
    QCOMPARE(dialog.lblMediaName->text(), QStringLiteral("Holiday DVD"));
    QCOMPARE(dialog.lblMediaName2->text(), QStringLiteral("Holiday DVD"));
    QCOMPARE(dialog.lblMediaSerial->text(), QStringLiteral("1a2b-3c4d"));
    QCOMPARE(dialog.lblMediaSerial->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(dialog.lblMediaType->text(), QStringLiteral("DVD-ROM - DVD-R"));
    QVERIFY(!dialog.Image1->pixmap().isNull());

    dialogs.DialogScripts.push_back([](QDialog& d) {
      d.show();
      static_cast<TFormInsertMedia&>(d).BtnCancel->click();
      return d.result();
    });
    QVERIFY(!dialog.AskForMedia(0));
    QVERIFY(dialog.Cancelled);
    // Cleared by hand, so that the true checked below must come from the next call and not from
    // the one before.
    dialog.Cancelled = false;
    QVERIFY(!dialog.AskForMedia(0));  // closed any other way: still a cancel
    QVERIFY(dialog.Cancelled);
    // A record that cannot be read propagates and shows nothing.
    const int shown = dialogs.DialogsShown.size();
    // The catalog holds one media, at index 0, so index 5 has no record.
    QVERIFY_THROWS_EXCEPTION(std::exception, dialog.AskForMedia(5));
    QCOMPARE(dialogs.DialogsShown.size(), shown);
  }
};

// The class is declared in a .cpp, so its moc output has to be included here for the Q_OBJECT
// parts to link.
QTEST_MAIN(TestMediaDialogs)
#include "tst_MediaDialogs.moc"
