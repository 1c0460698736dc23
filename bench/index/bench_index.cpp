// The name index against the sequential search, in one run, on a catalog of
// N entries generated media by media (200,000 entries a media, 50 entries a
// folder, every tenth entry a folder): the index's build time, size and peak
// memory, then for each kind of query the time through the index (all hits,
// and the first 200 as the main window asks for them) beside the sequential
// pass, with the hit counts, which must be the same.
//
// Names: "<stem>_<number>[_backup][_zorblax].<ext>", the common word "backup"
// in 130,000 names whatever N, the rare word "zorblax" in 10.
//
// Run: bench/index/run.sh [N]  (or build/bin/bench_index N [DIR])
//   DORV_BENCH_KEEP=1 keeps the generated folder and prints its path.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxIndexedSearch.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/search/kxSearchCriteria.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaRecord.h"

namespace {

using namespace dorv;
using Clock = std::chrono::steady_clock;

constexpr int kPerMedia = 200000;
constexpr int kPerFolder = 50;

const char* const kStem[] = {"report", "holiday", "Track", "invoice", "song",
                             "Scan",   "notes",   "IMG",   "draft",   "photo"};
const char* const kExt[] = {".txt", ".jpg", ".mp3", ".doc", ".zip", ".pdf"};

// Whether the i-th of n entries is one of the `count` chosen ones, evenly
// spread.
bool Chosen(int64_t i, int64_t n, int64_t count) { return (i + 1) * count / n > i * count / n; }

void WriteCatalog(const std::string& base, int64_t n) {
  std::ofstream cat(base + ".cat", std::ios::binary), tre(base + ".tre", std::ios::binary),
      dat(base + ".dat", std::ios::binary);
  uint32_t seed = 12345;
  int64_t i = 0, catSize = 0, treSize = 0;
  for (int m = 0; i < n; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, "DISK%03d", m);
    test::TestMedia media(name);
    media.label = "LABEL";
    media.sortLines = false;
    for (int folder = 0; folder * kPerFolder < kPerMedia && i < n; ++folder) {
      std::vector<std::string>* lines = &media.root;
      if (folder > 0) {
        media.blocks.push_back({"Data\\Folder" + std::to_string(folder), {}});
        lines = &media.blocks.back().lines;
      }
      for (int k = 0; k < kPerFolder && i < n; ++k, ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        std::string entry = std::string(kStem[r % 10]) + "_" + std::to_string(r % 100000);
        if (Chosen(i, n, 130000)) entry += "_backup";
        if (Chosen(i, n, 10)) entry += "_zorblax";
        const uint32_t time = 1400000000 + r % 100000;
        if (i % 10 == 0) {
          lines->push_back(test::FolderLine(entry, time));
        } else {
          entry += kExt[(r >> 7) % 6];
          lines->push_back(test::FileLine(entry, int64_t(r % 5000000), time));
        }
      }
    }
    test::WrittenMedia w = test::RenderMedia(media, int32_t(catSize), int32_t(treSize));
    cat << w.cat;
    tre << w.tre;
    const MediaRecordBytes b = EncodeMediaRecord(w.record);
    dat.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    catSize += int64_t(w.cat.size());
    treSize += int64_t(w.tre.size());
  }
}

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The best of several runs, in ms.
template <class F>
double Best(int runs, F f) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto t = Clock::now();
    f();
    best = std::min(best, Ms(t));
  }
  return best;
}

long PeakRssMiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

struct TQuery {
  const char* Label;
  const char* Words;
  const char* Regex;  // instead of words when set
};

}  // namespace

int main(int argc, char** argv) {
  const int64_t n = argc > 1 ? std::atoll(argv[1]) : 1000000;
  std::string dir;
  if (argc > 2) {
    dir = argv[2];
    std::filesystem::create_directories(dir);
  } else {
    char pattern[] = "/tmp/dorv-bench-index-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  const std::string base = dir + "/Bench";
  auto t = Clock::now();
  WriteCatalog(base, n);
  std::printf("catalog: %lld entries in %lld medias, contents file %.1f MiB, written in %.1f s\n",
              (long long)n, (long long)((n + kPerMedia - 1) / kPerMedia),
              double(FileSize64(base + ".cat")) / 1048576.0, Ms(t) / 1000.0);

  const long rssBefore = PeakRssMiB();
  t = Clock::now();
  const TNameIndexBuilt built = RebuildNameIndex(base);
  const double buildMs = Ms(t);
  std::printf(
      "index: built in %.2f s, %.1f MiB on disk (%.1f bytes an entry), %lld trigrams, "
      "peak memory %ld MiB (%ld MiB before the build)\n",
      buildMs / 1000.0, double(built.Bytes) / 1048576.0,
      double(built.Bytes) / double(std::max<int64_t>(1, built.Entries)), (long long)built.Trigrams,
      PeakRssMiB(), rssBefore);

  const TQuery queries[] = {
      {"rare word", "zorblax", nullptr},
      {"common word", "backup", nullptr},
      {"wildcard *.jpg", "*.jpg", nullptr},
      {"wildcard song_12*", "song_12*", nullptr},
      {"two words (AND)", "invoice backup", nullptr},
      {"regex", nullptr, "^song_123[0-9]*\\.mp3$"},
  };
  const TCatalogRef catalog{"Bench", base};
  const int runs = 5;
  std::printf("\n%-20s %9s %12s %14s %14s %9s\n", "query", "hits", "index ms", "first 200 ms",
              "sequential ms", "speed-up");
  bool same = true;
  for (const TQuery& q : queries) {
    TSearchOptions options;
    if (q.Regex) options.Limits.Pattern = q.Regex;
    TSearchParametersLists lists;
    NewSearch(lists, q.Words ? q.Words : "", options);
    TMoxLines indexed, sequential;
    SetNameIndexesEnabled(true);
    const bool usesIndex = NameIndexState(base) == TIndexState::Ready;
    const double indexMs = Best(runs, [&] {
      TMoxLines out;
      SearchCatalog(lists, catalog, out);
      indexed.Swap(out);
    });
    const double firstMs = Best(runs, [&] { SearchCatalogsIndexed(lists, {catalog}, 200); });
    const TIndexedOutcome direct = SearchCatalogsIndexed(lists, {catalog}, 200);
    SetNameIndexesEnabled(false);
    const double sequentialMs = Best(q.Regex ? 2 : 3, [&] {
      TMoxLines out;
      SearchCatalog(lists, catalog, out);
      sequential.Swap(out);
    });
    const bool equal = indexed.ToList() == sequential.ToList();
    same = same && equal && usesIndex;
    char first[32];
    if (direct.Unindexed.empty()) {
      std::snprintf(first, sizeof first, "%.2f", firstMs);
    } else {
      std::snprintf(first, sizeof first, "(sequential)");
    }
    std::printf("%-20s %9zu %12.2f %14s %14.1f %8.1fx%s\n", q.Label, indexed.size(), indexMs, first,
                sequentialMs, sequentialMs / indexMs, equal ? "" : "  DIFFERENT ANSWERS");
  }
  std::printf("\npeak memory of the whole run: %ld MiB\n", PeakRssMiB());
  if (std::getenv("DORV_BENCH_KEEP")) {
    std::printf("kept: %s\n", dir.c_str());
  } else if (argc <= 2) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return same ? 0 : 1;
}
