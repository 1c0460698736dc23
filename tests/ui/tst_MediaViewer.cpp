// The media explorer driven like a user would, over a real catalog with a ZIP
// whose contents were catalogued, with the real ZIP plug-in loaded: listing,
// navigation with Enter, Up and the path box, archives, status texts,
// properties, the real media (a temporary folder standing in for a mounted
// volume) and the settings it keeps.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "CatalogWriter.h"
#include "Clicks.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxPackedNumbers.h"
#include "windows/common/FormImages.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/controls/ImageEdit.h"
#include "windows/explorer/FolderListModelQt.h"
#include "windows/explorer/frmFindName.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/forms/frmMediaProperties.h"
#include "windows/forms/frmProperties.h"

using namespace dorv;
using test::FileLine;
using test::FolderLine;

namespace {

// A media whose second folder holds a size field too long for 64 bits.
test::TestMedia Damaged() {
  test::TestMedia m{"Old"};
  m.root = {FolderLine("Bad"), FileLine("fine.txt", 7)};
  // The size written for broken.txt has 30 digits, while the largest unsigned 64-bit number has
  // 20.
  m.blocks = {
      {"Bad",
       {FileLine("first.txt", 3), "broken.txt;1;" + PackDigits("123456789012345678901234567890")}}};
  // Keeps first.txt ahead of broken.txt. In name order the bad line would come first, and
  // damagedListing could not see one file counted before the reading stops.
  m.sortLines = false;
  return m;
}

// A media whose names were recorded with ',' for ';' and '_' for '\\'.
test::TestMedia RecordedNames() {
  // In a catalog line ';' separates the fields and in a path '\\' separates the folders, so a name
  // cannot hold them as they are. These entries stand for the real names "a;b" and "x\\y.txt",
  // which opensTheRealFilesOfRecordedNames creates on its volume.
  test::TestMedia m{"Names"};
  m.root = {FolderLine("a,b")};
  m.blocks = {{"a,b", {FileLine("x_y.txt", 1)}}};
  return m;
}

// A short name first, then the long names cameras give.
test::TestMedia CameraNames() {
  test::TestMedia m{"Camera"};
  // The order matters: a view that measured row 0 alone would size its cells for "a.jpg" and cut
  // the names of 23 characters below it.
  m.root = {FileLine("a.jpg", 1), FileLine("IMG_20230101_123456.jpg", 2),
            FileLine("IMG_20230101_123457.jpg", 3)};
  return m;
}

// Stands in for the mounted volumes: "mounted" at root when root is set.
class TFakeLocator final : public IMediaLocator {
 public:
  // Empty means that no volume holds the media. A test may set it after Open, since the viewer was
  // given the address of this same object.
  std::string Root;
  // Counts the questions, so a test can tell a quiet cancel from never having asked.
  int Asked = 0;
  bool Retry = false;  // answer of the media-unavailable question
  // Writes rootPath in both cases; when the answer is false it is left empty.
  bool IsMounted(TkxMediaBase&, const TkxMedia&, std::string& rootPath) override {
    rootPath = Root;
    return !Root.empty();
  }
  bool AskForMedia(QWidget*, const TkxMedia&) override {
    ++Asked;
    return Retry;
  }
};

}  // namespace

// Shares one program, one catalog and one set of images between the tests, while Open makes a new
// viewer and clears the scripted dialogs and the fake locator. settings_ is the exception: it
// lives through the whole run, so a test that changes the column widths puts the defaults back at
// its end. Most tests navigate with Enter, then compare Rows(), CurrentPath() and SelectedName().
class TestMediaViewer : public QObject {
  Q_OBJECT

 private:
  // Members are destroyed in reverse order, so the viewer goes first and the settings, dialogs,
  // images and program it was given outlive it. The temporary folder goes last, after the program
  // that works in it. Keep this order when adding members.
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TkxImages> images_;
  std::unique_ptr<TFormImages> formImages_;
  // Not reset by Open, so that a test can set remembered widths before the window is made.
  TkxSettings settings_;
  TScriptedDialogs dialogs_;
  TFakeLocator locator_;
  std::unique_ptr<TFormMediaViewer> viewer_;

  // The index follows the list written in initTestCase: 0 is CD1, 1 is Old, 2 is Names and 3 is
  // Camera. The catalog must be loaded already, as neither pointer is checked.
  TkxMedia& Media(int index) {
    TkxCatalog* catalog = program_->CatalogsRoot().FindByName("Test");
    return *catalog->GetMedia(index);
  }

  // Starts a test with a fresh window on the given media. Scripts, messages and the locator's root
  // from before are dropped here, so a test must queue its scripts and set locator_.Root after
  // this call, but change settings_ before it. The reference returned is valid until cleanup().
  TFormMediaViewer& Open(int media = 0, const std::string& startPath = {},
                         const std::string& selectName = {}) {
    // Assigned in place, so the objects keep their addresses. No viewer is using them at this
    // moment, because cleanup() has destroyed the last one.
    dialogs_ = TScriptedDialogs();
    locator_ = TFakeLocator();
    TMediaExplorerContext context{
        *program_, *images_, *formImages_, settings_, dialogs_, &program_->Plugins(), &locator_};
    viewer_ = std::make_unique<TFormMediaViewer>(context);
    // The folder and the selected row are prepared before the window is shown, so the first thing
    // on screen is already the wanted listing.
    viewer_->PrepareMedia(Media(media), startPath, selectName);
    viewer_->show();
    // This only warns; the test goes on even if the window was not exposed in time.
    if (!QTest::qWaitForWindowExposed(viewer_.get())) qWarning("explorer not exposed");
    return *viewer_;
  }

