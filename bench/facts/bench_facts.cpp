// Builds a catalog of 1,000,000 files in 10 medias, a third of them photos
// and a tenth songs with their facts in the catalog's side store, and
// measures, in one run, with the store warm:
//   SearchFactWidth     width:>=6000            (a number with an operator)
//   SearchFactCamera    camera:sigma            (a text, folded like names)
//   SearchFactAndName   taken:2019-07 holiday   (a date with a name word)
//   SearchName          holiday                 (the same pass, no facts read)
//   GrepCount           LC_ALL=C grep -c -F -i holiday over the contents file
// and the store's size per thousand photos.
// Run: build/bin/bench_facts  (or with --benchmark_repetitions=3)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxFileQueries.h"

namespace {

using namespace dorv;

constexpr int kMedias = 10;
constexpr int kFilesPerMedia = 100000;
constexpr int kPerFolder = 100;

struct Fixture {
  std::string dir, base;
  size_t photos = 0;
  Fixture() {
    char pattern[] = "/tmp/dorv-bench-facts-XXXXXX";
    dir = ::mkdtemp(pattern);
    base = dir + "/Bench";
    static const char* const kCameras[] = {"Pentax K-1", "Sigma fp", "Canon EOS R5", "Nikon Z 7",
                                           "Fujifilm X-T4"};
    static const int kWidths[] = {3000, 4000, 6000, 6960};
    unsigned seed = 12345;
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    std::vector<test::TestMedia> medias;
    std::vector<std::vector<TkxFileFacts>> facts(kMedias);
    for (int m = 0; m < kMedias; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "DISK%03d", m);
      test::TestMedia& media = medias.emplace_back(name);
      media.sortLines = false;
      // A serial of its own: the store keys a media's facts by its identity.
      char serial[16];
      std::snprintf(serial, sizeof serial, "1a2b-%04d", m);
      media.serial = serial;
      for (int folder = 0; folder < kFilesPerMedia / kPerFolder; ++folder) {
        const std::string path = "Photos\\F" + std::to_string(folder);
        media.blocks.push_back({path, {}});
        for (int k = 0; k < kPerFolder; ++k) {
          const int kind = k % 10;  // 0-2 photos, 3 songs, the rest documents
          std::string file = (k % 7 == 0 ? "holiday_" : "file_") + std::to_string(k);
          file += kind < 3 ? ".jpg" : kind == 3 ? ".mp3" : ".txt";
          media.blocks.back().lines.push_back(
              test::FileLine(file, 100000 + rnd() % 5000000, 1500000000 + rnd() % 100000));
          TkxFileFacts f{path + "\\" + file, {}};
          if (kind < 3) {
            const int width = kWidths[rnd() % 4];
            char taken[32];
            std::snprintf(taken, sizeof taken, "20%02u-%02u-%02uT12:00:00", 15 + rnd() % 8,
                          1 + rnd() % 12, 1 + rnd() % 28);
            f.Facts = {{"taken", std::string(taken)},
                       {"camera", std::string(kCameras[rnd() % 5])},
                       {"width", int64_t(width)},
                       {"height", int64_t(width * 2 / 3)},
                       {"orientation", int64_t(1)}};
            ++photos;
          } else if (kind == 3) {
            f.Facts = {{"artist", std::string("Artist ") + std::to_string(rnd() % 500)},
                       {"album", std::string("Album ") + std::to_string(rnd() % 2000)},
                       {"year", int64_t(1950 + rnd() % 70)},
                       {"duration", 120.0 + rnd() % 300},
                       {"bitrate", int64_t(320)}};
          } else {
            continue;
          }
          facts[size_t(m)].push_back(std::move(f));
        }
      }
    }
    test::WriteCatalog(base, medias);
    const std::vector<MediaRecord> records = ReadMediaTable(base + ".dat");
    auto store = TkxFactsStore::OpenToWrite(base);
    for (int m = 0; m < kMedias; ++m)
      store->WriteMediaFacts(records[size_t(m)], facts[size_t(m)], records);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::remove(dir + "-wal", ec);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void Search(benchmark::State& state, const char* text) {
  TSearchParametersLists lists;
  NewSearch(lists, text, TSearchOptions{});
  TCatalogRef catalog{"Bench", Data().base};
  size_t hits = 0;
  {
    TMoxLines warm;  // the store's pages and the contents file in the cache
    SearchCatalog(lists, catalog, warm);
  }
  for (auto _ : state) {
    TMoxLines out;
    SearchCatalog(lists, catalog, out);
    hits = out.size();
  }
  state.counters["hits"] = double(hits);
}

void SearchFactWidth(benchmark::State& state) { Search(state, "width:>=6000"); }
void SearchFactCamera(benchmark::State& state) { Search(state, "camera:sigma"); }
void SearchFactAndName(benchmark::State& state) { Search(state, "taken:2019-07 holiday"); }
// The same pass by a name word alone, no store read: what the facts add.
void SearchName(benchmark::State& state) { Search(state, "holiday"); }
BENCHMARK(SearchName)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SearchFactWidth)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SearchFactCamera)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SearchFactAndName)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void GrepCount(benchmark::State& state) {
  const std::string command = "LC_ALL=C grep -c -F -i holiday " + Data().base + ".cat";
  long hits = 0;
  for (auto _ : state) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p || std::fscanf(p, "%ld", &hits) != 1) state.SkipWithError("grep failed");
    if (p) ::pclose(p);
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(GrepCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void StoreSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Data().photos);
  // With what the write-ahead log still holds, should it not be merged yet.
  const std::string db = TkxFactsStore::PathFor(Data().base);
  double bytes = double(FileSize64(db));
  if (FileExists(db + "-wal")) bytes += double(FileSize64(db + "-wal"));
  state.counters["store_MiB"] = bytes / (1024.0 * 1024.0);
  state.counters["KiB_per_1000_photos"] = bytes / 1024.0 / double(Data().photos) * 1000.0;
}
BENCHMARK(StoreSize)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
