// What the side store holds of a media's files, in the media explorer with
// the media gone: a picture and a song made by the real tools (convert and
// exiftool, ffmpeg), catalogued with their metadata and thumbnails, then
// deleted. Fact columns chosen from the header's menu, the Thumbnails view,
// the preview pane and the Metadata tab of a file's properties, each driven
// by clicks on what is drawn.
#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "Clicks.h"
#include "LoopVolume.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "windows/common/FormImages.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/explorer/FolderListModelQt.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/forms/frmMediaProperties.h"

using namespace dorv;
namespace fs = std::filesystem;

// One catalog is made once for all tests: a scan stores metadata and thumbnails of three files,
// whose folder is then removed. Each test opens its own explorer window on that catalog through
// Open, drives it by clicks and compares what is drawn with the facts written into the files. The
// settings object outlives the windows, so what one window saves reaches the next, and a test has
// to put back the settings it changed. If a tool fails, nothing is catalogued and each test is
// skipped.
class TestExplorerFacts : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TkxImages> images_;
  std::unique_ptr<TFormImages> formImages_;
  TkxSettings settings_;
  TScriptedDialogs dialogs_;
  // Declared last of the objects and so destroyed first, while the program, images, settings and
  // dialogs its context refers to still exist.
  std::unique_ptr<TFormMediaViewer> viewer_;
  // Stays false unless every tool run succeeds; init reads it before each test.
  bool made_ = false;

  // Opens a new window on the catalog's only media in place of the last one. The dialogs are
  // cleared so no unused script reaches this test, while settings_ is deliberately carried over.
  TFormMediaViewer& Open() {
    dialogs_ = TScriptedDialogs();
    TMediaExplorerContext context{*program_, *images_, *formImages_,
                                  settings_, dialogs_, &program_->Plugins()};
    viewer_ = std::make_unique<TFormMediaViewer>(context);
    TkxCatalog* catalog = program_->CatalogsRoot().FindByName("Photos");
    viewer_->PrepareMedia(*catalog->GetMedia(0), {});
    viewer_->resize(1100, 700);
    viewer_->show();
    // A window that is not exposed only gives a warning here, since a helper that returns a
    // reference cannot leave through QVERIFY.
    if (!QTest::qWaitForWindowExposed(viewer_.get())) qWarning("explorer not exposed");
    return *viewer_;
  }
  int RowOf(const char* name) {
    TFolderListModel& model = viewer_->ListModel();
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.Caption(r) == name) return r;
    // -1 makes an invalid index further on, so a missing file shows up as a failed comparison and
    // not as a wrong row.
    return -1;
  }
  void ClickRow(const char* name) {
    // The view is asked for each time, so the same click works in the details list and among the
    // thumbnails. Row numbers of the list model are used for the view's model as they are.
    QAbstractItemView* view = viewer_->ListView();
    test::ClickIndex(*view, view->model()->index(RowOf(name), 0));
  }
  // Right-clicks the list's header and clicks the menu's item for the key.
  void ClickColumnItem(TFormMediaViewer& v, const QString& key) {
    QHeaderView* header = v.lvDetails->header();
    const QPoint at(header->sectionViewportPosition(0) + 10, header->height() / 2);
    // The event carries both positions: the local one inside the header and the global one at
    // which a menu can be placed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &event);
    // The menu has to be visible before its items have a geometry to click on. These check macros
    // return from the function they stand in, so the helper returns void.
    QTRY_VERIFY(v.ColumnsMenu->isVisible());
    QAction* item = v.ColumnsMenu->findChild<QAction*>(QStringLiteral("acFact_") + key);
    QVERIFY(item);
    QTest::mouseClick(v.ColumnsMenu, Qt::LeftButton, {},
                      v.ColumnsMenu->actionGeometry(item).center());
  }
  QStringList Headers(TFormMediaViewer& v) {
    QStringList titles;
    QAbstractItemModel* model = v.lvDetails->model();
    for (int c = 0; c < model->columnCount(); ++c)
      titles << model->headerData(c, Qt::Horizontal).toString();
    return titles;
  }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<test::TempDir>();
    const std::string media = dir_->Path() + "/media";
    fs::create_directories(media);
    // A picture 400 x 300 taken by a Pentax, a song by Edith Piaf, a note.
    made_ =
        test::RunTool("convert", {"-size", "400x300", "gradient:red-blue", media + "/p.jpg"}) &&
        test::RunTool("exiftool", {"-q", "-overwrite_original", "-Make=Pentax", "-Model=Pentax K-1",
                                   "-DateTimeOriginal=2019:07:14 12:30:05", media + "/p.jpg"}) &&
        test::RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=2", "-metadata",
                                 "artist=Édith Piaf", "-metadata", "album=Best", "-b:a", "128k",
                                 media + "/song.mp3"});
    // Returning here leaves the program and images null. That is harmless only because init skips
    // every test before Open can use them.
    if (!made_) return;
    test::WriteFile(media + "/note.txt", "x");
    program_ = std::make_unique<TkxProgram>(dir_->Path() + "/data", nullptr, test::PluginsDir());
    const std::string base = program_->CatalogsDir() + "/Photos";
    {
      // The scan uses plugins and bases of its own, gone at the end of the block, before the
      // program loads the finished catalog.
      TkxPlugins plugins;
      TkxCatalogBase catalogBase(plugins);
      TkxMediaBase mediaBase;
      catalogBase.CreateCatalogFiles(base);
      TkxAddMediaRequest r;
      r.RootPath = media;
      r.Name = "Card";
      // These two options make the scan keep metadata and thumbnails; without them the tests below
      // would have nothing to show.
      r.ReadFacts = true;
      r.MakeThumbnails = true;
      TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, r, nullptr);
    }
    // From here on, whatever a window shows of these files can only come from what the scan
    // stored.
    fs::remove_all(media);  // the card sits in a drawer
    program_->CatalogsRoot().LoadCatalogFromDisk();
    images_ = std::make_unique<TkxImages>();
    formImages_ = std::make_unique<TFormImages>();
  }

  void init() {
    // QSKIP in init skips just the test about to run, and init runs before each of them.
    if (!made_) QSKIP("convert, exiftool and ffmpeg are needed to make the files");
  }
  // Runs after a failed test too, so no window is left open for the next one.
  void cleanup() { viewer_.reset(); }

  void factColumnsAreChosenFromTheHeaderAndKept() {
    TFormMediaViewer& v = Open();
    // Watches the model while columns come and go, and reports any broken model rule as a failure
    // of this test.
    QAbstractItemModelTester tester(&v.ListModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The four fixed columns come first, so the chosen facts start at index 4: camera is 4 and
    // artist is 5.
    QCOMPARE(Headers(v).size(), 4);
    ClickColumnItem(v, QStringLiteral("camera"));
    ClickColumnItem(v, QStringLiteral("artist"));
    QCOMPARE(Headers(v).mid(4), (QStringList{"Camera", "Artist"}));
    // The keys are saved in the order they were chosen, joined by semicolons.
    QCOMPARE(settings_.MediaExplorer.FactColumns, std::string("camera;artist"));
    QAbstractItemModel* model = v.lvDetails->model();
    // The file has the make Pentax and the model Pentax K-1; the column must not repeat the make.
    QCOMPARE(model->index(RowOf("p.jpg"), 4).data().toString(), QStringLiteral("Pentax K-1"));
    QCOMPARE(model->index(RowOf("song.mp3"), 5).data().toString(), QString::fromUtf8("Édith Piaf"));
    QVERIFY(model->index(RowOf("note.txt"), 4).data().toString().isEmpty());
    SaveScreenshot(v, QStringLiteral("explorer_fact_columns"));
    // A second click takes the column away again; the next window has what
    // was left.
    ClickColumnItem(v, QStringLiteral("artist"));
    QCOMPARE(Headers(v).mid(4), QStringList{"Camera"});
    viewer_.reset();
    // The reference v died with the first window, so the rest of the test goes through the new
    // one.
    TFormMediaViewer& again = Open();
    QCOMPARE(Headers(again).mid(4), QStringList{"Camera"});
    QVERIFY(again.ColumnsMenu->findChild<QAction*>(QStringLiteral("acFact_camera"))->isChecked());
    // Empties the saved columns, since the settings are shared with the tests that follow.
    again.SetFactColumns({});
    QCOMPARE(settings_.MediaExplorer.FactColumns, std::string());
  }

  void theThumbnailsViewShowsTheStoredPictures() {
    TFormMediaViewer& v = Open();
    v.acThumbnails->trigger();
    QCOMPARE(v.ViewStyle(), 4);
    QCOMPARE(settings_.MediaExplorerViewStyle, 4);
    QCOMPARE(v.lvView->currentWidget(), v.lvIcons);
    const QModelIndex picture = v.ListModel().index(RowOf("p.jpg"), 0);
    const QVariant shown = picture.data(Qt::DecorationRole);
    QCOMPARE(shown.typeId(), QMetaType::QIcon);
    // The 400 x 300 picture is scaled to fit 256 pixels: 300 x 256 / 400 = 192. The size tells the
    // stored thumbnail from an ordinary icon.
    QCOMPARE(shown.value<QIcon>().availableSizes(), QList<QSize>{QSize(256, 192)});
    // The song has no thumbnail: its icon.
    const QModelIndex song = v.ListModel().index(RowOf("song.mp3"), 0);
    QVERIFY(
        !song.data(Qt::DecorationRole).value<QIcon>().availableSizes().contains(QSize(256, 192)));
    ClickRow("p.jpg");
    QCOMPARE(v.SelectedRows(), std::vector<int>{RowOf("p.jpg")});
    SaveScreenshot(v, QStringLiteral("explorer_thumbnails"));
    // The settings took the value 4 above, so the style is set back before another test opens its
    // window.
    v.SetViewStyle(3);
  }

  void thePreviewPaneShowsTheCurrentFile() {
    TFormMediaViewer& v = Open();
    // Counts on the pane being off in the shared settings, which is why the test ends by switching
    // it off again.
    QVERIFY(!v.PreviewShown());
    QTest::mouseClick(v.ToolButtonPreview, Qt::LeftButton);
    QVERIFY(v.PreviewShown());
    QVERIFY(settings_.MediaExplorer.Preview);
    ClickRow("p.jpg");
    QCOMPARE(v.imgPreview->pixmap().size(), QSize(256, 192));
    QVERIFY2(v.lblPreviewFacts->text().contains(QStringLiteral("Pentax K-1")),
             qPrintable(v.lblPreviewFacts->text()));
    // The date taken as the windows' other dates are shown.
    const QString taken = LocaleDateTimeText(QDateTime(QDate(2019, 7, 14), QTime(12, 30, 5)), true);
    QVERIFY2(v.lblPreviewFacts->text().contains(taken), qPrintable(taken));
    // 400 is the width of the original picture, not of the 256 pixel thumbnail shown beside it.
    QVERIFY(v.lblPreviewFacts->text().contains(QStringLiteral("400 px")));
    SaveScreenshot(v, QStringLiteral("explorer_preview"));
    ClickRow("song.mp3");
    QVERIFY(v.lblPreviewFacts->text().contains(QString::fromUtf8("Édith Piaf")));
    QVERIFY(v.lblPreviewFacts->text().contains(QStringLiteral(" kbit/s")));
    // A file without facts has to replace the song's text with a notice, not leave the old facts
    // standing.
    ClickRow("note.txt");
    QVERIFY(v.lblPreviewFacts->text().contains(QStringLiteral("No metadata kept for this file")));
    QTest::mouseClick(v.ToolButtonPreview, Qt::LeftButton);
    QVERIFY(!v.PreviewShown());
    QVERIFY(!settings_.MediaExplorer.Preview);
  }

  void aFilesPropertiesHaveItsMetadata() {
    TFormMediaViewer& v = Open();
    ClickRow("p.jpg");
    bool shown = false;
    // The checks sit in a lambda of their own that returns nothing, because QVERIFY and QCOMPARE
    // return without a value and the dialog script has to return an int.
    const auto check = [&](TFormMediaProperties& d) {
      shown = true;
      const int tab = d.PageControl1->indexOf(d.TabFacts);
      QVERIFY(d.PageControl1->isTabVisible(tab));
      QCOMPARE(d.PageControl1->tabText(tab), QStringLiteral("Metadata"));
      QCOMPARE(d.imgThumbnail->pixmap().size(), QSize(256, 192));
      QVERIFY(d.lblFacts->text().contains(QStringLiteral("Pentax K-1")));
    };
    // Queued before the dialog is asked for, as the script stands in for the user while the dialog
    // is up. The cast relies on the next dialog being the properties form.
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      check(static_cast<TFormMediaProperties&>(d));
      return int(QDialog::Accepted);
    });
    v.ShowSelectionProperties();
    // Without this the test would pass if no dialog had come up, as the checks inside would never
    // have run.
    QVERIFY(shown);
    // A file without facts: no such tab.
    ClickRow("note.txt");
    // Starts as true, so the final check also fails when the script is not run at all.
    bool factsTab = true;
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& p = static_cast<TFormMediaProperties&>(d);
      factsTab = p.PageControl1->isTabVisible(p.PageControl1->indexOf(p.TabFacts));
      return int(QDialog::Accepted);
    });
    v.ShowSelectionProperties();
    QVERIFY(!factsTab);
  }
};

QTEST_MAIN(TestExplorerFacts)
#include "tst_ExplorerFacts.moc"
