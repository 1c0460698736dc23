// Builds a contents file of 1,000,000 entry lines (a word in 1% of the names)
// and measures, in one run:
//   SearchNameContains  the catalog search for that word in the names
//   GrepCount           LC_ALL=C grep -c -F -i WORD on the same file
//   SortByName/BySize   the result table sorting 1,000,000 result lines
//   ResultMemory        resident memory of 1,000,000 result lines
// Run: build/bin/bench_search  (or with --benchmark_repetitions=3)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "engine/search/MoxTable.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxRestrictFalsePositive.h"

namespace {

using namespace dorv;

// Entry lines written over all medias together. At 100,000 lines a media this gives ten, DISK000
// to DISK009. One name in a hundred holds the word, so the word search should report 10,000 hits.
constexpr int kEntries = 1000000;
constexpr const char* kWord = "zorblax";

// Writes the generated catalog into a fresh temporary folder and removes that folder on
// destruction. The seed is fixed, so each run measures the same entries.
struct Fixture {
  std::string dir, base;
  DORV_RESTRICT_FALSE_POSITIVE_BEGIN
  Fixture() {
    char pattern[] = "/tmp/dorv-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    base = dir + "/Bench";
    static const char* const kExt[] = {".txt", ".jpg", ".mp3", ".doc", ".zip", ".pdf"};
    static const char* const kStem[] = {"report", "holiday", "Track", "invoice", "backup",
                                        "Scan",   "notes",   "IMG",   "song",    "draft"};
    unsigned seed = 12345;
    // Steps the generator, then returns its state without the low 8 bits, which repeat soonest in
    // a generator of this kind. Results stay below 2^24; the unsigned multiplication wraps by
    // design.
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    // Written by the tests' catalog writer, lines in the order generated.
    std::vector<test::TestMedia> medias;
    int written = 0;
    while (written < kEntries) {
      char name[16];
      std::snprintf(name, sizeof name, "DISK%03d", int(medias.size()));
      test::TestMedia& media = medias.emplace_back(name);
      media.label = "LABEL";
      media.sortLines = false;
      // Folder 0 is the media's root and the others become blocks. 2000 folders of 50 lines make
      // the 100,000 lines of a media.
      for (int folder = 0; folder < 2000 && written < kEntries; ++folder) {
        std::vector<std::string>* lines = &media.root;
        if (folder > 0) {
          media.blocks.push_back(
              {"Data\\Folder" + std::to_string(folder) + "\\Sub" + std::to_string(rnd() % 100),
               {}});
          // Fetched anew after each push_back, which may move the blocks and leave an older
          // pointer dangling.
          lines = &media.blocks.back().lines;
        }
        for (int k = 0; k < 50 && written < kEntries; ++k, ++written) {
          std::string name = kStem[rnd() % 10];
          name += "_" + std::to_string(rnd() % 100000);
          // Mixed case, so only a search that ignores case finds it. Folders hold 50 lines, so the
          // remainder 42 falls on k = 42 of every second folder, which is a file and not a folder
          // line.
          if (written % 100 == 42) name += "_ZorBlax";
          if (k % 10 == 0) {
            lines->push_back(test::FolderLine(name, 1400000000 + rnd() % 100000));
          } else {
            name += kExt[rnd() % 6];
            // Drawn in its own statement: two draws among the arguments of one call would have no
            // fixed order, and the catalog could differ between compilers.
            const uint32_t time = 1400000000 + rnd() % 100000;
            // Widened before multiplying, since a draw just under 2^24 times 4096 comes close to
            // 2^36 and would overflow 32 bits.
            lines->push_back(test::FileLine(name, int64_t(rnd()) * (k % 7 == 0 ? 4096 : 1), time));
          }
        }
      }
    }
    test::WriteCatalog(base, medias);
  }
  DORV_RESTRICT_FALSE_POSITIVE_END
  ~Fixture() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The first call builds the catalog, which takes long, so benchmarks call this before their timed
// loop. The folder goes when the program exits.
Fixture& Data() {
  static Fixture f;
  return f;
}

TSearchParametersLists Words(const char* text) {
  TSearchParametersLists lists;
  NewSearch(lists, text, TSearchOptions{});
  return lists;
}

// The second number in statm is the resident size in pages: 25,600 pages of 4096 bytes give
// 102,400 KiB.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void SearchNameContains(benchmark::State& state) {
  TSearchParametersLists lists = Words(kWord);
  TCatalogRef catalog{"Bench", Data().base};
  size_t hits = 0;
  for (auto _ : state) {
    // Declared inside the loop so that each search fills an empty list; freeing the list is timed
    // too.
    TMoxLines out;
    SearchCatalog(lists, catalog, out);
    hits = out.size();
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(SearchNameContains)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same search where no word is required of every list (a second list
// that names none), so every line is looked at.
void SearchLineByLine(benchmark::State& state) {
  TSearchParametersLists lists = Words(kWord);
  TSearchParameters& never = AddParameters(AddList(lists));
  never.Field = sfMedia;  // neither folders nor files: never holds
  TCatalogRef catalog{"Bench", Data().base};
  size_t hits = 0;
  for (auto _ : state) {
    TMoxLines out;
    SearchCatalog(lists, catalog, out);
    hits = out.size();
  }
  state.counters["hits"] = double(hits);
  state.counters["file_MiB"] = double(FileSize64(Data().base + ".cat")) / (1024.0 * 1024.0);
}
BENCHMARK(SearchLineByLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void GrepCount(benchmark::State& state) {
  std::string command = "LC_ALL=C grep -c -F -i " + std::string(kWord) + " " + Data().base + ".cat";
  long hits = 0;
  // RUSAGE_CHILDREN is a running total over children already waited for, so the cost of this loop
  // is the difference of two readings.
  rusage before{};
  ::getrusage(RUSAGE_CHILDREN, &before);
  for (auto _ : state) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p || std::fscanf(p, "%ld", &hits) != 1) state.SkipWithError("grep failed");
    // Waits for the child, without which its CPU time would be missing from the second reading.
    if (p) ::pclose(p);
  }
  rusage after{};
  ::getrusage(RUSAGE_CHILDREN, &after);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  double cpu = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
  // grep's own CPU time per run (the Time column also holds the fork and exec).
  state.counters["grep_cpu_ms"] = cpu / double(state.iterations());
  state.counters["hits"] = double(hits);
}
BENCHMARK(GrepCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every entry of the file as a result line.
const TMoxLines& AllResults() {
  // Searched once and kept until exit, because the sorting benchmarks share the list and their
  // tables point to it.
  static TMoxLines lines = [] {
    TMoxLines out;
    SearchCatalog(Words("*"), {"Bench", Data().base}, out);
    return out;
  }();
  return lines;
}

void SortBy(benchmark::State& state, int column) {
  // Fetched before the loop, which keeps the search out of the sorting time.
  const TMoxLines& lines = AllResults();
  TMoxTable table;
  SetupResultTable(table);
  for (auto _ : state) {
    table.SetLines(&lines);  // frees the previous index
    table.SortBy(column);
    benchmark::DoNotOptimize(table.GetFieldText(column, 0));
  }
  state.counters["rows"] = double(lines.size());
}
void SortByName(benchmark::State& state) { SortBy(state, 0); }
void SortBySize(benchmark::State& state) { SortBy(state, 1); }
BENCHMARK(SortByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SortBySize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ResultMemory(benchmark::State& state) {
  // Builds the catalog before the first reading, so that generating it does not count as result
  // memory.
  Data();
  long before = ResidentKiB();
  size_t count = 0, bytes = 0;
  long withIndex = 0;
  for (auto _ : state) {
    TMoxLines out;
    SearchCatalog(Words("*"), {"Bench", Data().base}, out);
    count = out.size();
    bytes = out.MemoryUsed();
    TMoxTable table;
    SetupResultTable(table);
    table.SetLines(&out);
    // Read after the table has its lines but before it sorts, so the growth from here on is put
    // down to the name index.
    long linesOnly = ResidentKiB();
    table.SortBy(0);
    withIndex = ResidentKiB() - linesOnly;
    state.counters["resident_lines_MiB"] = double(linesOnly - before) / 1024.0;
  }
  state.counters["results"] = double(count);
  state.counters["buffer_MiB"] = double(bytes) / (1024.0 * 1024.0);
  state.counters["name_index_MiB"] = double(withIndex) / 1024.0;
}
// One iteration only: the baseline is read once, and memory the allocator keeps from a first pass
// would distort a second.
BENCHMARK(ResultMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
