// Writes 1,000,000 file entries on 10 medias of 100,000 (in 1,000 folders
// each; a third of the files also on another media) in a child process, so
// the writer's memory never counts, then measures in this process:
//   Duplicates    FindDuplicates by name and size over the whole node
//   SingleCopies  FindSingleCopies over the same node
// and reports peak_rss_MiB, the peak resident memory of this process.
// Run: build/bin/bench_copies
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "engine/search/kxDuplicates.h"
#include "engine/search/kxSingleCopies.h"

namespace {

using namespace dorv;

constexpr int kMedias = 10;
constexpr int kFilesPerMedia = 100000;

std::string g_base;

void WriteFixture(const std::string& base) {
  std::vector<test::TestMedia> medias;
  for (int m = 0; m < kMedias; ++m) {
    test::TestMedia& media = medias.emplace_back("DISK" + std::to_string(m));
    for (int folder = 0; folder < 1000; ++folder) {
      media.root.push_back(test::FolderLine("Folder" + std::to_string(folder)));
      std::vector<std::string> lines;
      for (int f = 0; f < kFilesPerMedia / 1000; ++f) {
        const int n = folder * 100 + f;
        // Every third file is the same as one on the next media.
        const bool shared = n % 3 == 0;
        const int owner = shared ? (m / 2) * 2 : m;
        lines.push_back(test::FileLine(
            "photo_" + std::to_string(owner) + "_" + std::to_string(n) + ".jpg", 1000 + n * 7));
      }
      media.blocks.push_back({"Folder" + std::to_string(folder), std::move(lines)});
    }
  }
  test::WriteCatalog(base, medias);
}

void Duplicates(benchmark::State& state) {
  size_t groups = 0;
  for (auto _ : state) {
    TDuplicateReport report = FindDuplicates({{"Bench", g_base}}, {});
    groups = report.Groups.size();
    benchmark::DoNotOptimize(report);
  }
  state.counters["groups"] = double(groups);
}
BENCHMARK(Duplicates)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void SingleCopies(benchmark::State& state) {
  size_t singles = 0;
  for (auto _ : state) {
    TSingleCopyReport report = FindSingleCopies({{"Bench", g_base}});
    singles = report.Lines.size();
    benchmark::DoNotOptimize(report);
  }
  state.counters["single_copies"] = double(singles);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(SingleCopies)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/dorv-bench-copies-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  g_base = dir + "/Bench";
  const pid_t child = ::fork();
  if (child == 0) {
    WriteFixture(g_base);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
  std::filesystem::remove_all(dir);
  return 0;
}
