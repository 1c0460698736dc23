#include "engine/search/kxSingleCopies.h"

#include <algorithm>
#include <unordered_map>

#include "engine/search/kxCopyCandidates.h"
#include "engine/search/kxDuplicates.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {

int TMediaCopyShare::CopiedPercent() const {
  // Also keeps the division from a zero divisor. 2 copied bytes of 3 give 66.
  if (Bytes <= 0) return 100;
  // In 128 bits: a media of many terabytes times 100 passes 64 bits.
  return int(static_cast<__int128>(CopiedBytes) * 100 / Bytes);
}

namespace {

int64_t Added(int64_t total, int64_t bytes) {
  return bytes > INT64_MAX - total ? INT64_MAX : total + bytes;
}

}  // namespace

TSingleCopyReport FindSingleCopies(const std::vector<TCatalogRef>& catalogs,
                                   const TSearchControl& control) {
  // Two passes over the files, as the duplicates make them
  // (kxCopyCandidates.h): the first counts every media's files and marks the
  // lines whose key hash is also on another media; the second keeps the
  // unmarked lines, which have a single copy, and the exact keys of the
  // marked ones. Files that only a hash collision marked have a single copy
  // too, and are found with a third pass in their place in the order.
  constexpr int kAttempts = 3;
  auto keyOf = [](std::string_view line, std::string& key) {
    return SameFileKey(line, TDuplicateRule::NameSize, INT64_MIN, key);
  };
  for (int attempt = 1;; ++attempt) {
    TSingleCopyReport report;
    const std::vector<TkxCatalogStateStamp> before = StampsOf(catalogs);
    TCopyCandidates candidates(keyOf);
    // The lines where the media changes, and the media from there on.
    std::vector<uint32_t> mediaStarts, mediaOfStart;
    bool restarted = false;
    bool mediaSplit = false;  // a media's lines in two places of the node

    std::unordered_map<std::string, uint32_t> mediaIds;
    std::string lastMedia, lastCatalog;
    uint32_t line = 0;
    TResultStream counting;
    counting.Lines = [&](const TMoxLines& batch) {
      for (size_t i = 0; i < batch.size(); ++i, ++line) {
        TkxResultFields f;
        SplitResultLine(batch[i], f);
        // Lines of one media follow each other, so the map is asked only
        // where the media changes.
        if (line == 0 || f.Media != lastMedia || f.Catalog != lastCatalog) {
          std::string id = std::string(f.Catalog) + '\n' + std::string(f.Media);
          auto [it, added] = mediaIds.emplace(std::move(id), uint32_t(report.Medias.size()));
          if (added) report.Medias.push_back({std::string(f.Catalog), std::string(f.Media)});
          mediaSplit = mediaSplit || (!added && mediaOfStart.back() != it->second);
          if (mediaOfStart.empty() || mediaOfStart.back() != it->second) {
            mediaStarts.push_back(line);
            mediaOfStart.push_back(it->second);
          }
          lastMedia = f.Media;
          lastCatalog = f.Catalog;
        }
        TMediaCopyShare& m = report.Medias[mediaOfStart.back()];
        ++m.Files;
        m.Bytes = Added(m.Bytes, UnpackNumber(f.Size));
      }
      candidates.Add(batch);
    };
    counting.Restart = [&] { restarted = true; };
    if (!StreamCatalogs(AllFilesCriteria(), catalogs, counting, PassControl(control, 0, 2))) {
      report.Stopped = true;
      return report;
    }
    if (restarted) {
      if (attempt == kAttempts) break;
      continue;
    }
    auto mediaOf = [&](uint32_t l) {
      return mediaOfStart[size_t(std::upper_bound(mediaStarts.begin(), mediaStarts.end(), l) -
                                 mediaStarts.begin()) -
                          1];
    };
    candidates.Mark(&mediaStarts, true);

    // The second pass, the light way: each marked line's key is compared
    // with that of the first line of its run of equal hashes. When they all
    // match, every run is one key found on two medias or more (Mark saw to
    // that), so every marked line has a copy elsewhere, and only one key a
    // run was held. A collision, or a media met in two places of the node,
    // leaves it to the exact rounds below.
    bool done = false;
    if (!mediaSplit) {
      std::vector<uint32_t> keyOfFirst(candidates.MarkedCount(), 0);
      TMoxLines firstKeys;
      std::string key;
      uint32_t seen = 0;
      bool collided = false;
      TResultStream light;
      light.Lines = [&](const TMoxLines& batch) {
        for (size_t i = 0; i < batch.size(); ++i, ++seen) {
          TkxResultFields f;
          if (!candidates.IsMarked(seen)) {
            // A line without a key is no file: neither single nor copied.
            if (seen < candidates.Lines() && SplitResultLine(batch[i], f) >= 3 && !f.IsFolder()) {
              report.Lines.Add(batch[i]);
            }
            continue;
          }
          int64_t size = 0;
          SameFileKey(batch[i], TDuplicateRule::NameSize, INT64_MIN, key, &size);
          const uint32_t first = candidates.FirstOfRun(seen);
          if (first == seen) {
            keyOfFirst[candidates.RankOf(seen)] = uint32_t(firstKeys.size());
            firstKeys.Add(key);
          } else if (firstKeys[keyOfFirst[candidates.RankOf(first)]] != key) {
            collided = true;
          }
          TMediaCopyShare& m = report.Medias[mediaOf(seen)];
          ++m.CopiedFiles;
          m.CopiedBytes = Added(m.CopiedBytes, size);
        }
      };
      light.Restart = [&] { restarted = true; };
      if (!StreamCatalogs(AllFilesCriteria(), catalogs, light, PassControl(control, 1, 2))) {
        report.Stopped = true;
        report.Lines.Clear();
        return report;
      }
      if (restarted || seen != candidates.Lines() || !(StampsOf(catalogs) == before)) {
        if (attempt == kAttempts) break;
        continue;
      }
      done = !collided;
    }

    for (int round = 0; round < 2 && !done; ++round) {
      report.Lines.Clear();
      for (TMediaCopyShare& m : report.Medias) m.CopiedFiles = m.CopiedBytes = 0;
      struct TMarked {
        uint64_t Hash;
        uint32_t Key;  // line of keys
        uint32_t Line;
        int64_t Size;
      };
      std::vector<TMarked> marked;
      marked.reserve(candidates.MarkedCount());
      TMoxLines keys;
      std::string key;
      uint32_t seen = 0;
      TResultStream sorting;
      sorting.Lines = [&](const TMoxLines& batch) {
        for (size_t i = 0; i < batch.size(); ++i, ++seen) {
          if (!candidates.IsMarked(seen)) {
            // A line without a key is no file: neither single nor copied.
            TkxResultFields f;
            if (seen < candidates.Lines() && SplitResultLine(batch[i], f) >= 3 && !f.IsFolder()) {
              report.Lines.Add(batch[i]);
            }
            continue;
          }
          int64_t size = 0;
          SameFileKey(batch[i], TDuplicateRule::NameSize, INT64_MIN, key, &size);
          marked.push_back({TCopyCandidates::HashOf(key), uint32_t(keys.size()), seen, size});
          keys.Add(key);
        }
      };
      sorting.Restart = [&] { restarted = true; };
      if (!StreamCatalogs(AllFilesCriteria(), catalogs, sorting,
                          PassControl(control, 1 + round, 2 + round))) {
        report.Stopped = true;
        report.Lines.Clear();
        return report;
      }
      if (restarted || seen != candidates.Lines() || !(StampsOf(catalogs) == before)) break;
      // The exact groups of the marked lines.
      std::sort(marked.begin(), marked.end(), [&](const TMarked& a, const TMarked& b) {
        if (a.Hash != b.Hash) return a.Hash < b.Hash;
        const int c = keys[a.Key].compare(keys[b.Key]);
        return c != 0 ? c < 0 : a.Line < b.Line;
      });
      bool collided = false;
      for (size_t i = 0; i < marked.size();) {
        size_t j = i + 1;
        while (j < marked.size() && marked[j].Hash == marked[i].Hash &&
               keys[marked[j].Key] == keys[marked[i].Key]) {
          ++j;
        }
        const uint32_t media = mediaOf(marked[i].Line);
        bool elsewhere = false;
        for (size_t k = i + 1; k < j && !elsewhere; ++k) {
          elsewhere = mediaOf(marked[k].Line) != media;
        }
        for (size_t k = i; k < j; ++k) {
          if (!elsewhere) {
            candidates.Unmark(marked[k].Line);
            collided = true;
            continue;
          }
          TMediaCopyShare& m = report.Medias[mediaOf(marked[k].Line)];
          ++m.CopiedFiles;
          m.CopiedBytes = Added(m.CopiedBytes, marked[k].Size);
        }
        i = j;
      }
      done = !collided;
    }
    if (done) return report;
    if (attempt == kAttempts) break;
  }
  throw EkxError("The catalogs kept changing while single copies were sought; try again");
}

}  // namespace dorv
