// Media > Update Media... driven as a user drives it: the media row clicked,
// the folder typed, Update pressed; the result window's filter chosen with
// the keyboard and its list exported; a Cancel in the progress window.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>

#include "CatalogChecks.h"
#include "Clicks.h"
#include "LoopVolume.h"
#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxHashPass.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaBase.h"
#include "windows/acquisition/frmAddingMedia.h"
#include "windows/common/TextQt.h"
#include "windows/forms/MediaListModelQt.h"
#include "windows/update/frmUpdateMedia.h"
#include "windows/update/frmUpdateResult.h"
#include "windows/update/frmVerifyMedia.h"

using namespace dorv;
using namespace dorv::test;
namespace fs = std::filesystem;

namespace {

void SetTime(const std::string& path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}
constexpr time_t kLongPast = 1500000000;

// A media catalogued from a folder, which then changes. With keptFolder,
// docs/same is a folder whose time stays long past while its file changes
// in place.
struct TEnv {
  TMainWindowFixture f;
  TempDir tree, out;

  explicit TEnv(bool keptFolder = false) {
    fs::create_directories(tree / "docs/old");
    WriteFile(tree / "keep.txt", "kept");
    WriteFile(tree / "grow.txt", "a");
    WriteFile(tree / "gone.txt", "g");
    WriteFile(tree / "docs/old/o.txt", "o");
    if (keptFolder) {
      fs::create_directories(tree / "docs/same");
      WriteFile(tree / "docs/same/s.txt", "s");
      SetTime(tree / "docs/same/s.txt", kLongPast);
      SetTime(tree / "docs/same", kLongPast);
    }
    const std::string base = f.Data("Catalogs/Home");
    TkxPlugins plugins;
    TkxCatalogBase catalogBase(plugins);
    TkxMediaBase mediaBase;
    catalogBase.CreateCatalogFiles(base);
    TkxAddMediaRequest r;
    r.RootPath = tree.Path();
    r.Name = "Disc";
    r.Comments = "my disc";
    TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, r, nullptr);

    WriteFile(tree / "grow.txt", "abc");
    fs::remove(tree / "gone.txt");
    WriteFile(tree / "new.txt", "n");
    fs::remove_all(tree / "docs/old");
    if (keptFolder) {
      WriteFile(tree / "docs/same/s.txt", "changed in place");
      SetTime(tree / "docs/same/s.txt", kLongPast + 86400);
      SetTime(tree / "docs/same", kLongPast);
    }

    f.WriteLanguageSetting(1033);
    f.Start();
    f.Select("Catalogs\\Home");
    f.SelectRow(0);
  }
  CatalogFiles Files() { return ReadCatalogFiles(f.Data("Catalogs/Home")); }
  // Types the tree's folder into the dialog, as a user does.
  void TypeRoot(TFormUpdateMedia& d) {
    d.show();
    d.edtRoot->setFocus();
    QTest::keyClick(d.edtRoot, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d.edtRoot, FromCatalogText(tree.Path()));
  }
};

}  // namespace

class TestUpdateMedia : public QObject {
  Q_OBJECT

