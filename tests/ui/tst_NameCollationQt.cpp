/*
 * Checks that the ranks CollatedNameRanking gives to a list of names agree with the order of the
 * locale's QCollator. One test compares every pair in a short list of awkward and random names,
 * once per locale; the other takes 150000 names and compares only neighbours after sorting by
 * rank. Both set the default locale before ranking and building the collator, since neither call
 * is given a locale.
 */
#include <QCollator>
#include <QLocale>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "windows/common/NameCollationQt.h"
#include "windows/common/TextQt.h"

using namespace dorv;

namespace {

// QCollator promises only the sign of its result, so it is cut to -1, 0 or 1 before comparing: 5
// gives 1 - 0 = 1, -3 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// Names that tell collation rules apart: case, accents, numbers (leading
// zeros, long runs), punctuation, Windows-1252 bytes, scripts beyond Latin,
// a name longer than a small key buffer.
std::vector<std::string> TrickyNames() {
  // Literals such as "\xC3\x9C" "ber" are split because a hex escape takes in every hex digit
  // after it, and b and e are hex digits.
  return {"",
          "IMG 2",
          "img 10",
          "IMG 010",
          "Img 9",
          "uber",
          "Uber",
          "\xC3\x9C"
          "ber",
          "\xC3\xBC"
          "ber",
          "\xDC"
          "ber",  // Windows-1252
          "caf\xE9",
          "caf\xC3\xA9",
          "cafe",
          "a-b",
          "a_b",
          "a b",
          "a.b",
          "ab",
          "aa",
          "\xC3\xA5",
          "z",
          "\xC3\xA4",
          "007",
          "7",
          "99999999999999999999999999",
          "100000000000000000000000000",
          "file9.txt",
          "file10.txt",
          "File09.txt",
          "\xE6\x97\xA5\xE6\x9C\xAC",
          "\xD0\x96\xD1\x83\xD0\xBA",
          "\xF0\x9F\x98\x80 smile",
          std::string(400, 'x') + "1",
          std::string(400, 'x') + "2",
          "e\xCC\x81t\xC3\xA9",  // a combining accent: normalised like the precomposed one
          "\xC3\xA9t\xC3\xA9"};
}

// The ranks a name column sorts by, for names in the default locale.
std::vector<uint32_t> Ranks(const std::vector<std::string>& names) {
  // The keys only view the strings in names, so names must outlive the ranking call.
  std::vector<std::string_view> keys(names.begin(), names.end());
  std::vector<uint32_t> ranks;
  CollatedNameRanking()(keys, ranks);
  return ranks;
}

}  // namespace

class TestNameCollationQt : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { QLocale::setDefault(QLocale::system()); }

  // Every pair ranks as the locale's collator orders it.
  void ranksAsTheCollatorOrders_data() {
    QTest::addColumn<QString>("locale");
    for (const char* name : {"C", "en_US", "de_DE", "pt_BR", "sv_SE", "da_DK", "ja_JP"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void ranksAsTheCollatorOrders() {
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    std::vector<std::string> names = TrickyNames();
    std::mt19937 rng(7);
    // Bytes are drawn singly, so the two-byte letters at the end can come out torn and give names
    // that are not valid UTF-8. The -1 below keeps the closing NUL out of the draw.
    const char alphabet[] = "aAbBzZ09 ._-\xC3\xA9\xC3\x89";
    for (int i = 0; i < 300; ++i) {
      std::string name;
      for (int n = int(rng() % 8); n >= 0; --n) name += alphabet[rng() % (sizeof alphabet - 1)];
      names.push_back(name);
    }
    const std::vector<uint32_t> ranks = Ranks(names);
    QCOMPARE(ranks.size(), names.size());
    const QCollator collator = NameCollator();
    for (size_t a = 0; a < names.size(); ++a) {
      for (size_t b = a + 1; b < names.size(); ++b) {
        const int expected =
            Sign(collator.compare(FromCatalogText(names[a]), FromCatalogText(names[b])));
        const int got = ranks[a] < ranks[b] ? -1 : ranks[a] > ranks[b] ? 1 : 0;
        if (got != expected) {
          QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\": %3, the collator says %4")
                               .arg(FromCatalogText(names[a]), FromCatalogText(names[b]))
                               .arg(got)
                               .arg(expected)));
        }
      }
    }
  }

  // Enough names for several threads and chunks: ranks run from 0 without
  // gaps and follow the collator from each name to the next.
  void manyNamesRankInOneOrder() {
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    std::vector<std::string> names;
    std::mt19937 rng(3);
    for (int i = 0; i < 150000; ++i) {
      // One draw decides prefix, number and ending: 7 and 150007 both give "bild 7.jpg" (remainder
      // 1 by 3, 7 by 50000, 2 by 5). Such duplicates must share a rank.
      const unsigned h = unsigned(rng());
      names.push_back((h % 3 == 0   ? "Bild "
                       : h % 3 == 1 ? "bild "
                                    : "B\xC3\xBCro ") +
                      std::to_string(h % 50000) + (h % 5 == 0 ? ".JPG" : ".jpg"));
    }
    const std::vector<uint32_t> ranks = Ranks(names);
    std::vector<size_t> byRank(names.size());
    std::iota(byRank.begin(), byRank.end(), size_t(0));
    std::sort(byRank.begin(), byRank.end(),
              [&](size_t a, size_t b) { return ranks[a] < ranks[b]; });
    QCOMPARE(ranks[byRank.front()], 0u);
    const QCollator collator = NameCollator();
    // Neighbours are enough, because the collator's order is transitive; all pairs would be some
    // 11 billion comparisons.
    for (size_t i = 1; i < byRank.size(); ++i) {
      const size_t a = byRank[i - 1], b = byRank[i];
      // Sorted by rank, so the unsigned difference can't wrap: 0 is a tie, 1 the next distinct
      // name, more would be a gap.
      QVERIFY(ranks[b] - ranks[a] <= 1);
      const int order = collator.compare(FromCatalogText(names[a]), FromCatalogText(names[b]));
      QCOMPARE(Sign(order), ranks[b] == ranks[a] ? 0 : -1);
    }
  }
};

QTEST_GUILESS_MAIN(TestNameCollationQt)
#include "tst_NameCollationQt.moc"
