// Disks noticed while the program runs: the main window's mount bar with its
// line of notices, a real ext4 volume catalogued, unmounted and mounted again
// elsewhere (as root; skipped otherwise), an unknown one told as new and
// ignored for good, and the insert-media prompt going on by itself once its
// volume is mounted.
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "LoopVolume.h"
#include "MainWindowFixture.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/common/DesktopNotifierQt.h"
#include "windows/common/MountWatchQt.h"
#include "windows/forms/MountBarQt.h"

using namespace dorv;
using namespace dorv::test;
namespace fs = std::filesystem;

namespace {

TMountNotice Notice(TMountNotice::TKind kind, const std::string& point, const QString& text) {
  TMountNotice n;
  n.Kind = kind;
  n.Volume.MountPoint = point;
  n.Text = text;
  return n;
}

void Click(QPushButton* button) {
  QVERIFY(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Waits until the bar shows a notice that `wanted` takes; notices of volumes
// other tests mount meanwhile are passed over.
template <class Wanted>
bool WaitForNotice(TMountBar& bar, Wanted wanted) {
  return QTest::qWaitFor(
      [&] {
        while (bar.Current() != nullptr && !wanted(*bar.Current())) bar.Next();
        return bar.Current() != nullptr;
      },
      20000);
}

bool WaitForNoticeOf(TMountBar& bar, const std::string& point) {
  return WaitForNotice(bar, [&](const TMountNotice& n) { return n.Volume.MountPoint == point; });
}

class TRecordingNotifier final : public IDesktopNotifier {
 public:
  void Notify(const QString&, const QString& body) override { Bodies << body; }
  QStringList Bodies;
};

// A catalog Home holding the ext4 volume "Stick" as the media Fotos, the
// volume unmounted again, and the main window started over it.
struct TEnv {
  TempDir places;
  std::unique_ptr<TExt4Volume> stick;
  TMainWindowFixture f;
  TRecordingNotifier notifier;
  std::unique_ptr<TMountWatchQt> watch;

  bool Make() {
    stick = std::make_unique<TExt4Volume>(places / "stick.img", "Stick");
    if (!stick->Attached() || !stick->Mount(places / "first")) return false;
    WriteFile(stick->Point() + "/photo.jpg", "jpeg");
    const std::string base = f.Data("Catalogs/Home");
    TkxPlugins plugins;
    TkxCatalogBase catalogBase(plugins);
    TkxMediaBase mediaBase;
    catalogBase.CreateCatalogFiles(base);
    TkxAddMediaRequest r;
    r.RootPath = stick->Point();
    r.Name = "Fotos";
    TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, r, nullptr);
    stick->Unmount();
    f.WriteLanguageSetting(1033);
    f.Start();
    watch = std::make_unique<TMountWatchQt>();
    watch->MakeInstance();
    f.Form().WatchMounts(*watch, &notifier);
    return true;
  }
  TMountBar& Bar() { return *f.Form().MountBar; }
};

bool CanMount() {
  if (::geteuid() != 0) return false;
  return !FindTool("mkfs.ext4").empty();
}

}  // namespace

class tst_MountBar : public QObject {
  Q_OBJECT

 private slots:
  void noticesWaitInLineAndGoWithTheirVolume() {
    TMountBar bar;
    bar.resize(800, 40);
    bar.show();
    QStringList acted;
    bar.OnIgnore = [&](const TMountNotice& n) { acted << QStringLiteral("ignore ") + n.Text; };
    bool added = false;
    bar.OnAdd = [&](const TMountNotice&) { return added; };
    bar.Add(Notice(TMountNotice::Known, "/m/a", QStringLiteral("known a")));
    bar.Add(Notice(TMountNotice::New, "/m/b", QStringLiteral("new b")));
    bar.Add(Notice(TMountNotice::Updated, "/m/b", QStringLiteral("updated b")));
    bar.Add(Notice(TMountNotice::New, "/m/c", QStringLiteral("new c")));
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.lblText->text(), QStringLiteral("known a"));
    QVERIFY(bar.BtnUpdate->isVisible() && bar.BtnExplore->isVisible());
    QVERIFY(!bar.BtnAdd->isVisible());

    Click(bar.BtnIgnore);
    QCOMPARE(acted, QStringList{QStringLiteral("ignore known a")});
    QCOMPARE(bar.lblText->text(), QStringLiteral("new b"));
    QVERIFY(bar.BtnAdd->isVisible() && !bar.BtnUpdate->isVisible());

    // Unmounted before the user answered: the next one shows; what an
    // update found stays to be read.
    bar.Forget("/m/b");
    QCOMPARE(bar.lblText->text(), QStringLiteral("updated b"));
    QVERIFY(bar.BtnClose->isVisible() && !bar.BtnIgnore->isVisible());
    QVERIFY(!bar.BtnChanges->isVisible());  // it kept no change list
    Click(bar.BtnClose);
    QCOMPARE(bar.lblText->text(), QStringLiteral("new c"));
    // An add the user cancelled keeps the notice; one that added ends it.
    Click(bar.BtnAdd);
    QCOMPARE(bar.lblText->text(), QStringLiteral("new c"));
    added = true;
    Click(bar.BtnAdd);
    QVERIFY(!bar.isVisible());
    QCOMPARE(bar.Waiting(), size_t(0));
  }

