// The search window driven over catalogs made by the test catalog writer, on
// the offscreen platform. Mounted volumes come from a fixture tree; opening a
// file and message boxes go through the scripted dialogs.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "CatalogWriter.h"
#include "FakeVolumeRoot.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/acquisition/kxDrives.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxTextOrder.h"
#include "windows/common/FormImages.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/search/frmMatches.h"

using namespace dorv;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::TempDir;
using dorv::test::TestMedia;
namespace fs = std::filesystem;

namespace {

// Looks among the fixture volumes, records the media asked for and gives up
// at once.
class TRecordingLocator final : public IMediaLocator {
 public:
  // The file tree that stands for the system's root. TWorld::Context fills it before a window gets
  // the locator.
  TkxVolumeRoot Root;
  // Media names in the order they were asked for; a test with no request expects it empty.
  QStringList Asked;
  // Uses the engine's own drive lookup, pointed at the fixture tree, so that recognising a volume
  // by its media is tested too.
  bool IsMounted(TkxMediaBase& mediaBase, const TkxMedia& media, std::string& rootPath) override {
    return FindMediaDrive(mediaBase, media.Index, rootPath, Root);
  }
  // Returning false means the user gave up, so the window has no path to open.
  bool AskForMedia(QWidget*, const TkxMedia& media) override {
    Asked.append(QString::fromStdString(media.Name));
    return false;
  }
};

// A data directory with two catalogs, and a fixture system tree where the
// volume with serial 1a2b-3c4d (the media "Disc 1") is mounted on mnt/usb.
struct TWorld {
  // Declared first and so removed last, after the program that works in it.
  TempDir dir;
  std::string data, mnt;
  test::FakeVolumeRoot volumes;
  std::unique_ptr<TkxProgram> program;
  TkxImages images;
  TFormImages formImages;
  TkxMessages messages;
  TkxSettings settings;
  TScriptedDialogs dialogs;
  TRecordingLocator locator;

  // Writes the catalogs and the fake system tree first and creates the program last, because
  // loading reads what is on disk at that moment.
  TWorld() {
    // Resolves links in the temporary path, so that mnt is spelled the same in the mount table and
    // in the paths the tests expect.
    const std::string base = fs::canonical(dir.Path()).string();
    data = base + "/data";
    mnt = base + "/mnt/usb";
    fs::create_directories(data);
    TestMedia disc{"Disc 1"};
    // Five names in this media contain "txt" once the blocks below are counted: three here, c.txt
    // and x.txt. The tests rely on that number, on the sizes and on this order.
    disc.root = {FolderLine("Docs"), FileLine("a.txt", 1536), FileLine("b.zip", 99),
                 FileLine("Report.TXT", 3000), FileLine("Rock, Roll.txt", 5)};
    // The contents of the folder Docs and of the archive b.zip, each under the path of its
    // container. Docs and b.zip are listed in the root as well, so the media has seven entries.
    disc.blocks = {{"Docs", {FileLine("c.txt", 7)}}, {"b.zip", {FileLine("x.txt", 3)}}};
    dorv::test::WriteCatalog(data + "/Catalogs/Music/Rock", {disc});
    TestMedia film{"Film"};
    // Differs from the serial of the mounted volume, so this media is found on no drive.
    film.serial = "9999-9999";
    film.root = {FileLine("movie.txt", 1)};
    dorv::test::WriteCatalog(data + "/Catalogs/Films", {film});

    // The real files of "Disc 1" on its volume.
    fs::create_directories(mnt + "/Docs");
    // Only two of the recorded files exist on the volume. Report.TXT stays absent for the test of
    // a missing file, and other tests add the files they need.
    dorv::test::WriteFile(mnt + "/a.txt", "a");
    dorv::test::WriteFile(mnt + "/Docs/c.txt", "c");
    volumes.root.Root = base + "/sys-root";
    // The layout follows Linux sysfs: the disk has a directory under devices, and its partition is
    // a directory inside that one.
    const std::string dev = "devices/pci0000:00/ata1/host0/target0:0:0/0:0:0:0/block/sdb";
    volumes.Dir("sys/" + dev + "/sdb1");
    volumes.Put("sys/" + dev + "/removable", "0\n");
    // Link targets are relative to the link's own folder: from sys/class/block, two steps up lead
    // to sys.
    volumes.Link("sys/class/block/sdb1", "../../" + dev + "/sdb1");
    volumes.Link("sys/class/block/sdb", "../../" + dev);
    // The device number 8:17 is also in the mount line below; the two must agree for the mounted
    // folder to be traced to this partition.
    volumes.Link("sys/dev/block/8:17", "../../" + dev + "/sdb1");
    // The serial in capitals, as the name of a link to the partition. It ties the serial recorded
    // for "Disc 1" to the device mounted on mnt.
    volumes.Link("dev/disk/by-uuid/1A2B-3C4D", "../../sdb1");
    volumes.Put("proc/self/mountinfo",
                test::FakeVolumeRoot::MountLine(30, "8:17", mnt, "vfat", "/dev/sdb1"));

    program = std::make_unique<TkxProgram>(data, nullptr, test::PluginsDir());
    program->CatalogsRoot().LoadCatalogFromDisk();
  }
  // Gives the window the same fixture tree by two ways, through the locator and as VolumeRoot. The
  // context holds a pointer to this world's locator, so the world must outlive the window; the
  // tests declare it first for that reason.
  TSearchWindowContext Context() {
    TSearchWindowContext c{*program, images, formImages, messages, settings, dialogs};
    locator.Root = volumes.root;
    c.MediaLocator = &locator;
    c.VolumeRoot = volumes.root;
    return c;
  }
  // A wrong path throws with its name in the text, instead of handing a null reference to
  // SetSearch.
  TkxCatalog& Node(const std::string& path) {
    TkxCatalog* node = program->CatalogsRoot().FindByPathName(path);
    if (node == nullptr) throw std::runtime_error("no node " + path);
    return *node;
  }
};

// Reads column 0 from the model in its row order, so a comparison checks the order of the hits as
// well.
QStringList Names(TFormMatches& w) {
  QStringList names;
  for (int r = 0; r < w.Model().rowCount(); ++r) names.append(w.Model().DisplayText(r, 0));
  return names;
}

// Lets events run until neither a search nor a sort is going on. It can return at once if the
// search hasn't started, so tests of the automatic search wait for rows first.
bool WaitIdle(TFormMatches& w) {
  return QTest::qWaitFor([&] { return !w.Searching() && !w.Sorting(); }, 10000);
}

}  // namespace

