// The main window driven over a temporary data directory: start-up, the
// catalog tree and media list, the commands and their enabling rules.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "CatalogWriter.h"
#include "Clicks.h"
#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxMediaBase.h"
#include "windows/common/SearchHistoryQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/CatalogTreeQt.h"
#include "windows/forms/MediaListModelQt.h"
#include "windows/forms/frmEditMedia.h"

using namespace dorv;
using namespace dorv::test;
namespace fs = std::filesystem;

namespace {

// Drives the real main window by its commands, keys and mouse clicks, and checks the outcome in
// the widgets, in the messages and dialogs the fixture records, and in the files on disk. The
// usual order is to write a language setting and some catalogs, call Start, select a node or row
// and then run a command. Dialogs take their answers from queues, so scripts, answers and paths
// must be queued before the command that asks for them. This helper makes a media with a single
// file, whose size is therefore the size of the whole media.
TestMedia Media(const std::string& name, int64_t size, const std::string& comments = {},
                uint8_t type = 0) {
  TestMedia m{name};
  m.root = {FileLine("a.txt", size)};
  m.record.Comments = comments;
  m.record.MediaType = type;
  return m;
}

// Works for folders as well as files; the tree's delete test asks it about a whole catalog folder.
bool Exists(const std::string& path) { return fs::exists(path); }

}  // namespace

