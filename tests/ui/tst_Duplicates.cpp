// The duplicates window driven by clicks over catalogs made by the test
// catalog writer, on the offscreen platform. Opening files and message boxes
// go through the scripted dialogs; asking for an absent media is recorded.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <memory>

#include "CatalogWriter.h"
#include "Clicks.h"
#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxLanguageFile.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "windows/common/FormImages.h"
#include "windows/common/kxImagesQt.h"
#include "windows/search/DuplicatesModelQt.h"
#include "windows/search/frmDuplicates.h"

using namespace dorv;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::TempDir;
using dorv::test::TestMedia;

namespace {

// Each test builds a fresh TWorld, which writes two small catalogs into a temporary folder and
// loads them, then opens a TFormDuplicates on the root of all catalogs. The window gets its
// collaborators through the context that TWorld makes, so a test steers it with clicks and reads
// the outcome from the window's model and totals label, from the scripted dialogs and from the
// locator. A world has to be declared before its window, because the window works on objects the
// world owns. The expected groups and sums all follow from the file sizes set in TWorld's
// constructor.
class TAbsentLocator final : public IMediaLocator {
 public:
  // Names in the order they were asked for, so a test can check both which media was wanted and
  // how often.
  QStringList Asked;
  // Reporting the media as not mounted is what pushes the window on to AskForMedia.
  bool IsMounted(TkxMediaBase&, const TkxMedia&, std::string&) override { return false; }
  bool AskForMedia(QWidget*, const TkxMedia& media) override {
    Asked.append(QString::fromStdString(media.Name));
    return false;
  }
};

// Owns everything a window under test refers to. Members are destroyed in reverse order, so the
// program goes before the folder its catalogs lie in.
struct TWorld {
  TempDir dir;
  std::unique_ptr<TkxProgram> program;
  TkxImages images;
  TFormImages formImages;
  TkxMessages messages;
  TkxSettings settings;
  TScriptedDialogs dialogs;
  TAbsentLocator locator;
  TWorld() {
    TestMedia disk{"Disk"};
    // Three sizes far apart, 5 MB, 2048 and 10 bytes, let a test pick its groups through the
    // minimum alone: 1M keeps the movie, 1K adds the notes, 0 adds the tiny files.
    disk.root = {FolderLine("Films"), FileLine("notes.txt", 2048), FileLine("tiny", 10)};
    disk.blocks = {{"Films", {FileLine("movie.mkv", 5 << 20)}}};
    TestMedia backup{"Backup"};
    // A media of its own in the side store: another identity.
    backup.serial = "5e6f-7a8b";
    // The movie has the same size but an upper-case name and another folder, so it pairs with
    // Disk's only if names are matched without regard to case and path.
    backup.root = {FileLine("MOVIE.MKV", 5 << 20), FileLine("notes.txt", 2048),
                   FileLine("tiny", 10)};
    dorv::test::WriteCatalog(dir / "Catalogs/Home", {disk, backup});
    TestMedia stick{"Stick"};
    stick.root = {FileLine("notes.txt", 2048)};
    // The third notes.txt lies in another catalog, one folder deeper, and is found only when the
    // search covers the whole tree from the root.
    dorv::test::WriteCatalog(dir / "Catalogs/Other/Sticks", {stick});
    program = std::make_unique<TkxProgram>(dir.Path(), nullptr, test::PluginsDir());
    // Loading comes after both catalogs are written, since it reads them from disk.
    program->CatalogsRoot().LoadCatalogFromDisk();
  }
  TSearchWindowContext Context() {
    TSearchWindowContext c{*program, images, formImages, messages, settings, dialogs};
    // The locator is handed over as a pointer to this world's own member, so the test can read
    // Asked after the click.
    c.MediaLocator = &locator;
    return c;
  }
};

// "group name media path" of every row, joined by " | ".
QString Rows(TFormDuplicates& w) {
  QStringList rows;
  QAbstractItemModel& m = w.Model();
  for (int r = 0; r < m.rowCount(); ++r) {
    QStringList cells;
    // The order of this list sets the order of the words in the expected strings, whatever order
    // the window shows its columns in.
    for (int c : {TDuplicatesModel::cGroup, TDuplicatesModel::cName, TDuplicatesModel::cMedia,
                  TDuplicatesModel::cPath})
      cells << m.index(r, c).data().toString();
    // A file in the media's root has an empty path, which would leave a blank at the end; trimming
    // gives "2 notes.txt Disk".
    rows << cells.join(QLatin1Char(' ')).trimmed();
  }
  return rows.join(QStringLiteral(" | "));
}

}  // namespace

class TestDuplicates : public QObject {
  Q_OBJECT

