#include "common/NameCollationQt.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <thread>

#include "common/TextQt.h"

namespace dorv {

namespace {

// Below this many names one thread is quicker than starting others.
constexpr size_t kKeysPerThread = 50000;
constexpr unsigned kMaxThreads = 8;

}  // namespace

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
    const QLocale locale = NameCollator().locale();
    // A million names take seconds to collate: each thread makes the sort
    // keys of one slice with a collator of its own (one may not be shared)
    // and orders its slice; the slices are then merged.
    const size_t n = keys.size();
    const unsigned threads = unsigned(std::clamp<size_t>(
        std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads), 1,
        std::max<size_t>(1, n / kKeysPerThread)));
    std::vector<size_t> bounds;
    for (unsigned t = 0; t <= threads; ++t) bounds.push_back(n * t / threads);
    std::vector<std::vector<QCollatorSortKey>> slices(threads);
    std::vector<const QCollatorSortKey*> sortKeys(n);
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const auto less = [&](uint32_t a, uint32_t b) {
      return sortKeys[a]->compare(*sortKeys[b]) < 0;
    };
    const auto slice = [&](unsigned t) {
      QCollator own = NameCollator();
      own.setLocale(locale);  // the same for every slice, whatever happens meanwhile
      std::vector<QCollatorSortKey>& mine = slices[t];
      mine.reserve(bounds[t + 1] - bounds[t]);
      for (size_t i = bounds[t]; i < bounds[t + 1]; ++i) {
        mine.push_back(own.sortKey(FromCatalogText(keys[i])));
        sortKeys[i] = &mine.back();  // reserved: never moves
      }
      std::sort(order.begin() + ptrdiff_t(bounds[t]), order.begin() + ptrdiff_t(bounds[t + 1]),
                less);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(slice, t);
    slice(0);
    for (std::thread& thread : pool) thread.join();
    for (size_t width = 1; width < threads; width *= 2) {
      for (size_t t = 0; t + width < threads; t += 2 * width) {
        std::inplace_merge(
            order.begin() + ptrdiff_t(bounds[t]), order.begin() + ptrdiff_t(bounds[t + width]),
            order.begin() + ptrdiff_t(bounds[std::min<size_t>(t + 2 * width, threads)]), less);
      }
    }
    ranks.assign(n, 0);
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && sortKeys[order[i - 1]]->compare(*sortKeys[order[i]]) != 0) ++rank;
      ranks[order[i]] = rank;
    }
  };
}

}  // namespace dorv
