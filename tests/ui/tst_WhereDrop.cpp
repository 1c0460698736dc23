// Local files dropped on the main window: the message tells where the
// catalogs hold their copies, by content on a hashed media (a renamed copy
// included) and by name and size on one without hashes, and for a dropped
// folder which of its files exist nowhere else.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "MainWindowFixture.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/hashes/kxHashPass.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaBase.h"
#include "windows/common/TextQt.h"
#include "windows/forms/frmMain.h"

using namespace dorv;
using namespace dorv::test;
namespace fs = std::filesystem;

namespace {

// The setting each drop test runs in. One catalog gets two media, and only the first has its files
// hashed, so both ways of finding a copy can be tried in one drop. The local folder holds a file
// for each outcome: one matched by content, one by name and size, and one with no copy. The main
// window is started last, when the catalog is already complete on disk.
struct TEnv {
  TMainWindowFixture f;
  TempDir hashed, plain, local;

  TEnv() {
    WriteFile(hashed / "photo.jpg", std::string(3000, 'p'));
    WriteFile(plain / "notes.txt", "notes");
    const std::string base = f.Data("Catalogs/Home");
    TkxPlugins plugins;
    TkxCatalogBase catalogBase(plugins);
    TkxMediaBase mediaBase;
    catalogBase.CreateCatalogFiles(base);
    for (const auto& [name, root] : {std::pair{"Hashed", hashed.Path()}, {"Plain", plain.Path()}}) {
      TkxAddMediaRequest r;
      r.RootPath = root;
      r.Name = name;
      TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, r, nullptr);
    }
    // Only Hashed goes through the hash pass. Plain stays without hashes, which is why its files
    // can be matched by name and size alone.
    TkxHashPassRequest hash;
    hash.MediaName = "Hashed";
    hash.RootPath = hashed.Path();
    HashMedia(base, hash);
    fs::create_directories(local / "in");
    WriteFile(local / "in/renamed.jpg", std::string(3000, 'p'));
    // "other" and "notes" are both 5 bytes long but differ in content, so a match here proves that
    // the content was not compared.
    WriteFile(local / "in/notes.txt", "other");  // name and size of Plain's
    WriteFile(local / "in/lonely.bin", "lonely");
    f.WriteLanguageSetting(1033);
    f.Start();
  }
  // Drops the paths on the window as a file manager does.
  QString Drop(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    TFormMain& w = f.Form();
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted()) return QStringLiteral("<refused>");
    // The count taken before the drop keeps a message left by an earlier drop from being returned
    // as the answer to this one.
    const size_t before = f.dialogs_.Messages.size();
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // Drop events do not take ownership of the mime data, so it is freed here, after both events
    // have been handled.
    delete data;
    return f.dialogs_.Messages.size() > before ? f.dialogs_.Messages.back().Text
                                               : QStringLiteral("<no message>");
  }
};

}  // namespace

class TestWhereDrop : public QObject {
  Q_OBJECT

 private slots:
  // The 6 in the first line is the size of lonely.bin ("lonely", 6 bytes), the one file without a
  // copy. The blocks then follow in the order of the drop.
  void droppedFilesAreFoundByContentOrByNameAndSize() {
    TEnv env;
    const QString renamed = FromCatalogText(env.local / "in/renamed.jpg");
    const QString notes = FromCatalogText(env.local / "in/notes.txt");
    const QString lonely = FromCatalogText(env.local / "in/lonely.bin");
    QCOMPARE(env.Drop({renamed, notes, lonely}),
             QStringLiteral("1 of 3 files, 6, exist nowhere else.\n\n") + renamed +
                 QStringLiteral("\n  Home / Hashed / photo.jpg\n") + notes +
                 QStringLiteral("\n  Home / Plain / notes.txt  (by name and size)\n") + lonely +
                 QStringLiteral(": no copy"));
  }

  // The dropped path is the parent of "in", so the three files are counted only if subfolders are
  // walked. Files that have a copy are left out of the list.
  void aDroppedFolderTellsItsFilesWithoutACopy() {
    TEnv env;
    QCOMPARE(env.Drop({FromCatalogText(env.local.Path())}),
             QStringLiteral("1 of 3 files, 6, exist nowhere else.\n\n") +
                 FromCatalogText(env.local / "in/lonely.bin"));
  }

  // Sending the enter event is enough, because its accepted flag already tells whether the window
  // would take the drop.
  void aDropOfNoLocalFileIsRefused() {
    TEnv env;
    auto* data = new QMimeData;
    data->setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&env.f.Form(), &enter);
    QVERIFY(!enter.isAccepted());
    delete data;
  }
};

QTEST_MAIN(TestWhereDrop)
#include "tst_WhereDrop.moc"
