// The main window's search box answering from the name indexes while the
// user types: keys into the box, the answers in place of the media list, a
// double click on a hit's row opening the explorer there.
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include "CatalogWriter.h"
#include "Clicks.h"
#include "MainWindowFixture.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/search/kxNameIndex.h"
#include "engine/search/kxNameIndexWriter.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/explorer/FolderListModelQt.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/search/InstantSearchPanel.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/search/SearchWindowContext.h"

using namespace dorv;
using namespace dorv::test;

namespace {

// Two catalogs with an index, one without: "holiday" is in all three.
struct TWorld {
  TMainWindowFixture f;
  TkxImages images;
  TInstantSearchPanel* panel = nullptr;
  int answers = 0;
  int hits = -1;

  TWorld() {
    TestMedia disc{"Disc 1"};
    disc.root = {FolderLine("Holiday 2023"), FileLine("notes.txt", 20)};
    disc.blocks = {
        {"Holiday 2023",
         {FileLine("beach.jpg", 3000), FileLine("holiday.mp4", 9000), FileLine("trip.zip", 500)}},
        {"Holiday 2023\\trip.zip", {FileLine("harbour.jpg", 40), FileLine("seaview.jpg", 40)}}};
    WriteCatalog(f.Data("Catalogs/Work"), {disc});
    TestMedia stick{"Stick"};
    stick.root = {FileLine("Holiday plan.odt", 50), FileLine("budget.ods", 60)};
    stick.record.Comments = "blue usb stick";
    TestMedia card{"Card"};
    card.root = {FileLine("card.txt", 1)};
    card.record.Comments = "sd card";
    WriteCatalog(f.Data("Catalogs/Home"), {card, stick});
    TestMedia old{"Old"};
    old.root = {FileLine("holiday old.txt", 5)};
    WriteCatalog(f.Data("Catalogs/Unindexed"), {old});
    RebuildNameIndex(f.Data("Catalogs/Work"));
    RebuildNameIndex(f.Data("Catalogs/Home"));
    f.WriteLanguageSetting(1033);
    TFormMain& form = f.Start();
    TSearchWindowContext context{*f.program_, images,      f.images_,
                                 f.messages_, f.settings_, f.dialogs_};
    context.Languages = f.languages_.get();
    panel = TInstantSearchPanel::Install(form, context, f.program_->CatalogsRoot());
    panel->OnAnswered = [this](int n) {
      ++answers;
      hits = n;
    };
  }

  QLineEdit& Box() { return *f.Form().findChild<QLineEdit*>(QStringLiteral("edtSearch")); }
  QStackedWidget& Stack() {
    return *f.Form().findChild<QStackedWidget*>(QStringLiteral("stackMedias"));
  }
  // Types text at the end of the box and waits for the answer to it.
  bool Type(const QString& text) {
    QTest::keyClicks(&Box(), text);
    return QTest::qWaitFor([&] { return panel->AnsweredText() == Box().text(); }, 5000);
  }
  QStringList Names() {
    QStringList names;
    for (int r = 0; r < panel->Model()->rowCount(); ++r)
      names << QString::fromStdString(panel->Model()->NameAt(r));
    return names;
  }
};

}  // namespace

class TestInstantSearch : public QObject {
  Q_OBJECT

 private slots:
  void init() { SetNameIndexesEnabled(true); }
  void cleanup() { SetNameIndexesEnabled(true); }