 private slots:
  void updateShowsWhatChangedFiltersAndExports() {
    TEnv env;
    bool shown = false;
    // The checks sit in lambdas that return nothing, because QCOMPARE and QVERIFY leave with a
    // plain return, which would not compile in a script that has to return the dialog's result.
    const auto update = [&](TFormUpdateMedia& d) {
      QCOMPARE(d.lblMediaName->text(), QStringLiteral("Disc"));
      QVERIFY(d.chkPlugins->isChecked());  // as the media was added
      QVERIFY(!d.chkDirsOnly->isChecked());
      env.TypeRoot(d);
      QTest::mouseClick(d.btnUpdate, Qt::LeftButton);
    };
    const auto result = [&](TFormUpdateResult& w) {
      shown = true;
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QCOMPARE(w.lblFilesAdded->text(), QStringLiteral("1"));
      // gone.txt and docs/old/o.txt: a file lost along with its folder counts as removed too,
      // while the folder is counted separately.
      QCOMPARE(w.lblFilesRemoved->text(), QStringLiteral("2"));
      QCOMPARE(w.lblFilesChanged->text(), QStringLiteral("1"));
      QCOMPARE(w.lblFoldersAdded->text(), QStringLiteral("0"));
      QCOMPARE(w.lblFoldersRemoved->text(), QStringLiteral("1"));
      // The marks are - for removed, ~ for changed and + for added. Folders end in a slash, and
      // docs/old/ comes before the file in it.
      QCOMPARE(w.ListedText(),
               QByteArray("- gone.txt\n~ grow.txt\n+ new.txt\n- docs/old/\n- docs/old/o.txt\n"));
      QCOMPARE(w.Changes->data(w.Changes->index(1, 0), Qt::DisplayRole).toString(),
               QStringLiteral("Files changed"));
      SaveScreenshot(w, QStringLiteral("update_media"));

      // "Files removed", two steps down the filter.
      w.cboFilter->setFocus();
      QTest::keyClick(w.cboFilter, Qt::Key_Down);
      QTest::keyClick(w.cboFilter, Qt::Key_Down);
      // Two of the five entries remain; docs/old/ was removed as well, but it is a folder.
      QCOMPARE(w.lvChanges->model()->rowCount(), 2);
      ClickIndex(*w.lvChanges, w.lvChanges->model()->index(1, 1));
      QCOMPARE(w.lvChanges->currentIndex().row(), 1);
      const QString file = FromCatalogText(env.out / "removed.txt");
      // The path has to be queued before the click, since the export takes its file name from the
      // scripted dialogs.
      env.f.dialogs_.Paths.push_back(file);
      QTest::mouseClick(w.btnExport, Qt::LeftButton);
      QCOMPARE(QByteArray::fromStdString(ReadFile(env.out / "removed.txt")),
               QByteArray("- gone.txt\n- docs/old/o.txt\n"));
    };
    // Scripts are used in the order they are queued: first the update dialog, then the result
    // window that follows it.
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& dialog) {
      update(static_cast<TFormUpdateMedia&>(dialog));
      return dialog.result();
    });
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& dialog) {
      result(static_cast<TFormUpdateResult&>(dialog));
      return int(QDialog::Accepted);
    });
    env.f.Form().acUpdateMedia->trigger();
    // A failed check inside a script leaves just that lambda, so the test has to ask here whether
    // to stop.
    if (QTest::currentTestFailed()) return;
    QVERIFY(shown);
    // Both scripts must have been used up, or one of the two windows did not come up.
    QVERIFY(env.f.dialogs_.DialogScripts.empty());

    // The list shows the media as it now is, with its own comments.
    TkxMediaBase& mediaBase = env.f.program_->MediaBase();
    mediaBase.SetBaseName(env.f.Data("Catalogs/Home"));
    const MediaRecord r = mediaBase.ReadRecord(0);
    QCOMPARE(r.Name, std::string("Disc"));
    QCOMPARE(r.Comments, std::string("my disc"));
    // keep.txt, grow.txt and new.txt.
    QCOMPARE(r.Files, 3);
    // Still one row: the media was updated in its place, not added a second time.
    QCOMPARE(env.f.Form().MediaList->rowCount(), 1);
  }

  // Folders whose time did not change keep their listing, and the result
  // says so; "Read every folder again" then sees the file changed in place.
  void aFullRereadSeesWhatKeptFoldersHid() {
    TEnv env(/*keptFolder=*/true);
    QByteArray listed[2];
    QString note[2];
    const auto update = [&](TFormUpdateMedia& d, int round) {
      env.TypeRoot(d);
      QVERIFY(!d.chkFullReread->isChecked());
      if (round == 1) {
        // The box itself, where the style draws it.
        QStyleOptionButton option;
        option.initFrom(d.chkFullReread);
        const QRect box = d.chkFullReread->style()->subElementRect(QStyle::SE_CheckBoxIndicator,
                                                                   &option, d.chkFullReread);
        QTest::mouseClick(d.chkFullReread, Qt::LeftButton, {}, box.center());
        QVERIFY(d.chkFullReread->isChecked());
      }
      QTest::mouseClick(d.btnUpdate, Qt::LeftButton);
    };
    for (int round = 0; round < 2; ++round) {
      env.f.dialogs_.DialogScripts.push_back([&, round](QDialog& dialog) {
        update(static_cast<TFormUpdateMedia&>(dialog), round);
        return dialog.result();
      });
      env.f.dialogs_.DialogScripts.push_back([&, round](QDialog& dialog) {
        auto& w = static_cast<TFormUpdateResult&>(dialog);
        w.show();
        listed[round] = w.ListedText();
        note[round] = w.lblNotRelisted->isVisible() ? w.lblNotRelisted->text() : QString();
        return int(QDialog::Accepted);
      });
      env.f.Form().acUpdateMedia->trigger();
      if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(note[0].startsWith(QStringLiteral("1 folders whose modification time had not changed "
                                               "were not listed again")),
             qPrintable(note[0]));
    QVERIFY(!listed[0].contains("s.txt"));
    QCOMPARE(listed[1], QByteArray("~ docs/same/s.txt\n"));
    QVERIFY(note[1].isEmpty());
  }

  void aCancelledUpdateChangesNothing() {
    TEnv env;
    const CatalogFiles before = env.Files();
    env.f.dialogs_.Answers.push_back(TAnswer::Yes);  // yes, cancel
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& dialog) {
      auto& d = static_cast<TFormUpdateMedia&>(dialog);
      env.TypeRoot(d);
      // Cancel is pressed from the Started callback, which makes the moment of cancelling
      // independent of how fast the small tree is scanned. The callback must be in place before
      // Update is clicked.
      d.Progress->Started = [&d] { QTest::mouseClick(d.Progress->btnCancel, Qt::LeftButton); };
      QTest::mouseClick(d.btnUpdate, Qt::LeftButton);
      return d.result();
    });
    env.f.Form().acUpdateMedia->trigger();
    // The catalog's files must read the same as before the attempt, even though the tree on disk
    // differs from them.
    QCOMPARE(env.Files(), before);
    // Guards the index below, which reaches back to the message before the last one: the question
    // comes first, then the notice that the update was canceled.
    QVERIFY(env.f.dialogs_.Messages.size() >= 2);
    const TShownMessage& last = env.f.dialogs_.Messages.back();
    QCOMPARE(last.Text,
             QStringLiteral("Updating media canceled by user. The catalog was not changed."));
    const TShownMessage& question = env.f.dialogs_.Messages[env.f.dialogs_.Messages.size() - 2];
    QVERIFY2(question.Text.startsWith(QStringLiteral("Are you sure you want to cancel updating")),
             qPrintable(question.Text));
  }

  void aFolderThatIsNotThereIsRefused() {
    TEnv env;
    const CatalogFiles before = env.Files();
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& dialog) {
      auto& d = static_cast<TFormUpdateMedia&>(dialog);
      d.show();
      d.edtRoot->setFocus();
      QTest::keyClick(d.edtRoot, Qt::Key_A, Qt::ControlModifier);
      // The constructor makes no "missing" in the tree, so the path lies in an existing folder but
      // leads nowhere.
      QTest::keyClicks(d.edtRoot, FromCatalogText(env.tree / "missing"));
      QTest::mouseClick(d.btnUpdate, Qt::LeftButton);
      return d.result();
    });
    env.f.Form().acUpdateMedia->trigger();
    // The refusal must come before anything is written to the catalog.
    QCOMPARE(env.Files(), before);
    QVERIFY(!env.f.dialogs_.Messages.empty());
    QVERIFY2(env.f.dialogs_.Messages.back().Text.startsWith(QStringLiteral("Not a folder: ")),
             qPrintable(env.f.dialogs_.Messages.back().Text));
  }

  // The dialog proposes "Read metadata" as the settings remember it; the
  // update reads the facts of the picture, which was catalogued without them.
  void readsMetadataAsTheSettingsPropose() {
    TEnv env;
    if (!RunTool("convert", {"-size", "64x48", "xc:red", env.tree / "p.jpg"}) ||
        !RunTool("exiftool",
                 {"-q", "-overwrite_original", "-Make=Sigma", "-Model=fp", env.tree / "p.jpg"})) {
      QSKIP("convert and exiftool are needed to make the picture");
    }
    env.f.settings_.ReadMetadata = true;
    const auto update = [&](TFormUpdateMedia& d) {
      QVERIFY(d.chkMetadata->isChecked());
      QVERIFY(!d.chkThumbnails->isChecked());
      env.TypeRoot(d);
      QTest::mouseClick(d.btnUpdate, Qt::LeftButton);
    };
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& dialog) {
      update(static_cast<TFormUpdateMedia&>(dialog));
      return dialog.result();
    });
    env.f.dialogs_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
    env.f.Form().acUpdateMedia->trigger();
    if (QTest::currentTestFailed()) return;
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(env.f.Data("Catalogs/Home"));
    auto store = TkxFactsStore::OpenToRead(env.f.Data("Catalogs/Home"));
    QVERIFY(store);
    const TkxFactList facts = store->FactsOf(mediaBase.ReadRecord(0), "p.jpg");
    QCOMPARE(FactValueText(FindFact(facts, "camera").value_or(std::string())),
             std::string("Sigma fp"));
  }

  // "Hash file contents", clicked: the update hashes the files and the
  // settings remember the choice.
  void hashesFileContentsWhenAsked() {
    TEnv env;
    WriteFile(env.tree / "h.bin", std::string(5000, 'h'));
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& dialog) {
      auto& d = static_cast<TFormUpdateMedia&>(dialog);
      d.show();
      if (!QTest::qWaitForWindowExposed(&d)) return dialog.result();
      if (d.chkHashes->isChecked()) return dialog.result();
      // On the box the style draws.
      QStyleOptionButton option;
      option.initFrom(d.chkHashes);
      const QRect box =
          d.chkHashes->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, d.chkHashes);
      QTest::mouseClick(d.chkHashes, Qt::LeftButton, {}, box.center());
      env.TypeRoot(d);
      QTest::mouseClick(d.btnUpdate, Qt::LeftButton);
      return dialog.result();
    });
    env.f.dialogs_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
    env.f.Form().acUpdateMedia->trigger();
    QVERIFY(env.f.settings_.HashContents);
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(env.f.Data("Catalogs/Home"));
    auto store = TkxFactsStore::OpenToRead(env.f.Data("Catalogs/Home"));
    QVERIFY(store);
    const auto rows = TkxHashStore(*store).HashesOf(mediaBase.ReadRecord(0));
    QVERIFY(rows.count("h.bin") == 1);
    QVERIFY(rows.at("h.bin").Hash == HashOfBytes(std::string(5000, 'h')));
  }

  // Media > Verify Media... on a hashed media whose file changed one byte
  // behind the same size and time: the report lists it with the missing and
  // the new files, filters and exports as the update's list does.
  void verifyReportsChangedMissingAndNewFiles() {
    TEnv env;
    const std::string base = env.f.Data("Catalogs/Home");
    TkxHashPassRequest hash;
    hash.MediaName = "Disc";
    hash.RootPath = env.tree.Path();
    QCOMPARE(int(HashMedia(base, hash).Hashed), 1);  // keep.txt: the others changed since
    const auto time = fs::last_write_time(env.tree / "keep.txt");
    WriteFile(env.tree / "keep.txt", "kepT");
    fs::last_write_time(env.tree / "keep.txt", time);
    env.f.dialogs_.Paths.push_back(FromCatalogText(env.tree.Path()));
    bool shown = false;
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& dialog) {
      auto* w = qobject_cast<TFormVerifyResult*>(&dialog);
      if (w == nullptr) return int(QDialog::Rejected);
      shown = true;
      QAbstractItemModelTester tester(w->Lines,
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
      w->show();
      if (!QTest::qWaitForWindowExposed(w)) return int(QDialog::Rejected);
      [&] {
        QCOMPARE(w->ListedText(),
                 QByteArray("- gone.txt\n! keep.txt\n- docs/old/o.txt\n+ new.txt\n"));
        QCOMPARE(w->lblTotals->text(),
                 QStringLiteral("0 unchanged, 1 differ, 2 missing, 1 new, 1 not hashed"));
        // The filter, chosen as a user does: Differ only.
        w->cboFilter->setFocus();
        QTest::keyClick(w->cboFilter, Qt::Key_Down);
        QCOMPARE(w->ListedText(), QByteArray("! keep.txt\n"));
      }();
      return int(QDialog::Accepted);
    });
    env.f.Form().acVerifyMedia->trigger();
    QVERIFY(shown);
  }
};

QTEST_MAIN(TestUpdateMedia)
#include "tst_UpdateMedia.moc"