  void aCataloguedVolumeMountedElsewhereIsOfferedAndExplored() {
    if (!CanMount()) QSKIP("mounting loop devices needs root and mkfs.ext4");
    TEnv env;
    QVERIFY(env.Make());
    QString explored;
    env.f.Form().OpenExplorer = [&](TkxMedia& media) {
      explored = QString::fromStdString(media.Name);
    };
    QVERIFY(env.stick->Mount(env.places / "second"));
    QVERIFY(WaitForNoticeOf(env.Bar(), env.stick->Point()));
    const QString text = env.Bar().lblText->text();
    QVERIFY2(
        text.contains(QStringLiteral("'Stick' is mounted: catalogued as Fotos in Home, today")),
        qPrintable(text));
    QVERIFY(env.notifier.Bodies.contains(text));
    Click(env.Bar().BtnExplore);
    QCOMPARE(explored, QStringLiteral("Fotos"));
    QVERIFY(!env.Bar().isVisible());

    // Unknown: told as new; ignored, it is not told again.
    TExt4Volume backup(env.places / "backup.img", "Backup");
    QVERIFY(backup.Attached());
    QVERIFY(backup.Mount(env.places / "third"));
    QVERIFY(WaitForNoticeOf(env.Bar(), backup.Point()));
    QVERIFY2(env.Bar().lblText->text().startsWith(QStringLiteral("New volume 'Backup' (")),
             qPrintable(env.Bar().lblText->text()));
    QVERIFY(env.Bar().BtnAdd->isVisible());
    Click(env.Bar().BtnIgnore);
    QVERIFY(QString::fromStdString(env.f.settings_.IgnoredVolumes)
                .contains(QString::fromStdString(backup.Uuid())));
    backup.Unmount();
    QVERIFY(backup.Mount(env.places / "fourth"));
    // The stick's notice comes after the backup's mount was handled.
    env.stick->Unmount();
    QVERIFY(env.stick->Mount(env.places / "fifth"));
    QVERIFY(QTest::qWaitFor(
        [&] {
          // Nothing of the ignored volume comes before the stick's notice.
          while (env.Bar().Current() != nullptr &&
                 env.Bar().Current()->Volume.MountPoint != env.stick->Point()) {
            if (env.Bar().Current()->Volume.MountPoint == backup.Point()) return true;
            env.Bar().Next();
          }
          return env.Bar().Current() != nullptr;
        },
        20000));
    QCOMPARE(env.Bar().Current()->Volume.MountPoint, env.stick->Point());
    QCOMPARE(env.Bar().Current()->Kind, TMountNotice::Known);
  }

  void aMediaKeptCurrentIsUpdatedUnaskedAndItsChangesShown() {
    if (!CanMount()) QSKIP("mounting loop devices needs root and mkfs.ext4");
    TEnv env;
    QVERIFY(env.Make());
    // A file comes while the catalog does not look; then the media is to
    // be kept current.
    QVERIFY(env.stick->Mount(env.places / "second"));
    WriteFile(env.stick->Point() + "/fresh.jpg", "new");
    env.stick->Unmount();
    const std::string base = env.f.Data("Catalogs/Home");
    TkxMediaBase reader;
    reader.SetBaseName(base);
    const MediaRecord fotos = reader.ReadRecord(0);
    TkxMarksEdit keepCurrent;
    keepCurrent.AutoUpdate = true;
    EditMarks(base, fotos, "", keepCurrent);

    // The watch may tell of the mount at "second" only now, and find the
    // media through this mount: the update comes once either way.
    QVERIFY(env.stick->Mount(env.places / "third"));
    QVERIFY(WaitForNotice(env.Bar(), [](const TMountNotice& n) {
      return n.Kind == TMountNotice::Updated && n.Media.Record.Name == "Fotos";
    }));
    QCOMPARE(env.Bar().lblText->text(),
             QStringLiteral("Fotos in Home was updated: 1 added, 0 removed, 0 changed"));
    const std::string kept = env.Bar().Current()->ChangesFile;
    QVERIFY2(ReadFile(kept).find("\n+ fresh.jpg\n") != std::string::npos, kept.c_str());
    Click(env.Bar().BtnChanges);
    QCOMPARE(env.f.dialogs_.OpenedUrls.size(), size_t(1));
    QCOMPARE(env.f.dialogs_.OpenedUrls[0].toLocalFile(), QString::fromStdString(kept));
    QVERIFY(!env.Bar().isVisible());
  }

  void theInsertPromptGoesOnWhenItsVolumeIsMounted() {
    if (!CanMount()) QSKIP("mounting loop devices needs root and mkfs.ext4");
    TEnv env;
    QVERIFY(env.Make());
    env.f.Select("Catalogs\\Home");
    env.f.SelectRow(0);
    TkxMedia* media = env.f.Form().SelectedMedia(true);
    TInsertMediaLocator locator(env.f.dialogs_, env.f.images_, env.f.program_->MediaBase());
    bool shown = false;
    int result = -1;
    env.f.dialogs_.DialogScripts.push_back([&](QDialog& prompt) {
      shown = true;
      // Plugging the disk in is all the user does; should the prompt stay,
      // the test gives up after a while instead of hanging.
      QTimer::singleShot(0, [&] { QVERIFY(env.stick->Mount(env.places / "again")); });
      QTimer::singleShot(30000, &prompt, &QDialog::reject);
      result = prompt.exec();
      return result;
    });
    QVERIFY(locator.AskForMedia(&env.f.Form(), *media));
    QVERIFY(shown);
    QCOMPARE(result, int(QDialog::Accepted));
  }
};

QTEST_MAIN(tst_MountBar)
#include "tst_MountBar.moc"
