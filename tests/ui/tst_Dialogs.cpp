// The program's real message boxes: which answer Enter and Escape give.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "engine/settings/kxLanguageFile.h"
#include "engine/settings/kxMessages.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/OpenFailedQt.h"

using namespace dorv;

// Checks what the user meets at the edges of the program: the real message box and its keys, the
// dialog shown when no program opens a target, and the extension given to a saved file. The
// message box runs for real and is answered by a timer, whereas opening a target goes through
// TScriptedDialogs, whose OpenUrlResult decides between success and failure. The extension rule is
// a plain function call. The declarations here let the two enums be used as columns of the data
// tables.
Q_DECLARE_METATYPE(TMessageButtons)
Q_DECLARE_METATYPE(TAnswer)

class TestDialogs : public QObject {
  Q_OBJECT

 private slots:
  // Enter on a destroying question must give No, so that a hasty key press deletes nothing. Escape
  // gives No where the box has no Cancel button, and Cancel where it has one.
  void keysAnswerTheBox_data() {
    QTest::addColumn<TMessageButtons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<TAnswer>("answer");
    QTest::newRow("destroying question, Enter")
        << TMessageButtons::YesNoDefaultNo << int(Qt::Key_Return) << TAnswer::No;
    QTest::newRow("destroying question, Escape")
        << TMessageButtons::YesNoDefaultNo << int(Qt::Key_Escape) << TAnswer::No;
    QTest::newRow("question, Escape")
        << TMessageButtons::YesNo << int(Qt::Key_Escape) << TAnswer::No;
    QTest::newRow("Yes/No/Cancel, Escape")
        << TMessageButtons::YesNoCancel << int(Qt::Key_Escape) << TAnswer::Cancel;
  }
  // Message doesn't return until the box is answered, so the key press has to be scheduled
  // beforehand and is delivered by the box's own event loop.
  void keysAnswerTheBox() {
    QFETCH(TMessageButtons, buttons);
    QFETCH(int, key);
    QFETCH(TAnswer, answer);
    bool pressed = false;
    // The box is modal: press the key once it is up.
    std::function<void()> press = [&] {
      // Null as long as no modal box is up; the lambda then tries again after 10 ms. The locals it
      // refers to stay valid, as this method is still waiting inside Message.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(10, press);
        return;
      }
      pressed = true;
      QTest::keyClick(box, Qt::Key(key));
    };
    QTimer::singleShot(0, press);
    TQtDialogs dialogs;
    QCOMPARE(dialogs.Message(nullptr, TMessageKind::Question, QStringLiteral("Dorv"),
                             QStringLiteral("Delete?"), buttons),
             answer);
    // Makes sure the answer came from the key and not from a box that returned by itself.
    QVERIFY(pressed);
  }

  // Nothing opens the target: the user is told what it was, and Copy path
  // puts it on the clipboard.
  void aTargetNoProgramOpensIsToldAndCopied_data() {
    // shown is the target as a person would write it: a local path without the file scheme, a mail
    // address without "mailto:", but a web page with its full address.
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file") << QUrl::fromLocalFile(QStringLiteral("/media/Disc 1/a b.txt"))
                          << QStringLiteral("/media/Disc 1/a b.txt");
    QTest::newRow("mail") << QUrl(QStringLiteral("mailto:someone@example.org"))
                          << QStringLiteral("someone@example.org");
    QTest::newRow("web page") << QUrl(QStringLiteral("https://example.org/guide"))
                              << QStringLiteral("https://example.org/guide");
  }
  void aTargetNoProgramOpensIsToldAndCopied() {
    QFETCH(QUrl, url);
    QFETCH(QString, shown);
    TScriptedDialogs dialogs;
    dialogs.OpenUrlResult = false;
    // Otherwise text left from an earlier row could pass for a copy made in this one.
    QApplication::clipboard()->clear();
    QString selected;
    dialogs.DialogScripts.push_back([&](QDialog& dialog) {
      auto& form = static_cast<TFormOpenFailed&>(dialog);
      form.show();
      if (!QTest::qWaitForWindowExposed(&form)) return int(QDialog::Rejected);
      // The target must come up already selected, so this is read before any click.
      selected = form.edTarget->selectedText();
      // Copy path leaves the dialog open; Close, clicked next, ends it.
      QTest::mouseClick(form.BtnCopyPath, Qt::LeftButton);
      QTest::mouseClick(form.BtnClose, Qt::LeftButton);
      return form.result();
    });
    QVERIFY(!OpenUrlOrTell(dialogs, nullptr, url, nullptr));
    QCOMPARE(dialogs.OpenedUrls, std::vector<QUrl>{url});
    QCOMPARE(dialogs.DialogsShown, QStringList{QStringLiteral("FormOpenFailed")});
    QCOMPARE(selected, shown);
    QCOMPARE(QApplication::clipboard()->text(), shown);

    // Opened: nothing to tell.
    dialogs.OpenUrlResult = true;
    QVERIFY(OpenUrlOrTell(dialogs, nullptr, url, nullptr));
    // Still the one dialog from the failed attempt: the list adds up over both calls, and success
    // shows none.
    QCOMPARE(dialogs.DialogsShown.size(), 1);
  }

  // The dialog in every shipped language: its texts are not cut.
  void theOpenFailedDialogFitsItsTexts_data() {
    // English has no file: the empty name skips the loading below and leaves the built-in texts in
    // place.
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << QString();
    QTest::newRow("German") << QStringLiteral("German.lng");
    QTest::newRow("Portuguese") << QStringLiteral("Portuguese.lng");
  }
  void theOpenFailedDialogFitsItsTexts() {
    QFETCH(QString, file);
    // Declared before the form, which gets a pointer to it, and so destroyed after it.
    TkxMessages messages;
    if (!file.isEmpty()) {
      messages.Load(
          ReadLanguageFile(test::SourceLanguagesDir() + "/" + file.toStdString()).Constants);
    }
    TFormOpenFailed form(
        QUrl::fromLocalFile(QStringLiteral("/media/Backup Pendrive/Fotos/2026.jpg")), &messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.BtnCopyPath->text() != form.BtnClose->text());
    // The size hint is the room a button needs for its caption, so a narrower button would cut the
    // text.
    for (QPushButton* button : {form.BtnCopyPath, form.BtnClose}) {
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    // The whole path has to fit without scrolling, measured in the field's own font.
    QVERIFY(form.edTarget->width() >=
            form.edTarget->fontMetrics().horizontalAdvance(form.edTarget->text()));
    SaveScreenshot(form, QStringLiteral("open-failed-") + QTest::currentDataTag());
  }

  // The rule behind the rows: a name that already ends in one of the filter's patterns, in any
  // case, is kept; otherwise the first pattern's extension is added. With the tab-separated filter
  // "hits" becomes "hits.tsv", while "hits.txt" stays because *.txt is its second pattern.
  void savedFilesGetTheChosenTypesExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("saved");
    const QString csv = QStringLiteral("CSV files (*.csv)");
    const QString tsv = QStringLiteral("Tab-separated text (*.tsv *.txt)");
    QTest::newRow("no extension, CSV") << "/tmp/hits" << csv << "/tmp/hits.csv";
    QTest::newRow("no extension, TSV") << "/tmp/hits" << tsv << "/tmp/hits.tsv";
    QTest::newRow("second pattern kept") << "/tmp/hits.txt" << tsv << "/tmp/hits.txt";
    QTest::newRow("any case kept") << "/tmp/hits.CSV" << csv << "/tmp/hits.CSV";
    // An ending the filter doesn't list is part of the name: ".2024" is kept and ".csv" follows
    // it.
    QTest::newRow("other extension") << "/tmp/hits.2024" << csv << "/tmp/hits.2024.csv";
    // Only the last part of the path counts; the ".csv" of the folder must not pass for the file's
    // extension.
    QTest::newRow("dot in the folder") << "/tmp/a.csv/hits" << csv << "/tmp/a.csv/hits.csv";
    // With nothing before the dot, ".csv" is the name itself and still gets an extension.
    QTest::newRow("bare extension is a name") << "/tmp/.csv" << csv << "/tmp/.csv.csv";
    QTest::newRow("all files") << "/tmp/hits"
                               << "All files (*)"
                               << "/tmp/hits";
    QTest::newRow("no type chosen") << "/tmp/hits" << QString() << "/tmp/hits";
  }
  void savedFilesGetTheChosenTypesExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, saved);
    QCOMPARE(WithTypeExtension(typed, filter), saved);
  }
};

QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