 private slots:
  // The totals count groups in the language's singular and plural.
  void totalsSayOneGroupOrMore_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("totals");
    // Only the movie's two copies reach 1M. One of them could go, which makes 5 MB reclaimable.
    QTest::newRow("one") << ""
                         << "1M"
                         << "1 group, 2 files, 5 MB reclaimable";
    // At 1K the three notes.txt join: 2 + 3 = 5 files. They add 2 x 2048 = 4096 bytes to the
    // reclaimable sum, too little to change the shown 5 MB.
    QTest::newRow("two") << ""
                         << "1K"
                         << "2 groups, 5 files, 5 MB reclaimable";
    QTest::newRow("eine") << "German.lng"
                          << "1M"
                          << "1 Gruppe, 2 Dateien, 5 MB freizugeben";
    QTest::newRow("um") << "Portuguese.lng"
                        << "1M"
                        << "1 grupo, 2 arquivos, 5 MB a liberar";
  }
  void totalsSayOneGroupOrMore() {
    QFETCH(QString, language);
    QFETCH(QString, minimum);
    QFETCH(QString, totals);
    TWorld world;
    // An empty language loads nothing, and the messages keep their built-in English texts.
    if (!language.isEmpty()) {
      world.messages.Load(
          ReadLanguageFile(test::SourceLanguagesDir() + "/" + language.toStdString()).Constants);
    }
    TFormDuplicates w(world.Context());
    w.SetNode(world.program->CatalogsRoot());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.edMinSize->setText(minimum);
    QTest::mouseClick(w.BtnFind, Qt::LeftButton);
    QTRY_COMPARE(w.lblTotals->text(), totals);
  }

  // Export offers its file types in the chosen language, their patterns as
  // they are.
  void exportOffersItsTypesInTheLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("types");
    // The expected strings follow Qt's filter syntax: ";;" parts the types and the parentheses
    // hold the patterns, so a translation may change only the words before them.
    QTest::newRow("English") << ""
                             << "CSV files (*.csv);;Tab-separated text (*.tsv *.txt)";
    QTest::newRow("German") << "German.lng"
                            << "CSV-Dateien (*.csv);;Text mit Tabulatoren (*.tsv *.txt)";
    QTest::newRow("Portuguese")
        << "Portuguese.lng"
        << "Arquivos CSV (*.csv);;Texto separado por tabulações (*.tsv *.txt)";
  }
  void exportOffersItsTypesInTheLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, types);
    TWorld world;
    if (!language.isEmpty()) {
      world.messages.Load(
          ReadLanguageFile(test::SourceLanguagesDir() + "/" + language.toStdString()).Constants);
    }
    TFormDuplicates w(world.Context());
    w.SetNode(world.program->CatalogsRoot());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.BtnExport, Qt::LeftButton);  // the picker is cancelled
    // Comparing the whole list also proves that the picker was opened exactly once. No search ran
    // before, so the types do not depend on results.
    QCOMPARE(world.dialogs.SaveFilters, QStringList{types});
  }

  void findsGroupsLargestFirstAndSortsByAnyColumn() {
    TWorld world;
    TFormDuplicates w(world.Context());
    w.SetNode(world.program->CatalogsRoot());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.edMinSize->setText(QStringLiteral("1K"));
    QTest::mouseClick(w.BtnFind, Qt::LeftButton);
    // Group numbers follow the size, 5 MB before 2048 bytes. The rows of the second group come
    // from both catalogs.
    QCOMPARE(Rows(w), QStringLiteral("1 movie.mkv Disk Films\\ | 1 MOVIE.MKV Backup | "
                                     "2 notes.txt Disk | 2 notes.txt Backup | 2 notes.txt Stick"));
    QCOMPARE(w.lblTotals->text(), QStringLiteral("2 groups, 5 files, 5 MB reclaimable"));
    SaveScreenshot(w, QStringLiteral("duplicates_window"));

    // The time joins the rule, and a lower minimum lets the small files in.
    w.cbRule->setCurrentIndex(1);
    // With 0 the two tiny files form a third group: 2 + 3 + 2 = 7 rows, every file of the world. A
    // time that differed within a group would lower that count.
    w.edMinSize->setText(QStringLiteral("0"));
    QTest::mouseClick(w.BtnFind, Qt::LeftButton);
    QCOMPARE(w.Model().rowCount(), 7);

    // A click on the media column's header sorts by media, a second reverses.
    QHeaderView* header = w.lvDuplicates->horizontalHeader();
    // A few pixels in from the section's left edge, because a press right on the border can be
    // taken as the start of a resize.
    const int x = header->sectionViewportPosition(TDuplicatesModel::cMedia) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QCOMPARE(w.Model().index(0, TDuplicatesModel::cMedia).data().toString(),
             QStringLiteral("Backup"));
    // The same point serves again since sorting moves rows, not columns. Descending order brings
    // Stick to the top, the last of Backup, Disk and Stick.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QCOMPARE(w.Model().index(0, TDuplicatesModel::cMedia).data().toString(),
             QStringLiteral("Stick"));
  }

  // "Same content": the files whose content hashes are equal, whatever
  // their names; a file of the same name and size with other bytes is none,
  // and the files without a hash are counted in the totals.
  void sameContentGroupsEqualHashesOnly() {
    TWorld world;
    const std::string home = world.dir / "Catalogs/Home";
    {
      // The inner block lets go of the writing store before the window is opened on the same
      // catalog.
      const auto store = TkxFactsStore::OpenToWrite(home);
      // Keys are media name, a bar and the path with backslashes, as the lookup below builds them.
      // Equal strings give equal hashes: the movies match, while the two notes.txt differ despite
      // the same name and size.
      const std::map<std::string, std::string> content = {{"Disk|Films\\movie.mkv", "film"},
                                                          {"Backup|MOVIE.MKV", "film"},
                                                          {"Disk|notes.txt", "mine"},
                                                          {"Backup|notes.txt", "other"}};
      for (const TkxCataloguedMedia& m : ReadCataloguedMedias(home)) {
        std::vector<TkxHashRow> rows;
        for (const TkxCataloguedFile& f : FilesOutsideArchives(m.Section)) {
          auto it = content.find(m.Record.Name + "|" + f.Path);
          // A file missing from the map gets no row and so stays without a hash, as both tiny
          // files do.
          if (it != content.end())
            rows.push_back({f.Path, f.Size, f.Time, HashOfBytes(it->second)});
        }
        TkxHashStore(*store).Write(m.Record, rows);
      }
    }
    TFormDuplicates w(world.Context());
    w.SetNode(world.program->CatalogsRoot());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The text is checked first, so that index 2 below surely picks the content rule.
    QCOMPARE(w.cbRule->itemText(2), QStringLiteral("Same content"));
    w.cbRule->setCurrentIndex(2);
    w.edMinSize->setText(QStringLiteral("0"));
    QTest::mouseClick(w.BtnFind, Qt::LeftButton);
    QCOMPARE(Rows(w), QStringLiteral("1 movie.mkv Disk Films\\ | 1 MOVIE.MKV Backup"));
    // The three files left out are tiny on Disk, tiny on Backup and the notes.txt on Stick, whose
    // catalog was given no hashes.
    QCOMPARE(w.lblTotals->text(),
             QStringLiteral("1 group, 2 files, 5 MB reclaimable; 3 files without a content hash "
                            "left out"));
  }

  void exploreOpenAndExportFromARow() {
    TWorld world;
    TFormDuplicates w(world.Context());
    w.SetNode(world.program->CatalogsRoot());
    std::string explored;
    // The handler replaces the opening of an explorer and only records its target; it has to be
    // set before the button is clicked.
    w.OnExplore = [&](TkxMedia& media, const std::string& folder, const std::string&) {
      explored = media.Name + ":" + folder;
    };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.BtnFind, Qt::LeftButton);
    test::ClickIndex(*w.lvDuplicates, w.Model().index(0, TDuplicatesModel::cName));
    QTest::mouseClick(w.BtnExplore, Qt::LeftButton);
    QCOMPARE(explored, std::string("Disk:Films\\"));

    // Row 1 is the movie's copy on Backup, so the name asked for tells whether the clicked row was
    // used and not the first one.
    test::ClickIndex(*w.lvDuplicates, w.Model().index(1, TDuplicatesModel::cName));
    QTest::mouseClick(w.BtnOpen, Qt::LeftButton);
    QCOMPARE(world.locator.Asked, QStringList{QStringLiteral("Backup")});
    // The locator refused, so opening has to stop without handing any address to the dialogs.
    QVERIFY(world.dialogs.OpenedUrls.empty());

    const std::string out = world.dir / "dupes.tsv";
    // The answer is queued before the click, because the export asks for its path while the click
    // is handled.
    world.dialogs.Paths.push_back(QString::fromStdString(out));
    QTest::mouseClick(w.BtnExport, Qt::LeftButton);
    const std::string text = test::ReadFile(out);
    QCOMPARE(QString::fromStdString(text.substr(0, text.find('\n'))),
             QStringLiteral("Group\tName\tSize\tIn Media\tPath\tCatalog\tReclaimable"));
    // The export holds plain byte counts where the window shows 5 MB: 5 x 1048576 = 5242880. With
    // two copies the reclaimable amount equals the size of one.
    QVERIFY(text.find("1\tmovie.mkv\t5242880\tDisk\tFilms\\\tHome\t5242880\n") !=
            std::string::npos);
  }

  void aMinimumThatIsNoSizeIsToldAndNothingRuns() {
    TWorld world;
    TFormDuplicates w(world.Context());
    w.SetNode(world.program->CatalogsRoot());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The number is fine but Q is no unit, so the text as a whole has to be refused.
    w.edMinSize->setText(QStringLiteral("12Q"));
    QTest::mouseClick(w.BtnFind, Qt::LeftButton);
    QCOMPARE(world.dialogs.Messages.size(), size_t(1));
    // No search ran earlier in this window, so any row here would come from the refused click.
    QCOMPARE(w.Model().rowCount(), 0);
  }
};

// Provides main with an application object. The class is declared in a source file, so the moc
// output has to be included after it.
QTEST_MAIN(TestDuplicates)
#include "tst_Duplicates.moc"
