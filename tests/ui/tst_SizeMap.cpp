// The media explorer's size map and the breakdown by kind of its properties
// dialogs, driven by clicks over a real catalog with a ZIP whose contents were
// catalogued, with the real ZIP plug-in loaded.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "CatalogWriter.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "windows/common/FormImages.h"
#include "windows/common/kxImagesQt.h"
#include "windows/controls/ImageEdit.h"
#include "windows/explorer/SizeMapLegend.h"
#include "windows/explorer/SizeMapView.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/forms/KindBreakdownPage.h"
#include "windows/forms/frmMediaProperties.h"
#include "windows/forms/frmProperties.h"

using namespace dorv;

class TestSizeMap : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TkxImages> images_;
  std::unique_ptr<TFormImages> formImages_;
  TkxSettings settings_;
  TScriptedDialogs dialogs_;
  std::unique_ptr<TFormMediaViewer> viewer_;

  TFormMediaViewer& Open(int media = 0) {
    dialogs_ = TScriptedDialogs();
    TMediaExplorerContext context{*program_, *images_, *formImages_,
                                  settings_, dialogs_, &program_->Plugins()};
    viewer_ = std::make_unique<TFormMediaViewer>(context);
    TkxCatalog* catalog = program_->CatalogsRoot().FindByName("Test");
    viewer_->PrepareMedia(*catalog->GetMedia(media), {});
    viewer_->show();
    if (!QTest::qWaitForWindowExposed(viewer_.get())) qWarning("explorer not exposed");
    return *viewer_;
  }
  // The centre of the top entry named name, in the map's coordinates.
  QPoint CentreOf(const QString& name) {
    TSizeMapView& map = *viewer_->SizeMap;
    for (int i = 0; i < map.Map().TopCount(); ++i) {
      if (QString::fromStdString(map.Map().Entries()[size_t(i)].Name) == name)
        return map.EntryRect(i).center().toPoint();
    }
    return {-1, -1};
  }
  int TopIndex(const QString& name) {
    const TkxSizeMap& map = viewer_->SizeMap->Map();
    for (int i = 0; i < map.TopCount(); ++i) {
      if (QString::fromStdString(map.Entries()[size_t(i)].Name) == name) return i;
    }
    return -1;
  }
  // The caption of the list's current row.
  QString CurrentRowName() {
    const QModelIndex current = viewer_->lvDetails->selectionModel()->currentIndex();
    return current.isValid() ? current.sibling(current.row(), 0).data().toString() : QString();
  }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<test::TempDir>();
    program_ = std::make_unique<TkxProgram>(dir_->Path(), nullptr, test::PluginsDir());
    QVERIFY(program_->Plugins().IsArchiveFile("x.zip"));
    test::TestMedia m{"CD1"};
    m.root = {test::FolderLine("Data"), test::FolderLine("Empty"),
              test::FileLine("readme.txt", 500000)};
    m.blocks = {
        {"Data",
         {test::FolderLine("Photos"), test::FileLine("backup.zip", 400000),
          test::FileLine("a.bin", 300000)}},
        {"Data\\backup.zip", {test::FolderLine("docs"), test::FileLine("z.txt", 10)}},
        {"Data\\backup.zip\\docs", {test::FileLine("d1.txt", 5)}},
        {"Data\\Photos", {test::FileLine("p1.jpg", 200000), test::FileLine("p2.jpg", 100000)}},
        {"Empty", {}}};
    // More entries than the view lays out on its own thread.
    test::TestMedia big{"BIG"};
    big.root = {test::FolderLine("All")};
    std::vector<std::string> many;
    for (size_t i = 0; i < TSizeMapView::kSyncLayoutEntries + 5000; ++i) {
      many.push_back(test::FileLine("f" + std::to_string(i) + ".jpg", int64_t(i % 977) + 1));
    }
    big.blocks = {{"All", std::move(many)}};
    test::WriteCatalog(program_->CatalogsDir() + "/Test", {m, big});
    program_->CatalogsRoot().LoadCatalogFromDisk();
    images_ = std::make_unique<TkxImages>();
    formImages_ = std::make_unique<TFormImages>();
  }
  void cleanup() { viewer_.reset(); }

  void theButtonSwitchesBetweenListAndMap() {
    TFormMediaViewer& v = Open();
    QTest::mouseClick(v.ToolButtonMap, Qt::LeftButton);
    QCOMPARE(v.lvView->currentWidget(), v.SizeMap);
    QCOMPARE(v.SizeMap->Map().TopCount(), 3);  // Data, Empty, readme.txt
    SaveScreenshot(v, QStringLiteral("size_map"));
    // The same button goes both ways, so a second click must bring the list back.
    QTest::mouseClick(v.ToolButtonMap, Qt::LeftButton);
    QCOMPARE(v.lvView->currentWidget(), static_cast<QWidget*>(v.ListView()));
  }

  void hoverTellsNameAndSizeAndAClickGoesIntoTheFolder() {
    TFormMediaViewer& v = Open();
    QTest::mouseClick(v.ToolButtonMap, Qt::LeftButton);
    QSignalSpy hovered(v.SizeMap, &TSizeMapView::Hovered);
    // A move as the window system delivers it (QTest::mouseMove does not
    // reach a widget without a button down on the offscreen platform).
    const QPoint at = CentreOf(QStringLiteral("readme.txt"));
    QMouseEvent move(QEvent::MouseMove, at, v.SizeMap->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(v.SizeMap, &move);
    // sendEvent delivers the move before it returns, so the signal can be counted at once, without
    // waiting. One move must give exactly one signal.
    QCOMPARE(hovered.size(), 1);
    QCOMPARE(hovered.last().at(0).toString(),
             QStringLiteral("readme.txt  ") + QString::fromStdString(FormatByteSize(500000)));
    QCOMPARE(v.SizeMap->toolTip(), hovered.last().at(0).toString());

    // A click on the folder goes into it; the map follows.
    QTest::mouseClick(v.SizeMap, Qt::LeftButton, {}, CentreOf(QStringLiteral("Data")));
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    QCOMPARE(v.SizeMap->Map().TopCount(), 3);  // Photos, backup.zip, a.bin
    // A click on the archive opens its catalogued contents.
    QTest::mouseClick(v.SizeMap, Qt::LeftButton, {}, CentreOf(QStringLiteral("backup.zip")));
    QCOMPARE(v.CurrentPath(), std::string("Data\\backup.zip"));
  }

  // Files in the colour of their kind, named in the key below the map.
  void rectanglesAreColouredByKindWithAKey() {
    TFormMediaViewer& v = Open();
    QTest::mouseClick(v.ToolButtonMap, Qt::LeftButton);
    TSizeMapView& map = *v.SizeMap;
    const QRect readme = map.EntryRect(TopIndex(QStringLiteral("readme.txt"))).toRect();
    const QImage picture = map.grab().toImage();
    // Below the name strip at its top, clear of the frames.
    QCOMPARE(picture.pixelColor(readme.center() + QPoint(0, readme.height() / 4)),
             TSizeMapView::KindColor(TkxFileKind::Document));
    const TSizeMapLegend& key = *map.Legend();
    QVERIFY(key.isVisible());
    QCOMPARE(key.Names[int(TkxFileKind::Document)]->text(), QStringLiteral("Documents"));
    QCOMPARE(key.Names[kFileKindCount]->text(), QStringLiteral("Folders"));
    QVERIFY(!key.Hint->text().isEmpty());
    // The key lies below the map, not over it.
    QVERIFY(map.EntryRect(TopIndex(QStringLiteral("Data"))).bottom() <= key.geometry().top());
  }

  // A click zooms into a folder, Backspace and the path box go back out, a
  // click on a file chooses it in the list, the list's choice is framed on
  // the map, and a double click shows the folder as a list.
  void clicksZoomAndTheListStaysInStep() {
    TFormMediaViewer& v = Open();
    QTest::mouseClick(v.ToolButtonMap, Qt::LeftButton);
    TSizeMapView& map = *v.SizeMap;
    QTest::mouseClick(&map, Qt::LeftButton, {}, CentreOf(QStringLiteral("Data")));
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    QVERIFY(map.hasFocus());
    QTest::keyClick(&map, Qt::Key_Backspace);
    QCOMPARE(v.CurrentPath(), std::string());
    QCOMPARE(map.Map().TopCount(), 3);
    QVERIFY(v.isVisible());
    // At the media's root, Backspace leaves the window open.
    QTest::keyClick(&map, Qt::Key_Backspace);
    QVERIFY(v.isVisible());
    QCOMPARE(v.CurrentPath(), std::string());

    QTest::mouseClick(&map, Qt::LeftButton, {}, CentreOf(QStringLiteral("Data")));
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    v.PathBox->SetText(QStringLiteral("CD1:\\"));
    QTest::keyClick(v.PathBox->Edit(), Qt::Key_Return);
    QCOMPARE(v.CurrentPath(), std::string());
    QCOMPARE(map.Map().TopCount(), 3);

    QTest::mouseClick(&map, Qt::LeftButton, {}, CentreOf(QStringLiteral("readme.txt")));
    QCOMPARE(v.CurrentPath(), std::string());
    QCOMPARE(CurrentRowName(), QStringLiteral("readme.txt"));
    QCOMPARE(map.Selected(), TopIndex(QStringLiteral("readme.txt")));
    v.SelectNames({"Empty"}, "Empty");
    QCOMPARE(map.Selected(), TopIndex(QStringLiteral("Empty")));

    QTest::mouseDClick(&map, Qt::LeftButton, {}, CentreOf(QStringLiteral("Data")));
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    QCOMPARE(v.lvView->currentWidget(), static_cast<QWidget*>(v.ListView()));
    QVERIFY(!v.ToolButtonMap->isChecked());
  }

  // A map of many entries is laid out off the window's thread: the first
  // paint shows a note, the rectangles come after.
  void aLargeMapIsLaidOutOnTheWorker() {
    TFormMediaViewer& v = Open(1);
    v.GoToPath(QStringLiteral("All"));
    QTest::mouseClick(v.ToolButtonMap, Qt::LeftButton);
    TSizeMapView& map = *v.SizeMap;
    QVERIFY(map.Map().Entries().size() > TSizeMapView::kSyncLayoutEntries);
    QSignalSpy ready(&map, &TSizeMapView::LayoutReady);
    map.repaint();
    QVERIFY(!map.LaidOut());
    QVERIFY(ready.wait(10000));
    QVERIFY(map.LaidOut());
    const TkxMapRect& first = map.Map().Rects().front();
    QVERIFY(first.W > 0 && first.H > 0);
    SaveScreenshot(v, QStringLiteral("size_map_large"));
  }

  void propertiesBreakDownByKind() {
    TFormMediaViewer& v = Open();
    v.GoToPath(QStringLiteral("Data"));
    QStringList files;
    bool tabShown = false;
    // The script runs while the key press below is being handled, so the locals it captures by
    // reference are filled when keyClick returns. Values are copied out of the dialog because the
    // checks come after the script has ended.
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& p = static_cast<TFormMediaProperties&>(d);
      tabShown = p.PageControl1->isTabVisible(1);
      // Traced for Data: p1.jpg and p2.jpg make 2 images, backup.zip 1 archive and a.bin 1 other.
      // The texts z.txt and d1.txt inside the ZIP must not show up as documents.
      for (int k = 0; k < kFileKindCount; ++k) files << p.TabKinds->Files[k]->text();
      p.PageControl1->setCurrentIndex(1);
      p.show();
      SaveScreenshot(p, QStringLiteral("properties_by_kind"));
      return 1;
    });
    QTest::keyClick(v.trvFolders, Qt::Key_Space);
    QVERIFY(tabShown);
    // image, audio, video, document, archive, other: the ZIP's own files are
    // the archive's.
    QCOMPARE(files, (QStringList{"2", "0", "0", "0", "1", "1"}));

    // An empty path is the media's root. There the same key brings up TFormProperties instead of
    // TFormMediaProperties, hence the different cast in the next script.
    v.GoToPath(QString());
    QString bytes;
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      bytes = static_cast<TFormProperties&>(d).TabKinds->Bytes[int(TkxFileKind::Document)]->text();
      return 1;
    });
    QTest::keyClick(v.trvFolders, Qt::Key_Space);
    // readme.txt alone makes up the documents: the 10 and 5 bytes of the texts inside backup.zip
    // are not added to its 500000.
    QCOMPARE(bytes, QString::fromStdString(FormatByteSize(500000)));
  }
};

QTEST_MAIN(TestSizeMap)
#include "tst_SizeMap.moc"
