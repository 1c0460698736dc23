#include "engine/search/kxDuplicates.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "engine/search/kxCopyCandidates.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {

// Accents are kept here as in KeyOf; the two must fold alike, or this key would not tell which
// names GroupSameFiles puts together.
std::string CopyNameKey(std::string_view name) { return FoldName(name, true); }

TSearchParametersLists AllFilesCriteria() {
  // Every name starts with the empty text: one criterion that every file
  // and no folder meets.
  TSearchParametersLists lists;
  TSearchParameters& all = AddParameters(AddList(lists));
  all.Kind = ckAll;
  all.Position = poStartsWith;
  all.Field = sfName;
  all.Files = true;
  all.Dirs = false;
  return lists;
}

TSearchOutcome ListAllFiles(const std::vector<TCatalogRef>& catalogs,
                            const TSearchControl& control) {
  return SearchCatalogs(AllFilesCriteria(), catalogs, control);
}

bool SameFileKey(std::string_view line, TDuplicateRule rule, int64_t minSize, std::string& key,
                 int64_t* size) {
  TkxResultFields f;
  if (SplitResultLine(line, f) < 3 || f.IsFolder()) return false;
  const int64_t bytes = UnpackNumber(f.Size);
  if (bytes < minSize) return false;
  if (size) *size = bytes;
  key.clear();
  FoldNameInto(f.Name, true, key);
  key.push_back('\0');
  key.append(f.Size);
  if (rule == TDuplicateRule::NameSizeTime) {
    key.push_back('\0');
    key.append(f.Time);
  }
  return true;
}

namespace {

using THashed = std::pair<uint64_t, uint32_t>;
constexpr uint32_t kNoLine = UINT32_MAX;

unsigned ThreadsFor(size_t items) {
  return items < 65536 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

void OnThreads(unsigned threads, const std::function<void(unsigned)>& work) {
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (auto& t : pool) t.join();
}

// Sorts one bucket of (hash, line) pairs and writes its rows in place
// (rows[i] for pairs[i]), flagging where each run begins.
void RunsOfBucket(THashed* pairs, size_t count, const TMoxLines& lines, TDuplicateRule rule,
                  int64_t minSize, uint32_t* rows, uint8_t* begins) {
  std::sort(pairs, pairs + count);
  std::vector<std::pair<std::string, uint32_t>> keyed;
  std::string firstKey, key;
  for (size_t i = 0; i < count;) {
    size_t j = i + 1;
    while (j < count && pairs[j].first == pairs[i].first) ++j;
    // Equal hashes nearly always mean equal keys: the keys are compared in
    // one reused buffer, and only a real collision sorts them. Copies mostly
    // carry the very same name, size and time, whose keys are equal without
    // folding them.
    bool mixed = false;
    if (j - i > 1) {
      TkxResultFields first;
      SplitResultLine(lines[pairs[i].second], first);
      bool folded = false;
      for (size_t k = i + 1; k < j && !mixed; ++k) {
        TkxResultFields f;
        SplitResultLine(lines[pairs[k].second], f);
        if (f.Name == first.Name && f.Size == first.Size &&
            (rule != TDuplicateRule::NameSizeTime || f.Time == first.Time)) {
          continue;
        }
        if (!folded) SameFileKey(lines[pairs[i].second], rule, minSize, firstKey);
        folded = true;
        SameFileKey(lines[pairs[k].second], rule, minSize, key);
        mixed = key != firstKey;
      }
    }
    if (!mixed) {
      begins[i] = 1;
      for (size_t k = i; k < j; ++k) rows[k] = pairs[k].second;
    } else {
      keyed.clear();
      for (size_t k = i; k < j; ++k) {
        SameFileKey(lines[pairs[k].second], rule, minSize, key);
        keyed.emplace_back(key, pairs[k].second);
      }
      std::sort(keyed.begin(), keyed.end());
      for (size_t k = 0; k < keyed.size(); ++k) {
        begins[i + k] = k == 0 || keyed[k].first != keyed[k - 1].first;
        rows[i + k] = keyed[k].second;
      }
    }
    i = j;
  }
}

}  // namespace

TSameFileRuns GroupSameFiles(const TMoxLines& lines, TDuplicateRule rule, int64_t minSize) {
  // Sorting 16-byte (hash, line) pairs keeps a million files within a few
  // dozen megabytes; the keys themselves are only built again where hashes
  // meet, to tell a real match from a collision. Every step runs on every
  // core, in a few large arrays (many small ones would stay resident in the
  // threads' heaps once freed): the lines are hashed in slices, the pairs
  // spread by the hash's top byte into buckets (equal hashes never straddle
  // two), and each bucket sorted and cut into runs in place.
  constexpr size_t kBuckets = 256;
  const size_t n = lines.size();
  const unsigned threads = ThreadsFor(n);
  auto sliceOf = [&](unsigned t) { return n * t / threads; };
  std::vector<THashed> hashed(n);
  std::vector<std::array<size_t, kBuckets>> counts(threads);
  OnThreads(threads, [&](unsigned t) {
    std::string key;
    const std::hash<std::string_view> hasher;
    counts[t].fill(0);
    for (size_t i = sliceOf(t); i < sliceOf(t + 1); ++i) {
      if (!SameFileKey(lines[i], rule, minSize, key)) {
        hashed[i] = {0, kNoLine};
        continue;
      }
      hashed[i] = {hasher(key), uint32_t(i)};
      ++counts[t][hashed[i].first >> 56];
    }
  });
  // Where each thread's pairs of each bucket go.
  std::vector<size_t> bucketStart(kBuckets + 1, 0);
  std::vector<std::array<size_t, kBuckets>> at(threads);
  size_t total = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    bucketStart[b] = total;
    for (unsigned t = 0; t < threads; ++t) {
      at[t][b] = total;
      total += counts[t][b];
    }
  }
  bucketStart[kBuckets] = total;
  std::vector<THashed> spread(total);
  OnThreads(threads, [&](unsigned t) {
    for (size_t i = sliceOf(t); i < sliceOf(t + 1); ++i) {
      if (hashed[i].second != kNoLine) spread[at[t][hashed[i].first >> 56]++] = hashed[i];
    }
  });
  std::vector<THashed>().swap(hashed);