// Each test builds its own world and its own window over it, so no catalogs, settings or messages
// pass from one to the next. A search started by showing the window is awaited through its effect,
// such as the row count; one started by a key or button is awaited with WaitIdle.
class TestSearchWindow : public QObject {
  Q_OBJECT

 private slots:
  void automaticFirstSearchShowsTheHits();
  void automaticSearchFindingNothingCloses();
  void buttonsAndKeys();
  // Qt Test pairs this with filterTreeTexts by its name and runs that test once for each row added
  // here.
  void filterTreeTexts_data();
  void filterTreeTexts();
  void sortingFoldersFirstAndReversing();
  void writeToTextAfterSortAndExport();
  void copiesSelectedNames();
  void exploreAndOpenHits();
  void hitsAreDraggedAsFilesOrText();
  void opensTheRealFileOfARecordedName();
  void showingAgainKeepsTheResults();
  void windowsNamesAreFoundShownAndOpened();
};

void TestSearchWindow::showingAgainKeepsTheResults() {
  TWorld world;
  TFormMatches w(world.Context());
  // Giving a text here makes the window search by itself once it is shown.
  w.SetSearch(world.Node("Catalogs\\Music"), QStringLiteral("txt"));
  w.show();
  QTRY_COMPARE_WITH_TIMEOUT(w.Model().rowCount(), 5, 10000);
  QVERIFY(WaitIdle(w));
  // A text that finds nothing: searching again would close the window.
  w.edSearch->setText(QStringLiteral("nothing-has-this-name"));
  // Compared again at the end: an automatic search that found nothing would have added a message.
  const size_t messages = world.dialogs.Messages.size();
  w.showMinimized();
  w.hide();  // what a restore does to the window: hidden, then shown again
  w.showNormal();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Only the first showing starts the timer that runs the search.
  auto* startTimer = w.findChild<QTimer*>(QStringLiteral("StartTimer"));
  QVERIFY(startTimer != nullptr);
  QVERIFY(!startTimer->isActive());
  QVERIFY(!w.Searching());
  // The old hits are still listed although the search box now holds another text.
  QCOMPARE(w.Model().rowCount(), 5);
  QVERIFY(w.isVisible());
  QCOMPARE(world.dialogs.Messages.size(), messages);
}

