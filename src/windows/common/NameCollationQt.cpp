#include "windows/common/NameCollationQt.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <thread>

#include "engine/store/kxNames.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// Below this many names one thread is quicker than starting others.
constexpr size_t kKeysPerThread = 50000;
constexpr size_t kKeysPerChunk = 16384;
constexpr unsigned kMaxThreads = 8;

// The collation keys of names, made by ICU with the attributes QCollator gives
// a collator set as NameCollator() sets it (Qt collates through ICU on this
// platform): normalisation on, case ignored (secondary strength), numbers by
// value, punctuation not ignored. The keys order exactly as QCollator's, but
// go into one buffer instead of an object each, which takes about half the
// time for a million names.
class TNameKeys {
 public:
  explicit TNameKeys(const QLocale& locale) {
    const std::string name =
        locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    collator_ = Open(name, true);
    // ASCII needs no normalisation: the same keys, sooner.
    if (collator_ != nullptr) asciiCollator_ = Open(name, false);
  }
  ~TNameKeys() {
    for (UCollator* c : {collator_, asciiCollator_}) {
      if (c != nullptr) ucol_close(c);
    }
  }
  TNameKeys(const TNameKeys&) = delete;
  TNameKeys& operator=(const TNameKeys&) = delete;

  // Appends the key of a name (catalog bytes) and its terminating zero; a
  // key holds no other zero byte, so keys compare with strcmp.
  void Append(std::string_view name, std::string& keys) {
    const bool ascii = ToUtf16(name);
    UCollator* collator = ascii && asciiCollator_ != nullptr ? asciiCollator_ : collator_;
    if (collator == nullptr) {
      // No collator for the locale (QCollator then compares code units).
      keys.append(name).push_back('\0');
      return;
    }
    for (;;) {
      const int32_t size = ucol_getSortKey(collator, utf16_.data(), int32_t(utf16_.size()),
                                           key_.data(), int32_t(key_.size()));
      if (size_t(size) <= key_.size()) {
        keys.append(reinterpret_cast<const char*>(key_.data()), size_t(size));
        return;
      }
      key_.resize(size_t(size));
    }
  }

 private:
  static UCollator* Open(const std::string& locale, bool normalise) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) return nullptr;
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, normalise ? UCOL_ON : UCOL_OFF, &status);
    ucol_setAttribute(c, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return c;
  }

  // The one rule for the catalog's bytes: UTF-8 when valid, else
  // Windows-1252. True when the name is ASCII.
  bool ToUtf16(std::string_view name) {
    utf16_.clear();
    bool ascii = true;
    for (unsigned char c : name) {
      if (c >= 0x80) {
        ascii = false;
        break;
      }
      utf16_.push_back(UChar(c));
    }
    if (ascii) return true;
    const bool utf8Already = IsValidUtf8(name);
    const std::string converted = utf8Already ? std::string() : NameToUtf8(name);
    const std::string_view utf8 = utf8Already ? name : std::string_view(converted);
    utf16_.resize(utf8.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(utf16_.data(), int32_t(utf16_.size()), &length, utf8.data(), int32_t(utf8.size()),
                  &status);
    utf16_.resize(U_SUCCESS(status) ? size_t(length) : 0);
    return false;
  }

  UCollator* collator_ = nullptr;
  UCollator* asciiCollator_ = nullptr;
  std::vector<UChar> utf16_;
  std::vector<uint8_t> key_ = std::vector<uint8_t>(256);
};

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
    const size_t n = keys.size();
    const unsigned threads = unsigned(std::clamp<size_t>(
        std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads), 1,
        std::max<size_t>(1, n / kKeysPerThread)));
    const auto onThreads = [threads](const std::function<void(unsigned)>& work) {
      std::vector<std::thread> pool;
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
      work(0);
      for (std::thread& thread : pool) thread.join();
    };
    // The keys, chunk by chunk as the threads come for them (each with a
    // collator of its own: one may not be shared), so that a thread the
    // system holds back leaves its share to the others.
    const size_t chunks = (n + kKeysPerChunk - 1) / kKeysPerChunk;
    std::vector<std::string> arenas(chunks);
    std::vector<const char*> sortKeys(n);
    std::atomic<size_t> nextChunk{0};
    onThreads([&](unsigned) {
      TNameKeys maker(locale);
      std::vector<size_t> starts;
      for (size_t c; (c = nextChunk++) < chunks;) {
        const size_t begin = c * kKeysPerChunk, end = std::min(n, begin + kKeysPerChunk);
        starts.clear();
        for (size_t i = begin; i < end; ++i) {
          starts.push_back(arenas[c].size());
          maker.Append(keys[i], arenas[c]);
        }
        for (size_t i = begin; i < end; ++i) sortKeys[i] = arenas[c].data() + starts[i - begin];
      }
    });
    // Each thread orders one slice; the slices are then merged.
    std::vector<size_t> bounds;
    for (unsigned t = 0; t <= threads; ++t) bounds.push_back(n * t / threads);
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const auto less = [&](uint32_t a, uint32_t b) {
      return std::strcmp(sortKeys[a], sortKeys[b]) < 0;
    };
    onThreads([&](unsigned t) {
      std::sort(order.begin() + ptrdiff_t(bounds[t]), order.begin() + ptrdiff_t(bounds[t + 1]),
                less);
    });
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
      if (i > 0 && std::strcmp(sortKeys[order[i - 1]], sortKeys[order[i]]) != 0) ++rank;
      ranks[order[i]] = rank;
    }
  };
}

}  // namespace dorv