  TSameFileRuns runs;
  runs.Rows.resize(total);
  std::vector<uint8_t> begins(total, 0);
  std::atomic<size_t> next{0};
  OnThreads(threads, [&](unsigned) {
    for (size_t b; (b = next.fetch_add(1)) < kBuckets;) {
      const size_t from = bucketStart[b];
      RunsOfBucket(spread.data() + from, bucketStart[b + 1] - from, lines, rule, minSize,
                   runs.Rows.data() + from, begins.data() + from);
    }
  });
  std::vector<THashed>().swap(spread);
  for (size_t i = 0; i < total; ++i) {
    if (begins[i]) runs.Starts.push_back(uint32_t(i));
  }
  runs.Starts.push_back(uint32_t(total));
  return runs;
}

size_t TDuplicateReport::GroupOfLine(size_t line) const {
  auto it = std::upper_bound(Groups.begin(), Groups.end(), line,
                             [](size_t l, const TDuplicateGroup& g) { return l < g.First; });
  return size_t(it - Groups.begin()) - 1;
}

namespace {

// The report of the groups among lines, which hold every file of a group
// (and perhaps others), in tree and file order.
TDuplicateReport ReportOf(const TMoxLines& lines, const TDuplicateOptions& options) {
  TDuplicateReport report;
  TSameFileRuns runs = GroupSameFiles(lines, options.Rule, options.MinSize);

  // 24 bytes a group, filled in slices on every core: a million groups of
  // lines scattered over the buffer are read at memory's pace.
  struct TRun {
    uint32_t Start, Count;
    uint32_t FirstRow;  // kept here: sorting by it must not chase rows
    int64_t Size;
    int64_t Reclaimable() const {
      // A damaged catalog may claim any size: stop at the largest count.
      int64_t bytes = 0;
      return __builtin_mul_overflow(Size, int64_t(Count) - 1, &bytes) ? INT64_MAX : bytes;
    }
  };
  const unsigned threads = ThreadsFor(runs.RunCount());
  std::vector<size_t> firstOfSlice(threads + 1, 0);
  auto sliceOf = [&](unsigned t) { return runs.RunCount() * t / threads; };
  for (unsigned t = 0; t < threads; ++t) {
    size_t groups = 0;
    for (size_t r = sliceOf(t); r < sliceOf(t + 1); ++r)
      groups += runs.Starts[r + 1] - runs.Starts[r] > 1;
    firstOfSlice[t + 1] = firstOfSlice[t] + groups;
  }
  std::vector<TRun> found(firstOfSlice[threads]);
  auto fill = [&](unsigned t) {
    size_t out = firstOfSlice[t];
    for (size_t r = sliceOf(t); r < sliceOf(t + 1); ++r) {
      const uint32_t start = runs.Starts[r], count = runs.Starts[r + 1] - start;
      if (count < 2) continue;
      // Only the size is wanted here: no need to fold the name again.
      TkxResultFields f;
      SplitResultLine(lines[runs.Rows[start]], f);
      found[out++] = {start, count, runs.Rows[start], UnpackNumber(f.Size)};
    }
  };
  OnThreads(threads, fill);
  std::sort(found.begin(), found.end(), [](const TRun& a, const TRun& b) {
    const int64_t ra = a.Reclaimable(), rb = b.Reclaimable();
    if (ra != rb) return ra > rb;
    if (a.Size != b.Size) return a.Size > b.Size;
    return a.FirstRow < b.FirstRow;
  });

  std::vector<uint32_t> rows;
  size_t lineCount = 0;
  for (const TRun& g : found) lineCount += g.Count;
  rows.reserve(lineCount);
  report.Groups.reserve(found.size());
  for (const TRun& g : found) {
    const int64_t reclaimable = g.Reclaimable();
    report.Groups.push_back({uint32_t(rows.size()), g.Count, g.Size, reclaimable});
    rows.insert(rows.end(), runs.Rows.begin() + g.Start, runs.Rows.begin() + g.Start + g.Count);
    report.Reclaimable =
        reclaimable > INT64_MAX - report.Reclaimable ? INT64_MAX : report.Reclaimable + reclaimable;
  }
  // The report's lines are the largest part: what is no longer needed goes
  // before they are copied.
  runs = TSameFileRuns();
  std::vector<TRun>().swap(found);
  report.Lines.AddRows(lines, rows, threads);
  return report;
}

}  // namespace

