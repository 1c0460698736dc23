// The search window over the facts of a media that is gone: two pictures
// and a song made by the real tools, catalogued with their metadata and
// thumbnails. The Advanced page's Metadata section builds key:value terms
// from a key and a value, and a hit's tooltip shows its thumbnail.
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "LoopVolume.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/facts/kxFacts.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "windows/common/FormImages.h"
#include "windows/common/kxImagesQt.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/search/frmMatches.h"

using namespace dorv;
namespace fs = std::filesystem;

// Searches a catalog whose files no longer exist, so each hit, fact and thumbnail has to come from
// what the scan stored. The files are made, scanned and deleted once in initTestCase; if a tool
// fails, made_ stays false and init skips the tests. Each test gets a new window from Open over
// the shared program and catalog, and cleanup destroys it before the next. Tests fill the widgets,
// call Search, which clicks the button and waits, and compare the names found.
class TestSearchFacts : public QObject {
  Q_OBJECT

 private:
  // Declared first and so destroyed last, after the program whose data directory lies inside it.
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TkxImages> images_;
  std::unique_ptr<TFormImages> formImages_;
  TkxMessages messages_;
  TkxSettings settings_;
  TScriptedDialogs dialogs_;
  std::unique_ptr<TFormMatches> window_;
  // True only when all the tools succeeded; init reads it before each test.
  bool made_ = false;

