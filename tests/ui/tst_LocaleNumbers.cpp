// Numbers in the windows follow the chosen language: the digit groups and
// the decimal point of its locale, whatever the desktop's locale is.
#include <QtTest>

#include "MainWindowFixture.h"
#include "engine/store/kxDisplayText.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/settings/LanguageQt.h"

using namespace dorv;

class TestLocaleNumbers : public QObject {
  Q_OBJECT

 private slots:
  void numbersFollowTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<QString>("size");
    // German between the others: a switch back to English drops its separators.
    QTest::newRow("English") << 1033 << "7,987,846"
                             << "7.6 MB";
    QTest::newRow("German") << 1031 << "7.987.846"
                            << "7,6 MB";
    QTest::newRow("English again") << 1033 << "7,987,846"
                                   << "7.6 MB";
    QTest::newRow("Portuguese") << 1046 << "7.987.846"
                                << "7,6 MB";
  }
  void numbersFollowTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(QString, grouped);
    QFETCH(QString, size);
    TLanguageManager languages(test::SourceLanguagesDir());
    languages.Scan();
    languages.SetCurrentID(language);
    QCOMPARE(GroupedNumber(7987846), grouped);
    QCOMPARE(GroupedNumber(-1234),
             QString(grouped.at(1) == QLatin1Char(',') ? "-1,234" : "-1.234"));
    QCOMPARE(ByteSizeText(7987846), size);
    // What files for other programs carry stays raw.
    QCOMPARE(FormatByteSize(7987846, '.'), std::string("7.6 MB"));
    QCOMPARE(BytesAndSize(1572864),
             (language == 1033 ? QStringLiteral("1,572,864 Bytes  (1.5 MB)")
                               : QStringLiteral("1.572.864 Bytes  (1,5 MB)")));
    QCOMPARE(BytesAndSize(1000, 3),
             language == 1033 ? QStringLiteral("1,000 Bytes") : QStringLiteral("1.000 Bytes"));
  }

  // Dates with the whole year and the language's order and time of day; a
  // text of another form stays as it is.
  void datesFollowTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("date");
    QTest::newRow("German") << 1031 << "15.06.2024 12:30";
    QTest::newRow("Portuguese") << 1046 << "15/06/2024 12:30";
    QTest::newRow("English") << 1033 << "6/15/2024 12:30 PM";
  }
  void datesFollowTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(QString, date);
    TLanguageManager languages(test::SourceLanguagesDir());
    languages.Scan();
    languages.SetCurrentID(language);
    if (language == 1033 && QLocale().country() != QLocale::UnitedStates)
      QSKIP("English follows the desktop's own English locale here");
    QString shown = CatalogDateText(QStringLiteral("15/06/2024 12:30"));
    shown.replace(QChar(0x202f), QLatin1Char(' '));  // newer locale data's narrow blank
    QCOMPARE(shown, date);
    QVERIFY(LocaleDateTimeText(QDateTime(QDate(2024, 6, 15), QTime(12, 30, 45)), true)
                .contains(QStringLiteral("30:45")));
    QCOMPARE(CatalogDateText(QStringLiteral("unknown")), QStringLiteral("unknown"));
  }
};

QTEST_MAIN(TestLocaleNumbers)
#include "tst_LocaleNumbers.moc"
