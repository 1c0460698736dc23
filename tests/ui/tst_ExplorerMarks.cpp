// The user's marks in the media explorer: tags and a rating given from the
// list's context menu, a note with F2, each written to the catalog's side
// store (made by the first mark) and shown in the name's tooltip; driven by
// clicks on the drawn rows and menu items.
#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "Clicks.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "windows/common/FormImages.h"
#include "windows/common/kxImagesQt.h"
#include "windows/explorer/FolderListModelQt.h"
#include "windows/explorer/frmMarkText.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/forms/frmMediaProperties.h"

using namespace dorv;
namespace fs = std::filesystem;

class TestExplorerMarks : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TkxImages> images_;
  std::unique_ptr<TFormImages> formImages_;
  TkxSettings settings_;
  TScriptedDialogs dialogs_;
  std::unique_ptr<TFormMediaViewer> viewer_;
  std::string base_;

  TFormMediaViewer& Open() {
    TMediaExplorerContext context{*program_, *images_, *formImages_,
                                  settings_, dialogs_, &program_->Plugins()};
    viewer_ = std::make_unique<TFormMediaViewer>(context);
    TkxCatalog* catalog = program_->CatalogsRoot().FindByName("Home");
    viewer_->PrepareMedia(*catalog->GetMedia(0), {});
    viewer_->resize(900, 600);
    viewer_->show();
    if (!QTest::qWaitForWindowExposed(viewer_.get())) qWarning("explorer not exposed");
    return *viewer_;
  }
  int RowOf(const char* name) {
    TFolderListModel& model = viewer_->ListModel();
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.Caption(r) == name) return r;
    return -1;
  }
  QModelIndex IndexOf(const char* name) {
    return viewer_->ListView()->model()->index(RowOf(name), 0);
  }
  // Right-clicks the row and clicks the context menu's item.
  void ClickMenuItem(const char* row, QAction* item) {
    QAbstractItemView* view = viewer_->ListView();
    test::ClickIndex(*view, IndexOf(row));
    const QPoint at = view->visualRect(IndexOf(row)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QTRY_VERIFY(viewer_->PopupMenu1->isVisible());
    QTest::mouseClick(viewer_->PopupMenu1, Qt::LeftButton, {},
                      viewer_->PopupMenu1->actionGeometry(item).center());
  }
  TkxMarks Marks(const std::string& path) {
    const MediaRecord r = ReadMediaTable(TkxCatalogFiles::Of(base_).Dat).at(0);
    return MarksOf(base_, r, path);
  }
  // A script for the marks' text box: what it was shown, then types text.
  std::function<int(QDialog&)> Type(QString* shown, const QString& text) {
    return [=](QDialog& d) {
      auto& box = static_cast<TFormMarkText&>(d);
      *shown = box.edtText->text();
      box.edtText->setText(text);
      return int(QDialog::Accepted);
    };
  }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<test::TempDir>();
    const std::string media = dir_->Path() + "/media";
    fs::create_directories(media + "/Rome");
    test::WriteFile(media + "/a.txt", "a");
    test::WriteFile(media + "/Rome/b.jpg", "b");
    program_ = std::make_unique<TkxProgram>(dir_->Path() + "/data", nullptr, test::PluginsDir());
    base_ = program_->CatalogsDir() + "/Home";
    TkxPlugins plugins;
    TkxCatalogBase catalogBase(plugins);
    TkxMediaBase mediaBase;
    catalogBase.CreateCatalogFiles(base_);
    TkxAddMediaRequest r;
    r.RootPath = media;
    r.Name = "Disc";
    TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base_, r, nullptr);
    program_->CatalogsRoot().LoadCatalogFromDisk();
    images_ = std::make_unique<TkxImages>();
    formImages_ = std::make_unique<TFormImages>();
  }
  void cleanup() { viewer_.reset(); }

  void tagsNoteAndRatingFromTheListGoToTheSideStore() {
    QVERIFY(!fs::exists(TkxFactsStore::PathFor(base_)));
    TFormMediaViewer& v = Open();
    QAbstractItemModelTester tester(&v.ListModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(RowOf("Rome") >= 0 && RowOf("a.txt") >= 0);

    // Tags of a folder, from the context menu; the store is made for them.
    QString shown = QStringLiteral("<none>");
    dialogs_.DialogScripts.push_back(Type(&shown, QStringLiteral("holiday  Italy")));
    ClickMenuItem("Rome", v.acTags);
    QCOMPARE(shown, QString());
    QCOMPARE(Marks("Rome").Tags, (std::vector<std::string>{"holiday", "Italy"}));
    // Shown again, and the words typed become the tags.
    dialogs_.DialogScripts.push_back(Type(&shown, QStringLiteral("holiday rome")));
    ClickMenuItem("Rome", v.acTags);
    QCOMPARE(shown, QStringLiteral("holiday Italy"));
    QCOMPARE(Marks("Rome").Tags, (std::vector<std::string>{"holiday", "rome"}));

    // A note with F2 on the current row.
    test::ClickIndex(*v.ListView(), IndexOf("a.txt"));
    dialogs_.DialogScripts.push_back(Type(&shown, QStringLiteral("the first one")));
    QTest::keyClick(v.ListView(), Qt::Key_F2);
    QCOMPARE(Marks("a.txt").Note, std::string("the first one"));

    // A rating from the submenu.
    ClickMenuItem("a.txt", v.RatingMenu->menuAction());
    QTRY_VERIFY(v.RatingMenu->isVisible());
    SaveScreenshot(*v.PopupMenu1, QStringLiteral("explorer_marks_menu"));
    SaveScreenshot(*v.RatingMenu, QStringLiteral("explorer_rating_menu"));
    QTest::mouseClick(v.RatingMenu, Qt::LeftButton, {},
                      v.RatingMenu->actionGeometry(v.RatingActions[4]).center());
    QCOMPARE(Marks("a.txt").Rating, 4);

    // The tooltip of the name tells them.
    const QString tip = IndexOf("a.txt").data(Qt::ToolTipRole).toString();
    QVERIFY2(
        tip.contains(QString(4, QChar(0x2605))) && tip.contains(QStringLiteral("the first one")),
        qPrintable(tip));
    QVERIFY(IndexOf("Rome").data(Qt::ToolTipRole).toString().contains(QStringLiteral("#rome")));
    // The file's properties list them with its facts.
    QString facts;
    dialogs_.DialogScripts.push_back([&](QDialog& d) {
      facts = static_cast<TFormMediaProperties&>(d).lblFacts->text();
      return int(QDialog::Accepted);
    });
    ClickMenuItem("a.txt", v.acProperties);
    QVERIFY2(facts.contains(QStringLiteral("Rating:")) &&
                 facts.contains(QStringLiteral("the first one")),
             qPrintable(facts));
    // A word that is no tag is refused with a message; nothing changes.
    dialogs_.DialogScripts.push_back(Type(&shown, QStringLiteral("-bad")));
    ClickMenuItem("Rome", v.acTags);
    QVERIFY(!dialogs_.Messages.empty());
    QCOMPARE(Marks("Rome").Tags, (std::vector<std::string>{"holiday", "rome"}));
  }
};

QTEST_MAIN(TestExplorerMarks)
#include "tst_ExplorerMarks.moc"
