// The media explorer's model on a large media: 1,000,000 entries in 102,051
// folders (50 top folders, 40 below each, 50 below each of those; ten files
// in each deepest folder), catalogued once into a temporary folder.
//
//   build/bench/explorer/bench_explorer
#include <benchmark/benchmark.h>

#include <memory>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/explorer/kxMediaTree.h"
#include "engine/store/kxCatalogBase.h"

namespace dorv {
namespace {

struct BigMedia {
  test::TempDir dir;
  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase catalog{archives};
  MediaRecord record;
  size_t entries = 0;
  size_t folders = 0;

  BigMedia() {
    test::TestMedia m{"BIG"};
    auto name = [](const char* prefix, int i) { return std::string(prefix) + std::to_string(i); };
    for (int a = 0; a < 50; ++a) m.root.push_back(test::FolderLine(name("top", a)));
    for (int a = 0; a < 50; ++a) {
      const std::string pa = name("top", a);
      test::TestBlock top{pa, {}};
      for (int b = 0; b < 40; ++b) top.lines.push_back(test::FolderLine(name("mid", b)));
      m.blocks.push_back(std::move(top));
      for (int b = 0; b < 40; ++b) {
        const std::string pb = pa + "\\" + name("mid", b);
        test::TestBlock mid{pb, {}};
        for (int c = 0; c < 50; ++c) mid.lines.push_back(test::FolderLine(name("leaf", c)));
        m.blocks.push_back(std::move(mid));
        for (int c = 0; c < 50; ++c) {
          test::TestBlock leaf{pb + "\\" + name("leaf", c), {}};
          for (int f = 0; f < 10; ++f) {
            leaf.lines.push_back(test::FileLine(name("file", f) + ".dat", 1000 + f));
          }
          m.blocks.push_back(std::move(leaf));
        }
      }
    }
    m.sortLines = false;
    folders = m.blocks.size() + 1;
    entries = m.root.size();
    for (const auto& b : m.blocks) entries += b.lines.size();
    const std::string base = dir / "Big";
    record = test::WriteCatalog(base, {m})[0];
    catalog.SetBaseName(base);
  }
};

BigMedia& Media() {
  static BigMedia media;
  return media;
}

std::unique_ptr<TkxMediaTree> OpenTree() {
  BigMedia& m = Media();
  auto tree = std::make_unique<TkxMediaTree>(m.catalog, m.archives);
  tree->LoadIndex(m.record.TreStart, m.record.TreEnd, m.record.CatEnd);
  tree->BuildMediaTree("BIG");
  return tree;
}

// What opening the explorer costs in the model: the folder index and the
// root with two levels.
void BM_OpenMedia(benchmark::State& state) {
  BigMedia& m = Media();
  for (auto _ : state) {
    auto tree = OpenTree();
    benchmark::DoNotOptimize(tree->NodeCount());
  }
  state.counters["entries"] = double(m.entries);
  state.counters["folders"] = double(m.folders);
}
BENCHMARK(BM_OpenMedia)->Unit(benchmark::kMillisecond);

// The first expansion of a top folder: it walks the top folder's 2,041
// descendants and adds 2,000 grandchildren.
void BM_ExpandTopFolder(benchmark::State& state) {
  auto tree = OpenTree();
  int next = 0;
  for (auto _ : state) {
    if (next == tree->Root()->ChildCount()) {
      state.PauseTiming();
      tree = OpenTree();
      next = 0;
      state.ResumeTiming();
    }
    tree->ExpandFolderNode(*tree->Root()->Child(next++));
  }
}
BENCHMARK(BM_ExpandTopFolder)->Unit(benchmark::kMicrosecond);

// A folder's listing: one lookup in the index and one read of its block.
void BM_ShowFolder(benchmark::State& state) {
  BigMedia& m = Media();
  auto tree = OpenTree();
  for (auto _ : state) {
    auto lines = m.catalog.ListFolder(tree->FolderOffset("top49\\mid39\\leaf49"), m.record.CatEnd);
    benchmark::DoNotOptimize(lines.size());
  }
}
BENCHMARK(BM_ShowFolder)->Unit(benchmark::kMicrosecond);

// Properties of a top folder: 20,000 entries counted through its subtree range.
void BM_NodeStatsTopFolder(benchmark::State& state) {
  auto tree = OpenTree();
  for (auto _ : state) {
    ContentStats s = tree->NodeStats(*tree->Root()->Child(25), true);
    benchmark::DoNotOptimize(s.Files);
  }
}
BENCHMARK(BM_NodeStatsTopFolder)->Unit(benchmark::kMillisecond);

// Properties of the whole media (the million entries).
void BM_NodeStatsRoot(benchmark::State& state) {
  auto tree = OpenTree();
  for (auto _ : state) {
    ContentStats s = tree->NodeStats(*tree->Root(), false);
    benchmark::DoNotOptimize(s.Files);
  }
}
BENCHMARK(BM_NodeStatsRoot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorv

BENCHMARK_MAIN();
