// The collections in the main window's tree: made with the engine, shown
// below the catalogs, and opened in the search window as its hits, an entry
// gone from the catalogs shown as gone.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include "CatalogWriter.h"
#include "Clicks.h"
#include "MainWindowFixture.h"
#include "engine/collections/kxCollections.h"
#include "windows/common/kxImagesQt.h"
#include "windows/forms/CatalogTreeQt.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/search/SearchWindowContext.h"
#include "windows/search/frmMatches.h"

using namespace dorv;
using namespace dorv::test;

namespace {

// Puts two small catalogs and two collections on disk, starts the main window on them and follows
// a collection from the tree into the search window. TWorld prepares the data, starts the form and
// sets its OpenCollection hook, which passes the collection to TFormMatches. A test queues a
// script in the fixture's dialogs first and then clicks in the tree; the script runs on the search
// window and copies what it shows into the test's variables. Those are compared after the window
// has closed.
struct TWorld {
  TMainWindowFixture f;
  TkxImages images;
  // Declared last so that it is destroyed first: the context is built from parts of f and images.
  std::unique_ptr<TSearchWindowContext> search;

  // The catalogs, the collections and the language setting are all written before Start, so that
  // the window comes up with them.
  explicit TWorld(int language = 1033) {
    TestMedia card{"Card"};
    card.root = {FolderLine("Photos"), FileLine("card.txt", 1)};
    card.blocks = {{"Photos", {FileLine("a.jpg", 3000), FileLine("b.jpg", 4000)}}};
    WriteCatalog(f.Data("Catalogs/Home"), {card});
    TestMedia old{"Old"};
    old.root = {FileLine("old.txt", 5)};
    WriteCatalog(f.Data("Catalogs/Work"), {old});
    ChangeCollections(f.DataDir(), [](std::vector<TkxCollection>& cs) {
      // Two of the four entries exist, a.jpg and old.txt. The others are gone in different ways:
      // Home has no media "Deleted disc" at all, while Work does have "Old" but no removed.txt on
      // it.
      cs.push_back({"Trip",
                    false,
                    {{"Catalogs\\Home", "Card", "Photos\\a.jpg"},
                     {"Catalogs\\Home", "Deleted disc", "x.txt"},
                     {"Catalogs\\Work", "Old", "old.txt"},
                     {"Catalogs\\Work", "Old", "removed.txt"}},
                    {}});
      // A saved search: it lists no entries of its own, just where to look and the text to look
      // for. In Home "jpg" finds a.jpg and b.jpg but not card.txt.
      cs.push_back({"Pictures", true, {}, {"Home", "jpg"}});
      return true;
    });
    f.WriteLanguageSetting(language);
    TFormMain& form = f.Start();
    search = std::make_unique<TSearchWindowContext>(
        TSearchWindowContext{*f.program_, images, f.images_, f.messages_, f.settings_, f.dialogs_});
    // The hook keeps this and a reference to the form, so a TWorld must stay where it was built
    // and not be copied or moved.
    form.OpenCollection = [this, &form](const TkxCollection& c) {
      TFormMatches::OpenCollection(*search, c, &form);
    };
  }

  QTreeWidget& Tree() { return *f.Form().findChild<QTreeWidget*>(QStringLiteral("treeCatalogs")); }
  // The collections are the second top-level item, below the catalogs. Without such an item Qt
  // returns null, which Collection allows for.
  QTreeWidgetItem* CollectionsRoot() { return Tree().topLevelItem(1); }
  QTreeWidgetItem* Collection(const QString& name) {
    QTreeWidgetItem* root = CollectionsRoot();
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i)->text(0) == name) return root->child(i);
    return nullptr;
  }
};