  // Names of the listed rows, in display order.
  QStringList Rows() {
    QStringList names;
    // Reads the model and not a view, so the result is the same in the details, icon and list
    // styles.
    TFolderListModel& model = viewer_->ListModel();
    for (int r = 0; r < model.rowCount(); ++r) names << model.index(r, 0).data().toString();
    return names;
  }
  // Gives -1 for a name that is not listed. The comparison is case-sensitive, which the archive
  // needs: it holds both "Docs" and "docs".
  int RowOf(const QString& name) { return int(Rows().indexOf(name)); }
  // Clicks the row to make it current, then presses Return in whichever view is showing. The name
  // must be listed, since row -1 gives an invalid index.
  void Enter(const QString& name) {
    QAbstractItemView* view = viewer_->ListView();
    test::ClickIndex(*view, view->model()->index(RowOf(name), 0));
    QTest::keyClick(view, Qt::Key_Return);
  }
  // Gives the first selected row's name, or an empty text when nothing is selected; tests that
  // care about several rows check SelectedRows() too.
  QString SelectedName() {
    std::vector<int> rows = viewer_->SelectedRows();
    return rows.empty() ? QString() : Rows().value(rows.front());
  }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<test::TempDir>();
    program_ = std::make_unique<TkxProgram>(dir_->Path(), nullptr, test::PluginsDir());
    // The archive tests need the real ZIP plug-in. When this check fails, Qt Test runs none of the
    // test functions, so a missing plug-in shows up here and not as many odd listings later.
    QVERIFY(program_->Plugins().IsArchiveFile("x.zip"));
    test::WriteCatalog(program_->CatalogsDir() + "/Test",
                       {test::SampleMediaCd1(), Damaged(), RecordedNames(), CameraNames()});
    // The catalog was written after the program was made, so it has to be loaded before FindByName
    // can find it.
    program_->CatalogsRoot().LoadCatalogFromDisk();
    images_ = std::make_unique<TkxImages>();
    formImages_ = std::make_unique<TFormImages>();
  }

  // Qt Test calls this after every test function and data row, failed ones included, so no window
  // stays open over the objects that the next Open resets.
  void cleanup() { viewer_.reset(); }

  void rootListing() {
    TFormMediaViewer& v = Open();
    // Folders come before files in a listing that has not been sorted by a column.
    QCOMPARE(Rows(), (QStringList{"Data", "Empty", "readme.txt"}));
    QCOMPARE(v.CurrentPath(), std::string());
    QCOMPARE(v.windowTitle(), QStringLiteral("Media Explorer - CD1:\\"));
    QCOMPARE(v.PathBox->Text(), QStringLiteral("CD1:\\"));
    QCOMPARE(v.PathBox->ImageIndex(), 0);
    QCOMPARE(v.StatusText(0), QStringLiteral("Dir: \\"));
    QCOMPARE(v.StatusText(1), QStringLiteral("Files : 1"));
    QCOMPARE(v.StatusText(2), QStringLiteral("Dirs: 2"));
    QCOMPARE(v.StatusText(3), QStringLiteral("Total File Size: 1,000 Bytes"));
    QCOMPARE(SelectedName(), QStringLiteral("Data"));
    // Row 0 is the folder Data, which shows a mark in place of a size.
    QCOMPARE(v.lvDetails->model()->index(0, mlcSize).data().toString(), QStringLiteral("<DIR>"));
    // The expected text goes through the same locale formatting as the window, so the check holds
    // under other date formats.
    QCOMPARE(v.lvDetails->model()->index(2, mlcModified).data().toString(),
             LocaleDateTimeText(QDateTime(QDate(2024, 6, 15), QTime(12, 30))));
    // The tree: the root expanded, its folders with their children present.
    QTreeView* tree = v.trvFolders;
    QModelIndex root = tree->model()->index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("CD1"));
    QVERIFY(tree->isExpanded(root));
    QCOMPARE(tree->model()->rowCount(root), 2);
    // Data has two children here although its status text counts one folder: Photos, and the
    // archive backup.zip, which the tree shows as a folder.
    QCOMPARE(tree->model()->rowCount(tree->model()->index(0, 0, root)), 2);
    // Nothing has been left yet, so neither Back nor Forward has anywhere to go.
    QVERIFY(!v.ToolButton2->isEnabled());
    QVERIFY(!v.ToolButton4->isEnabled());
    SaveScreenshot(v, QStringLiteral("media_explorer"));
  }

  void clickingAFolderInTheTreeListsIt() {
    TFormMediaViewer& v = Open();
    QTreeView* tree = v.trvFolders;
    const QModelIndex root = tree->model()->index(0, 0);
    QModelIndex data;
    // Looks the node up by its text, so the test does not depend on the order of the tree's
    // children.
    for (int r = 0; r < tree->model()->rowCount(root); ++r)
      if (tree->model()->index(r, 0, root).data().toString() == QStringLiteral("Data"))
        data = tree->model()->index(r, 0, root);
    QVERIFY(data.isValid());
    test::ClickIndex(*tree, data);
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    // The status text ends a folder in a backslash; the root, whose path is empty, shows as the
    // backslash alone.
    QCOMPARE(v.StatusText(0), QStringLiteral("Dir: Data\\"));
    QVERIFY(Rows().contains(QStringLiteral("Photos")));
    test::ClickIndex(*tree, root);
    QCOMPARE(v.StatusText(0), QStringLiteral("Dir: \\"));
  }

  void enterAndUpBackToTheRememberedRow() {
    TFormMediaViewer& v = Open();
    Enter("Data");
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    QCOMPARE(NodePath(v.SelectedNode()), std::string("Data"));
    // History() keeps the row left behind at each level entered. Data was row 0 of the root, so
    // one step down gives {0}; Up takes the last entry off and selects that row again.
    QCOMPARE(v.History(), std::vector<int>{0});
    QCOMPARE(v.StatusText(0), QStringLiteral("Dir: Data\\"));
    QCOMPARE(v.StatusText(1), QStringLiteral("Files : 2"));
    QCOMPARE(v.StatusText(2), QStringLiteral("Dirs: 1"));
    // The sum is backup.zip with 1,048,576 bytes and a.bin with 524,288. Divided by 1,048,576 it
    // gives the 1.5 MB; the files below Photos are not counted.
    QCOMPARE(v.StatusText(3), QStringLiteral("Total File Size: 1,572,864 Bytes  (1.5 MB)"));
    QCOMPARE(v.windowTitle(), QStringLiteral("Media Explorer - CD1:\\Data"));
    QCOMPARE(v.PathBox->ImageIndex(), images_->FolderImageIndex());
    const int photos = RowOf("Photos");
    // Photos must not be row 0, or the check after Backspace could not tell a remembered row from
    // a selection that falls back to the first one.
    QVERIFY(photos > 0);
    Enter("Photos");
    QCOMPARE(v.CurrentPath(), std::string("Data\\Photos"));
    QCOMPARE(Rows(), (QStringList{"p1.jpg", "p2.jpg"}));
    QTest::keyClick(v.lvDetails, Qt::Key_Backspace);
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    QCOMPARE(SelectedName(), QStringLiteral("Photos"));
    v.ToolButton8->click();  // "Up"
    QCOMPARE(v.CurrentPath(), std::string());
    QCOMPARE(SelectedName(), QStringLiteral("Data"));
    // Two levels were entered and two left, so every remembered row has been used up.
    QVERIFY(v.History().empty());
    QCOMPARE(NodePath(v.SelectedNode()), std::string());
    v.ToolButton8->click();  // "Up" at the root closes the window
    QVERIFY(!v.isVisible());
  }

  void goToPath_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::newRow("with colon") << "CD1:\\Data\\Photos"
                                << "Data\\Photos";
    QTest::newRow("media name") << "CD1\\Data\\Photos"
                                << "Data\\Photos";
    QTest::newRow("leading backslash") << "\\Data\\Photos"
                                       << "Data\\Photos";
    QTest::newRow("relative") << "Data\\Photos"
                              << "Data\\Photos";
    // The typed case does not matter, and the path shown afterwards has the catalog's spelling.
    QTest::newRow("other case") << "data\\PHOTOS"
                                << "Data\\Photos";
    // The archive also holds "Docs", listed before "docs". The exact spelling has to win over the
    // first match that ignores case.
    QTest::newRow("inside the archive") << "CD1:\\Data\\backup.zip\\docs"
                                        << "Data\\backup.zip\\docs";
    QTest::newRow("empty: the root") << ""
                                     << "";
    // The name of the media with nothing behind it leads to the same place as an empty text.
    QTest::newRow("media only: the root") << "CD1:"
                                          << "";
  }

  void goToPath() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    TFormMediaViewer& v = Open();
    // Without this step the two root rows would pass even if the path box did nothing. It also
    // leaves one remembered row, which the last check expects to be gone.
    Enter("Empty");  // away from the root first
    v.PathBox->SetText(text);
    QTest::keyClick(v.PathBox->Edit(), Qt::Key_Return);
    QCOMPARE(QString::fromStdString(v.CurrentPath()), path);
    // The tree has to follow the list, so both are compared with the same path.
    QCOMPARE(QString::fromStdString(NodePath(v.SelectedNode())), path);
    // A jump does not pass through the levels above its target, so the rows remembered for Up no
    // longer fit and are dropped.
    QVERIFY(v.History().empty());
  }

  void goToMissingPathKeepsTheFolder() {
    TFormMediaViewer& v = Open();
    Enter("Data");
    v.PathBox->SetText(QStringLiteral("CD1:\\Data\\Nothing"));
    // Counted before the click, so the check shows that this one attempt added exactly one
    // message.
    const size_t messages = dialogs_.Messages.size();
    QTest::mouseClick(v.btnGo, Qt::LeftButton);
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    // It says so.
    QCOMPARE(dialogs_.Messages.size(), messages + 1);
    QCOMPARE(dialogs_.Messages.back().Kind, TMessageKind::Error);
    QCOMPARE(dialogs_.Messages.back().Text,
             QStringLiteral("The folder CD1:\\Data\\Nothing is not in the media CD1."));
    // Calls the method directly with a relative path whose first part is already missing; the
    // folder shown stays here too.
    v.GoToPath(QStringLiteral("Nothing\\Photos"));
    QCOMPARE(v.CurrentPath(), std::string("Data"));
  }

  void enteringTheArchive() {
    TFormMediaViewer& v = Open();
    Enter("Data");
    QCOMPARE(Rows().mid(0, 2), (QStringList{"backup.zip", "Photos"}));
    QCOMPARE(v.lvDetails->model()->index(RowOf("backup.zip"), mlcSize).data().toString(),
             QString::fromStdString(FormatByteSize(1048576)));
    Enter("backup.zip");
    QCOMPARE(v.CurrentPath(), std::string("Data\\backup.zip"));
    // Two names that differ only in case are two separate folders inside an archive.
    QCOMPARE(Rows(), (QStringList{"Docs", "docs", "z.txt"}));
    QCOMPARE(v.PathBox->Text(), QStringLiteral("CD1:\\Data\\backup.zip"));
    QCOMPARE(v.PathBox->ImageIndex(),
             program_->Plugins().PluginForPath("Data\\backup.zip")->ImageIndex);
    // Index 0 is the picture of the media's root, so the archive must have one of its own.
    QVERIFY(v.PathBox->ImageIndex() > 0);
    // Counts z.txt alone, the one file at this level; those in the two inner folders are left out.
    QCOMPARE(v.StatusText(3), QStringLiteral("Total File Size: 10 Bytes"));
    // The archive's node shows its inner folders.
    QModelIndex zip = v.trvFolders->currentIndex();
    QCOMPARE(zip.data().toString(), QStringLiteral("backup.zip"));
    QVERIFY(v.trvFolders->isExpanded(zip));
    // The two inner folders; z.txt is a file and gets no node.
    QCOMPARE(v.trvFolders->model()->rowCount(zip), 2);
    Enter("Docs");
    QCOMPARE(v.CurrentPath(), std::string("Data\\backup.zip\\Docs"));
  }

  void startPathFromASearchHit() {
    // No name to select is given, so the first row is expected to be selected.
    TFormMediaViewer& v = Open(0, "Data\\Photos");
    QCOMPARE(v.CurrentPath(), std::string("Data\\Photos"));
    QCOMPARE(v.trvFolders->currentIndex().data().toString(), QStringLiteral("Photos"));
    QCOMPARE(Rows(), (QStringList{"p1.jpg", "p2.jpg"}));
    QCOMPARE(SelectedName(), QStringLiteral("p1.jpg"));
    // The list has the focus from the start, so the keys work on the hit's folder without a click.
    QVERIFY(v.lvDetails->hasFocus());
  }

  void emptyFolderNotices() {
    TFormMediaViewer& v = Open();
    QVERIFY(!v.NoItemsVisible());
    Enter("Empty");
    QVERIFY(Rows().isEmpty());
    QVERIFY(v.NoItemsVisible());
    QCOMPARE(v.edtNoItem1->text(), QStringLiteral("No items"));
    // Leaves the empty folder by the keyboard: the list must still take keys while the notice
    // covers it.
    QTest::keyClick(v.lvDetails, Qt::Key_Backspace);
    QVERIFY(!v.NoItemsVisible());
  }

  void selectionProperties() {
    TFormMediaViewer& v = Open();
    Enter("Data");
    v.SelectAllRows();
    QString files, bytes, zips, inZip;
    // The texts are copied out while the script runs, because that is when the dialog is known to
    // exist. The cast relies on Space opening this form, which the check of DialogsShown confirms.
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& p = static_cast<TFormMediaProperties&>(d);
      files = p.lblFiles->text();
      bytes = p.lblTotalFileBytes->text();
      zips = p.lblTotalZips->text();
      inZip = p.lblTotalFilesZip->text();
      return 1;
    });
    QTest::keyClick(v.lvDetails, Qt::Key_Space);
    QCOMPARE(dialogs_.DialogsShown, QStringList{"FormMediaProperties"});
    // The count goes down into folders: backup.zip, a.bin and the two pictures in Photos make 4.
    // Their sizes add 300 bytes to the 1,572,864 of Data itself, which gives 1,573,164. The files
    // inside the archive are counted apart, so their bytes are not added twice.
    QCOMPARE(files, QStringLiteral("4"));
    QCOMPARE(bytes, QStringLiteral("1,573,164 Bytes  (") +
                        QString::fromStdString(FormatByteSize(1573164)) + ")");
    QCOMPARE(zips, QStringLiteral("1"));
    // The archive holds d1.txt, d2.txt and z.txt.
    QCOMPARE(inZip, QStringLiteral("3"));

    // Two rows: the archive with its contents and a plain file.
    test::ClickIndex(*v.lvDetails,
                     v.lvDetails->model()->index(RowOf(QStringLiteral("backup.zip")), 0));
    // Ctrl adds this row to the selection; a plain click would replace the first one.
    test::ClickIndex(*v.lvDetails, v.lvDetails->model()->index(RowOf(QStringLiteral("a.bin")), 0),
                     Qt::ControlModifier);
    QString name, compressed;
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& p = static_cast<TFormMediaProperties&>(d);
      name = p.lblSelected->text();
      files = p.lblFiles->text();
      compressed = p.lblTotalBytesZipC->text();
      return 1;
    });
    v.acProperties->trigger();
    QCOMPARE(name, QStringLiteral("Multiple..."));
    QCOMPARE(files, QStringLiteral("2"));
    // This is the size of the archive file itself. Exactly 1,048,576 bytes still shows as 1024 KB,
    // while the larger sum of the folder shows in MB.
    QCOMPARE(compressed, QStringLiteral("1,048,576 Bytes  (1024 KB)"));
  }

  void nodeProperties() {
    TFormMediaViewer& v = Open();
    v.GoToPath(QStringLiteral("Data\\backup.zip"));
    QString name, files, zips;
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& p = static_cast<TFormMediaProperties&>(d);
      name = p.lblSelected->text();
      files = p.lblTotalFilesZip->text();
      zips = p.lblTotalZips->text();
      return 1;
    });
    // Space in the tree acts on the current node, not on the rows selected in the list.
    QTest::keyClick(v.trvFolders, Qt::Key_Space);
    QCOMPARE(name, QStringLiteral("backup.zip"));
    QCOMPARE(files, QStringLiteral("3"));
    // The archive counts itself, so its own properties show one archive.
    QCOMPARE(zips, QStringLiteral("1"));
    // The root shows the media's own properties.
    v.GoToPath(QString());
    QString media;
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      // The root opens a different form from the other nodes, hence the other cast; the last check
      // confirms the order of the two.
      media = static_cast<TFormProperties&>(d).lblName->text();
      return 1;
    });
    QTest::keyClick(v.trvFolders, Qt::Key_Space);
    QCOMPARE(media, QStringLiteral("CD1"));
    QCOMPARE(dialogs_.DialogsShown, (QStringList{"FormMediaProperties", "FormProperties"}));
  }

  void pathBoxLayout() {
    TFormMediaViewer& v = Open();
    TImageEdit* box = v.PathBox;
    QCOMPARE(box->geometry().x(), v.lblPath->sizeHint().width() + 10);
    QCOMPARE(box->geometry().y(), 2);
    QCOMPARE(box->height(), 21);
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge
    // where the button begins.
    QCOMPARE(box->geometry().right() + 1, v.btnGo->x());
    QCOMPARE(box->Button()->PicturePos(), QPoint(4, 2));
    QCOMPARE(box->Edit()->x(), 18);
    // The box and the tree use the same image list, so one image index means the same picture in
    // both.
    QCOMPARE(box->ImageList(), &v.TreeImages());
  }

  void sortingAndTypeAhead() {
    TFormMediaViewer& v = Open();
    v.ColumnClick(0);
    // The first click sorts upwards and the second turns the order round, which also puts the file
    // before the folders.
    v.ColumnClick(0);  // descending
    QCOMPARE(Rows(), (QStringList{"readme.txt", "Empty", "Data"}));
    v.lvDetails->setFocus();
    v.lvDetails->keyboardSearch(QStringLiteral("da"));
    // The rows are now readme.txt, Empty and Data, so "da" finds row 2 whatever its case.
    QCOMPARE(v.lvDetails->currentIndex().row(), 2);
    QCOMPARE(v.ListModel().FindRow("EMP", 0, false), 1);
    // readme.txt is row 0. A search from row 1 that may not wrap misses it and gives -1; with
    // wrapping, as on the next line, it gives 0.
    QCOMPARE(v.ListModel().FindRow("re", 1, false), -1);
    QCOMPARE(v.ListModel().FindRow("re", 1, true), 0);
    v.SelectRow(2);
    QTest::keyClick(v.lvDetails, Qt::Key_Return);
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    QCOMPARE(Rows().front(), QStringLiteral("backup.zip"));  // a new folder is unsorted
  }

  // A click on a column header sorts the rows; the entry the user picked
  // stays selected and current, wherever its row goes.
  void sortingKeepsTheSelectedEntry_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    // One click on the name column could leave the order as it was, so this row uses two.
    QTest::newRow("name, descending") << 0 << 2;
    QTest::newRow("size") << 1 << 1;
    QTest::newRow("size, descending") << 1 << 2;
  }
  void sortingKeepsTheSelectedEntry() {
    QFETCH(int, column);
    QFETCH(int, clicks);
    TFormMediaViewer& v = Open(0, "Data");
    const QStringList before = Rows();
    test::ClickIndex(*v.lvDetails, v.ListModel().index(RowOf(QStringLiteral("a.bin")), 0));
    QHeaderView* header = v.lvDetails->header();
    // The middle of the section in viewport coordinates, away from the edges, where a press would
    // start a resize.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    // Clicks apart by more than a double click's interval (in event time).
    for (int i = 0; i < clicks; ++i) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at,
                        QApplication::doubleClickInterval() + 1);
    }
    // If the order had not changed, the checks below would pass without showing anything.
    QVERIFY(Rows() != before);
    QCOMPARE(SelectedName(), QStringLiteral("a.bin"));
    // The current row and the selection are kept separately by Qt, so both have to follow the
    // entry.
    QCOMPARE(v.lvDetails->currentIndex().row(), RowOf(QStringLiteral("a.bin")));
    QCOMPARE(v.SelectedRows().size(), size_t(1));
  }

  // Explored from a search hit: the hit's folder, with the hit selected.
  void exploringAHitSelectsIt_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("a file") << "Data\\Photos"
                            << "p2.jpg";
    QTest::newRow("an archive") << "Data"
                                << "backup.zip";
    // "Docs" is the folder holding d2.txt; its neighbour "docs" holds d1.txt, so opening the wrong
    // one would not find the name.
    QTest::newRow("a file inside an archive") << "Data\\backup.zip\\Docs"
                                              << "d2.txt";
    QTest::newRow("a folder inside an archive") << "Data\\backup.zip"
                                                << "Docs";
  }
  void exploringAHitSelectsIt() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    TFormMediaViewer& v = Open(0, folder.toStdString(), name.toStdString());
    QCOMPARE(QString::fromStdString(v.CurrentPath()), folder);
    QCOMPARE(SelectedName(), name);
    // The hit must be current as well as selected, since the keyboard continues from the current
    // row.
    QCOMPARE(v.ListView()->currentIndex().row(), RowOf(name));
  }

  void openingFilesOnTheRealMedia() {
    TFormMediaViewer& v = Open();
    // Absent: asked once; cancel ends quietly, and the next attempt asks again.
    Enter("readme.txt");
    QCOMPARE(locator_.Asked, 1);
    Enter("readme.txt");
    QCOMPARE(locator_.Asked, 2);
    QVERIFY(dialogs_.Messages.empty());
    QVERIFY(dialogs_.OpenedUrls.empty());

    test::TempDir volume;
    test::WriteFile(volume / "readme.txt", "x");
    // From here on the media counts as mounted, and the window learns of it on its next question
    // to the locator.
    locator_.Root = volume.Path();
    Enter("readme.txt");
    QCOMPARE(dialogs_.OpenedUrls.size(), size_t(1));
    QCOMPARE(dialogs_.OpenedUrls[0].toLocalFile(), QString::fromStdString(volume / "readme.txt"));

    // A file inside an archive is told so, and the archive opened; with the
    // archive gone too, the media has changed.
    v.GoToPath(QStringLiteral("Data\\backup.zip"));
    std::filesystem::create_directories(volume / "Data");
    // The content is not a real archive: what counts here is that a file exists at this path.
    test::WriteFile(volume / "Data/backup.zip", "zip");
    Enter("z.txt");
    QCOMPARE(dialogs_.Messages.size(), size_t(1));
    QCOMPARE(dialogs_.Messages[0].Kind, TMessageKind::Information);
    QCOMPARE(dialogs_.Messages[0].Text,
             QStringLiteral("z.txt is inside the archive ") +
                 QString::fromStdString(volume / "Data/backup.zip") +
                 QStringLiteral(".\nThe archive is opened in its place."));
    QCOMPARE(dialogs_.OpenedUrls.back().toLocalFile(),
             QString::fromStdString(volume / "Data/backup.zip"));
    // "Open in File Manager..." there shows the folder holding the archive.
    v.SelectRow(RowOf("z.txt"));
    v.acOpenInShell->trigger();
    QCOMPARE(dialogs_.OpenedUrls.back().toLocalFile(), QString::fromStdString(volume / "Data"));
    // The three so far are readme.txt, the archive and the folder Data.
    QCOMPARE(dialogs_.OpenedUrls.size(), size_t(3));
    // Takes away the archive with its folder while the volume stays mounted, so the media is
    // present but no longer matches the catalog.
    std::filesystem::remove_all(volume / "Data");
    Enter("z.txt");
    QCOMPARE(dialogs_.Messages.size(), size_t(2));
    QCOMPARE(dialogs_.Messages[1].Text,
             QStringLiteral("The media has changed since last catalog.\nCannot find path:\n") +
                 QString::fromStdString(volume / "Data/backup.zip/z.txt"));

    // "Open in File Manager...": the folder holding a file, or the folder itself.
    v.GoToPath(QString());
    // Clears the selection because the listing may have selected a row by itself.
    v.lvDetails->selectionModel()->clearSelection();
    v.acOpenInShell->trigger();  // no row: nothing at all
    QCOMPARE(dialogs_.OpenedUrls.size(), size_t(3));
    v.SelectRow(RowOf("readme.txt"));
    v.acOpenInShell->trigger();
    // readme.txt lies at the top of the volume, so the folder shown is the volume's root.
    QCOMPARE(dialogs_.OpenedUrls.back().toLocalFile(), QString::fromStdString(volume.Path()));
    v.SelectRow(RowOf("Data"));
    // Data was removed from the volume above but is still in the catalog, so this ends in a third
    // message and not in an opened folder.
    v.acOpenInShell->trigger();  // not on the volume
    QCOMPARE(dialogs_.Messages.size(), size_t(3));
    QVERIFY(dialogs_.Messages[2].Text.endsWith(QStringLiteral("/Data")));

    // No program opens files or folders: the user is told the real path.
    dialogs_.OpenUrlResult = false;
    Enter("readme.txt");
    v.SelectRow(RowOf("readme.txt"));
    v.acOpenInShell->trigger();
    QCOMPARE(dialogs_.OpenFailedTargets, QStringList({QString::fromStdString(volume / "readme.txt"),
                                                      QString::fromStdString(volume.Path())}));
  }

  // Back and Forward walk the folders shown, by the buttons, Alt+Left/Right
  // and the mouse's side buttons; the folder left is selected on the way back.
  void backAndForwardRetraceTheFolders() {
    TFormMediaViewer& v = Open();
    QVERIFY(!v.ToolButton2->isEnabled());
    // Walks two levels down, so there are two steps for Back and, after them, two for Forward.
    Enter("Data");
    Enter("Photos");
    QVERIFY(v.ToolButton2->isEnabled());
    QVERIFY(!v.ToolButton4->isEnabled());
    v.ToolButton2->click();
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    QCOMPARE(SelectedName(), QStringLiteral("Photos"));
    QVERIFY(v.ToolButton4->isEnabled());
    QTest::keyClick(v.ListView(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(v.CurrentPath(), std::string());
    QCOMPARE(SelectedName(), QStringLiteral("Data"));
    QVERIFY(!v.ToolButton2->isEnabled());
    QTest::keyClick(v.ListView(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    // The side buttons have to work over the list as well as over the tree, so one is pressed in
    // each.
    QTest::mouseClick(v.ListView()->viewport(), Qt::ForwardButton);
    QCOMPARE(v.CurrentPath(), std::string("Data\\Photos"));
    QVERIFY(!v.ToolButton4->isEnabled());
    QTest::mouseClick(v.trvFolders->viewport(), Qt::BackButton);
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    // A new way drops what was ahead.
    v.GoToPath(QStringLiteral("Empty"));
    // Photos was ahead of Data until this jump, so Forward was enabled just before.
    QVERIFY(!v.ToolButton4->isEnabled());
    // Back still works after GoToPath, which empties History(): the trail of Back and Forward is
    // kept apart from the rows remembered for Up.
    v.ToolButton2->click();
    QCOMPARE(v.CurrentPath(), std::string("Data"));
  }

  // The right-click menu opens what Enter opens; a drag carries the real
  // files when the media is mounted, the catalog paths otherwise.
  void openItemAndDraggingOut() {
    TFormMediaViewer& v = Open();
    QCOMPARE(v.PopupMenu1->actions().first(), v.acOpen);
    v.SelectRow(RowOf("Data"));
    v.acOpen->trigger();
    QCOMPARE(v.CurrentPath(), std::string("Data"));
    v.GoBack();
    // Passed in the opposite order to the display, to show that the result follows the listing:
    // Data comes first in both forms below.
    const QModelIndexList rows{v.ListModel().index(RowOf("readme.txt"), 0),
                               v.ListModel().index(RowOf("Data"), 0)};
    QVERIFY(v.ListModel().flags(rows[0]) & Qt::ItemIsDragEnabled);
    // mimeData() hands a new object to its caller, so the test has to own and delete it.
    std::unique_ptr<QMimeData> text(v.ListModel().mimeData(rows));
    QVERIFY(text);
    QVERIFY(!text->hasUrls());
    QCOMPARE(text->text(), QStringLiteral("CD1:\\Data\nCD1:\\readme.txt"));
    // A drag may look whether the media is mounted but must not open the question for it.
    QCOMPARE(locator_.Asked, 0);
    test::TempDir volume;
    test::WriteFile(volume / "readme.txt", "x");
    std::filesystem::create_directories(volume / "Data");
    locator_.Root = volume.Path();
    std::unique_ptr<QMimeData> files(v.ListModel().mimeData(rows));
    QCOMPARE(files->urls(),
             (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(volume / "Data")),
                          QUrl::fromLocalFile(QString::fromStdString(volume / "readme.txt"))}));
    QVERIFY(files->hasFormat(QStringLiteral("text/uri-list")));
  }

  void opensTheRealFilesOfRecordedNames() {
    TFormMediaViewer& v = Open(2);
    test::TempDir volume;
    // These are the real names behind the recorded "a,b" and "x_y.txt". On Linux a backslash is an
    // ordinary character in a file name, so the second is one file and not a folder with a file in
    // it.
    std::filesystem::create_directories(volume / "a;b");
    test::WriteFile(volume / "a;b/x\\y.txt", "x");
    locator_.Root = volume.Path();
    auto press = [&](const QString& name) {
      // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
      // the view.
      const QRect row = v.lvDetails->visualRect(v.ListModel().index(RowOf(name), 0));
      QTest::mouseClick(v.lvDetails->viewport(), Qt::LeftButton, {}, row.center());
      QTest::keyClick(v.lvDetails, Qt::Key_Return);
    };
    press(QStringLiteral("a,b"));
    // The path keeps the recorded spelling; the real one appears only in the file opened.
    QCOMPARE(v.CurrentPath(), std::string("a,b"));
    press(QStringLiteral("x_y.txt"));
    QVERIFY(dialogs_.Messages.empty());
    QCOMPARE(dialogs_.OpenedUrls.size(), size_t(1));
    QCOMPARE(dialogs_.OpenedUrls[0].toLocalFile(), QString::fromStdString(volume / "a;b/x\\y.txt"));
  }

  void damagedListing() {
    TFormMediaViewer& v = Open(1);
    QCOMPARE(Rows(), (QStringList{"Bad", "fine.txt"}));
    Enter("Bad");
    QCOMPARE(dialogs_.Messages.size(), size_t(1));
    QCOMPARE(dialogs_.Messages[0].Kind, TMessageKind::Error);
    QCOMPARE(dialogs_.Messages[0].Text, QString::fromUtf8(kDamagedListingMessage));
    QVERIFY(QString::fromUtf8(kDamagedListingMessage)
                .endsWith(QStringLiteral("este bug\r\nObrigado.")));
    // Caption and status show what was read; the list keeps its rows.
    QCOMPARE(v.windowTitle(), QStringLiteral("Media Explorer - Old:\\Bad"));
    // The one file is first.txt, read before the damaged line stopped the reading.
    QCOMPARE(v.StatusText(1), QStringLiteral("Files : 1"));
    // These are still the root's rows, although the caption already names Bad.
    QCOMPARE(Rows(), (QStringList{"Bad", "fine.txt"}));
  }

  void viewStylesFoldersAndClipboard() {
    TFormMediaViewer& v = Open();
    // Style 3 is the details list. The button goes from 3 to 0, then 2, then back to 3. Styles 0
    // and 2 share lvIcons in two modes, while style 3 has lvDetails.
    QCOMPARE(v.ViewStyle(), 3);
    v.ToolButton6->click();
    QCOMPARE(v.ViewStyle(), 0);
    QCOMPARE(v.lvView->currentWidget(), v.lvIcons);
    QCOMPARE(v.lvIcons->viewMode(), QListView::IconMode);
    // The choice is stored at once and does not wait for the window to close.
    QCOMPARE(settings_.MediaExplorerViewStyle, 0);
    v.ToolButton6->click();
    QCOMPARE(v.ViewStyle(), 2);
    QCOMPARE(v.lvIcons->viewMode(), QListView::ListMode);
    v.ToolButton6->click();
    QCOMPARE(v.ViewStyle(), 3);
    v.acLarge->trigger();
    QCOMPARE(settings_.MediaExplorerViewStyle, 0);
    v.acNormal->trigger();
    QCOMPARE(v.lvView->currentWidget(), v.lvDetails);

    v.ToolButton10->click();
    QVERIFY(v.pnlTree->isHidden());
    v.ToolButton10->click();
    QVERIFY(!v.pnlTree->isHidden());

    QTest::keyClick(v.lvDetails, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(v.lvDetails, Qt::Key_C, Qt::ControlModifier);
    // The names are joined by CR LF in display order, with none after the last.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Data\r\nEmpty\r\nreadme.txt"));
    // Ctrl+F asks what to find (the scripted answer here: Cancel).
    QTest::keyClick(v.lvDetails, Qt::Key_F, Qt::ControlModifier);
    // value() gives an empty text when no dialog was shown, so the check fails cleanly where an
    // index would be out of range.
    QCOMPARE(dialogs_.DialogsShown.value(dialogs_.DialogsShown.size() - 1),
             QStringLiteral("FormFindName"));
    // Cancelling the question leaves the three rows selected.
    QCOMPARE(v.SelectedRows().size(), size_t(3));
  }

  // "Find..." from the list's right-click menu and F3 select the next row
  // whose name holds the typed text, ignoring case and wrapping round.
  void findSelectsTheNextNameHoldingTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");  // after the menu, then after each F3
    // The search starts after the current row, Data. "E" finds Empty, then readme.txt, then goes
    // past the end and over Data, which has no "e", back to Empty.
    QTest::newRow("wraps round") << "E" << QStringList{"Empty", "readme.txt", "Empty"};
    // With a single hit F3 comes round to the same row, so the current row is looked at last and
    // not left out.
    QTest::newRow("one hit") << ".TXT" << QStringList{"readme.txt", "readme.txt"};
    // With no hit the selection stays on Data.
    QTest::newRow("none") << "zzz" << QStringList{"Data"};
  }
  void findSelectsTheNextNameHoldingTheText() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    TFormMediaViewer& v = Open();
    QAbstractItemView* view = v.ListView();
    test::ClickIndex(*view, view->model()->index(0, 0));
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& form = static_cast<TFormFindName&>(d);
      form.show();
      QTest::keyClicks(form.edtFind, text);
      QTest::keyClick(form.edtFind, Qt::Key_Return);
      // Return in the text field has closed the form by now, so its own result is passed on as it
      // stands.
      return form.result();
    });
    // A right click on a row, as the platform delivers it, then "Find..."
    // clicked in the menu.
    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    // QTest's right click does not produce the context menu event that a platform would add, so
    // the event is sent by hand with local and global positions.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    // sendEvent() has returned with the menu still open, so the menu can be picked up here and
    // clicked like any other widget.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(v.acFind).center());
    // Waits with a timeout, as the dialog need not have been shown by the time the click on the
    // menu returns.
    QTRY_VERIFY(dialogs_.DialogsShown.contains(QStringLiteral("FormFindName")));
    for (int i = 0; i < found.size(); ++i) {
      // The first expected name is the result of the menu's search, so F3 is pressed from the
      // second one on.
      if (i > 0) QTest::keyClick(view, Qt::Key_F3);
      QCOMPARE(SelectedName(), found[i]);
    }
    if (text == QLatin1String("zzz")) {
      QCOMPARE(dialogs_.Messages.size(), size_t(1));
      QCOMPARE(dialogs_.Messages[0].Text,
               QStringLiteral("No name in this folder contains \"zzz\"."));
    } else {
      QVERIFY(dialogs_.Messages.empty());
    }
  }

  // The icon and list views give every cell the room of the widest name, not
  // the first row's.
  void iconAndListViewsShowWholeNames() {
    TFormMediaViewer& v = Open(3);
    const QFontMetrics metrics(v.lvIcons->font());
    // Measured with the view's own font, so the limit holds whatever font the machine has.
    const int widest = metrics.horizontalAdvance(QStringLiteral("IMG_20230101_123456.jpg"));
    // The window starts in details, so the two clicks on the button lead to styles 0 and 2 in this
    // order.
    for (int style : {0, 2}) {
      QTest::mouseClick(v.ToolButton6, Qt::LeftButton);
      QCOMPARE(v.ViewStyle(), style);
      const QRect cell = v.lvIcons->visualRect(v.lvIcons->model()->index(1, 0));
      QVERIFY2(cell.width() >= widest, qPrintable(QString::number(cell.width())));
      SaveScreenshot(
          v, style == 0 ? QStringLiteral("explorer_large_icons") : QStringLiteral("explorer_list"));
    }
    QCOMPARE(v.lvIcons->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("IMG_20230101_123456.jpg"));
    // The last click left the list style in the shared settings; the tests that follow work on
    // lvDetails and need the defaults back.
    settings_ = TkxSettings();
  }

  void widthsKeptInTheSettings() {
    // Set before Open, because the columns take their widths when the window is made.
    settings_.MediaExplorer.ColumnWidths = {300, 110, 120, 200};
    TFormMediaViewer& v = Open();
    QCOMPARE(v.lvDetails->header()->sectionSize(0), 300);
    v.lvDetails->header()->resizeSection(2, 140);
    QTest::keyClick(v.lvDetails, Qt::Key_Escape);
    QVERIFY(!v.isVisible());
    // Closing with Escape writes the widths back: only the third changes, from 120 to the 140 set
    // above.
    QCOMPARE(settings_.MediaExplorer.ColumnWidths, (std::array<int, 4>{300, 110, 140, 200}));
    settings_ = TkxSettings();
  }

  // A remembered width too narrow for the dates is widened to show them.
  void narrowDateColumnIsWidened() {
    settings_.MediaExplorer.ColumnWidths = {300, 110, 120, 40};
    TFormMediaViewer& v = Open();
    QHeaderView* header = v.lvDetails->header();
    // Row 2 is readme.txt, whose date is known to be there from rootListing.
    const QString date = v.lvDetails->model()->index(2, mlcModified).data().toString();
    QVERIFY(header->sectionSize(mlcModified) >= v.lvDetails->fontMetrics().horizontalAdvance(date));
    settings_ = TkxSettings();
  }

  // A narrow name column widens to the names shown (the cameras' long ones).
  void narrowNameColumnIsWidened() {
    settings_.MediaExplorer.ColumnWidths = {40, 110, 120, 120};
    TFormMediaViewer& v = Open(3);
    v.resize(900, 600);
    // Lists the folder again after the resize, so the name column is fitted with the new room
    // available.
    v.ShowFolder();
    const QString name = QStringLiteral("IMG_20230101_123456.jpg");
    QVERIFY(v.lvDetails->header()->sectionSize(mlcName) >=
            v.lvDetails->fontMetrics().horizontalAdvance(name));
    settings_ = TkxSettings();
  }

  void treeModelIsConsistent() {
    TFormMediaViewer& v = Open();
    // The tester listens to the model's signals for as long as it lives and reports a broken rule
    // as a test failure. Both testers are therefore made before the steps below, which change the
    // tree and the list by jumping, opening and sorting.
    QAbstractItemModelTester tester(v.trvFolders->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester listTester(v.lvDetails->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    v.GoToPath(QStringLiteral("Data\\backup.zip\\docs"));
    // A file inside the archive with no volume mounted: the question is cancelled and the listing
    // stays as it is.
    Enter("d1.txt");
    v.GoToPath(QStringLiteral("Data"));
    v.ColumnClick(1);
  }
};

// Makes a QApplication, which the widgets need, and runs the private slots in the order declared,
// after initTestCase. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
QTEST_MAIN(TestMediaViewer)
#include "tst_MediaViewer.moc"
