// The search window's "Advanced" page, driven by clicks and keys over the
// criteria catalog: sizes, dates and kinds alone or with words, a pattern
// instead of words, the filter tree's sentences, and bad input told to the
// user without touching the search.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "CriteriaCatalog.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "windows/common/FormImages.h"
#include "windows/common/kxImagesQt.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/search/frmMatches.h"

using namespace dorv;
using dorv::test::TEntry;

namespace {

// Runs searches through the window's own widgets and compares the names it lists with names picked
// from the catalog's entries by a predicate, so the engine and the test must agree on the hits.
// Each test builds its own TWorld, acts on the window, lets WaitIdle pass and then reads the rows,
// the filter tree and the messages. The names are compared as ordered lists, so hits must also
// come in the order of the entries. M is 1048576 bytes, the value that "1M" typed in the size box
// has to mean.
constexpr int64_t M = 1024 * 1024;

struct TWorld {
  test::TCriteriaCatalog catalog;
  std::unique_ptr<TkxProgram> program;
  TkxImages images;
  TFormImages formImages;
  TkxMessages messages;
  TkxSettings settings;
  TScriptedDialogs dialogs;
  // Declared last and so destroyed first, while the program, settings and dialogs it was given
  // still exist.
  std::unique_ptr<TFormMatches> window;

  TWorld() {
    program = std::make_unique<TkxProgram>(catalog.dir.Path(), nullptr, test::PluginsDir());
    // The tree must be loaded before the lookup below, whose result is dereferenced without a
    // check.
    program->CatalogsRoot().LoadCatalogFromDisk();
    window = std::make_unique<TFormMatches>(
        TSearchWindowContext{*program, images, formImages, messages, settings, dialogs});
    window->SetSearch(*program->CatalogsRoot().FindByPathName("Catalogs\\Test"), QString());
    window->show();
  }
  TFormMatches& w() { return *window; }
  // Runs the event loop until both the search and the sort are over, as either one can still
  // change the rows. After 10 seconds it gives up and returns false, which the callers turn into a
  // failure.
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return !w().Searching() && !w().Sorting(); }, 10000);
  }
  // The click goes to the tab bar, not to the tab widget, because tabRect is in the bar's
  // coordinates.
  void ClickTab(int index) {
    QTabBar* bar = w().PageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  QStringList Names() {
    QStringList names;
    for (int r = 0; r < w().Model().rowCount(); ++r) names.append(w().Model().DisplayText(r, 0));
    return names;
  }
  // Keeps the catalog's entry order, so no sorting hides a difference in the order of the hits.
  QStringList Expected(const std::function<bool(const TEntry&)>& keep) {
    QStringList names;
    for (const TEntry& e : catalog.entries) {
      if (keep(e)) names.append(QString::fromUtf8(e.name.data(), int(e.name.size())));
    }
    return names;
  }
};

}  // namespace

class TestSearchAdvanced : public QObject {
  Q_OBJECT

 private slots:
  void limitsByClicksAndKeys();
  void patternInsteadOfWords();
  void badInputLeavesTheSearchAlone();
};

void TestSearchAdvanced::limitsByClicksAndKeys() {
  TWorld world;
  TFormMatches& w = world.w();
  // With no text and no limit set there is nothing to search for.
  QVERIFY(!w.BtnSearch->isEnabled());
  world.ClickTab(1);
  QCOMPARE(w.PageControl1->currentWidget(), w.TabAdvanced);
  QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("Advanced"));

  // A size alone makes a search; Enter in the size box runs it.
  world.Click(w.edMinSize);
  QTest::keyClicks(w.edMinSize, QStringLiteral("1M"));
  QVERIFY(w.BtnSearch->isEnabled());
  w.cbKind->setFocus();
  QTest::keyClick(w.cbKind, Qt::Key_Down);  // "Pictures"
  QCOMPARE(w.cbKind->currentIndex(), 1);
  // The key is sent to the size box itself, so it doesn't matter that the combo box was focused
  // last.
  QTest::keyClick(w.edMinSize, Qt::Key_Return);
  QVERIFY(world.WaitIdle());
  QCOMPARE(world.Names(),
           world.Expected([](const TEntry& e) { return test::Image(e) && e.bytes >= M; }));
  // The sentence quotes the size as it was typed, not as a byte count.
  QCOMPARE(w.tvFilters->topLevelItem(0)->text(0),
           QStringLiteral("All Dir And Files That Size At Least \"1M\" And Kind Is \"Pictures\""));

  // The dates narrow the list by Alt+Enter in the search box, with the words.
  world.Click(w.chkFromDate);
  QVERIFY(w.dtFromDate->isEnabled());
  w.dtFromDate->setDate(QDate(2020, 6, 1));
  // The first list already holds the size and kind. Left in place, they would be added again by
  // the narrowing search, and the list would have more than the two children checked below.
  w.edMinSize->clear();
  w.cbKind->setCurrentIndex(0);
  world.ClickTab(0);
  world.Click(w.edSearch);
  QTest::keyClicks(w.edSearch, QStringLiteral("img"));
  QTest::keyClick(w.edSearch, Qt::Key_Return, Qt::AltModifier);
  QVERIFY(world.WaitIdle());
  // The first two conditions come from the list being narrowed, the last two from the new
  // criteria. All four must hold although the size and kind boxes are now empty.
  QCOMPARE(world.Names(), world.Expected([](const TEntry& e) {
    // Days are compared as numbers written year, month, day, so 20200601 is 1 June 2020 and that
    // day itself is kept.
    return test::Image(e) && e.bytes >= M && test::Upper(e.name, "IMG") && e.day >= 20200601;
  }));
  QTreeWidgetItem* list = w.tvFilters->topLevelItem(0);
  QCOMPARE(list->childCount(), 2);
  QCOMPARE(list->child(0)->text(0), QStringLiteral("And Contains \"IMG\" in Field Name"));
  QCOMPARE(list->child(1)->text(0), QStringLiteral("And Modified From \"2020-06-01\""));
}