void TestSearchWindow::automaticFirstSearchShowsTheHits() {
  TWorld world;
  TFormMatches w(world.Context());
  // Checks the model's signals and indexes while rows come and go, and reports a breach as a test
  // failure.
  QAbstractItemModelTester tester(&w.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::QtTest);
  w.SetSearch(world.Node("Catalogs\\Music"), QStringLiteral("txt"));
  w.show();
  // Waits for rows because the search starts from a timer after showing; before that the window is
  // already idle.
  QTRY_COMPARE_WITH_TIMEOUT(w.Model().rowCount(), 5, 10000);
  QVERIFY(WaitIdle(w));
  // The hits of the root come first, then those in the folder Docs, then those in the archive
  // b.zip.
  QCOMPARE(Names(w), QStringList({"a.txt", "Report.TXT", "Rock, Roll.txt", "c.txt", "x.txt"}));
  QVERIFY(w.isVisible());
  QCOMPARE(w.PanelText(0), QStringLiteral("5"));
  QVERIFY(w.PanelText(2).startsWith(QStringLiteral("Searched in ")));
  // The sizes of the five hits add up to 4551 bytes; the size is formatted by the same function
  // the engine offers.
  QCOMPARE(w.PanelText(1), QStringLiteral("Total Size: ") +
                               QString::fromStdString(FormatByteSize(1536 + 3000 + 5 + 7 + 3)));
  QCOMPARE(w.tvFilters->topLevelItemCount(), 1);
  QCOMPARE(w.tvFilters->topLevelItem(0)->text(0),
           QStringLiteral("All Dir And Files That Contains \"TXT\" in Field Name"));
  QCOMPARE(w.lvMatches->currentIndex().row(), 0);
  QVERIFY(world.dialogs.Messages.empty());
  // A row as the list shows it.
  const TSearchResultsModel& m = w.Model();
  // Row 4 is x.txt, the entry of 3 bytes inside the archive.
  QCOMPARE(m.data(m.index(4, 1)).toString(), QString::fromStdString(FormatByteSize(3)));
  QCOMPARE(m.data(m.index(4, 3)).toString(), QStringLiteral("Disc 1"));
  // An archive appears in the path like a folder, with a backslash after its name.
  QCOMPARE(m.data(m.index(4, 4)).toString(), QStringLiteral("b.zip\\"));
  QCOMPARE(m.data(m.index(4, 5)).toString(),
           LocaleDateTimeText(QDateTime(QDate(2024, 6, 15), QTime(12, 30))));
  // The catalog's path is shown without the "Catalogs" node at its head.
  QCOMPARE(m.data(m.index(4, 6)).toString(), QStringLiteral("Music\\Rock"));
  // The type name can differ from system to system, so it is only required not to be empty.
  QVERIFY(!m.data(m.index(4, 2)).toString().isEmpty());
  QVERIFY(!m.data(m.index(4, 0), Qt::DecorationRole).value<QIcon>().isNull());
  SaveScreenshot(w, QStringLiteral("SearchWindow"));
  w.SetViewStyle(TFormMatches::vsLargeIcons);
  SaveScreenshot(w, QStringLiteral("SearchWindow-LargeIcons"));
  w.close();
  // Closing empties both the results and the criteria, while the window object itself still
  // exists.
  QCOMPARE(w.Model().rowCount(), 0);
  QVERIFY(w.Criteria().empty());
}

void TestSearchWindow::automaticSearchFindingNothingCloses() {
  TWorld world;
  TFormMatches w(world.Context());
  w.SetSearch(world.Node("Catalogs"), QStringLiteral("nothing-like-it"));
  w.show();
  // The window is expected to hide by itself: an automatic search without hits leaves nothing to
  // show. A search started by hand keeps it open, as buttonsAndKeys checks.
  QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
  QCOMPARE(int(world.dialogs.Messages.size()), 1);
  QCOMPARE(world.dialogs.Messages[0].Text, QStringLiteral("No Match Found."));
}

void TestSearchWindow::buttonsAndKeys() {
  TWorld world;
  TFormMatches w(world.Context());
  w.SetSearch(world.Node("Catalogs"), QString());
  w.show();
  // The start timer fires once after showing; with no text it starts no
  // search, so nothing runs, nothing is reported and the window stays open.
  auto* startTimer = w.findChild<QTimer*>(QStringLiteral("StartTimer"));
  QVERIFY(startTimer != nullptr);
  QTRY_VERIFY(!startTimer->isActive());
  QVERIFY(!w.Searching());
  QVERIFY(w.isVisible());
  QVERIFY(world.dialogs.Messages.empty());
  QVERIFY(!w.BtnSearch->isEnabled());
  QVERIFY(!w.BtnAdd->isEnabled());
  QVERIFY(!w.BtnFilter->isEnabled());

  QTest::keyClicks(w.edSearch, QStringLiteral("txt"));
  QVERIFY(w.BtnSearch->isEnabled());
  QVERIFY(w.BtnAdd->isEnabled());
  QVERIFY(!w.BtnFilter->isEnabled());  // nothing to filter yet

  // Enter: a new search.
  QTest::keyClick(w.edSearch, Qt::Key_Return);
  QVERIFY(WaitIdle(w));
  QCOMPARE(w.Model().rowCount(), 6);                    // movie.txt too
  QCOMPARE(w.edSearch->text(), QStringLiteral("txt"));  // the Enter is swallowed
  QVERIFY(w.BtnFilter->isEnabled());

  // Alt+Enter: narrow the selected list.
  w.edSearch->setText(QStringLiteral("a."));
  QTest::keyClick(w.edSearch, Qt::Key_Return, Qt::AltModifier);
  QVERIFY(WaitIdle(w));
  // Narrowing works within the six hits, and "a." occurs in only one of their names.
  QCOMPARE(Names(w), QStringList({"a.txt"}));
  QCOMPARE(w.tvFilters->topLevelItem(0)->childCount(), 1);
  QCOMPARE(w.tvFilters->topLevelItem(0)->child(0)->text(0),
           QStringLiteral("And Contains \"A.\" in Field Name"));

  // Ctrl+Enter: another list.
  w.edSearch->setText(QStringLiteral("movie"));
  // Key_Enter is the keypad's key, where the other searches use Key_Return; both have to work.
  QTest::keyClick(w.edSearch, Qt::Key_Enter, Qt::ControlModifier);
  QVERIFY(WaitIdle(w));
  // The first list stays, together with the child that narrowed it, and the new one stands beside
  // it.
  QCOMPARE(w.tvFilters->topLevelItemCount(), 2);
  QCOMPARE(Names(w), QStringList({"movie.txt", "a.txt"}));  // tree order: Films first
  // The text is left selected after a search, so that the next word typed replaces it.
  QCOMPARE(w.edSearch->selectedText(), QStringLiteral("movie"));

  // Enter again starts afresh.
  w.edSearch->setText(QStringLiteral("c.txt"));
  QTest::keyClick(w.edSearch, Qt::Key_Return);
  QVERIFY(WaitIdle(w));
  // Both earlier lists are gone: a plain Enter drops all criteria, not just those of the selected
  // list.
  QCOMPARE(w.tvFilters->topLevelItemCount(), 1);
  QCOMPARE(Names(w), QStringList({"c.txt"}));

  // A search that finds nothing says so and keeps the window open.
  w.edSearch->setText(QStringLiteral("zzz"));
  QTest::keyClick(w.edSearch, Qt::Key_Return);
  QVERIFY(WaitIdle(w));
  QCOMPARE(world.dialogs.Messages.back().Text, QStringLiteral("No Match Found."));
  QVERIFY(w.isVisible());

  // Esc closes the window and keeps the column widths.
  w.lvMatches->setColumnWidth(0, 222);
  QTest::keyClick(&w, Qt::Key_Escape);
  QVERIFY(!w.isVisible());
  // The width reaches the settings on closing, without any separate step to save it.
  QCOMPARE(world.settings.SearchExplorer.ColumnWidths[0], 222);
}