// A slot whose name ends in _data fills a table, and Qt Test runs the slot of the same name
// without that ending once for each row of it.
class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void firstStartShowsLanguageSplashAndNewCatalog_data() {
    QTest::addColumn<bool>("chooseLanguage");
    QTest::addColumn<int>("storedLanguage");
    QTest::newRow("language chosen") << true << 1033;
    // A cancelled choice is stored as -1 and not as English, although the window then shows
    // English texts; "not chosen yet" stays different from "English chosen".
    QTest::newRow("language dialog cancelled") << false << -1;
  }
  void firstStartShowsLanguageSplashAndNewCatalog() {
    QFETCH(bool, chooseLanguage);
    QFETCH(int, storedLanguage);
    TMainWindowFixture f;
    // Scripts are used up in the order in which the dialogs open, so the one for the language must
    // be queued before the one for the splash.
    if (chooseLanguage)
      f.dialogs_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
    else
      f.dialogs_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    f.dialogs_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });  // splash
    // The new-catalog dialog is cancelled (no script left).
    TFormMain& form = f.Start();
    // The new-catalog prompt hangs on a timer and may come after Start has returned, so the list
    // is awaited with the event loop running.
    QTRY_COMPARE(f.dialogs_.DialogsShown,
                 (QStringList{"FormLanguage", "FormLogo", "FormNewCatalog"}));
    // The prompt does not come back in this run: asking stopped the first-run
    // tick, and nothing already queued starts it again.
    QVERIFY(!form.Timer1->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(f.dialogs_.DialogsShown.size(), 3);
    QVERIFY(!form.Timer1->isActive());
    // The catalogs' root, and the collections' root below it (none yet).
    QCOMPARE(form.treeCatalogs->topLevelItemCount(), 2);
    QCOMPARE(form.treeCatalogs->topLevelItem(0)->text(0), QStringLiteral("Catalogs"));
    QCOMPARE(form.treeCatalogs->topLevelItem(1)->text(0), QStringLiteral("Collections"));
    QCOMPARE(form.treeCatalogs->topLevelItem(1)->childCount(), 0);
    QCOMPARE(form.treeCatalogs->topLevelItem(0)->childCount(), 0);
    QCOMPARE(form.windowTitle(), QStringLiteral("Dorv 1.5"));
    QCOMPARE(form.StatusText(0), QStringLiteral("Folder: Catalogs"));
    QCOMPARE(form.StatusText(1), QStringLiteral("Medias: 0"));
    f.Stop();
    // The file is read into fresh settings, so the checks see what was written at the stop and not
    // what the program held in memory.
    TkxSettings stored;
    stored.LoadSettings(f.Data("Dorv.Ini"));
    QCOMPARE(stored.LanguageID, storedLanguage);
    QCOMPARE(stored.CatalogPathName, std::string("Catalogs"));
  }

  void createsCatalogsAndNestedFolders() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    // At the first start the prompt creates "Films" in the root.
    f.dialogs_.DialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });  // splash
    f.dialogs_.DialogScripts.push_back(TMainWindowFixture::TypeAndOk("edtCatalogName", "Films"));
    TFormMain& form = f.Start();
    // The prompt comes from the first-run timer, hence the wait. A catalog just made becomes the
    // selected one.
    QTRY_COMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Films"));
    // A catalog is three files with one base name. A new one has all three with 0 bytes, so empty
    // files are a valid catalog and not a damaged one.
    for (const char* ext : {".dat", ".cat", ".tre"}) {
      QVERIFY(Exists(f.Data(std::string("Catalogs/Films") + ext)));
      QCOMPARE(fs::file_size(f.Data(std::string("Catalogs/Films") + ext)), uintmax_t(0));
    }
    QCOMPARE(form.StatusText(0), QStringLiteral("Catalog: Catalogs\\Films"));
    QCOMPARE(form.StatusText(1), QStringLiteral("Medias: 0"));
    QCOMPARE(form.MediaList->rowCount(), 0);

    // A folder "A\B" beside the selected catalog: nested, selected, marked.
    f.dialogs_.DialogScripts.push_back(TMainWindowFixture::TypeAndOk("edtFolderName", "A\\B"));
    // The selected node, Films, is a catalog and cannot hold a folder, so the new one goes into
    // its parent. The backslash makes two levels at once: A in the root and B inside A.
    form.acAddCatFolder->trigger();
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\A\\B"));
    QVERIFY(Exists(f.Data("Catalogs/A/B/CatFolder.ini")));
    QCOMPARE(f.Item("Catalogs\\A\\B")->parent(), f.Item("Catalogs\\A"));

    // A catalog "2007\Jazz" inside the selected folder, then one beside it.
    f.dialogs_.DialogScripts.push_back(
        TMainWindowFixture::TypeAndOk("edtCatalogName", "2007\\Jazz"));
    // With the folder B selected, the name is taken from there: "2007\Jazz" makes the folder 2007
    // and the catalog Jazz in it. Jazz is then selected, so Blues, typed without a path, lands
    // beside it in 2007.
    form.acAddCatalog->trigger();
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\A\\B\\2007\\Jazz"));
    QVERIFY(Exists(f.Data("Catalogs/A/B/2007/Jazz.dat")));
    f.dialogs_.DialogScripts.push_back(TMainWindowFixture::TypeAndOk("edtCatalogName", "Blues"));
    form.acAddCatalog->trigger();
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\A\\B\\2007\\Blues"));
    SaveScreenshot(form, QStringLiteral("main_window_tree"));

    // An existing catalog's name is refused and its files are kept.
    WriteCatalog(f.Data("Catalogs/Music"), {Media("Disc 1", 10)});
    const std::string before = ReadFile(f.Data("Catalogs/Music.dat"));
    // Music was written straight to the disk, so the tree is read again first. The root is then
    // selected so that the typed name means Catalogs\Music, the catalog that exists.
    form.RefreshCatalogs();
    f.Select("Catalogs");
    f.dialogs_.DialogScripts.push_back(TMainWindowFixture::TypeAndOk("edtCatalogName", "Music"));
    const size_t messages = f.dialogs_.Messages.size();
    form.acAddCatalog->trigger();
    QCOMPARE(f.dialogs_.Messages.size(), messages + 1);
    QCOMPARE(f.dialogs_.Messages.back().Kind, TMessageKind::Error);
    // The contents are compared and not just the presence of the file: a new catalog would have
    // replaced them with 0 bytes.
    QCOMPARE(ReadFile(f.Data("Catalogs/Music.dat")), before);
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs"));
  }

  void enablingRulesFollowTheSelection() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Music/Rock"), {Media("Disc 1", 10), Media("Disc 2", 20)});
    TFormMain& form = f.Start();
    // The commands fall into three groups: those that need a catalog as target, those that need a
    // selected row, and those that are on in any state tried here.
    QList<QAction*> catalogOnly{form.acAddMEdia};
    QList<QAction*> mediaOnly{form.acDeleteMedia, form.acExploreMedia, form.acEditMedia,
                              form.acMediaProperties};
    QList<QAction*> always{form.acAddCatFolder, form.acAddCatalog, form.acSearchMedias,
                           form.acLanguage,     form.acAbout,      form.acExit};
    // QCOMPARE and QVERIFY leave the function they stand in, here only the lambda. A mismatch
    // still fails the test, but the lines after the call to check go on running.
    auto check = [&](bool catalog, bool media) {
      for (QAction* a : catalogOnly) QCOMPARE(a->isEnabled(), catalog);
      for (QAction* a : mediaOnly) QCOMPARE(a->isEnabled(), media);
      for (QAction* a : always) QVERIFY(a->isEnabled());
    };
    f.Select("Catalogs");  // the root is neither deleted nor renamed
    QVERIFY(!form.acRemoveCatalog->isEnabled());
    QVERIFY(!form.acRenameCatalog->isEnabled());
    f.Select("Catalogs\\Music");  // a folder, no row
    check(false, false);
    QVERIFY(form.acRemoveCatalog->isEnabled());
    QVERIFY(form.acRenameCatalog->isEnabled());
    // A folder lists the medias of the catalogs below it, so commands on a media work there.
    // Adding one stays off, because a folder does not say which catalog should take it.
    f.SelectRow(1);  // a row of the folder's list
    check(false, true);
    f.Select("Catalogs\\Music\\Rock");  // a catalog: the list is new, no row
    check(true, false);
    f.SelectRow(0);
    check(true, true);
    SaveScreenshot(form, QStringLiteral("main_window"));
    // A command whose rule fails does nothing, whatever runs it.
    form.lvMedias->clearSelection();
    const size_t messages = f.dialogs_.Messages.size();
    // The command is tried directly and by its key. Deleting would first ask, so an unchanged
    // number of messages shows that neither way got through.
    form.acDeleteMedia->trigger();
    QTest::keyClick(form.lvMedias, Qt::Key_Delete);
    QCOMPARE(f.dialogs_.Messages.size(), messages);
    // Windows still to come answer with a clear message.
    f.SelectRow(0);
    form.acExploreMedia->trigger();
    QCOMPARE(f.dialogs_.Messages.size(), messages + 1);
    QVERIFY(f.dialogs_.Messages.back().Text.contains(QStringLiteral("not available yet")));
  }

  void clickingACatalogShowsItsMedias() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Home"), {Media("Old", 5)});
    WriteCatalog(f.Data("Catalogs/Office/Work"), {Media("Disc 1", 10), Media("Disc 2", 20)});
    TFormMain& form = f.Start();
    // Home is shown first so that the second selection has to replace a list that is already
    // filled: one row becomes two, and the status bar follows.
    f.Select("Catalogs\\Home");
    QCOMPARE(form.StatusText(0), QStringLiteral("Catalog: Catalogs\\Home"));
    f.Select("Catalogs\\Office\\Work");
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Office\\Work"));
    QCOMPARE(form.MediaList->rowCount(), 2);
    QCOMPARE(form.MediaList->index(1, 0).data().toString(), QStringLiteral("Disc 2"));
    QCOMPARE(form.StatusText(0), QStringLiteral("Catalog: Catalogs\\Office\\Work"));
    QCOMPARE(form.StatusText(1), QStringLiteral("Medias: 2"));
    QVERIFY(form.acAddMEdia->isEnabled());
    // A newly shown list has no selected row, so the commands on a media wait until one is picked.
    QVERIFY(!form.acDeleteMedia->isEnabled());
    f.SelectRow(1);
    QVERIFY(form.acDeleteMedia->isEnabled());
  }

  void rightClickMenusOfferWhatApplies() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Home"), {Media("Disc 1", 10)});
    TFormMain& form = f.Start();
    // A right click selects what it hits and opens the menu there.
    auto rightClick = [](QAbstractItemView* view, const QModelIndex& index) -> QMenu* {
      const QPoint at = view->visualRect(index).center();
      QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
      // QTest::mouseClick sends only the press and the release. On a desktop the platform adds the
      // context menu event, so it is made by hand here, with the point in viewport and in screen
      // coordinates.
      QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &menu);
      // The menu is looked up after sendEvent has returned, so it must be opened without blocking;
      // one run by exec() would hold the test here. Null means that no menu opened.
      return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    QTreeWidget* tree = form.treeCatalogs;
    QMenu* menu = rightClick(tree, tree->indexFromItem(f.Item("Catalogs\\Home")));
    QVERIFY(menu);
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Home"));
    QVERIFY(menu->actions().contains(form.acAddMEdia));
    QVERIFY(form.acAddMEdia->isEnabled());
    QVERIFY(form.acRemoveCatalog->isEnabled());
    // Closed first, so that the next lookup of the active popup can only find the media list's
    // menu.
    menu->close();
    menu = rightClick(form.lvMedias, form.MediaList->index(0, 0));
    QVERIFY(menu);
    QVERIFY(menu->actions().contains(form.acExploreMedia));
    QVERIFY(form.acDeleteMedia->isEnabled());
    // Its commands run: Delete asks, and the safe answer keeps the media.
    const size_t messages = f.dialogs_.Messages.size();
    // Clicked in the menu and not triggered, so that the way from the menu entry to the command is
    // covered too. No answer is queued, and a question without one counts as No.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form.acDeleteMedia).center());
    QCOMPARE(f.dialogs_.Messages.size(), messages + 1);
    QVERIFY(!menu->isVisible());
    QCOMPARE(form.MediaList->rowCount(), 1);
  }

  void folderListsEveryCatalogsMedias() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/A"), {Media("Disc 1", 1000, "first", 7), Media("Disc 2", 24)});
    WriteCatalog(f.Data("Catalogs/Music/B"), {Media("Live", 2048, "", 3)});
    TFormMain& form = f.Start();
    // The tester listens to the model for the rest of the test and reports broken index or signal
    // rules as test failures, also those that only show when another catalog is selected.
    QAbstractItemModelTester tester(form.MediaList,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs"));  // no setting: the root
    QCOMPARE(form.MediaList->rowCount(), 3);
    QStringList captions;
    for (int i = 0; i < 3; ++i) captions << form.MediaList->index(i, 0).data().toString();
    // In a folder's list the catalog's name stands before the media's, without its path: the media
    // of Catalogs\Music\B is "B - Live". In the list of a single catalog the prefix is gone, as
    // checked further down.
    QCOMPARE(captions, (QStringList{"A - Disc 1", "A - Disc 2", "B - Live"}));
    // The records hold only the type numbers given above, 7 and 3; the model turns them into
    // texts.
    QCOMPARE(form.MediaList->index(0, 1).data().toString(), QStringLiteral("DVD-ROM"));
    QCOMPARE(form.MediaList->index(2, 1).data().toString(), QStringLiteral("CD-Audio"));
    QCOMPARE(form.MediaList->index(0, 3).data().toString(), QStringLiteral("first"));
    QVERIFY(!form.MediaList->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(form.MediaList->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Media Name"));
    QCOMPARE(form.StatusText(0), QStringLiteral("Folder: Catalogs"));
    QCOMPARE(form.StatusText(1), QStringLiteral("Medias: 3"));
    // The sum runs over both catalogs: 1000 + 24 + 2048 = 3072 bytes. The expected text is made
    // with the engine's own formatter, so only the sum is at test here and not the form of the
    // number.
    QCOMPARE(form.StatusText(2),
             QStringLiteral("Total Size: ") + FromCatalogText(FormatByteSize(1000 + 24 + 2048)));
    f.Select("Catalogs\\A");
    QCOMPARE(form.MediaList->rowCount(), 2);
    QCOMPARE(form.MediaList->index(1, 0).data().toString(), QStringLiteral("Disc 2"));
    QCOMPARE(form.StatusText(0), QStringLiteral("Catalog: Catalogs\\A"));
    // SelectCatalogByPathName ignores the case of a-z.
    form.SelectCatalogByPathName("catalogs\\music\\b");
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Music\\B"));
  }

  // Names in natural order, accents beside their plain letter: the tree at
  // once, the media list once a column title is clicked (before that, the
  // order the medias were added). The selected media stays selected.
  void namesSortInNaturalOrder() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    for (const char* name : {"Disc 10", "Zebra", "\u00e9mile", "Disc 2", "Emile"})
      WriteCatalog(f.Data(std::string("Catalogs/") + name), {Media("Disc", 10)});
    WriteCatalog(f.Data("Catalogs/Mixed"),
                 {Media("Disc 10", 30), Media("\u00e9mile", 10), Media("Disc 2", 40),
                  Media("Zebra", 20), Media("Emile", 50)});
    TFormMain& form = f.Start();
    QAbstractItemModelTester tester(form.MediaList,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeWidgetItem* root = f.Item("Catalogs");
    QVERIFY(root != nullptr);
    QStringList tree;
    for (int i = 0; i < root->childCount(); ++i) tree << root->child(i)->text(0);
    // Only what the order fixes is compared. The number 2 comes before 10, although "1" sorts
    // before "2" as a letter, and Zebra is last of the six catalogs, at index 5, with Mixed among
    // those before it.
    QCOMPARE(tree.mid(0, 2), (QStringList{"Disc 2", "Disc 10"}));
    QCOMPARE(tree.indexOf(QStringLiteral("Zebra")), 5);
    // The two names must be neighbours, but which of them comes first is left open.
    QVERIFY(std::abs(tree.indexOf(QString::fromUtf8("\u00e9mile")) - tree.indexOf("Emile")) == 1);

    f.Select("Catalogs\\Mixed");
    auto names = [&] {
      QStringList shown;
      for (int r = 0; r < form.MediaList->rowCount(); ++r)
        shown << form.MediaList->index(r, 0).data().toString();
      return shown;
    };
    QCOMPARE(names(),
             (QStringList{"Disc 10", QString::fromUtf8("\u00e9mile"), "Disc 2", "Zebra", "Emile"}));
    // Selected before the sorting, to see whether the selection follows the media or sticks to the
    // row number.
    f.SelectRow(2);  // Disc 2
    QHeaderView* header = form.lvMedias->horizontalHeader();
    // Clicks the middle of a column title as a user would. The section's position is asked in
    // viewport coordinates, which is what the click needs even if the header is scrolled.
    auto clickTitle = [&](int section) {
      QTest::mouseClick(
          header->viewport(), Qt::LeftButton, {},
          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                 header->height() / 2));
    };
    clickTitle(0);
    QStringList ascending = names();
    QCOMPARE(ascending.mid(0, 2), (QStringList{"Disc 2", "Disc 10"}));
    QCOMPARE(ascending.last(), QStringLiteral("Zebra"));
    // Disc 2 moved from row 2 to row 0 and is still the selected media, so the selection is
    // carried along when the rows are reordered.
    QCOMPARE(form.SelectedMedia(false)->Name, std::string("Disc 2"));
    QCOMPARE(form.lvMedias->selectionModel()->selectedRows().first().row(), 0);
    // A second click on the same title turns the order round. Reversed again, the names must equal
    // the ascending list; this works because no two names are equal.
    clickTitle(0);
    QStringList descending = names();
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(descending, ascending);
    // Another column starts ascending again. The sizes 10, 20, 30, 40 and 50 belong to émile,
    // Zebra, Disc 10, Disc 2 and Emile, an order that neither the names nor the order of adding
    // would give.
    clickTitle(2);  // sizes by their byte count
    QCOMPARE(names(),
             (QStringList{QString::fromUtf8("\u00e9mile"), "Zebra", "Disc 10", "Disc 2", "Emile"}));
    // Editing a media of the sorted list (F5) leaves that media selected.
    ClickIndex(*form.lvMedias, form.MediaList->index(1, 0));  // Zebra
    f.dialogs_.DialogScripts.push_back(TMainWindowFixture::TypeAndOk("txtMediaName", "Zebras"));
    // The list is sorted by size now, so the new name does not move the row; the edited media must
    // still be the selected one after the list has been refreshed.
    QTest::keyClick(form.lvMedias, Qt::Key_F5);
    QCOMPARE(form.SelectedMedia(false)->Name, std::string("Zebras"));
    // The sort stays when another catalog is shown.
    f.Select("Catalogs\\Zebra");
    f.Select("Catalogs\\Mixed");
    // The smallest media, 10 bytes, is still first. In the order of adding it would be Disc 10.
    QCOMPARE(names().first(), QString::fromUtf8("\u00e9mile"));
  }

  void deletingTheOnlyMedia() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Solo"), {Media("Only", 10)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Solo");
    f.SelectRow(0);
    f.dialogs_.Answers.push_back(TAnswer::Yes);
    form.acDeleteMedia->trigger();
    // Two messages: the question, and after the Yes the report of success. The question's default
    // button is No, so a hasty Enter deletes nothing.
    QCOMPARE(f.dialogs_.Messages.size(), size_t(2));
    QCOMPARE(f.dialogs_.Messages[0].Text,
             QStringLiteral("Are you Sure you want to delete the following media(s): \n\nOnly ?"));
    QCOMPARE(f.dialogs_.Messages[0].Buttons, TMessageButtons::YesNoDefaultNo);
    QCOMPARE(
        f.dialogs_.Messages[1].Text,
        QStringLiteral("Medias successfully deleted and catalog re-arranged and defragmented."));
    QCOMPARE(form.MediaList->rowCount(), 0);
    QCOMPARE(form.StatusText(1), QStringLiteral("Medias: 0"));
    // Deleting the last media leaves the catalog in place with files of 0 bytes, the same state as
    // a newly made catalog.
    QCOMPARE(fs::file_size(f.Data("Catalogs/Solo.dat")), uintmax_t(0));
    QCOMPARE(fs::file_size(f.Data("Catalogs/Solo.cat")), uintmax_t(0));
  }

  // A catalog inside a folder shows its whole name: the tree widens (up to
  // 40% of the window) or scrolls sideways, and the tooltip holds the name.
  void catalogNamesInFoldersAreNotCut() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Holiday Photographs/Summer in Portugal 2023"),
                 {Media("Disc 1", 10)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Holiday Photographs\\Summer in Portugal 2023");
    QTreeWidgetItem* item = f.Item("Catalogs\\Holiday Photographs\\Summer in Portugal 2023");
    QVERIFY(item);
    const QRect row = form.treeCatalogs->visualItemRect(item);
    const int text = form.treeCatalogs->fontMetrics().horizontalAdvance(item->text(0));
    // The column must hold the indentation, which is where the row's rectangle begins, then the
    // icon and the text. The item lies two levels below the root, so the text width alone would be
    // too small a measure.
    QVERIFY2(form.treeCatalogs->columnWidth(0) >=
                 row.left() + form.treeCatalogs->iconSize().width() + text,
             qPrintable(QString::number(form.treeCatalogs->columnWidth(0))));
    QCOMPARE(item->toolTip(0), item->text(0));
  }

  // The media list's widths outlive the program; a first start fits them.
  void mediaListWidthsAreKeptOverARestart() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Solo"), {Media("A rather long media name", 10)});
    TFormMain& form = f.Start();
    QHeaderView* header = form.lvMedias->horizontalHeader();
    const QString name = form.MediaList->index(0, 0).data().toString();
    // Nothing is stored yet, so the first start has to fit the column to the name.
    QVERIFY(header->sectionSize(0) >= form.lvMedias->fontMetrics().horizontalAdvance(name));
    // Each column is widened by a different amount, so that a fresh fit at the next start would
    // not give these widths by chance.
    const int widths[3] = {header->sectionSize(0) + 57, header->sectionSize(1) + 31,
                           header->sectionSize(2) + 13};
    for (int c = 0; c < 3; ++c) header->resizeSection(c, widths[c]);
    // Start is called again without a Stop, and the widths must have been stored by then. The
    // variables form and header belong to the first window, so only the new one is used from here.
    TFormMain& again = f.Start();
    for (int c = 0; c < 3; ++c)
      QCOMPARE(again.lvMedias->horizontalHeader()->sectionSize(c), widths[c]);
  }

  // Export of the selected catalog folder (its catalogs) or media, in the form the file
  // name's extension asks for, by the writers of dorv-cli export.
  void exportingACatalogOrAMedia() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Box/One"), {Media("Disc 1", 10), Media("Disc 2", 20)});
    WriteCatalog(f.Data("Catalogs/Box/Two"), {Media("Disc 3", 30)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Box");
    // A folder without a selected row can be exported as a whole, while the export of a media
    // waits for a row.
    QVERIFY(form.acExportCatalog->isEnabled());
    QVERIFY(!form.acExportMedia->isEnabled());
    const std::string html = f.Data("box.html");
    // The queued path is the answer to the question for a file name. Its extension picks the form:
    // .html here, .jsonl further down.
    f.dialogs_.Paths.push_back(QString::fromStdString(html));
    form.acExportCatalog->trigger();
    std::string out = ReadFile(html);
    // rfind with position 0 looks only at the start of the text, so this asks whether the file
    // begins with the doctype.
    QVERIFY2(out.rfind("<!DOCTYPE html>", 0) == 0, out.c_str());
    // The headings come from both catalogs of the folder, so the export went through all of it and
    // not just the first catalog.
    for (const char* media : {"<h2>Disc 1</h2>", "<h2>Disc 2</h2>", "<h2>Disc 3</h2>"}) {
      QVERIFY2(out.find(media) != std::string::npos, media);
    }
    f.Select("Catalogs\\Box\\One");
    f.SelectRow(1);
    QVERIFY(form.acExportMedia->isEnabled());
    const std::string jsonl = f.Data("disc.jsonl");
    f.dialogs_.Paths.push_back(QString::fromStdString(jsonl));
    form.acExportMedia->trigger();
    out = ReadFile(jsonl);
    const std::string name = form.MediaList->index(1, 0).data().toString().toStdString();
    // The catalog is named by its path below the root. JSON doubles the backslash, so Box\One
    // stands in the file as Box\\One, and the C++ literal doubles each of those again.
    QVERIFY2(out.rfind("{\"kind\":\"media\",\"name\":\"" + name + "\",\"catalog\":\"Box\\\\One\"",
                       0) == 0,
             out.c_str());
    // No file given: nothing written, no message.
    const size_t messages = f.dialogs_.Messages.size();
    // The queue of paths is empty now, which counts as a cancelled question for the file name.
    form.acExportMedia->trigger();
    QCOMPARE(f.dialogs_.Messages.size(), messages);
  }

  void deletingACatalogMovesItToTheTrash() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Old"), {Media("Disc", 10)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Old");
    // No answer is queued, so the question counts as answered with No and the files have to stay.
    form.acRemoveCatalog->trigger();  // answered No
    QVERIFY(Exists(f.Data("Catalogs/Old.dat")));
    QVERIFY(f.dialogs_.Messages.back().Text.startsWith(
        QStringLiteral("The catalog Catalogs\\Old will be deleted\r\n")));
    QCOMPARE(f.dialogs_.Messages.back().Buttons, TMessageButtons::YesNoDefaultNo);
    f.dialogs_.Answers.push_back(TAnswer::Yes);
    form.acRemoveCatalog->trigger();
    QVERIFY(!Exists(f.Data("Catalogs/Old.dat")));
    // The catalog's three files go to the trash one by one. The fixture's trash only notes the
    // paths, which is what the test can count. The selection then falls back to the parent, here
    // the root.
    QCOMPARE(f.trash_.Trashed.size(), size_t(3));
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs"));
  }

  // F2 edits the name in the tree in place; a refused name stays in its box,
  // selected; Delete in the tree moves a folder with its catalogs to the trash.
  void renamingAndDeletingFromTheTree() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Music/Rock"), {Media("Disc", 10)});
    WriteCatalog(f.Data("Catalogs/Music/Pop"), {Media("Disc", 10)});
    TFormMain& form = f.Start();
    QTreeWidget* tree = form.treeCatalogs;
    // Qt makes the box for editing in place as a child of the viewport, and makes a new one for
    // each edit. A closed box can linger until the event loop deletes it, so only a visible one
    // counts, and the box is looked up afresh after each step.
    auto editor = [&]() -> QLineEdit* {
      for (QLineEdit* box : tree->viewport()->findChildren<QLineEdit*>())
        if (box->isVisible()) return box;
      return nullptr;
    };
    f.Select("Catalogs\\Music\\Rock");
    QTest::keyClick(tree, Qt::Key_F2);
    QLineEdit* box = editor();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Rock"));
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("Jazz"));
    QTest::keyClick(box, Qt::Key_Return);
    // The rename may be finished only after the key press has returned, so the new path is
    // awaited. The renamed catalog is still selected and keeps its media.
    QTRY_COMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Music\\Jazz"));
    QVERIFY(Exists(f.Data("Catalogs/Music/Jazz.dat")));
    QVERIFY(!Exists(f.Data("Catalogs/Music/Rock.dat")));
    QCOMPARE(form.MediaList->rowCount(), 1);

    // A name the folder holds already: told, kept in the box, nothing renamed.
    QTest::keyClick(tree, Qt::Key_F2);
    QTRY_VERIFY(editor() && editor()->isVisible());
    editor()->selectAll();
    // Pop exists, and "pop" differs only in case. It has to be refused even on a file system that
    // would keep the two apart.
    QTest::keyClicks(editor(), QStringLiteral("pop"));
    const size_t before = f.dialogs_.Messages.size();
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_COMPARE(f.dialogs_.Messages.size(), before + 1);
    QCOMPARE(f.dialogs_.Messages.back().Kind, TMessageKind::Error);
    QVERIFY(f.dialogs_.Messages.back().Text.contains(QStringLiteral("pop")));
    // After the refusal the box may be opened anew, so it is awaited and fetched again. The whole
    // text is selected, so the next key typed would replace the refused name.
    QTRY_VERIFY(editor() && editor()->isVisible());
    QCOMPARE(editor()->text(), QStringLiteral("pop"));
    QCOMPARE(editor()->selectedText(), QStringLiteral("pop"));
    // Escape gives the edit up: the catalog keeps its name both on the disk and in the tree.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QVERIFY(Exists(f.Data("Catalogs/Music/Jazz.dat")));
    QCOMPARE(f.Item("Catalogs\\Music\\Jazz")->text(0), QStringLiteral("Jazz"));

    // The folder through its right-click menu, then Delete.
    f.Select("Catalogs\\Music");
    form.acRenameCatalog->trigger();
    QVERIFY(editor());
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("Songs"));
    QTest::keyClick(editor(), Qt::Key_Return);
    // Renaming a folder changes the path of everything below it: Music\Jazz is now found as
    // Songs\Jazz. The folder stays open in the tree, although its path is new.
    QTRY_COMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Songs"));
    QVERIFY(f.Item("Catalogs\\Songs\\Jazz"));
    QVERIFY(f.Item("Catalogs\\Songs")->isExpanded());
    // The Delete key belongs to the widget with the focus, and the edit box had it last.
    tree->setFocus();
    const size_t messages = f.dialogs_.Messages.size();
    QTest::keyClick(tree, Qt::Key_Delete);  // answered No
    QCOMPARE(f.dialogs_.Messages.size(), messages + 1);
    QVERIFY(f.dialogs_.Messages.back().Text.startsWith(
        QStringLiteral("The catalog folder Catalogs\\Songs will be deleted")));
    QVERIFY(Exists(f.Data("Catalogs/Songs/Jazz.dat")));
    f.dialogs_.Answers.push_back(TAnswer::Yes);
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(!Exists(f.Data("Catalogs/Songs")));
    // A folder goes to the trash as one entry with all it holds, unlike a single catalog, whose
    // three files are separate entries.
    QCOMPARE(f.trash_.Trashed, std::vector<std::string>{f.Data("Catalogs/Songs")});
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs"));
    QVERIFY(!f.Item("Catalogs\\Songs"));
  }

  // Catalogs made or changed by another program show without a restart; the
  // selected catalog and media stay selected.
  void catalogsChangedOutsideShowWithoutARestart() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Home"), {Media("Disc 1", 10), Media("Disc 2", 20)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Home");
    f.SelectRow(1);
    WriteCatalog(f.Data("Catalogs/Later/Made"), {Media("New", 10)});
    // Nothing tells the window about the new catalog; it has to notice the change on the disk by
    // itself, which needs the event loop to run, so the result is awaited.
    QTRY_VERIFY(f.Item("Catalogs\\Later\\Made") != nullptr);
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Home"));
    QCOMPARE(form.SelectedMedia(false)->Name, std::string("Disc 2"));
    WriteCatalog(f.Data("Catalogs/Home"),
                 {Media("Disc 1", 10), Media("Disc 2", 20), Media("Disc 3", 30)});
    // The whole catalog was written again with a third media. The list is read anew, and Disc 2
    // must be selected again in it.
    QTRY_COMPARE(form.MediaList->rowCount(), 3);
    QCOMPARE(form.SelectedMedia(false)->Name, std::string("Disc 2"));
    fs::remove_all(f.Data("Catalogs/Later"));
    // The refresh command reads the tree at once, so the checks after it need no waiting.
    form.acRefresh->trigger();
    QVERIFY(!f.Item("Catalogs\\Later"));
    QCOMPARE(form.StatusText(1), QStringLiteral("Medias: 3"));
  }

  // Several rows: Delete asks once, naming each, and deletes them all;
  // commands for one media are off meanwhile.
  void severalMediasAreDeletedAtOnce() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Box/A"), {Media("One", 10), Media("Two", 20)});
    WriteCatalog(f.Data("Catalogs/Box/B"), {Media("Three", 30), Media("Four", 40)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Box");
    f.SelectRow(0);
    // The folder lists One, Two, Three and Four as rows 0 to 3. Ctrl adds rows 2 and 3 to row 0,
    // so the selection reaches into both catalogs and leaves out Two.
    ClickIndex(*form.lvMedias, form.MediaList->index(2, 0), Qt::ControlModifier);
    ClickIndex(*form.lvMedias, form.MediaList->index(3, 0), Qt::ControlModifier);
    QCOMPARE(form.SelectedMedias().size(), size_t(3));
    QVERIFY(form.acDeleteMedia->isEnabled());
    QVERIFY(form.acUpdateMedia->isEnabled());
    QVERIFY(!form.acEditMedia->isEnabled());
    QVERIFY(!form.acExploreMedia->isEnabled());
    f.dialogs_.Answers.push_back(TAnswer::Yes);
    form.lvMedias->setFocus();
    QTest::keyClick(form.lvMedias, Qt::Key_Delete);
    // The question is the first message since the start, hence front(). It names the medias as the
    // folder's list does, with the catalog before each.
    QCOMPARE(f.dialogs_.Messages.front().Text,
             QStringLiteral("Are you Sure you want to delete the following media(s): \n\n"
                            "A - One\nB - Three\nB - Four ?"));
    QStringList left;
    for (int r = 0; r < form.MediaList->rowCount(); ++r)
      left << form.MediaList->index(r, 0).data().toString();
    QCOMPARE(left, QStringList{"A - Two"});
    // Catalog B lost both its medias and shrinks to 0 bytes, while A keeps Two: one command has
    // changed two catalogs.
    QCOMPARE(fs::file_size(f.Data("Catalogs/Box/B.dat")), uintmax_t(0));
  }

  void theWindowComesBackWhereItWas() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    TFormMain& form = f.Start();
    // Left maximized, the window would not take the size set next as its normal one.
    form.showNormal();
    form.setGeometry(60, 40, 700, 500);
    f.Stop();
    TkxSettings stored;
    stored.LoadSettings(f.Data("Dorv.Ini"));
    QVERIFY(!stored.MainWindowGeometry.empty());
    TFormMain& again = f.Start();
    // The stored geometry is applied by this call, so the size may be checked only after it. Just
    // the size is compared, as a window manager is free to place the window elsewhere.
    again.ShowAsLastTime();
    QCOMPARE(again.size(), QSize(700, 500));
    QVERIFY(!again.isMaximized());
  }

  // The search box's menu: the recent searches run again, the current one
  // saved under a name, the recent ones cleared; all kept over a restart.
  void recentAndSavedSearches() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Home"), {Media("Disc 1", 10)});
    TFormMain& form = f.Start();
    QString searched;
    // The hook takes the place of the search window and only notes the text it is given.
    form.OpenSearch = [&](TkxCatalog&, const QString& text) { searched = text; };
    for (const char* text : {"beach", "holiday *.jpg"}) {
      form.edtSearch->setText(QString::fromLatin1(text));
      QTest::keyClick(form.edtSearch, Qt::Key_Return);
    }
    // The latest search stands first, so the order is the reverse of the typing.
    QCOMPARE(f.settings_.RecentSearches, (std::vector<std::string>{"holiday *.jpg", "beach"}));
    TSearchHistory& history = *form.SearchHistory;
    // Fill builds the menu from the current lists, so it is called before each look at the
    // entries. An action found earlier should not be relied on after another Fill.
    history.Fill();
    QAction* beach = nullptr;
    for (QAction* a : history.Menu->actions())
      if (a->text() == QStringLiteral("beach")) beach = a;
    QVERIFY(beach);
    beach->trigger();
    QCOMPARE(searched, QStringLiteral("beach"));
    // Running a recent search also puts its text back into the box. That makes "beach" the current
    // search, which is what is saved under a name next.
    QCOMPARE(form.edtSearch->text(), QStringLiteral("beach"));
    f.dialogs_.DialogScripts.push_back([](QDialog& d) {
      static_cast<QInputDialog&>(d).setTextValue(QStringLiteral("Sea"));
      return int(QDialog::Accepted);
    });
    history.Fill();
    history.acSave->trigger();
    QCOMPARE(f.dialogs_.DialogsShown.back(), QStringLiteral("FormSaveSearch"));
    history.Fill();
    // Clearing takes away the recent searches and keeps the saved ones. With none left, the
    // command is switched off after the next Fill.
    history.acClear->trigger();
    history.Fill();
    QVERIFY(!history.acClear->isEnabled());
    QStringList shown;
    for (QAction* a : history.Menu->actions()) shown << a->text();
    // A saved search is listed as its name, an en dash with two blanks on either side, and its
    // text.
    QVERIFY2(shown.contains(QString::fromUtf8("Sea  \u2013  beach")), qPrintable(shown.join('|')));
    f.Stop();
    TkxSettings stored;
    stored.LoadSettings(f.Data("Dorv.Ini"));
    QVERIFY(stored.RecentSearches.empty());
    QCOMPARE(stored.SavedSearches,
             (std::vector<std::pair<std::string, std::string>>{{"Sea", "beach"}}));
  }

  void editingAMediaName() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Edit"), {Media("Disc 1", 10), Media("Disc 2", 20)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Edit");
    f.SelectRow(0);
    f.dialogs_.DialogScripts.push_back([](QDialog& d) {
      auto& edit = static_cast<TFormEditMedia&>(d);
      edit.txtMediaName->setText(QStringLiteral("Holidays"));
      edit.txtMediaComments->setText(QStringLiteral("beach; sun"));
      return int(QDialog::Accepted);
    });
    form.acEditMedia->trigger();
    const std::string cat = ReadFile(f.Data("Catalogs/Edit.cat"));
    // The 11 bytes are one leading byte, the 8 letters of the new name and two blanks: the name in
    // the file is filled up with blanks.
    QCOMPARE(cat.substr(0, 11), std::string("\x1eHolidays  "));
    QCOMPARE(form.MediaList->index(0, 0).data().toString(), QStringLiteral("Holidays"));
    QCOMPARE(form.MediaList->index(0, 3).data().toString(), QStringLiteral("beach; sun"));

    // The name of another media of the catalog (in any case) is refused.
    f.SelectRow(0);
    f.dialogs_.DialogScripts.push_back(TMainWindowFixture::TypeAndOk("txtMediaName", "DISC 2"));
    form.acEditMedia->trigger();
    QCOMPARE(f.dialogs_.Messages.back().Kind, TMessageKind::Warning);
    QVERIFY(f.dialogs_.Messages.back().Text.contains(QStringLiteral("Disc 2")));
    // The table must be byte for byte what the first edit left. "DISC 2" differs from the other
    // media's name only in case and counts as the same name.
    QCOMPARE(ReadFile(f.Data("Catalogs/Edit.cat")), cat);
    QCOMPARE(form.MediaList->index(0, 0).data().toString(), QStringLiteral("Holidays"));
  }

  // The location and the automatic update go to the side store, and Edit
  // Media shows them again.
  void editingAMediasLocationAndAutomaticUpdate() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Edit"), {Media("Disc 1", 10)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Edit");
    f.SelectRow(0);
    f.dialogs_.DialogScripts.push_back([](QDialog& d) {
      auto& edit = static_cast<TFormEditMedia&>(d);
      // A media without marks must open with both fields blank. If not, the 0 rejects the dialog,
      // nothing is stored and the checks below fail.
      if (!edit.txtLocation->text().isEmpty() || edit.chkAutoUpdate->isChecked()) return 0;
      edit.txtLocation->setText(QStringLiteral("Shelf 2, box 7"));
      QTest::mouseClick(edit.chkAutoUpdate, Qt::LeftButton);
      return int(QDialog::Accepted);
    });
    form.acEditMedia->trigger();
    const std::string base = f.Data("Catalogs/Edit");
    const MediaRecord r = ReadMediaTable(base + ".dat").at(0);
    // The marks are found by the catalog's base path and the media's record, so the record is
    // first read from the .dat table.
    const TkxMediaMarks marks = MediaMarksOf(base, r);
    QCOMPARE(marks.Location, std::string("Shelf 2, box 7"));
    QVERIFY(marks.AutoUpdate);
    QString shown;
    bool checked = false;
    f.SelectRow(0);
    f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& edit = static_cast<TFormEditMedia&>(d);
      shown = edit.txtLocation->text();
      checked = edit.chkAutoUpdate->isChecked();
      // The second visit only looks: it copies the fields and rejects the dialog, so what it shows
      // must come from the store.
      return int(QDialog::Rejected);
    });
    form.acEditMedia->trigger();
    QCOMPARE(shown, QStringLiteral("Shelf 2, box 7"));
    QVERIFY(checked);
  }

  // Edit Media with the location and the automatic update, in each language.
  void editMediaInTheThreeLanguages_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("check");
    QTest::newRow("English") << 1033 << "Update automatically when mounted";
    QTest::newRow("German") << 1031 << "Automatisch aktualisieren, wenn eingehängt";
    QTest::newRow("Portuguese") << 1046 << "Atualizar automaticamente ao ser montada";
  }
  void editMediaInTheThreeLanguages() {
    QFETCH(int, id);
    QFETCH(QString, check);
    TMainWindowFixture f;
    f.WriteLanguageSetting(id);
    WriteCatalog(f.Data("Catalogs/Edit"), {Media("Disc 1", 10)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Edit");
    f.SelectRow(0);
    QString text;
    f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& edit = static_cast<TFormEditMedia&>(d);
      // The script shows the dialog itself and waits until it is on the screen, as the picture
      // taken below needs a painted window. Rejecting it afterwards leaves the catalog as it was.
      edit.show();
      if (!QTest::qWaitForWindowExposed(&edit)) return int(QDialog::Rejected);
      edit.txtLocation->setText(QStringLiteral("Shelf 2, box 7"));
      text = edit.chkAutoUpdate->text();
      SaveScreenshot(edit, QStringLiteral("edit_media_marks_%1").arg(id));
      return int(QDialog::Rejected);
    });
    form.acEditMedia->trigger();
    QCOMPARE(text, check);
  }

  // A refused name keeps Edit Media open with the name selected and the
  // other changes as typed; another name is then written with them.
  void aRefusedMediaNameKeepsTheDialog_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    // The first name is refused for its form, the second because Disc 2 is already in the catalog.
    // The second column is a part of the message each must give.
    QTest::newRow("a leading blank") << " Holidays"
                                     << "cannot begin or end with a blank";
    QTest::newRow("another media's") << "DISC 2"
                                     << "Disc 2";
  }
  void aRefusedMediaNameKeepsTheDialog() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Edit"), {Media("Disc 1", 10), Media("Disc 2", 20)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Edit");
    f.SelectRow(0);
    bool keptOpen = false;
    QString selected, comments;
    // One script covers both attempts, because the dialog stays open between them. The state after
    // the refusal is copied into variables and compared once the command has returned.
    f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& edit = static_cast<TFormEditMedia&>(d);
      edit.show();
      if (!QTest::qWaitForWindowExposed(&edit)) return int(QDialog::Rejected);
      QTest::keyClicks(edit.txtMediaComments, QStringLiteral("beach"));
      edit.txtMediaName->selectAll();
      QTest::keyClicks(edit.txtMediaName, name);
      QTest::mouseClick(edit.BtnOk, Qt::LeftButton);
      keptOpen = edit.isVisible();
      selected = edit.txtMediaName->selectedText();
      comments = edit.txtMediaComments->text();
      // The refused name is still selected, so typing replaces it: the box holds "Trips" and not
      // the old name with "Trips" after it.
      QTest::keyClicks(edit.txtMediaName, QStringLiteral("Trips"));
      QTest::mouseClick(edit.BtnOk, Qt::LeftButton);
      // Hands back the dialog's own result instead of a fixed Accepted, so the changes are written
      // only if the second OK was really accepted.
      return edit.result();
    });
    form.acEditMedia->trigger();
    QVERIFY(keptOpen);
    QCOMPARE(selected, name);
    QCOMPARE(comments, QStringLiteral("beach"));
    // One message for two presses of OK: the first was refused, the second went through.
    QCOMPARE(f.dialogs_.Messages.size(), size_t(1));
    QCOMPARE(f.dialogs_.Messages[0].Kind, TMessageKind::Warning);
    QVERIFY2(f.dialogs_.Messages[0].Text.contains(said), qPrintable(f.dialogs_.Messages[0].Text));
    QCOMPARE(form.MediaList->index(0, 0).data().toString(), QStringLiteral("Trips"));
    QCOMPARE(form.MediaList->index(0, 3).data().toString(), QStringLiteral("beach"));
  }

  void draggingACatalogOntoAFolder() {
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Rock"), {Media("Disc", 10)});
    WriteCatalog(f.Data("Catalogs/Jazz"), {Media("Disc", 10)});
    // A plain directory without catalogs or a marker file; it still has to appear as a folder in
    // the tree.
    fs::create_directories(f.Data("Catalogs/Music"));
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Rock");
    // Both drag methods are given only the target; what is dragged is the selected node. DragOver
    // answers whether a drop is allowed, and DragDrop carries it out.
    QVERIFY(!form.treeCatalogsDragOver(f.Item("Catalogs\\Jazz")));  // onto a catalog: refused
    QVERIFY(form.treeCatalogsDragOver(f.Item("Catalogs\\Music")));
    // A drop on a refused target must do nothing by itself, without relying on DragOver having
    // been asked before.
    form.treeCatalogsDragDrop(f.Item("Catalogs\\Jazz"));  // nothing happens
    QVERIFY(Exists(f.Data("Catalogs/Rock.dat")));
    form.treeCatalogsDragDrop(f.Item("Catalogs\\Music"));
    // The three files belong together and must all have moved. The selection follows the catalog
    // to its new place, and the folder is opened to show it.
    for (const char* ext : {".dat", ".cat", ".tre"}) {
      QVERIFY(!Exists(f.Data(std::string("Catalogs/Rock") + ext)));
      QVERIFY(Exists(f.Data(std::string("Catalogs/Music/Rock") + ext)));
    }
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Music\\Rock"));
    QVERIFY(f.Item("Catalogs\\Music")->isExpanded());
    // A folder being dragged is refused everywhere.
    f.Select("Catalogs\\Music");
    QVERIFY(!form.treeCatalogsDragOver(f.Item("Catalogs")));
  }

  void quickSearchSelectsTheFirstMatch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    // Both the second and the third media hold the two words, in either order. The first of them
    // wins, which is row 1. A row of -1 stands for no selection.
    QTest::newRow("both words, any case") << "mp3 rock" << 1;
    QTest::newRow("piece of a word") << "liv" << 0;
    QTest::newRow("no match") << "polka" << -1;
  }
  void quickSearchSelectsTheFirstMatch() {
    QFETCH(QString, text);
    QFETCH(int, row);
    TMainWindowFixture f;
    f.WriteLanguageSetting(1033);
    WriteCatalog(f.Data("Catalogs/Q"), {Media("1", 1, "Jazz live"), Media("2", 1, "MP3 Rock set"),
                                        Media("3", 1, "rock and mp3")});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Q");
    form.edtSearch->setFocus();
    form.edtSearch->setText(text);
    // With Ctrl, Enter looks through the comments in the media list; Enter alone would ask for the
    // search window.
    QTest::keyClick(form.edtSearch, Qt::Key_Return, Qt::ControlModifier);
    const QModelIndexList rows = form.lvMedias->selectionModel()->selectedRows();
    if (row < 0) {
      QVERIFY(rows.isEmpty());
    } else {
      QCOMPARE(rows.size(), 1);
      QCOMPARE(rows.first().row(), row);
      QCOMPARE(QApplication::focusWidget(), form.lvMedias);
    }
    QVERIFY(f.dialogs_.Messages.empty());  // the search window was not asked for
  }

  // The media list's type column speaks the chosen language.
  void mediaTypesInTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("type");
    QTest::newRow("English") << 1033 << "Hard Disk (HD)";
    QTest::newRow("German") << 1031 << "Festplatte (HD)";
    QTest::newRow("Portuguese") << 1046 << QString::fromUtf8("Disco R\u00edgido (HD)");
  }
  void mediaTypesInTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(QString, type);
    TMainWindowFixture f;
    f.WriteLanguageSetting(language);
    // The catalog stores only the type number 1, so the same file gives a different text in each
    // language.
    WriteCatalog(f.Data("Catalogs/Home"), {Media("Disc", 10, "", 1)});
    TFormMain& form = f.Start();
    f.Select("Catalogs\\Home");
    QCOMPARE(form.MediaList->index(0, 1).data().toString(), type);
  }

  void settingsSurviveARestart() {
    TMainWindowFixture f;
    // Portuguese and not English, so that a start which lost the setting and fell back to English
    // would be noticed.
    f.WriteLanguageSetting(1046);
    WriteCatalog(f.Data("Catalogs/A"), {Media("Disc", 10)});
    WriteCatalog(f.Data("Catalogs/Music/B"), {Media("Disc", 10)});
    f.Start();
    f.Select("Catalogs\\Music\\B");
    f.Stop();
    TFormMain& again = f.Start();
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs\\Music\\B"));
    QCOMPARE(f.languages_->CurrentID(), 1046);
    QVERIFY(f.dialogs_.DialogsShown.count(QStringLiteral("FormLanguage")) == 0);
    // The remembered path is matched exactly, case included.
    again.treeCatalogs->setCurrentItem(f.Item("Catalogs\\A"));
    f.Stop();
    TkxSettings stored;
    stored.LoadSettings(f.Data("Dorv.Ini"));
    QCOMPARE(stored.CatalogPathName, std::string("Catalogs\\A"));
    // The path is written in lower case while the program is stopped, as a stop would write its
    // own path over it. Unlike SelectCatalogByPathName, the start compares the case too, finds no
    // such node and selects the root.
    stored.CatalogPathName = "catalogs\\a";
    stored.SaveSettings(f.Data("Dorv.Ini"));
    f.Start();
    QCOMPARE(f.SelectedPath(), QStringLiteral("Catalogs"));
  }
};

// Makes main() with the QApplication that the windows need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