void TestSearchAdvanced::patternInsteadOfWords() {
  TWorld world;
  TFormMatches& w = world.w();
  world.ClickTab(1);
  world.Click(w.chkRegex);
  QVERIFY(w.chkRegex->isChecked());
  QVERIFY(!w.BtnSearch->isEnabled());  // a pattern needs its text
  world.ClickTab(0);
  world.Click(w.edSearch);
  // The typed text is ^img_\d+\.jpe?g$, which fits names such as img_12.jpg and img_12.jpeg but
  // not img_.jpg, as at least one digit is needed.
  QTest::keyClicks(w.edSearch, QStringLiteral("^img_\\d+\\.jpe?g$"));
  QVERIFY(w.BtnSearch->isEnabled());
  QTest::keyClick(w.edSearch, Qt::Key_Return);
  QVERIFY(world.WaitIdle());
  QCOMPARE(world.Names(), world.Expected([](const TEntry& e) {
    return test::Matches(e.name, "^img_\\d+\\.jpe?g$");
  }));
  // A pattern stays in the case it was typed, while plain words are shown in capitals.
  QCOMPARE(w.tvFilters->topLevelItem(0)->text(0),
           QStringLiteral("All Dir And Files That Matches Pattern \"^img_\\d+\\.jpe?g$\" in Field "
                          "Name"));
  // On the path, with Don't: Ctrl+Enter adds a list.
  world.Click(w.rbPath);
  world.Click(w.chkDont);
  // After C++ escaping the pattern is ^disc 1:\\$, which fits the path "Disc 1:\" alone: the root
  // of that media and none of its folders.
  w.edSearch->setText(QStringLiteral("^disc 1:\\\\$"));
  QTest::keyClick(w.edSearch, Qt::Key_Return, Qt::ControlModifier);
  QVERIFY(world.WaitIdle());
  // Two lists add up: an entry is a hit if it fits the first pattern or lies anywhere but in the
  // root of "Disc 1".
  QCOMPARE(world.Names(), world.Expected([](const TEntry& e) {
    return test::Matches(e.name, "^img_\\d+\\.jpe?g$") || e.Path() != "Disc 1:\\";
  }));
  QCOMPARE(w.tvFilters->topLevelItem(1)->text(0),
           QStringLiteral("All Dir And Files That NOT (Matches Pattern \"^disc 1:\\\\$\" in Field "
                          "Path)"));
}

void TestSearchAdvanced::badInputLeavesTheSearchAlone() {
  TWorld world;
  TFormMatches& w = world.w();
  world.Click(w.edSearch);
  QTest::keyClicks(w.edSearch, QStringLiteral("song"));
  QTest::keyClick(w.edSearch, Qt::Key_Return);
  QVERIFY(world.WaitIdle());
  // These two hits are what each bad input below must leave in place.
  QCOMPARE(w.Model().rowCount(), 2);

  struct Case {
    const char* minSize;
    bool regex;
    const char* text;
    const char* message;
    // The page that must be in front after the message: the one with the box to correct.
    QWidget* page;
  } cases[] = {
      {"ten", false, "song", "Bytes, or with K, M or G (1024s): 64K, 700M, 4G", w.TabAdvanced},
      {"", true, "a(", "Invalid pattern \"a(\" at 2: missing closing parenthesis", w.TabSearch},
  };
  for (const Case& c : cases) {
    world.dialogs.Messages.clear();
    // Each case sets all three inputs, so the second doesn't inherit "ten" from the first.
    w.edMinSize->setText(QString::fromLatin1(c.minSize));
    w.chkRegex->setChecked(c.regex);
    w.edSearch->setText(QString::fromLatin1(c.text));
    // Starting on the search page makes the first case prove that the window turns to the Advanced
    // page by itself.
    w.PageControl1->setCurrentWidget(w.TabSearch);
    QTest::keyClick(w.edSearch, Qt::Key_Return);  // a new search would clear the criteria
    QVERIFY(world.WaitIdle());
    QCOMPARE(int(world.dialogs.Messages.size()), 1);
    QCOMPARE(world.dialogs.Messages[0].Text, QString::fromLatin1(c.message));
    QCOMPARE(w.PageControl1->currentWidget(), c.page);
    QCOMPARE(w.tvFilters->topLevelItemCount(), 1);
    QCOMPARE(int(w.Criteria().size()), 1);
    QCOMPARE(w.Model().rowCount(), 2);
  }
}

QTEST_MAIN(TestSearchAdvanced)
#include "tst_SearchAdvanced.moc"