  void typingAnswersFromTheIndexesInPlaceOfTheMediaList() {
    TWorld w;
    QAbstractItemModelTester tester(w.panel->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.Box().setFocus();
    QVERIFY(w.Type(QStringLiteral("ho")));
    QCOMPARE(w.Stack().currentWidget(), static_cast<QWidget*>(w.panel));
    QVERIFY2(w.panel->StatusText().contains(QStringLiteral("three letters")),
             qPrintable(w.panel->StatusText()));
    QCOMPARE(w.hits, 0);

    QVERIFY(w.Type(QStringLiteral("liday")));
    QStringList names = w.Names();
    names.sort();
    // The unindexed catalog's file is left to the search window, and said so.
    QCOMPARE(names, (QStringList{QStringLiteral("Holiday 2023"), QStringLiteral("Holiday plan.odt"),
                                 QStringLiteral("holiday.mp4")}));
    QVERIFY2(w.panel->StatusText().contains(QStringLiteral("3 found")),
             qPrintable(w.panel->StatusText()));
    QVERIFY2(w.panel->StatusText().contains(QStringLiteral("1 catalogs without a name index")),
             qPrintable(w.panel->StatusText()));

    // Narrowing as the user types on; then Escape empties the box and the
    // media list is back.
    QVERIFY(w.Type(QStringLiteral(" mp4")));
    QCOMPARE(w.Names(), QStringList{QStringLiteral("holiday.mp4")});
    QTest::keyClick(&w.Box(), Qt::Key_Escape);
    QVERIFY(w.Box().text().isEmpty());
    QCOMPARE(w.Stack().currentIndex(), 0);
  }

  // The answers, the footer and Enter's search window all take the catalogs
  // of the node selected in the tree, whichever was selected first.
  void theAnswersAndEnterSearchTheSelectedNode_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("scope");
    QTest::newRow("all catalogs") << "Catalogs"
                                  << QStringList{"Holiday 2023", "Holiday plan.odt", "holiday.mp4"}
                                  << "in Catalogs";
    QTest::newRow("one catalog") << "Catalogs\\Home" << QStringList{"Holiday plan.odt"}
                                 << "in Home";
    QTest::newRow("another") << "Catalogs\\Work" << QStringList{"Holiday 2023", "holiday.mp4"}
                             << "in Work";
  }
  void theAnswersAndEnterSearchTheSelectedNode() {
    QFETCH(QString, node);
    QFETCH(QStringList, names);
    QFETCH(QString, scope);
    TWorld w;
    QString searched;
    w.f.Form().OpenSearch = [&](TkxCatalog& n, const QString& text) {
      searched = FromCatalogText(n.GetPathName()) + QLatin1Char('|') + text;
    };
    // Typed with another node selected: the answers follow the selection.
    w.f.Select(node == QStringLiteral("Catalogs\\Home") ? "Catalogs\\Work" : "Catalogs\\Home");
    w.Box().setFocus();
    QVERIFY(w.Type(QStringLiteral("holiday")));
    w.f.Select(node.toStdString());
    QTRY_VERIFY(w.panel->StatusText().contains(scope));
    QStringList shown = w.Names();
    shown.sort();
    QCOMPARE(shown, names);
    w.Box().setFocus();
    QTest::keyClick(&w.Box(), Qt::Key_Return);
    QCOMPARE(searched, node + QStringLiteral("|holiday"));
  }

