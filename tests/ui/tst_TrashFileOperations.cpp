// Deleting to the desktop trash when the user's data folder does not exist
// yet: the trash is made as the desktop's trash rules say, or the item stays
// where it was with a clear error; nothing lands beside the working folder.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include "TestSupport.h"
#include "engine/store/kxErrors.h"
#include "windows/common/TrashFileOperationsQt.h"

using namespace dorv;

namespace {

// Gives the permission bits with setuid, setgid and sticky, or -1 when stat fails, so a folder
// that is missing cannot pass for one with mode 0700.
int ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

class TestTrashFileOperations : public QObject {
  Q_OBJECT

 private slots:
  void trashIsMadeWhenTheDataFolderIsMissing_data() {
    QTest::addColumn<QString>("dataHome");  // below the temporary folder
    QTest::addColumn<bool>("canMake");
    QTest::newRow("no data folder") << "home/.local/share" << true;
    // The test writes "blocker" as a plain file, so no folder can be made below it, whatever
    // rights the user has.
    QTest::newRow("under a file") << "blocker/share" << false;
  }
  void trashIsMadeWhenTheDataFolderIsMissing() {
    QFETCH(QString, dataHome);
    QFETCH(bool, canMake);
    test::TempDir dir;
    const std::string work = dir / "work";
    QVERIFY(QDir().mkpath(QString::fromStdString(work)));
    test::WriteFile(dir / "blocker", "a file where a folder would go");
    const std::string catalog = dir / "Home.cat";
    test::WriteFile(catalog, "catalog");
    const std::string home = dir / dataHome.toStdString();
    // Set before the operations object is made and HomeTrashDir() is asked, so both see the
    // temporary data folder and not the user's own.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home));
    const QString oldDir = QDir::currentPath();
    // The working folder is empty, so a trash folder made by a relative path would show up in it
    // as an entry.
    QDir::setCurrent(QString::fromStdString(work));

    TTrashFileOperations ops;
    QCOMPARE(QString::fromStdString(HomeTrashDir()), QString::fromStdString(home + "/Trash"));
    bool moved = false;
    QString error;
    try {
      moved = ops.DeleteFiles(catalog, true);
    } catch (const EkxError& e) {
      error = QString::fromStdString(e.what());
    }
    // Folder and environment are put back before the checks, because a failing check returns at
    // once and would leave them changed for the next row.
    QDir::setCurrent(oldDir);
    qunsetenv("XDG_DATA_HOME");

    QVERIFY(QDir(QString::fromStdString(work))
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    if (canMake) {
      QVERIFY2(moved, qPrintable(error));
      QVERIFY(!QFileInfo::exists(QString::fromStdString(catalog)));
      QCOMPARE(test::ReadFile(home + "/Trash/files/Home.cat"), std::string("catalog"));
      QVERIFY(QFileInfo::exists(QString::fromStdString(home + "/Trash/info/Home.cat.trashinfo")));
      // The data folder itself did not exist either, so it too must come out private to the user.
      for (const std::string& folder : {home, home + "/Trash", home + "/Trash/files"})
        QCOMPARE(ModeOf(folder), 0700);
    } else {
      QVERIFY(!moved);
      QVERIFY2(error.contains(QStringLiteral("trash")), qPrintable(error));
      QCOMPARE(test::ReadFile(catalog), std::string("catalog"));
    }
  }
};

QTEST_MAIN(TestTrashFileOperations)
#include "tst_TrashFileOperations.moc"
