#include "common/NameCollationQt.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

#include "common/TextQt.h"

namespace dorv {

QCollator NameCollator() {
  // The C locale has no collation of its own (nor numeric order): the
  // common rules of English stand in for it.
  const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
  QCollator collator(locale);
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

TTextRanking CollatedNameRanking() {
  return [](const std::vector<std::string_view>& keys, std::vector<uint32_t>& ranks) {
    const QCollator collator = NameCollator();
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(keys.size());
    for (std::string_view k : keys) sortKeys.push_back(collator.sortKey(FromCatalogText(k)));
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return sortKeys[a].compare(sortKeys[b]) < 0; });
    ranks.assign(keys.size(), 0);
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && sortKeys[order[i - 1]].compare(sortKeys[order[i]]) != 0) ++rank;
      ranks[order[i]] = rank;
    }
  };
}

}  // namespace dorv
