/*
 * Sorts the rows of a table by one column and finds a typed value among them. Build turns each row
 * into an entry, a key with its row number, and puts the entries in order; Compare and Find then
 * rely on that order, and DisplayOf and EntryOf translate between entry and display positions. The
 * number, size and date kinds share one integer sort and search and differ in how they make a key
 * from stored text, read typed text and write a key back. Text entries point into the column's
 * bytes instead of copying them, so those bytes must stay in place until the next Build.
 */
#include "engine/search/MoxIndexes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

#include "engine/store/kxDates.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// The table's quicksort: the middle entry is the pivot, equal keys are
// swapped across it. Ties therefore end in a fixed, documented order.
template <typename Entry, typename Less3>
void QuickSort(std::vector<Entry>& e, int l, int r, const Less3& compare) {
  // Recurses into the left part only and loops on for the right one.
  int i;
  do {
    i = l;
    int j = r;
    // The pivot is a copy because the swaps below may move the entry it came from.
    const Entry p = e[static_cast<size_t>((l + r) >> 1)];
    do {
      while (compare(e[static_cast<size_t>(i)], p) < 0) ++i;
      while (compare(e[static_cast<size_t>(j)], p) > 0) --j;
      // Entries equal to the pivot are swapped too, which moves both ends on and so guarantees
      // progress when all keys are the same.
      if (i <= j) {
        std::swap(e[static_cast<size_t>(i)], e[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(e, l, j, compare);
    l = i;
  } while (i < r);
}

inline unsigned char FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Eight bytes from offset as a big-endian number, zero padded past the end.
inline uint64_t PrefixOf(const char* bytes, size_t length, size_t offset) {
  // The first byte lands highest, so comparing two of these numbers orders them as memcmp would
  // order the bytes: "ab" gives 0x6162000000000000, which is below "abc".
  uint64_t v = 0;
  for (size_t j = offset; j < offset + 8; ++j) {
    v = (v << 8) | (j < length ? static_cast<unsigned char>(bytes[j]) : 0u);
  }
  return v;
}

bool ParseInt64(std::string_view text, int64_t& value) {
  // from_chars takes a minus sign but no plus. The whole text must be a number that fits: "+12"
  // gives 12, while "12a" and an overflow return false.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && p == text.data() + text.size();
}

// A date and time as the user types it: dd/mm/yyyy [hh:mm[:ss]] (two-digit
// years as the date keys read them).
bool ParseDateTime(std::string_view text, TDateParts& parts) {
  // Numbers fill the fields in the order day, month, year, hour, minute, second, and those not
  // typed stay 0. "5/3/99 14:30" gives 5 March 1999, 14:30:00, and a year typed as 5 is 2005.
  int v[6] = {0, 0, 0, 0, 0, 0};
  int n = 0;
  size_t i = 0;
  while (i < text.size() && n < 6) {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '/' || text[i] == ':' || text[i] == '-' || text[i] == '.'))
      ++i;
    if (i >= text.size()) break;
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // A character that is neither a separator nor a digit refuses the whole text.
    if (i == start) return false;
    auto [p, ec] = std::from_chars(text.data() + start, text.data() + i, v[n]);
    if (ec != std::errc()) return false;
    (void)p;
    ++n;
  }
  // The date itself must be complete, and nothing may follow a sixth number.
  if (n < 3 || i < text.size()) return false;
  parts.day = v[0];
  parts.month = v[1];
  parts.year = v[2] < 100 ? (v[2] < 10 ? 2000 + v[2] : 1900 + v[2]) : v[2];
  parts.hour = v[3];
  parts.minute = v[4];
  parts.second = v[5];
  return IsValidDate(parts) && parts.year >= 1980;
}

}  // namespace

// ---- Text keys --------------------------------------------------------------

// Folds the keys of the rows (every row in order when rows is null) into
// folded_, which must have room for them all, and appends their entries.
void TStrStringListIndex::AppendEntries(const std::vector<std::string_view>& keys,
                                        const uint32_t* rows, size_t count, char*& out) {
  // out moves on past each folded key, so that a further call continues where this one stopped.
  // The entries keep raw pointers into folded_, which therefore must not be resized once the first
  // entry is made.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t row = rows != nullptr ? rows[i] : uint32_t(i);
    std::string_view k = keys[row];
    for (size_t j = 0; j < k.size(); ++j)
      out[j] = char(FoldLower(static_cast<unsigned char>(k[j])));
    // The two prefixes cover the first 16 folded bytes, so CompareEntries seldom has to follow the
    // pointer.
    entries_.push_back(Entry{PrefixOf(out, k.size(), 0), PrefixOf(out, k.size(), 8), out, k.data(),
                             static_cast<uint32_t>(k.size()), row});
    out += k.size();
  }
}