void TestSearchWindow::filterTreeTexts_data() {
  QTest::addColumn<bool>("dirs");
  QTest::addColumn<bool>("files");
  QTest::addColumn<bool>("dont");
  // An index in cbPos. As the rows below use it, 0 asks for an equal text, 1 for one that contains
  // the word and 2 for one that starts with it.
  QTest::addColumn<int>("pos");
  // Picks a radio button: 0 is the name, 1 the path and 2 the media.
  QTest::addColumn<int>("field");
  // An index in cbMultiWords: 0 takes the text as a whole, 1 requires all of its words and 2
  // accepts any one of them.
  QTest::addColumn<int>("multi");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("expected");  // top nodes; "  " marks a child

  QTest::newRow("files contains") << false << true << false << 1 << 0 << 1 << "report"
                                  << QStringList{
                                         "All Files That Contains \"REPORT\" in Field Name"};
  QTest::newRow("dirs don't start, path")
      << true << false << true << 2 << 1 << 1 << "disc"
      << QStringList{"All Dirs That Don't Starts With \"DISC\" in Field Path"};
  // When all words are required, the first heads the list and the second becomes its child, which
  // begins with "And".
  QTest::newRow("equal, media, and")
      << true << true << false << 0 << 2 << 1 << "film x"
      << QStringList{"All Dir And Files That Is Equal To \"FILM\" in Field Media",
                     "  And Is Equal To \"X\" in Field Media"};
  // With alternatives each word gets a top node of its own. The star before ".tmp" overrides the
  // chosen position and turns "contains" into "ends with", while "a" has no star and keeps
  // "contains".
  QTest::newRow("wildcard, or, negated")
      << true << true << true << 1 << 0 << 2 << "*.tmp a"
      << QStringList{"All Dir And Files That Don't Ends With \".TMP\" in Field Name",
                     "All Dir And Files That Don't Contains \"A\" in Field Name"};
  // With neither folders nor files ticked the sentence names no kind, which is why two blanks
  // follow "All".
  QTest::newRow("normal keeps the blank")
      << false << false << true << 0 << 0 << 0 << "alpha beta"
      << QStringList{"All  That Is NOT Equal To \"ALPHA BETA\" in Field Name"};
}

void TestSearchWindow::filterTreeTexts() {
  QFETCH(bool, dirs);
  QFETCH(bool, files);
  QFETCH(bool, dont);
  QFETCH(int, pos);
  QFETCH(int, field);
  QFETCH(int, multi);
  QFETCH(QString, text);
  QFETCH(QStringList, expected);
  TWorld world;
  TFormMatches w(world.Context());
  // No text is given, so no automatic search can mix its own list into the tree.
  w.SetSearch(world.Node("Catalogs"), QString());
  w.show();
  w.chkDirs->setChecked(dirs);
  w.chkFiles->setChecked(files);
  w.chkDont->setChecked(dont);
  w.cbPos->setCurrentIndex(pos);
  (field == 0 ? w.rbName : field == 1 ? w.rbPath : w.rbMedia)->setChecked(true);
  w.cbMultiWords->setCurrentIndex(multi);
  w.edSearch->setText(text);
  // Calls the button's handler directly. Whether the search finds anything doesn't matter here, as
  // the tree is all that gets compared.
  w.BtnSearchClick();
  QVERIFY(WaitIdle(w));
  QStringList shown;
  for (int i = 0; i < w.tvFilters->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = w.tvFilters->topLevelItem(i);
    // Flattens the tree into one list, with two blanks before a child, so that a single comparison
    // covers texts, order and nesting.
    shown.append(top->text(0));
    for (int j = 0; j < top->childCount(); ++j) shown.append("  " + top->child(j)->text(0));
  }
  QCOMPARE(shown, expected);
}

