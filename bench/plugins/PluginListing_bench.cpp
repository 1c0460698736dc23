// Lists a ZIP of 100,000 entries (built at start in a temporary folder)
// through the built Zelvik.so and reports entries per second.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ZipBuilder.h"
#include "dorv/kxPluginInterface.h"

namespace {

constexpr int kEntries = 100000;

struct TBenchArchive {
  std::string folder;
  std::string path;
  TBenchArchive() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dorv-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    path = folder + "/entries.zip";
    dorv::test::TZipBuilder zip;
    for (int i = 0; i < kEntries; ++i) {
      dorv::test::TZipEntry e;
      e.name = "folder" + std::to_string(i / 1000) + "/file" + std::to_string(i) + ".txt";
      e.data = "x";
      e.dosDate = dorv::test::DosDate(2020, 6, 15);
      e.dosTime = dorv::test::DosTime(12, 30, 44);
      zip.Add(e);
    }
    std::ofstream(path, std::ios::binary) << zip.Bytes();
  }
  ~TBenchArchive() {
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
  }
};

void BM_ZelvikList100k(benchmark::State& state) {
  static TBenchArchive archive;
  void* library = ::dlopen(DORV_PLUGIN_OUT "/Zelvik.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    state.SkipWithError(::dlerror());
    return;
  }
  auto entries = reinterpret_cast<dorv::TkxGetEntries>(::dlsym(library, dorv::kKxGetEntriesName));
  size_t length = 0;
  for (auto _ : state) {
    int32_t files = 0, folders = 0;
    int64_t bytes = 0;
    const char* text = entries(archive.path.c_str(), &files, &bytes, &folders);
    length = std::char_traits<char>::length(text);
    if (files != kEntries) state.SkipWithError("short listing");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  state.counters["entries_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
  state.counters["listing_bytes"] = static_cast<double>(length);
  ::dlclose(library);
}
BENCHMARK(BM_ZelvikList100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
