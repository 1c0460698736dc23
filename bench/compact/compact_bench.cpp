// Deletes the first media of a catalog of 1,000,000 entry lines (four medias,
// with a name index) and, in the same run, copies the same three files with
// `cp`. The deletion is timed until it returns; the rebuild of the index that
// follows on the engine's worker is reported apart (index_after_ms).
//
//   build/bin/bench_compact [--benchmark_repetitions=5] [--dir=/some/folder]
//
// The catalog is generated once in a temporary folder (or --dir); every
// iteration restores the original files (not timed) and times one operation.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "engine/search/kxIndexRebuilds.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxMediaRemoval.h"

namespace {

using namespace dorv;

constexpr int kMedias = 4;
constexpr int kEntryLines = 1000000;
constexpr int kPerFolder = 50;
std::string gDir;

// Writes the original catalog under gDir + "/orig" once, with the tests'
// catalog writer: every medium a root of kPerFolder pictures, then folders of
// kPerFolder more.
void Generate() {
  std::vector<test::TestMedia> medias;
  for (int m = 0; m < kMedias; ++m) {
    test::TestMedia media("Disc " + std::to_string(m + 1));
    media.label = "LABEL";
    media.sortLines = false;  // written in order already; sorting a million lines is not timed
    const int lines = kEntryLines / kMedias;
    std::vector<std::string>* block = &media.root;
    for (int i = 0; i < lines; ++i) {
      if (i > 0 && i % kPerFolder == 0) {
        media.blocks.push_back({"Folder " + std::to_string(i / kPerFolder) + "\\Photos", {}});
        block = &media.blocks.back().lines;
      }
      block->push_back(test::FileLine("file" + std::to_string(i) + ".jpg", 1000 + i * 7));
    }
    medias.push_back(std::move(media));
  }
  test::WriteCatalog(gDir + "/orig", medias);
  RebuildNameIndex(gDir + "/orig");
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw EkxError("failed: " + command);
}

void Restore() {
  Run("cp '" + gDir + "/orig.cat' '" + gDir + "/work.cat' && cp '" + gDir + "/orig.tre' '" + gDir +
      "/work.tre' && cp '" + gDir + "/orig.dat' '" + gDir + "/work.dat' && cp '" + gDir +
      "/orig.idx' '" + gDir + "/work.idx'");
  // Start from files already on disk, as a catalog written long ago is: the
  // timed part must not pay for writing back the restored copies.
  Run("sync");
}

// The real file system without fsync of the new files: shows how much of the
// time is the wait for the disk, which `cp` does not do.
class NoSyncFileSystem final : public TkxPassThroughFileSystem {
 public:
  int Fsync(int) override { return 0; }
};

void DeleteFirst(benchmark::State& state, IkxFileSystem& fs) {
  TkxExtensionClassifier archives({"ZIP", "RAR"});
  TkxCatalogBase catalogBase(archives, fs);
  TkxMediaBase mediaBase;
  // As in the program, the name index follows each removal.
  SetCatalogCommittedHook(RefreshIndexInBackground);
  double indexSeconds = 0;
  for (auto _ : state) {
    Restore();
    auto t0 = std::chrono::steady_clock::now();
    DeleteMedia(catalogBase, mediaBase, gDir + "/work", 0);
    auto t1 = std::chrono::steady_clock::now();
    // The name index is rebuilt on the engine's worker after the commit: the
    // caller does not wait for it, but it is timed apart.
    WaitForBackgroundRebuilds();
    indexSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["cat_MB"] = double(FileSize64(gDir + "/orig.cat")) / 1e6;
  state.counters["index_after_ms"] = indexSeconds * 1000 / double(state.iterations());
}

void CopyThree(benchmark::State& state, bool sync) {
  Run("mkdir -p '" + gDir + "/copy'");
  for (auto _ : state) {
    Run("rm -f '" + gDir + "/copy/'* && sync");
    auto t0 = std::chrono::steady_clock::now();
    std::string copy = "cp '" + gDir + "/orig.cat' '" + gDir + "/orig.tre' '" + gDir +
                       "/orig.dat' '" + gDir + "/copy/'";
    // With sync: the copies flushed to disk too (sync FILE... fsyncs them),
    // which the compaction does for its new files.
    if (sync)
      copy += " && sync '" + gDir + "/copy/orig.cat' '" + gDir + "/copy/orig.tre' '" + gDir +
              "/copy/orig.dat'";
    Run(copy);
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
void BM_CpThreeFiles(benchmark::State& state) { CopyThree(state, false); }
void BM_CpThreeFilesAndSync(benchmark::State& state) { CopyThree(state, true); }

void BM_DeleteFirstMedia(benchmark::State& state) { DeleteFirst(state, RealFileSystem()); }
void BM_DeleteFirstMediaWithoutFsync(benchmark::State& state) {
  NoSyncFileSystem fs;
  DeleteFirst(state, fs);
}

BENCHMARK(BM_DeleteFirstMediaWithoutFsync)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_DeleteFirstMedia)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpThreeFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpThreeFilesAndSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dir=", 6) == 0) gDir = argv[i] + 6;
  }
  bool temporary = gDir.empty();
  if (temporary) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorv-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    gDir = pattern;
  }
  Generate();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (temporary) Run("rm -rf '" + gDir + "'");
  return 0;
}