void TestSearchWindow::sortingFoldersFirstAndReversing() {
  TWorld world;
  TFormMatches w(world.Context());
  QAbstractItemModelTester tester(&w.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::QtTest);
  // The star finds all seven entries of "Disc 1", the folder included.
  w.SetSearch(world.Node("Catalogs\\Music\\Rock"), QStringLiteral("*"));
  w.show();
  QTRY_COMPARE_WITH_TIMEOUT(w.Model().rowCount(), 7, 10000);
  QVERIFY(WaitIdle(w));
  // Created after the first search, so it counts only the sorts asked for below.
  QSignalSpy sorted(&w, &TFormMatches::SortFinished);

  // Size: the folder first, then by size; a second click reverses.
  w.SortByColumn(TSearchResultsModel::cSize);
  QVERIFY(WaitIdle(w));
  QCOMPARE(sorted.count(), 1);
  // After the folder the sizes are 3, 5, 7, 99, 1536 and 3000 bytes.
  QCOMPARE(Names(w), QStringList({"Docs", "x.txt", "Rock, Roll.txt", "c.txt", "b.zip", "a.txt",
                                  "Report.TXT"}));
  QCOMPARE(w.lvMatches->horizontalHeader()->sortIndicatorSection(), 1);
  w.SortByColumn(TSearchResultsModel::cSize);
  QVERIFY(WaitIdle(w));
  // The whole list is turned round, so the folder comes last instead of keeping its place at the
  // top.
  QCOMPARE(Names(w), QStringList({"Report.TXT", "a.txt", "b.zip", "c.txt", "Rock, Roll.txt",
                                  "x.txt", "Docs"}));
  QCOMPARE(w.lvMatches->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

  // Another column keeps the current direction.
  w.SortByColumn(TSearchResultsModel::cName);
  QVERIFY(WaitIdle(w));
  // Descending, as left by the second click on the size. By name the folder gets no special place
  // and stands between Report.TXT and c.txt.
  QCOMPARE(Names(w), QStringList({"x.txt", "Rock, Roll.txt", "Report.TXT", "Docs", "c.txt", "b.zip",
                                  "a.txt"}));

  // Type: by the type names shown.
  w.SortByColumn(TSearchResultsModel::cType);
  QVERIFY(WaitIdle(w));
  QStringList types;
  for (int r = 0; r < w.Model().rowCount(); ++r) types.append(w.Model().DisplayText(r, 2));
  // Only neighbours are compared, because the type names depend on the system. In descending order
  // each must be equal to or greater than the next, so equal types pass.
  for (int r = 1; r < types.size(); ++r) {
    QVERIFY2(CompareText(types[r - 1].toStdString(), types[r].toStdString()) >= 0,
             qPrintable(types.join(", ")));
  }
  SaveScreenshot(w, QStringLiteral("SearchWindow-Sorted"));
}

void TestSearchWindow::writeToTextAfterSortAndExport() {
  TWorld world;
  TFormMatches w(world.Context());
  // One letter is enough to find all six text files of both catalogs, and neither Docs nor b.zip
  // contains it.
  w.SetSearch(world.Node("Catalogs"), QStringLiteral("t"));
  w.show();
  QVERIFY(QTest::qWaitFor([&] { return w.Model().rowCount() > 0; }, 10000));
  QVERIFY(WaitIdle(w));
  w.SortByColumn(TSearchResultsModel::cName);
  QVERIFY(WaitIdle(w));
  const QString text = QString::fromStdString(world.dir / "names.txt");
  // Queues the answer for the next file dialog. Each call that asks for a path needs one pushed
  // before it.
  world.dialogs.Paths.push_back(text);
  w.WriteToText();
  // Names without extensions in the shown order: a.txt and a.t would give
  // two equal lines.
  QCOMPARE(QString::fromStdString(dorv::test::ReadFile(text.toStdString())),
           QStringLiteral("a\nc\nmovie\nReport\nRock, Roll\nx\n"));
  QCOMPARE(world.dialogs.Messages.back().Text, QStringLiteral("File Successfully Created !"));
  QCOMPARE(world.dialogs.OpenedUrls.back(), QUrl::fromLocalFile(text));
  // Nothing opens the file: the user is told where it is.
  world.dialogs.OpenUrlResult = false;
  world.dialogs.Paths.push_back(text);
  w.WriteToText();
  // The path is recorded as a target that couldn't be opened, although the file itself was
  // written.
  QCOMPARE(world.dialogs.OpenFailedTargets, QStringList{text});
  world.dialogs.OpenUrlResult = true;

  // Export: the visible columns in display order, RFC 4180 quoting.
  w.lvMatches->horizontalHeader()->moveSection(6, 0);  // Catalog first
  // Hides size, type, path and date, so that name, media and catalog are left. With the catalog
  // moved to the front, the header below reads Catalog, Name, In Media.
  for (int c : {1, 2, 4, 5}) w.lvMatches->setColumnHidden(c, true);
  const QString csv = QString::fromStdString(world.dir / "hits.csv");
  world.dialogs.Paths.push_back(csv);
  w.ExportResults();
  std::string out = dorv::test::ReadFile(csv.toStdString());
  // The search without offset 0 would accept a match further on; rfind with 0 accepts it at the
  // very start alone. Lines in this format end with a carriage return and a line feed.
  QVERIFY2(out.rfind("Catalog,Name,In Media\r\nMusic\\Rock,a.txt,Disc 1\r\n", 0) == 0, out.c_str());
  // The name holds a comma, so it is quoted; the fields around it are not.
  QVERIFY2(out.find("Music\\Rock,\"Rock, Roll.txt\",Disc 1\r\n") != std::string::npos, out.c_str());
  const QString tsv = QString::fromStdString(world.dir / "hits.tsv");
  // The extension of the chosen path decides the format, so the same call now writes tabs in place
  // of commas.
  world.dialogs.Paths.push_back(tsv);
  w.ExportResults();
  out = dorv::test::ReadFile(tsv.toStdString());
  // A comma needs no quotes between tabs, and lines end with a line feed alone.
  QVERIFY2(out.find("Music\\Rock\tRock, Roll.txt\tDisc 1\n") != std::string::npos, out.c_str());
  // Sizes are plain byte counts, not "2.9 KB".
  w.lvMatches->setColumnHidden(1, false);
  world.dialogs.Paths.push_back(tsv);
  w.ExportResults();
  out = dorv::test::ReadFile(tsv.toStdString());
  // The size stands between name and media because that is its place in the header once it is
  // shown again.
  QVERIFY2(out.find("Music\\Rock\tReport.TXT\t3000\tDisc 1\n") != std::string::npos, out.c_str());
  // The HTML report and JSON Lines hold every hit with all its fields, in the order shown,
  // whatever columns are hidden: the engine's writer, as dorv-cli export has it.
  const QString html = QString::fromStdString(world.dir / "hits.html");
  world.dialogs.Paths.push_back(html);
  w.ExportResults();
  out = dorv::test::ReadFile(html.toStdString());
  QVERIFY2(out.rfind("<!DOCTYPE html>", 0) == 0, out.c_str());
  QVERIFY2(out.find("<td>Rock, Roll.txt</td>") != std::string::npos, out.c_str());
  QVERIFY2(out.find("<td>Music\\Rock</td>") != std::string::npos, out.c_str());
  // Compares where each name first occurs, to show that the report follows the sort by name.
  QVERIFY2(out.find("a.txt") < out.find("Report.TXT"), out.c_str());
  const QString jsonl = QString::fromStdString(world.dir / "hits.jsonl");
  world.dialogs.Paths.push_back(jsonl);
  w.ExportResults();
  out = dorv::test::ReadFile(jsonl.toStdString());
  QVERIFY2(out.rfind("{\"name\":\"a.txt\",\"size\":", 0) == 0, out.c_str());
  QVERIFY2(out.find("\"name\":\"Report.TXT\",\"size\":3000,\"is_folder\":false,"
                    "\"media\":\"Disc 1\"") != std::string::npos,
           out.c_str());
  // One line for each hit, with a line feed after the last one too.
  QCOMPARE(std::count(out.begin(), out.end(), '\n'), w.Model().rowCount());
}

void TestSearchWindow::copiesSelectedNames() {
  TWorld world;
  TFormMatches w(world.Context());
  w.SetSearch(world.Node("Catalogs\\Music"), QStringLiteral("txt"));
  w.show();
  QTRY_COMPARE_WITH_TIMEOUT(w.Model().rowCount(), 5, 10000);
  QVERIFY(WaitIdle(w));
  auto* selection = w.lvMatches->selectionModel();
  // Row 3 is selected before row 1 on purpose: the copied names must follow the rows, not the
  // order of selection.
  selection->select(w.Model().index(3, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Select without Clear adds this row to the one already selected.
  selection->select(w.Model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.lvMatches->setFocus();
  QTest::keyClick(w.lvMatches, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Report.TXT\nc.txt"));
}

// Hits dragged out: the real files while their media is mounted, their
// catalog paths as text as soon as one is not on a mounted volume.
void TestSearchWindow::hitsAreDraggedAsFilesOrText() {
  TWorld world;
  TFormMatches w(world.Context());
  w.SetSearch(world.Node("Catalogs"), QStringLiteral("*"));
  w.show();
  QVERIFY(QTest::qWaitFor([&] { return w.Model().rowCount() > 0; }, 10000));
  QVERIFY(WaitIdle(w));
  // Looks the row up by name at each call. A missing name gives row -1 and so an invalid index.
  auto index = [&](const char* name) {
    return w.Model().index(Names(w).indexOf(QString::fromLatin1(name)), 0);
  };
  QVERIFY(w.Model().flags(index("a.txt")) & Qt::ItemIsDragEnabled);
  // The caller owns the object that mimeData returns, hence the unique_ptr.
  std::unique_ptr<QMimeData> files(w.Model().mimeData({index("c.txt"), index("a.txt")}));
  QVERIFY(files);
  const QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(world.mnt + "/a.txt")),
                         QUrl::fromLocalFile(QString::fromStdString(world.mnt + "/Docs/c.txt"))};
  const QList<QUrl> dragged = files->urls();
  // Compared as sets, since the order of the dragged files is left open.
  QCOMPARE(QSet<QUrl>(dragged.begin(), dragged.end()), QSet<QUrl>(urls.begin(), urls.end()));
  // a.txt alone could be dragged as a file, but movie.txt is on no mounted volume, so the whole
  // drag becomes text.
  std::unique_ptr<QMimeData> text(w.Model().mimeData({index("a.txt"), index("movie.txt")}));
  QVERIFY(!text->hasUrls());
  QVERIFY2(text->text().contains(QStringLiteral("Film:\\movie.txt")), qPrintable(text->text()));
  QVERIFY(world.locator.Asked.isEmpty());  // a drag asks for no media
}

void TestSearchWindow::exploreAndOpenHits() {
  TWorld world;
  TFormMatches w(world.Context());
  QStringList explored;
  // Stands in for the explorer and records media, folder and selected name, joined by bars.
  w.OnExplore = [&](TkxMedia& media, const std::string& folder, const std::string& name) {
    explored.append(QString::fromStdString(media.Name + "|" + folder + "|" + name));
  };
  w.SetSearch(world.Node("Catalogs"), QStringLiteral("*"));
  w.show();
  QVERIFY(QTest::qWaitFor([&] { return w.Model().rowCount() > 0; }, 10000));
  QVERIFY(WaitIdle(w));
  auto rowOf = [&](const char* name) { return Names(w).indexOf(QString::fromLatin1(name)); };

  // An archive and a folder open the explorer: at the archive's folder with
  // the archive selected, and inside the folder.
  w.ActivateRow(rowOf("b.zip"));
  w.ActivateRow(rowOf("Docs"));
  // For the archive the folder is empty, meaning the root, and its name is to be selected. For
  // Docs the folder is given and no name, so its inside is shown.
  QCOMPARE(explored, QStringList({"Disc 1||b.zip", "Disc 1|Docs|"}));
  QVERIFY(world.dialogs.OpenedUrls.empty());

  // A file whose media no volume holds: the media is asked for.
  w.ActivateRow(rowOf("movie.txt"));
  QCOMPARE(world.locator.Asked, QStringList({"Film"}));
  // The locator's refusal ends the attempt, and nothing is opened.
  QVERIFY(world.dialogs.OpenedUrls.empty());

  // The media is mounted: files open from the volume, Enter acts like a
  // double click.
  w.ActivateRow(rowOf("a.txt"));
  w.lvMatches->setCurrentIndex(w.Model().index(rowOf("c.txt"), 0));
  w.lvMatches->setFocus();
  QTest::keyClick(w.lvMatches, Qt::Key_Return);
  QCOMPARE(
      world.dialogs.OpenedUrls,
      std::vector<QUrl>({QUrl::fromLocalFile(QString::fromStdString(world.mnt + "/a.txt")),
                         QUrl::fromLocalFile(QString::fromStdString(world.mnt + "/Docs/c.txt"))}));
  // Still the one request for "Film": a mounted media is found without asking.
  QCOMPARE(world.locator.Asked.size(), 1);

  // An entry inside an archive: told so, and the archive opened; a file no
  // longer there.
  dorv::test::WriteFile(world.mnt + "/b.zip", "zip");
  // Messages are checked relative to this count, so earlier ones can't shift the positions.
  const size_t before = world.dialogs.Messages.size();
  w.ActivateRow(rowOf("x.txt"));
  w.ActivateRow(rowOf("Report.TXT"));
  QCOMPARE(world.dialogs.Messages.size(), before + 2);
  QCOMPARE(world.dialogs.Messages[before].Kind, TMessageKind::Information);
  QCOMPARE(world.dialogs.Messages[before].Text,
           QStringLiteral("x.txt is inside the archive ") +
               QString::fromStdString(world.mnt + "/b.zip") +
               QStringLiteral(".\nThe archive is opened in its place."));
  QCOMPARE(world.dialogs.Messages[before + 1].Kind, TMessageKind::Error);
  QCOMPARE(world.dialogs.Messages[before + 1].Text,
           QStringLiteral("The media has changed since last catalog.\nCannot find path:\n") +
               QString::fromStdString(world.mnt + "/Report.TXT"));
  // Three in all: a.txt, c.txt and the archive opened in place of x.txt. The missing Report.TXT
  // adds none.
  QCOMPARE(world.dialogs.OpenedUrls.size(), size_t(3));
  QCOMPARE(world.dialogs.OpenedUrls.back(),
           QUrl::fromLocalFile(QString::fromStdString(world.mnt + "/b.zip")));

  // No program opens files: the user is told which file it was.
  world.dialogs.OpenUrlResult = false;
  w.ActivateRow(rowOf("a.txt"));
  QCOMPARE(world.dialogs.OpenFailedTargets,
           QStringList{QString::fromStdString(world.mnt + "/a.txt")});
}

void TestSearchWindow::opensTheRealFileOfARecordedName() {
  // The catalog holds "Rock, Roll.txt": the file on the volume is the one
  // whose ';' was recorded as ','.
  TWorld world;
  // The volume holds the name with a semicolon only, so opening the recorded name as it stands
  // would fail.
  dorv::test::WriteFile(world.mnt + "/Rock; Roll.txt", "r");
  TFormMatches w(world.Context());
  w.SetSearch(world.Node("Catalogs\\Music"), QStringLiteral("roll"));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QTRY_COMPARE_WITH_TIMEOUT(w.Model().rowCount(), 1, 10000);
  QVERIFY(WaitIdle(w));
  const QRect row = w.lvMatches->visualRect(w.Model().index(0, 0));
  // The click selects the row, and Return then opens it, as it does for any other hit.
  QTest::mouseClick(w.lvMatches->viewport(), Qt::LeftButton, {}, row.center());
  QTest::keyClick(w.lvMatches, Qt::Key_Return);
  QCOMPARE(world.dialogs.OpenedUrls, std::vector<QUrl>({QUrl::fromLocalFile(
                                         QString::fromStdString(world.mnt + "/Rock; Roll.txt"))}));
  QVERIFY(world.dialogs.Messages.empty());
}

void TestSearchWindow::windowsNamesAreFoundShownAndOpened() {
  // A catalog made on Windows: "Caf\xE9.txt" in Windows-1252; the volume,
  // mounted on Linux, names the file in UTF-8.
  TWorld world;
  dorv::test::WriteCatalog(world.data + "/Catalogs/Win", {dorv::test::Windows1252Media()});
  // TWorld loaded the tree before this catalog was written, so it has to be read again for Node to
  // find it.
  world.program->CatalogsRoot().LoadCatalogFromDisk();
  // The bytes C3 A9 are the same letter in UTF-8 that the catalog records as the single byte E9.
  dorv::test::WriteFile(world.mnt + "/Caf\xC3\xA9.txt", "c");
  TFormMatches w(world.Context());
  w.SetSearch(world.Node("Catalogs\\Win"), QStringLiteral("caf\u00E9"));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QTRY_COMPARE_WITH_TIMEOUT(w.Model().rowCount(), 1, 10000);
  QVERIFY(WaitIdle(w));
  // The byte from the catalog must come out as the letter itself, in names as well as in the
  // media's title below.
  QCOMPARE(Names(w), QStringList({QStringLiteral("Caf\u00E9.txt")}));
  QCOMPARE(w.Model().DisplayText(0, 3), QStringLiteral("Fotos F\u00E9rias"));

  // With "Match accents" the plain word finds nothing; without, it finds the name.
  QTest::mouseClick(w.chkAccents, Qt::LeftButton, {}, QPoint(8, w.chkAccents->height() / 2));
  QVERIFY(w.chkAccents->isChecked());
  w.edSearch->setText(QStringLiteral("CAFE"));
  QTest::keyClick(w.edSearch, Qt::Key_Return);
  QVERIFY(WaitIdle(w));
  QCOMPARE(world.dialogs.Messages.size(), size_t(1));  // No Match Found.
  // The click lands 8 pixels from the left edge, on the box itself; the middle of a wide widget
  // could lie beyond its label and miss.
  QTest::mouseClick(w.chkAccents, Qt::LeftButton, {}, QPoint(8, w.chkAccents->height() / 2));
  // The text "CAFE" is still in the box, so the changed setting alone makes the difference. Case
  // is ignored both times.
  QTest::keyClick(w.edSearch, Qt::Key_Return);
  QVERIFY(WaitIdle(w));
  QCOMPARE(Names(w), QStringList({QStringLiteral("Caf\u00E9.txt")}));

  const QRect row = w.lvMatches->visualRect(w.Model().index(0, 0));
  QTest::mouseClick(w.lvMatches->viewport(), Qt::LeftButton, {}, row.center());
  QTest::keyClick(w.lvMatches, Qt::Key_Return);
  // The opened path carries the volume's UTF-8 spelling, though the catalog holds the name in
  // Windows-1252.
  QCOMPARE(
      world.dialogs.OpenedUrls,
      std::vector<QUrl>({QUrl::fromLocalFile(QString::fromUtf8(world.mnt + "/Caf\xC3\xA9.txt"))}));
}

QTEST_MAIN(TestSearchWindow)
#include "tst_SearchWindow.moc"