// Name|size|media|path|catalog of every row, as shown.
QStringList Rows(TFormMatches& m) {
  QStringList rows;
  TSearchResultsModel& model = m.Model();
  for (int r = 0; r < model.rowCount(); ++r) {
    QStringList cells;
    // The order here is the one the expected rows rely on. A file in the root of its media has an
    // empty path, so old.txt gives a row ending in "|Old||Work".
    for (int c : {int(TSearchResultsModel::cName), int(TSearchResultsModel::cSize),
                  int(TSearchResultsModel::cMedia), int(TSearchResultsModel::cPath),
                  int(TSearchResultsModel::cCatalog)})
      cells << model.index(r, c).data().toString();
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

// Gives the first row whose first column is exactly this name, or -1 when there is none.
int RowNamed(TFormMatches& m, const QString& name) {
  for (int r = 0; r < m.Model().rowCount(); ++r)
    if (m.Model().index(r, 0).data().toString() == name) return r;
  return -1;
}

}  // namespace

class TestCollections : public QObject {
  Q_OBJECT

 private slots:
  void theTreeListsTheCollectionsInTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("caption");
    QTest::newRow("English") << 1033 << "Collections";
    QTest::newRow("German") << 1031 << "Sammlungen";
    QTest::newRow("Portuguese") << 1046 << QString::fromUtf8("Coleções");
  }
  void theTreeListsTheCollectionsInTheLanguage() {
    QFETCH(int, language);
    QFETCH(QString, caption);
    TWorld w(language);
    QTreeWidgetItem* root = w.CollectionsRoot();
    QVERIFY(root != nullptr);
    QCOMPARE(root->text(0), caption);
    // Both kinds of collection are listed, in the order they were added, and their own names stay
    // the same in each language.
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("Trip"));
    QCOMPARE(root->child(1)->text(0), QStringLiteral("Pictures"));
    // Selecting one is selecting no catalog: the media list empties, nothing fails.
    ClickItem(w.Tree(), root->child(0));
    QCOMPARE(w.Tree().currentItem(), root->child(0));
    QVERIFY(w.f.dialogs_.Messages.empty());
  }

  void aCollectionOpensItsEntriesAsHits_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("double click") << false;
    QTest::newRow("Enter") << true;
  }
  // Opens "Trip" by mouse or by key and expects all four entries as rows, the missing ones marked.
  // It then explores one entry that exists and one that is gone.
  void aCollectionOpensItsEntriesAsHits() {
    QFETCH(bool, byKey);
    TWorld w;
    QTreeWidgetItem* trip = w.Collection(QStringLiteral("Trip"));
    QVERIFY(trip != nullptr);
    QStringList shown;
    QString explored;
    int goneExplored = 0;
    w.f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& m = static_cast<TFormMatches&>(d);
      // Watches the model for as long as the script runs and reports broken model rules as test
      // failures.
      QAbstractItemModelTester tester(&m.Model());
      // Takes the place of the real exploring and just records the media, folder and name it was
      // called with.
      m.OnExplore = [&](TkxMedia& media, const std::string& folder, const std::string& name) {
        explored = QString::fromStdString(media.Name + '|' + folder + '|' + name);
      };
      m.show();
      if (!QTest::qWaitForWindowExposed(&m)) return 0;
      shown = Rows(m);
      ClickIndex(*m.lvMatches, m.Model().index(RowNamed(m, QStringLiteral("a.jpg")), 0));
      m.ExploreSelected();
      // Exploring x.txt would overwrite explored, so a difference from this copy shows that the
      // gone entry was opened after all.
      const QString before = explored;
      ClickIndex(*m.lvMatches, m.Model().index(RowNamed(m, QStringLiteral("x.txt")), 0));
      m.ExploreSelected();  // a gone entry opens nothing
      goneExplored = explored == before ? 0 : 1;
      return 0;
    });
    // Makes "Trip" the current item, which is the one Enter acts on.
    ClickItem(w.Tree(), trip);
    if (byKey) {
      QTest::keyClick(w.Tree().viewport(), Qt::Key_Return);
    } else {
      // The rectangle is in the viewport's coordinates, so the click has to go to the viewport and
      // not to the tree itself.
      const QRect rect = w.Tree().visualItemRect(trip);
      QTest::mouseDClick(w.Tree().viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The script is taken from the queue when the search window opens; one still waiting would
    // mean that nothing opened.
    QVERIFY(w.f.dialogs_.DialogScripts.empty());
    QCOMPARE(shown.size(), 4);
    // Each row starts with the name, so the pattern is anchored there and closed with the
    // separator.
    const QStringList found =
        shown.filter(QRegularExpression(QStringLiteral("^(a.jpg|old.txt)\\|")));
    QCOMPARE(found.size(), 2);
    for (const QString& row : found)
      QVERIFY2(!row.contains(QStringLiteral("<GONE>")), qPrintable(row));
    QVERIFY2(found.filter(QStringLiteral("|Card|Photos\\|Home")).size() == 1,
             qPrintable(shown.join('\n')));
    QVERIFY2(found.filter(QStringLiteral("|Old||Work")).size() == 1, qPrintable(shown.join('\n')));
    QVERIFY2(shown.contains(QStringLiteral("x.txt|<GONE>|Deleted disc||Home")),
             qPrintable(shown.join('\n')));
    QVERIFY2(shown.contains(QStringLiteral("removed.txt|<GONE>|Old||Work")),
             qPrintable(shown.join('\n')));
    // With the two found above this accounts for all four rows.
    QCOMPARE(shown.filter(QStringLiteral("<GONE>")).size(), 2);
    QCOMPARE(explored, QStringLiteral("Card|Photos\\|a.jpg"));
    QCOMPARE(goneExplored, 0);
  }

  void aSavedSearchRunsWhenOpened() {
    TWorld w;
    QTreeWidgetItem* pictures = w.Collection(QStringLiteral("Pictures"));
    QVERIFY(pictures != nullptr);
    QString text;
    QStringList names;
    w.f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      auto& m = static_cast<TFormMatches&>(d);
      m.show();
      if (!QTest::qWaitForWindowExposed(&m)) return 0;
      text = m.edSearch->text();
      // Hits arrive while the search is running, so both conditions are needed: two rows alone
      // could still become three. If the wait runs out, names stays empty and the last comparison
      // fails.
      if (!QTest::qWaitFor([&] { return m.Model().rowCount() == 2 && !m.Searching(); })) return 0;
      for (int r = 0; r < m.Model().rowCount(); ++r) names << m.Model().NameAt(r).c_str();
      return 0;
    });
    const QRect rect = w.Tree().visualItemRect(pictures);
    QTest::mouseClick(w.Tree().viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(w.Tree().viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(text, QStringLiteral("jpg"));
    // Sorted because the order in which the hits arrive is not what is tested.
    names.sort();
    QCOMPARE(names, (QStringList{"a.jpg", "b.jpg"}));
  }
};

QTEST_MAIN(TestCollections)
#include "tst_Collections.moc"
