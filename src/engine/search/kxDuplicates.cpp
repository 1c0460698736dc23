#include "engine/search/kxDuplicates.h"

#include <algorithm>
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

using THashed = std::vector<std::pair<uint64_t, uint32_t>>;

// The runs of one bucket of (hash, line) pairs, sorted, appended to runs.
void RunsOfBucket(THashed& hashed, const TMoxLines& lines, TDuplicateRule rule, int64_t minSize,
                  TSameFileRuns& runs) {
  std::sort(hashed.begin(), hashed.end());
  std::vector<std::pair<std::string, uint32_t>> keyed;
  std::string firstKey, key;
  for (size_t i = 0; i < hashed.size();) {
    size_t j = i + 1;
    while (j < hashed.size() && hashed[j].first == hashed[i].first) ++j;
    // Equal hashes nearly always mean equal keys: the keys are compared in
    // one reused buffer, and only a real collision sorts them.
    bool mixed = false;
    if (j - i > 1) {
      SameFileKey(lines[hashed[i].second], rule, minSize, firstKey);
      for (size_t k = i + 1; k < j && !mixed; ++k) {
        SameFileKey(lines[hashed[k].second], rule, minSize, key);
        mixed = key != firstKey;
      }
    }
    if (!mixed) {
      runs.Starts.push_back(uint32_t(runs.Rows.size()));
      for (size_t k = i; k < j; ++k) runs.Rows.push_back(hashed[k].second);
    } else {
      keyed.clear();
      for (size_t k = i; k < j; ++k) {
        SameFileKey(lines[hashed[k].second], rule, minSize, key);
        keyed.emplace_back(key, hashed[k].second);
      }
      std::sort(keyed.begin(), keyed.end());
      for (size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || keyed[k].first != keyed[k - 1].first) {
          runs.Starts.push_back(uint32_t(runs.Rows.size()));
        }
        runs.Rows.push_back(keyed[k].second);
      }
    }
    i = j;
  }
}

}  // namespace

TSameFileRuns GroupSameFiles(const TMoxLines& lines, TDuplicateRule rule, int64_t minSize) {
  // Sorting 16-byte (hash, line) pairs keeps a million files within a few
  // dozen megabytes; the keys themselves are only built again where hashes
  // meet, to tell a real match from a collision. Both steps run on every
  // core: the lines in slices, the pairs in buckets by the hash's top byte
  // (equal hashes never straddle two buckets).
  constexpr size_t kBuckets = 256;
  const unsigned threads =
      lines.size() < 65536 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::vector<std::vector<THashed>> sliced(threads, std::vector<THashed>(kBuckets));
  auto onThreads = [&](const std::function<void(unsigned)>& work) {
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& t : pool) t.join();
  };
  onThreads([&](unsigned t) {
    std::string key;
    const std::hash<std::string_view> hasher;
    const size_t from = lines.size() * t / threads, to = lines.size() * (t + 1) / threads;
    for (size_t i = from; i < to; ++i) {
      if (!SameFileKey(lines[i], rule, minSize, key)) continue;
      const uint64_t h = hasher(key);
      sliced[t][h >> 56].emplace_back(h, uint32_t(i));
    }
  });
  std::vector<TSameFileRuns> bucketRuns(kBuckets);
  std::atomic<size_t> next{0};
  onThreads([&](unsigned) {
    for (size_t b; (b = next.fetch_add(1)) < kBuckets;) {
      THashed bucket = std::move(sliced[0][b]);
      for (unsigned t = 1; t < threads; ++t) {
        bucket.insert(bucket.end(), sliced[t][b].begin(), sliced[t][b].end());
        THashed().swap(sliced[t][b]);
      }
      RunsOfBucket(bucket, lines, rule, minSize, bucketRuns[b]);
    }
  });

  TSameFileRuns runs;
  size_t rows = 0, starts = 0;
  for (const TSameFileRuns& r : bucketRuns) {
    rows += r.Rows.size();
    starts += r.Starts.size();
  }
  runs.Rows.reserve(rows);
  runs.Starts.reserve(starts + 1);
  for (TSameFileRuns& r : bucketRuns) {
    const uint32_t base = uint32_t(runs.Rows.size());
    for (uint32_t s : r.Starts) runs.Starts.push_back(base + s);
    runs.Rows.insert(runs.Rows.end(), r.Rows.begin(), r.Rows.end());
    TSameFileRuns().Rows.swap(r.Rows);
  }
  runs.Starts.push_back(uint32_t(runs.Rows.size()));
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
  const TSameFileRuns runs = GroupSameFiles(lines, options.Rule, options.MinSize);

  struct TRun {
    uint32_t Start, Count;
    int64_t Size, Reclaimable;
    uint32_t FirstRow;  // kept here: sorting by it must not chase rows
  };
  std::vector<TRun> found;
  for (size_t r = 0; r < runs.RunCount(); ++r) {
    const uint32_t start = runs.Starts[r], count = runs.Starts[r + 1] - start;
    if (count < 2) continue;
    // Only the size is wanted here: no need to fold the name again.
    TkxResultFields f;
    SplitResultLine(lines[runs.Rows[start]], f);
    const int64_t size = UnpackNumber(f.Size);
    // A damaged catalog may claim any size: stop at the largest count.
    const int64_t copies = int64_t(count) - 1;
    const int64_t reclaimable = size > INT64_MAX / copies ? INT64_MAX : size * copies;
    found.push_back({start, count, size, reclaimable, runs.Rows[start]});
  }
  std::sort(found.begin(), found.end(), [&](const TRun& a, const TRun& b) {
    if (a.Reclaimable != b.Reclaimable) return a.Reclaimable > b.Reclaimable;
    if (a.Size != b.Size) return a.Size > b.Size;
    return a.FirstRow < b.FirstRow;
  });

  size_t lineCount = 0, byteCount = 0;
  for (const TRun& g : found) {
    lineCount += g.Count;
    for (uint32_t k = 0; k < g.Count; ++k) byteCount += lines[runs.Rows[g.Start + k]].size();
  }
  report.Lines.Reserve(lineCount, byteCount);
  report.Groups.reserve(found.size());
  for (const TRun& g : found) {
    report.Groups.push_back({uint32_t(report.Lines.size()), g.Count, g.Size, g.Reclaimable});
    for (uint32_t k = 0; k < g.Count; ++k) report.Lines.Add(lines[runs.Rows[g.Start + k]]);
    report.Reclaimable = g.Reclaimable > INT64_MAX - report.Reclaimable
                             ? INT64_MAX
                             : report.Reclaimable + g.Reclaimable;
  }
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