  // Ctrl+Enter finds the media by its comments and shows it selected in the
  // media list, in place of the answers.
  void ctrlEnterShowsTheMediaItFinds() {
    TWorld w;
    w.f.Select("Catalogs\\Home");
    w.Box().setFocus();
    QVERIFY(w.Type(QStringLiteral("usb")));  // no file is named so
    QCOMPARE(w.Stack().currentWidget(), static_cast<QWidget*>(w.panel));
    QCOMPARE(w.hits, 0);
    QTest::keyClick(&w.Box(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w.Stack().currentIndex(), 0);
    QTRY_VERIFY(w.f.Form().lvMedias->hasFocus());
    const QModelIndexList rows = w.f.Form().lvMedias->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].data().toString(), QStringLiteral("Stick"));
  }

  void downEnterAndDoubleClickExploreTheHit() {
    TWorld w;
    w.Box().setFocus();
    QVERIFY(w.Type(QStringLiteral("beach")));
    QCOMPARE(w.Names(), QStringList{QStringLiteral("beach.jpg")});
    QTest::keyClick(&w.Box(), Qt::Key_Down);
    QTRY_VERIFY(w.panel->ResultsView()->hasFocus());
    QCOMPARE(w.panel->ResultsView()->currentIndex().row(), 0);
    // Escape in the list goes back to the box, text kept.
    QTest::keyClick(w.panel->ResultsView(), Qt::Key_Escape);
    QTRY_VERIFY(w.Box().hasFocus());
    QCOMPARE(w.Box().text(), QStringLiteral("beach"));

    // The explorer is a modal window: the script sees it at its showing.
    QString explored;
    w.f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      if (auto* viewer = qobject_cast<TFormMediaViewer*>(&d)) {
        viewer->show();
        if (QTest::qWaitForWindowExposed(viewer))
          explored = viewer->windowTitle() + QLatin1Char('|') +
                     QString::fromStdString(viewer->CurrentPath());
      }
      return 0;
    });
    QTableView& view = *w.panel->ResultsView();
    const QRect rect = view.visualRect(w.panel->Model()->index(0, 0));
    // A double click, as a mouse makes it: press, release, then the second
    // press that the system reports as a double click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTRY_VERIFY2(!explored.isEmpty(),
                 qPrintable(w.f.dialogs_.DialogsShown.join(QLatin1Char(' ')) +
                            (w.f.dialogs_.Messages.empty() ? QString()
                                                           : w.f.dialogs_.Messages.back().Text)));
    QVERIFY2(explored.contains(QStringLiteral("Disc 1")) &&
                 explored.contains(QStringLiteral("Holiday 2023")),
             qPrintable(explored));
  }

  // Enter on a hit opens the explorer at the hit's folder with the hit
  // selected: a file inside an archive is selected inside it.
  void enterSelectsTheHitInTheExplorer_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("selected");
    QTest::newRow("a file") << "beach"
                            << "Holiday 2023"
                            << "beach.jpg";
    QTest::newRow("in an archive") << "seaview"
                                   << "Holiday 2023\\trip.zip"
                                   << "seaview.jpg";
  }
  void enterSelectsTheHitInTheExplorer() {
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, selected);
    TWorld w;
    w.Box().setFocus();
    QVERIFY(w.Type(typed));
    QCOMPARE(w.Names(), QStringList{selected});
    QString explored;
    w.f.dialogs_.DialogScripts.push_back([&](QDialog& d) {
      if (auto* viewer = qobject_cast<TFormMediaViewer*>(&d)) {
        viewer->show();
        if (QTest::qWaitForWindowExposed(viewer)) {
          const std::vector<int> rows = viewer->SelectedRows();
          explored = QString::fromStdString(viewer->CurrentPath()) + QLatin1Char('|') +
                     (rows.empty() ? QString()
                                   : QString::fromStdString(viewer->ListModel().Caption(rows[0])));
        }
      }
      return 0;
    });
    QTest::keyClick(&w.Box(), Qt::Key_Down);
    QTRY_VERIFY(w.panel->ResultsView()->hasFocus());
    QTest::keyClick(w.panel->ResultsView(), Qt::Key_Return);
    QTRY_COMPARE(explored, folder + QLatin1Char('|') + selected);
  }

  void toolsMenuSwitchesIndexesOffAndOnAgain() {
    TWorld w;
    TFormMain& form = w.f.Form();
    const std::string ini = w.f.Data("Dorv.Ini");
    const auto clickTools = [&] {
      QMenuBar* bar = form.menuBar();
      QTest::mouseClick(bar, Qt::LeftButton, {},
                        bar->actionGeometry(form.mnuTools->menuAction()).center());
      QTRY_VERIFY(form.mnuTools->isVisible());
      QTest::mouseClick(form.mnuTools, Qt::LeftButton, {},
                        form.mnuTools->actionGeometry(form.acNameIndexes).center());
      QTRY_VERIFY(!form.mnuTools->isVisible());
    };
    QVERIFY(form.acNameIndexes->isChecked());
    clickTools();
    QVERIFY(!form.acNameIndexes->isChecked());
    QVERIFY(!NameIndexesEnabled());
    QVERIFY2(ReadFile(ini).find("NameIndex=0") != std::string::npos, ReadFile(ini).c_str());
    w.Box().setFocus();
    QTest::keyClicks(&w.Box(), QStringLiteral("holiday"));
    QCOMPARE(w.Stack().currentIndex(), 0);
    // On again: the catalog that had none gets its index in the background.
    w.Box().clear();
    clickTools();
    QVERIFY(form.acNameIndexes->isChecked());
    QVERIFY2(ReadFile(ini).find("NameIndex=1") != std::string::npos, ReadFile(ini).c_str());
    WaitForBackgroundRebuilds();
    QCOMPARE(NameIndexState(w.f.Data("Catalogs/Unindexed")), TIndexState::Ready);
    QVERIFY(w.Type(QStringLiteral("holiday")));
    QCOMPARE(w.Names().size(), 4);
  }

  void switchedOffTheListStays() {
    TWorld w;
    SetNameIndexesEnabled(false);
    w.Box().setFocus();
    QTest::keyClicks(&w.Box(), QStringLiteral("holiday"));
    // Each key decides at once whether the panel is asked; switched off it is
    // asked nothing, so no answer can come later either.
    QCOMPARE(w.Stack().currentIndex(), 0);
    QCOMPARE(w.answers, 0);
    QVERIFY(w.panel->AnsweredText().isEmpty());
  }
};

QTEST_MAIN(TestInstantSearch)
#include "tst_InstantSearch.moc"
