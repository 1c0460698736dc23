// Converting a large archive listing: a listing of N files spread over N/10
// folders three levels deep, none of which the archive lists by itself (so
// every folder is supplied). The conversion should grow as N log N; compare
// the per-entry time of the sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/archives/kxArchiveEntries.h"

namespace {

std::string MakeListing(int files) {
  std::string listing;
  const int folders = std::max(1, files / 10);
  for (int i = 0; i < files; ++i) {
    const int f = i % folders;
    if (!listing.empty()) listing += "\r\n";
    listing += "top" + std::to_string(f % 10) + "\\mid" + std::to_string(f % 100) + "\\dir" +
               std::to_string(f) + "\\file" + std::to_string(i) + ".dat;05032004140708;" +
               std::to_string(i * 37);
  }
  return listing;
}

void BM_ConvertArchiveListing(benchmark::State& state) {
  const std::string listing = MakeListing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int32_t folders = 0;
    dorv::TStringList lines = dorv::ConvertArchiveListing(listing, "data\\big.zip", folders);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ConvertArchiveListing)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
