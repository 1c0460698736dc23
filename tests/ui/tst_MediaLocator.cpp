// The windows' locator (what the explorer's and the search window's Open use)
// over a fake volume: a media catalogued from a folder opens its files in
// that folder, a catalog without the side file looks at the volume's root,
// and a media no volume holds asks for it.
#include <QtTest>
#include <filesystem>

#include "CatalogWriter.h"
#include "FakeVolumeRoot.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaFolders.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/forms/frmMain.h"

using namespace dorv;
using namespace dorv::test;
namespace fs = std::filesystem;

class TestMediaLocator : public QObject {
  Q_OBJECT

 private slots:
  void opensFolderMediasInTheirFolder() {
    TempDir volume;
    const std::string mnt = fs::canonical(volume.Path()).string() + "/mnt";
    fs::create_directories(mnt + "/photos/2024");
    WriteFile(mnt + "/photos/2024/p1.jpg", "p");
    FakeVolumeRoot fake(fs::canonical(volume.Path()).string() + "/sys-root");
    fake.Put("proc/self/mountinfo",
             FakeVolumeRoot::MountLine(33, "0:50", mnt, "nfs4", "server:/export"));

    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    TestMedia disc{"Photos"};
    disc.serial = SerialTextFromHash("server:/export");
    disc.root = {FolderLine("2024")};
    disc.blocks = {{"2024", {FileLine("p1.jpg", 1)}}};
    const std::string base = f.Data("Catalogs/Home");
    const MediaRecord record = WriteCatalog(base, {disc})[0];
    f.Start();
    f.Select("Catalogs\\Home");
    f.SelectRow(0);
    TkxMedia* media = f.Form().SelectedMedia(true);
    QVERIFY(media != nullptr);
    TkxMediaBase& mediaBase = f.program_->MediaBase();
    mediaBase.SetBaseName(base);
    TInsertMediaLocator locator(f.dialogs_, f.images_, mediaBase, fake.root);

    struct Case {
      bool sideFile;
      TkxEntryState state;
      std::string path;
    };
    const Case cases[] = {
        {true, TkxEntryState::Found, mnt + "/photos/2024/p1.jpg"},
        // What the windows did before the side file: the volume's root.
        {false, TkxEntryState::Changed, mnt + "/2024/p1.jpg"},
    };
    for (const Case& c : cases) {
      if (c.sideFile) {
        WriteFile(base + ".folders",
                  FormatMediaFolders({{record.SerialNumber, "Photos", "photos"}}));
      } else {
        fs::remove(base + ".folders");
      }
      TkxEntryLocation at;
      QVERIFY(LocateEntryAsking(locator, nullptr, mediaBase, *media, "2024\\p1.jpg",
                                TkxEntryKind::File, at));
      QCOMPARE(at.State, c.state);
      QCOMPARE(at.RealPath, c.path);
    }

    // The volume gone: the media-unavailable dialog is asked, and giving up
    // opens nothing.
    fake.Put("proc/self/mountinfo", "");
    bool asked = false;
    f.dialogs_.DialogScripts.push_back([&](QDialog&) {
      asked = true;
      return int(QDialog::Rejected);
    });
    TkxEntryLocation at;
    QVERIFY(!LocateEntryAsking(locator, nullptr, mediaBase, *media, "2024\\p1.jpg",
                               TkxEntryKind::File, at));
    QVERIFY(asked);
  }
};

QTEST_MAIN(TestMediaLocator)
#include "tst_MediaLocator.moc"