TDuplicateReport FindDuplicates(const std::vector<TCatalogRef>& catalogs,
                                const TDuplicateOptions& options, const TSearchControl& control) {
  // Two passes over the files, so that memory follows the duplicates found
  // rather than the size of the catalogs (kxCopyCandidates.h). A writer that
  // commits between the passes changes what the second one sees: the whole
  // search is made again then.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    TDuplicateReport report;
    const std::vector<TkxCatalogStateStamp> before = StampsOf(catalogs);
    TCopyCandidates candidates([&](std::string_view line, std::string& key) {
      return SameFileKey(line, options.Rule, options.MinSize, key);
    });
    bool restarted = false;
    TResultStream hashing;
    hashing.Lines = [&](const TMoxLines& batch) { candidates.Add(batch); };
    hashing.Restart = [&] { restarted = true; };
    if (!StreamCatalogs(AllFilesCriteria(), catalogs, hashing, PassControl(control, 0, 2))) {
      report.Stopped = true;
      return report;
    }
    if (!restarted) {
      candidates.Mark();
      TMoxLines marked;
      uint32_t line = 0;
      TResultStream gathering;
      gathering.Lines = [&](const TMoxLines& batch) {
        for (size_t i = 0; i < batch.size(); ++i, ++line) {
          if (candidates.IsMarked(line)) marked.Add(batch[i]);
        }
      };
      gathering.Restart = [&] { restarted = true; };
      if (!StreamCatalogs(AllFilesCriteria(), catalogs, gathering, PassControl(control, 1, 2))) {
        report.Stopped = true;
        return report;
      }
      if (!restarted && line == candidates.Lines() && StampsOf(catalogs) == before) {
        return ReportOf(marked, options);
      }
    }
    if (attempt == kAttempts) {
      throw EkxError("The catalogs kept changing while duplicates were sought; try again");
    }
  }
}

}  // namespace dorv
