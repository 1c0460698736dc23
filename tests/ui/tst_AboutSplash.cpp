// The splash window and the about box.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "windows/common/ReadmeQt.h"
#include "windows/forms/DorvInfo.h"
#include "windows/forms/frmAbout.h"
#include "windows/forms/frmSplash.h"

using namespace dorv;

// Each test builds its own window and its own scripted dialogs, so no state passes from one to the
// next. A slot ending in _data fills the table for the slot of the same name, which then runs once
// per row with fresh objects.
class TestAboutSplash : public QObject {
  Q_OBJECT

 private slots:
  void splashShowsVersionAndStartsItsTimer() {
    TFormLogo splash;
    QCOMPARE(splash.windowTitle(), QStringLiteral("Dorv"));
    QCOMPARE(splash.size(), QSize(496, 145));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!splash.Timer1->isActive());  // disabled until shown
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.Label1->text(), QStringLiteral("V 1.5"));
    QCOMPARE(splash.Timer1->interval(), 2500);
    QVERIFY(splash.Timer1->isActive());
    QVERIFY(!splash.Image1->pixmap().isNull());
    QVERIFY(!splash.Label2->text().isEmpty());
    SaveScreenshot(splash, QStringLiteral("splash"));
    splash.close();
    // Closing has to stop the timer too, or a late timeout would reach a window that is already
    // closed or shown again.
    QVERIFY(!splash.Timer1->isActive());
  }

  void splashClosesOnKeyOrClick_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("key") << "key";
    QTest::newRow("click on the window") << "window";
    QTest::newRow("click on the picture") << "picture";
    QTest::newRow("click on the version") << "version";
    QTest::newRow("click on the maker's line") << "maker";
  }
  void splashClosesOnKeyOrClick() {
    QFETCH(QString, how);
    TFormLogo splash;
    // Each showing is reused and restarts the timer: show twice.
    for (int showing = 0; showing < 2; ++showing) {
      splash.show();
      QVERIFY(QTest::qWaitForWindowExposed(&splash));
      QVERIFY(splash.Timer1->isActive());
      if (how == "key") {
        QTest::keyClick(&splash, Qt::Key_A);
      } else {
        // The target only supplies the point to click; the event itself is sent to the splash. Any
        // value of how that is not named here, such as "window", means the centre of the window.
        QWidget* target = how == "picture"   ? static_cast<QWidget*>(splash.Image1)
                          : how == "version" ? static_cast<QWidget*>(splash.Label1)
                          : how == "maker"   ? static_cast<QWidget*>(splash.Label2)
                                             : static_cast<QWidget*>(&splash);
        // The labels and the picture let clicks through: the release reaches the
        // window at that point, as it would under a real mouse.
        const QPoint at = target->mapTo(&splash, target->rect().center());
        // childAt passes over children that are transparent for mouse events, so null shows that
        // the label or picture at this point would not catch a real click.
        QCOMPARE(splash.childAt(at), nullptr);  // no control takes the click
        QTest::mouseClick(&splash, Qt::LeftButton, {}, at);
      }
      QVERIFY(!splash.isVisible());
      QVERIFY(!splash.Timer1->isActive());
    }
  }

  void splashClosesByItself() {
    TFormLogo splash;
    // Shown modally, as at start-up; the timer is shortened so the test is quick.
    QTimer::singleShot(0, &splash, [&] {
      // This runs inside the event loop of exec, when showing has already started the timer at its
      // full interval. If the comparison fails, QCOMPARE leaves only the lambda, the timer keeps
      // its full time and the window can still close by itself.
      QCOMPARE(splash.Timer1->interval(), TFormLogo::kShowMilliseconds);
      splash.Timer1->start(30);
    });
    TScriptedDialogs dialogs;
    // Without this script Exec would return Rejected without showing the splash, and the timer
    // would never be tried.
    dialogs.DialogScripts.push_back([](QDialog& d) { return d.exec(); });
    dialogs.Exec(splash);  // returns once the timer has closed the window
    QVERIFY(!splash.isVisible());
    QCOMPARE(dialogs.DialogsShown, QStringList{"FormLogo"});
  }

  void aboutShowsVersionAndMakers() {
    TScriptedDialogs dialogs;
    TFormAbout about(dialogs);
    QCOMPARE(about.windowTitle(), QStringLiteral("About Dorv"));
    QCOMPARE(about.size(), QSize(499, 444));
    QCOMPARE(about.Label5->text(), QStringLiteral("Version: "));
    QCOMPARE(about.lblVersion->text(), QStringLiteral("1.5"));
    QCOMPARE(about.Label1->text(), QStringLiteral("Programming:"));
    QCOMPARE(about.Label2->text(), QStringLiteral("Testing:"));
    QCOMPARE(about.Button1->text(), QStringLiteral("Close"));
    QVERIFY(!about.Image1->pixmap().isNull());
    // Label9 and Label4 are the two links that aboutLinksOpenMailAndWebPage clicks: the mail
    // address and the guide.
    QVERIFY(about.Label9->font().underline());
    QCOMPARE(about.Label4->cursor().shape(), Qt::PointingHandCursor);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    SaveScreenshot(about, QStringLiteral("about"));
  }

  void aboutLinksOpenMailAndWebPage() {
    TScriptedDialogs dialogs;
    TFormAbout about(dialogs);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.Label9, Qt::LeftButton);
    QCOMPARE(dialogs.OpenedUrls.size(), size_t(1));
    QCOMPARE(dialogs.OpenedUrls[0].scheme(), QStringLiteral("mailto"));
    QVERIFY(dialogs.OpenFailedTargets.isEmpty());
    // No program takes it: the user is told the address.
    dialogs.OpenUrlResult = false;
    QTest::mouseClick(about.Label9, Qt::LeftButton);
    // The dialog that names the address goes through Exec too. No script is queued, so it is
    // rejected at once and the click returns.
    QCOMPARE(dialogs.OpenFailedTargets, QStringList{QString::fromUtf8(DorvInfo.ContactMail)});
    dialogs.OpenUrlResult = true;
    // The guide link opens the README of this copy, and is not shown when
    // the copy has none.
    const QUrl guide = ReadmeUrl();
    // Whether a README is found depends on where the test runs, so the test follows ReadmeUrl
    // instead of expecting one; without a guide the rest has nothing to click.
    QCOMPARE(about.Label4->isVisible(), !guide.isEmpty());
    if (guide.isEmpty()) return;
    QTest::mouseClick(about.Label4, Qt::LeftButton);
    // OpenUrl records failed attempts as well: two clicks on the mail link and one on the guide
    // make three, with the guide at index 2.
    QCOMPARE(dialogs.OpenedUrls.size(), size_t(3));
    QCOMPARE(dialogs.OpenedUrls[2], guide);
    dialogs.OpenUrlResult = false;
    QTest::mouseClick(about.Label4, Qt::LeftButton);
    QCOMPARE(dialogs.OpenFailedTargets.size(), 2);
    // The first target was the mail address. The guide is named by its local path, not as a file
    // URL.
    QCOMPARE(dialogs.OpenFailedTargets[1], guide.toLocalFile());
  }

  // The README beside the program (a build tree, a portable copy) or in the
  // documents of an install, found from the language folder.
  void guideFoundInBuildTreeAndInstall_data() {
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("readme");  // empty: none written
    // Here the README is a sibling of the language folder, both directly in bin.
    QTest::newRow("build tree") << "bin/Languages"
                                << "bin/README.md";
    // Here the way goes up two levels, from usr/share/dorv/Languages to usr/share, and down again
    // into doc/dorv.
    QTest::newRow("install") << "usr/share/dorv/Languages"
                             << "usr/share/doc/dorv/README.md";
    QTest::newRow("none") << "opt/share/dorv/Languages"
                          << "";
  }
  void guideFoundInBuildTreeAndInstall() {
    QFETCH(QString, languages);
    QFETCH(QString, readme);
    test::TempDir dir;
    QVERIFY(QDir().mkpath(QString::fromStdString(dir.Path()) + "/" + languages));
    if (!readme.isEmpty()) {
      // WriteFile does not create folders, so the README's own folder is made first; mkpath also
      // succeeds when it is already there, as bin is in the build tree row.
      QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(dir / readme.toStdString())).path()));
      test::WriteFile(dir / readme.toStdString(), "# Dorv\n");
    }
    const QUrl url = ReadmeUrlFor(dir / languages.toStdString());
    if (readme.isEmpty()) {
      QVERIFY(url.isEmpty());
    } else {
      // The tree is a fresh temporary folder, so the only README that can match is the one written
      // above, and the "none" row has nothing to find in it.
      QCOMPARE(url, QUrl::fromLocalFile(QString::fromStdString(dir / readme.toStdString())));
    }
  }

  void aboutClosesWithCloseEnterOrEsc_data() {
    QTest::addColumn<int>("key");  // 0: click the button
    QTest::newRow("button") << 0;
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("esc") << int(Qt::Key_Escape);
  }
  void aboutClosesWithCloseEnterOrEsc() {
    QFETCH(int, key);
    TScriptedDialogs dialogs;
    TFormAbout about(dialogs);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The rows carry the key as a plain int, and 0 is free to mean the button because no row uses
    // it as a key.
    if (key == 0)
      QTest::mouseClick(about.Button1, Qt::LeftButton);
    else
      QTest::keyClick(&about, Qt::Key(key));
    QVERIFY(!about.isVisible());
  }
};

// QTEST_MAIN supplies main with the application object that widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAboutSplash)
#include "tst_AboutSplash.moc"
