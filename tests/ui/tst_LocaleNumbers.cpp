// Numbers in the windows follow the chosen language: the digit groups and
// the decimal point of its locale, whatever the desktop's locale is.
#include <QtTest>

#include "MainWindowFixture.h"
#include "engine/store/kxDisplayText.h"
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
  }
};

QTEST_MAIN(TestLocaleNumbers)
#include "tst_LocaleNumbers.moc"
