#include <QtTest>

#include "windows/common/TextQt.h"

using namespace dorv;

class TestTextQt : public QObject {
  Q_OBJECT
 private slots:
  void decodesUtf8AndFallsBackToWindows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("Disc 1") << QString("Disc 1");
    QTest::newRow("utf8") << QByteArray("\xC3\xA9t\xC3\xA9")
                          << QString::fromUtf8("\xC3\xA9t\xC3\xA9");
    // E9 followed by "t" is not valid UTF-8, so the fallback applies: 80 then becomes the euro
    // sign.
    QTest::newRow("cp1252") << QByteArray("\xE9t\xE9 \x80")
                            << QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
  }
  void decodesUtf8AndFallsBackToWindows1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(FromCatalogText(std::string_view(bytes.constData(), size_t(bytes.size()))), shown);
    QCOMPARE(FromCatalogText(ToCatalogText(shown)), shown);
  }
};

QTEST_GUILESS_MAIN(TestTextQt)
#include "tst_TextQt.moc"