  // Gives a test a new window and an empty record of messages, so a count of messages covers that
  // test alone. The "Photos" catalog must have been loaded by initTestCase, as the lookup isn't
  // checked for null.
  TFormMatches& Open() {
    dialogs_ = TScriptedDialogs();
    window_ = std::make_unique<TFormMatches>(
        TSearchWindowContext{*program_, *images_, *formImages_, messages_, settings_, dialogs_});
    window_->SetSearch(*program_->CatalogsRoot().FindByPathName("Catalogs\\Photos"), QString());
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) qWarning("search window not exposed");
    return *window_;
  }
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return !window_->Searching() && !window_->Sorting(); }, 10000);
  }
  void ClickTab(int index) {
    QTabBar* bar = window_->PageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  // Picks a key as the keyboard does: Down from the empty first item.
  void ChooseKey(QComboBox* combo, const char* key) {
    // Home goes back to the empty item whatever was chosen before, so the number of steps is
    // known. The combo box must list the keys in the order of FactKeys: the third key takes three
    // presses of Down.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (size_t k = 0; k < FactKeys().size(); ++k) {
      QTest::keyClick(combo, Qt::Key_Down);
      // Compared after the key press, because the empty item shifts the list by one: item k + 1
      // shows FactKeys()[k].
      if (std::string(FactKeys()[k].Name) == key) break;
    }
  }
  // Sorted, so the tests don't depend on the order in which the window lists the hits.
  QStringList Names() {
    QStringList names;
    for (int r = 0; r < window_->Model().rowCount(); ++r)
      names.append(window_->Model().DisplayText(r, 0));
    names.sort();
    return names;
  }
  // A QVERIFY that fails here marks the test as failed but returns from this helper only; the
  // calling test goes on to its next line.
  void Search() {
    QTest::mouseClick(window_->BtnSearch, Qt::LeftButton);
    QVERIFY(WaitIdle());
  }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<test::TempDir>();
    const std::string media = dir_->Path() + "/media";
    fs::create_directories(media + "/photos");
    // The chain stops at the first tool that fails. The pictures differ in camera and width, 400
    // and 640 pixels, so a term on either can pick out one of them.
    made_ = test::RunTool("convert", {"-size", "400x300", "xc:red", media + "/photos/p.jpg"}) &&
            test::RunTool("exiftool", {"-q", "-overwrite_original", "-Make=Pentax",
                                       "-Model=Pentax K-1", media + "/photos/p.jpg"}) &&
            test::RunTool("convert", {"-size", "640x480", "xc:blue", media + "/photos/q.jpg"}) &&
            test::RunTool("exiftool", {"-q", "-overwrite_original", "-Make=Sigma", "-Model=fp",
                                       media + "/photos/q.jpg"}) &&
            test::RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1",
                                     "-metadata", "artist=Édith Piaf", media + "/song.mp3"});
    if (!made_) return;
    // The data directory lies beside the media folder, not in it, so deleting the media leaves the
    // catalog whole.
    program_ = std::make_unique<TkxProgram>(dir_->Path() + "/data", nullptr, test::PluginsDir());
    const std::string base = program_->CatalogsDir() + "/Photos";
    {
      // The block ends the life of the plugins, both bases and the scanner before the catalog is
      // read back from disk.
      TkxPlugins plugins;
      TkxCatalogBase catalogBase(plugins);
      TkxMediaBase mediaBase;
      catalogBase.CreateCatalogFiles(base);
      TkxAddMediaRequest r;
      r.RootPath = media;
      r.Name = "Card";
      // The Metadata section has nothing to find without the facts, and the tooltip test needs the
      // thumbnails.
      r.ReadFacts = true;
      r.MakeThumbnails = true;
      TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, r, nullptr);
    }
    fs::remove_all(media);
    // Loaded only now, so that the tree includes the catalog just written.
    program_->CatalogsRoot().LoadCatalogFromDisk();
    images_ = std::make_unique<TkxImages>();
    formImages_ = std::make_unique<TFormImages>();
  }
  void init() {
    // Checked here and not in initTestCase so that each test is reported as skipped, with the
    // reason.
    if (!made_) QSKIP("convert, exiftool and ffmpeg are needed to make the files");
  }
  void cleanup() { window_.reset(); }

  void theMetadataSectionBuildsTerms() {
    TFormMatches& w = Open();
    ClickTab(1);
    QCOMPARE(w.gbMetadata->title(), QStringLiteral("Metadata"));
    QVERIFY(!w.BtnSearch->isEnabled());
    ChooseKey(w.cbFact[0], "camera");
    QCOMPARE(w.cbFact[0]->currentText(), QStringLiteral("Camera"));
    QVERIFY(!w.BtnSearch->isEnabled());  // a key without a value is no term
    QTest::mouseClick(w.edFact[0], Qt::LeftButton);
    // Part of the value in another case is enough: "pentax k" finds "Pentax K-1". The blank stays
    // within the value.
    QTest::keyClicks(w.edFact[0], QStringLiteral("pentax k"));
    QVERIFY(w.BtnSearch->isEnabled());
    Search();
    QCOMPARE(Names(), QStringList{"p.jpg"});
    // A number with an operator, with the words of the search box.
    w.edFact[0]->clear();
    // The first row keeps its key, but with its box empty it adds no term.
    ChooseKey(w.cbFact[1], "width");
    // The width 640 passes and 400 doesn't, so q.jpg fits both this term and the word typed below.
    QTest::keyClicks(w.edFact[1], QStringLiteral(">=500"));
    QTest::keyClicks(w.edSearch, QStringLiteral("q"));
    Search();
    QCOMPARE(Names(), QStringList{"q.jpg"});
    // Accents are ignored as in names.
    w.edFact[1]->clear();
    w.edSearch->clear();
    ChooseKey(w.cbFact[2], "artist");
    QTest::keyClicks(w.edFact[2], QStringLiteral("edith"));
    Search();
    QCOMPARE(Names(), QStringList{"song.mp3"});
  }

  void aValueTheKeyCannotTakeIsTold() {
    TFormMatches& w = Open();
    ClickTab(1);
    ChooseKey(w.cbFact[0], "width");
    QTest::keyClicks(w.edFact[0], QStringLiteral("big"));
    // Clicks the button directly, since the message is expected at once and no search is to be
    // awaited.
    QTest::mouseClick(w.BtnSearch, Qt::LeftButton);
    QCOMPARE(dialogs_.Messages.size(), size_t(1));
    QVERIFY2(dialogs_.Messages.back().Text.contains(QStringLiteral("width:big")),
             qPrintable(dialogs_.Messages.back().Text));
    QCOMPARE(w.Model().rowCount(), 0);
    // The focus returns to the box whose value was refused, ready for a correction.
    QVERIFY(w.edFact[0]->hasFocus());
  }

  void aHitsTooltipShowsItsThumbnail() {
    TFormMatches& w = Open();
    QTest::keyClicks(w.edSearch, QStringLiteral("jpg"));
    Search();
    QCOMPARE(Names(), (QStringList{"p.jpg", "q.jpg"}));
    // Names sorts its copy, so the real row of q.jpg is looked up in the model. The comparison
    // above has shown that the name is there, so the loop ends.
    int row = 0;
    while (w.Model().NameAt(row) != "q.jpg") ++row;
    QTableView* view = w.lvMatches;
    const QModelIndex index = view->model()->index(row, TSearchResultsModel::cName);
    const QPoint at = view->visualRect(index).center();
    // The event is built by hand because no mouse rests on the view. It needs the point twice: in
    // the viewport, to find the row, and on the screen, to place the tip.
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    // The picture is embedded in the text as base64 data, so showing the tip needs no file.
    QVERIFY(tip.startsWith(QStringLiteral("<p>q.jpg</p><img src=\"data:image/jpeg;base64,")));
    // The picture is really there: the tip is as high as the thumbnail.
    QLabel shown;
    shown.setText(tip);
    QVERIFY2(shown.sizeHint().height() >= 192,
             qPrintable(QString::number(shown.sizeHint().height())));
    // A song has no thumbnail: its name alone.
    QTest::keyClick(w.edSearch, Qt::Key_A, Qt::ControlModifier);
    // Typing replaces the text that Ctrl+A has just selected.
    QTest::keyClicks(w.edSearch, QStringLiteral("song"));
    Search();
    // Asks the model for the tip's text directly, without a second popup.
    QCOMPARE(view->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("song.mp3"));
  }
};

QTEST_MAIN(TestSearchFacts)
#include "tst_SearchFacts.moc"