void TStrStringListIndex::MakeEntries(const std::vector<std::string_view>& keys) {
  size_t total = 0;
  for (auto k : keys) total += k.size();
  folded_.assign(total, '\0');
  entries_.clear();
  entries_.reserve(keys.size());
  char* out = folded_.data();
  AppendEntries(keys, nullptr, keys.size(), out);
}

void TStrStringListIndex::MakeRankedEntries(const std::vector<std::string_view>& keys) {
  // Ranks run from 0 without gaps: every row goes straight to its rank's
  // place, rank r filling rows [start[r], start[r + 1]). Only rows that rank
  // alike are ever compared by their keys, so only theirs are folded; the
  // others' entries hold the text alone.
  const size_t n = ranks_.size();
  // ranks_ must not be empty here; Build comes this way only with more than one row and a rank for
  // each.
  const uint32_t top = *std::max_element(ranks_.begin(), ranks_.end());
  // A counting sort. Ranks {1, 0, 1} are counted one place up as {0, 1, 2} and summed to {0, 1,
  // 3}: rank 0 has place 0, rank 1 has places 1 and 2, and rows becomes {1, 0, 2}.
  std::vector<uint32_t> start(size_t(top) + 2, 0);
  for (uint32_t rank : ranks_) ++start[rank + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<uint32_t> rows(n);
  {
    // A copy is advanced while the rows are placed, because start is still needed to delimit the
    // ranks below.
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (uint32_t row = 0; row < n; ++row) rows[next[ranks_[row]]++] = row;
  }
  size_t tied = 0;
  for (uint32_t r = 0; r <= top; ++r) {
    if (start[r + 1] - start[r] > 1) {
      for (uint32_t i = start[r]; i < start[r + 1]; ++i) tied += keys[rows[i]].size();
    }
  }
  folded_.assign(tied, '\0');
  char* out = folded_.data();
  entries_.clear();
  entries_.reserve(n);
  for (uint32_t r = 0; r <= top; ++r) {
    const uint32_t begin = start[r], end = start[r + 1];
    if (end - begin == 1) {
      const std::string_view k = keys[rows[begin]];
      // This entry has no prefixes and no folded bytes, so it must not be passed to
      // CompareEntries. Compare looks at the ranks first and Find at the text, which keeps to
      // that.
      entries_.push_back(
          Entry{0, 0, nullptr, k.data(), static_cast<uint32_t>(k.size()), rows[begin]});
      continue;
    }
    const size_t first = entries_.size();
    AppendEntries(keys, rows.data() + begin, end - begin, out);
    // Rows of one rank arrive in row order, and the stable sort leaves those with identical keys
    // that way.
    std::stable_sort(entries_.begin() + ptrdiff_t(first), entries_.end(),
                     [](const Entry& a, const Entry& b) { return CompareEntries(a, b) < 0; });
  }
}

// CompareText on the keys: folded bytes first (the prefix decides most
// pairs; a zero padding byte only ties with a real NUL, which the byte
// compare then settles), then the length, then the bytes as they stand.
int TStrStringListIndex::CompareEntries(const Entry& a, const Entry& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2 ? -1 : 1;
  const uint32_t n = std::min(a.length, b.length);
  // The prefixes have already settled the first 16 bytes, so only what lies beyond them is
  // compared.
  if (n > 16) {
    int r = std::memcmp(a.folded + 16, b.folded + 16, n - 16);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  // The folded bytes and lengths are equal here, so only case can differ: "Ab" comes before "ab".
  // The result is 0 only for identical bytes.
  int r = std::memcmp(a.text, b.text, n);
  return r < 0 ? -1 : (r > 0);
}

// False tells Build to take the keys from the table's own text; a kind that computes its keys
// fills the list and returns true.
bool TStrStringListIndex::MakeOwnedKeys(std::vector<std::string>&) { return false; }

void TStrStringListIndex::Build() {
  entries_.clear();
  ownedKeys_.clear();
  folded_.clear();
  const size_t count = static_cast<size_t>(table_.RowCount());
  std::vector<std::string_view> keys(count);
  // Without a column every key is empty, and the rows keep their order.
  if (fieldPosition_ < 1) {
    MakeEntries(keys);
    return;
  }
  // Computed keys live in a member rather than a local because the entries go on pointing into
  // them after Build returns.
  if (MakeOwnedKeys(ownedKeys_)) {
    for (size_t i = 0; i < count; ++i) keys[i] = ownedKeys_[i];
  } else {
    for (size_t i = 0; i < count; ++i) keys[i] = table_.FieldOfLine(i, fieldPosition_);
  }
  ranks_.clear();
  if (ranking_ && count > 1) {
    ranking_(keys, ranks_);
    // A ranking counts only if it ranks every row; with any other number of ranks the keys are
    // sorted by quicksort.
    if (ranks_.size() == count) {
      MakeRankedEntries(keys);
      return;
    }
    // Compare and Find take a filled ranks_ to mean ranked order, so a rejected ranking must not
    // stay behind.
    ranks_.clear();
  }
  MakeEntries(keys);
  if (entries_.size() > 1) {
    QuickSort(entries_, 0, static_cast<int>(entries_.size()) - 1,
              [](const Entry& a, const Entry& b) { return CompareEntries(a, b); });
  }
}

int TStrStringListIndex::Compare(int entryA, int entryB) const {
  const Entry& a = entries_[static_cast<size_t>(entryA)];
  const Entry& b = entries_[static_cast<size_t>(entryB)];
  // Ranks decide first, as they did in the sort; the keys are compared only within one rank, where
  // the entries have their folded bytes.
  if (!ranks_.empty() && ranks_[a.row] != ranks_[b.row])
    return ranks_[a.row] < ranks_[b.row] ? -1 : 1;
  return CompareEntries(a, b);
}

int TStrStringListIndex::Find(std::string_view text) const {
  // Ranked entries need not be in CompareEntries order, so a binary search could miss a match.
  // They are walked from the start instead, and the first one equal apart from case is taken.
  if (!ranks_.empty()) {
    for (size_t e = 0; e < entries_.size(); ++e) {
      if (CompareTextIgnoringCase(std::string_view(entries_[e].text, entries_[e].length), text) ==
          0)
        return DisplayOf(int(e));
    }
    return -1;
  }
  std::string folded(text);
  for (char& c : folded) c = char(FoldLower(static_cast<unsigned char>(c)));
  // The key borrows the bytes of folded and text, which is enough as it lives only for this
  // search.
  const Entry key{PrefixOf(folded.data(), folded.size(), 0),
                  PrefixOf(folded.data(), folded.size(), 8),
                  folded.data(),
                  text.data(),
                  static_cast<uint32_t>(text.size()),
                  0};
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (hi >= lo) {
    int mid = (lo + hi) >> 1;
    int c = CompareEntries(entries_[static_cast<size_t>(mid)], key);
    // An equal entry does not end the search: it goes on to the left, so that lo ends on the first
    // of several equal keys. Equal means the same bytes, case included.
    if (c == 0) found = true;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found ? DisplayOf(lo) : -1;
}

std::string TStrStringListIndex::KeyText(int displayPosition) const {
  const Entry& e = entries_[static_cast<size_t>(EntryOf(displayPosition))];
  return std::string(e.text, e.length);
}

bool TCalcFieldIndex::MakeOwnedKeys(std::vector<std::string>& keys) {
  const int count = table_.RowCount();
  keys.resize(static_cast<size_t>(count));
  // Without a handler all keys stay empty, but they still count as made.
  if (!field_.OnCalcField) return true;
  // The handler may read other fields of the row by row number: it must see
  // the rows unsorted while the keys are made.
  int saved = table_.sortField_;
  TStringListIndex* savedIndex = table_.activeIndex_;
  table_.sortField_ = -1;
  table_.activeIndex_ = nullptr;
  try {
    for (int i = 0; i < count; ++i) field_.OnCalcField(field_, i, table_, keys[size_t(i)]);
  } catch (...) {
    // The sort state is put back when the handler throws as well, or the table would stay
    // unsorted.
    table_.sortField_ = saved;
    table_.activeIndex_ = savedIndex;
    throw;
  }
  table_.sortField_ = saved;
  table_.activeIndex_ = savedIndex;
  return true;
}

// ---- Integer keys -----------------------------------------------------------

void TIntegerStringListIndex::Build() {
  entries_.clear();
  const size_t count = static_cast<size_t>(table_.RowCount());
  entries_.reserve(count);
  // Without a column all keys are 0 and the rows keep their order, so there is nothing to sort.
  if (fieldPosition_ < 1) {
    for (size_t i = 0; i < count; ++i) entries_.push_back(Entry{0, uint32_t(i)});
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    entries_.push_back(Entry{MakeKey(table_.FieldOfLine(i, fieldPosition_)), uint32_t(i)});
  }
  if (entries_.size() > 1) {
    QuickSort(entries_, 0, static_cast<int>(entries_.size()) - 1,
              [](const Entry& a, const Entry& b) { return a.key < b.key ? -1 : (a.key > b.key); });
  }
}

int TIntegerStringListIndex::Compare(int entryA, int entryB) const {
  int64_t a = entries_[static_cast<size_t>(entryA)].key;
  int64_t b = entries_[static_cast<size_t>(entryB)].key;
  // Compared rather than subtracted, since the difference of two 64-bit keys can overflow.
  return a < b ? -1 : (a > b);
}

int64_t TIntegerStringListIndex::MakeKey(std::string_view fieldText) const {
  int64_t v = 0;
  // An empty or unreadable field counts as 0 and sorts among the real zeros.
  return ParseInt64(fieldText, v) ? v : 0;
}

bool TIntegerStringListIndex::FindKey(std::string_view text, int64_t& key) const {
  // Typed text that is no number is refused instead of becoming 0, so that Find does not land on a
  // row whose key happens to be 0.
  return ParseInt64(text, key);
}

std::string TIntegerStringListIndex::KeyToText(int64_t key) const { return std::to_string(key); }

int TIntegerStringListIndex::Find(std::string_view text) const {
  int64_t key = 0;
  if (!FindKey(text, key)) return -1;
  // Finds the first of several equal keys. With keys 3, 5, 5, 9 and 5 wanted, mid 1 matches and hi
  // becomes 0; mid 0 holds 3, so lo becomes 1, the first 5.
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (hi >= lo) {
    int mid = (lo + hi) >> 1;
    int64_t k = entries_[static_cast<size_t>(mid)].key;
    if (k == key) found = true;
    if (k < key) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found ? DisplayOf(lo) : -1;
}

std::string TIntegerStringListIndex::KeyText(int displayPosition) const {
  return KeyToText(KeyAt(displayPosition));
}

int64_t TCompactedIntegerStringListIndex::MakeKey(std::string_view fieldText) const {
  return UnpackNumber(fieldText);
}

int64_t TDorvSizeIndex::MakeKey(std::string_view fieldText) const {
  // A folder's key of -1 sorts just before size 0, and KeyToText turns it back into "<DIR>".
  if (fieldText == "D") return -1;
  return UnpackNumber(fieldText);
}

std::string TDorvSizeIndex::KeyToText(int64_t key) const {
  return key == -1 ? std::string("<DIR>") : std::to_string(key);
}

int64_t DateKey(std::string_view yy, std::string_view mm, std::string_view dd) {
  // A date that cannot be read gets key 0 and so sorts before the readable ones. The parts are
  // only parsed, not checked against the calendar.
  if (yy.size() != 2) return 0;
  std::string year = (yy[0] == '0' ? "20" : "19") + std::string(yy);
  int64_t y = 0, m = 0, d = 0;
  if (!ParseInt64(year, y) || !ParseInt64(mm, m) || !ParseInt64(dd, d)) return 0;
  // Month and day take less than 1024 and the day less than 32, so the keys sort by year, month,
  // day: 5 March 1999 is 1999 * 1024 + 3 * 32 + 5 = 2047077.
  return y * 1024 + m * 32 + d;
}

int64_t TDateStringListIndex::MakeKey(std::string_view t) const {
  // The parts are taken by position, as in "05.03.99"; the separators themselves are not looked
  // at.
  if (t.size() < 8) return 0;
  return DateKey(t.substr(6, 2), t.substr(3, 2), t.substr(0, 2));
}

int64_t TCompactedDateStringListIndex::MakeKey(std::string_view fieldText) const {
  // The unpacked digits stand without separators, "050399" for 5 March 1999. They are held in a
  // named string because the views below point into it.
  std::string d = UnpackDigits(fieldText);
  if (d.size() < 6) return 0;
  std::string_view v(d);
  return DateKey(v.substr(4, 2), v.substr(2, 2), v.substr(0, 2));
}

bool TFileDateTimeStringListIndex::FindKey(std::string_view text, int64_t& key) const {
  TDateParts parts;
  // A date typed without a time means midnight, and Find wants an equal key, so it does not match
  // other times of that day.
  if (!ParseDateTime(text, parts)) return false;
  key = DosDateTimeFromParts(parts);
  return true;
}

std::string TFileDateTimeStringListIndex::KeyToText(int64_t key) const {
  return DosDateTimeText(key);
}

bool TCompactedFileDateTimeStringListIndex::FindKey(std::string_view text, int64_t& key) const {
  TDateParts parts;
  // The typed form is the same as for TFileDateTimeStringListIndex, and key is left alone when it
  // cannot be read.
  if (!ParseDateTime(text, parts)) return false;
  key = DosDateTimeFromParts(parts);
  return true;
}

std::string TCompactedFileDateTimeStringListIndex::KeyToText(int64_t key) const {
  return DosDateTimeText(key);
}

// The table makes its indexes here, where the kinds are known.
std::unique_ptr<TStringListIndex> TMoxTable::CreateIndex(TMoxField& field) {
  const int p = field.TableFieldIndex;
  switch (field.FieldType) {
    case fText: {
      auto index = std::make_unique<TStrStringListIndex>(*this, p);
      // Set before the index is handed out, because Build asks for the ranking while it sorts.
      index->SetRanking(field.Ranking);
      return index;
    }
    case fInteger:
      return std::make_unique<TIntegerStringListIndex>(*this, p);
    case fCompactedInteger:
      return std::make_unique<TCompactedIntegerStringListIndex>(*this, p);
    case fDorvSize:
      return std::make_unique<TDorvSizeIndex>(*this, p);
    case fDate:
      return std::make_unique<TDateStringListIndex>(*this, p);
    case fCompactedDate:
      return std::make_unique<TCompactedDateStringListIndex>(*this, p);
    case FFileDateTime:
      return std::make_unique<TFileDateTimeStringListIndex>(*this, p);
    case FCompactedFileDateTime:
      return std::make_unique<TCompactedFileDateTimeStringListIndex>(*this, p);
    case fCalculated:
      // This kind gets the field itself, not just its position, since Build calls the field's
      // handler for every key.
      return std::make_unique<TCalcFieldIndex>(*this, field);
    case fFloat:
    case fDorvMedia:
    default:
      // No typed key for these: they sort as text, which keeps a click on
      // such a column harmless.
      return std::make_unique<TStrStringListIndex>(*this, p);
  }
}

}  // namespace dorv
