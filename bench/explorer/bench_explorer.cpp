// The media explorer's model on a large media: 1,000,000 files in 102,051
// folders (50 top folders, 40 below each, 50 below each of those; ten files
// in each deepest folder), catalogued once into a temporary folder by a
// child process, so that the writer's memory never counts.
//
//   build/bin/bench_explorer
//
// Before the timed benchmarks, opening the media (folder index, root and two
// levels) runs in a process of its own, and its peak resident memory is
// printed next to that of `sort` reading the same folder paths, the nearest
// reference tool that must hold every path at once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/explorer/kxMediaTree.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaBase.h"

namespace dorv {
namespace {

std::string Name(const char* prefix, int i) { return std::string(prefix) + std::to_string(i); }

// A media of folders alone, the most the index can be asked to hold for a
// million entries: 100 top folders, 100 below each, 100 below each of those.
void WriteFolderMedia(const std::string& base) {
  test::TestMedia m{"FOLDERS"};
  for (int a = 0; a < 100; ++a) m.root.push_back(test::FolderLine(Name("topfolder", a)));
  for (int a = 0; a < 100; ++a) {
    const std::string pa = Name("topfolder", a);
    test::TestBlock top{pa, {}};
    for (int b = 0; b < 100; ++b) top.lines.push_back(test::FolderLine(Name("middlefolder", b)));
    m.blocks.push_back(std::move(top));
    for (int b = 0; b < 100; ++b) {
      const std::string pb = pa + "\\" + Name("middlefolder", b);
      test::TestBlock mid{pb, {}};
      for (int c = 0; c < 100; ++c) mid.lines.push_back(test::FolderLine(Name("leaffolder", c)));
      m.blocks.push_back(std::move(mid));
      for (int c = 0; c < 100; ++c) m.blocks.push_back({pb + "\\" + Name("leaffolder", c), {}});
    }
  }
  m.sortLines = false;
  test::WriteCatalog(base, {m});
}

// Writes the catalog and, one path a line, the media's folder paths.
void WriteMedia(const std::string& base, const std::string& pathsFile) {
  test::TestMedia m{"BIG"};
  std::ofstream paths(pathsFile);
  for (int a = 0; a < 50; ++a) m.root.push_back(test::FolderLine(Name("top", a)));
  for (int a = 0; a < 50; ++a) {
    const std::string pa = Name("top", a);
    paths << pa << '\n';
    test::TestBlock top{pa, {}};
    for (int b = 0; b < 40; ++b) top.lines.push_back(test::FolderLine(Name("mid", b)));
    m.blocks.push_back(std::move(top));
    for (int b = 0; b < 40; ++b) {
      const std::string pb = pa + "\\" + Name("mid", b);
      paths << pb << '\n';
      test::TestBlock mid{pb, {}};
      for (int c = 0; c < 50; ++c) mid.lines.push_back(test::FolderLine(Name("leaf", c)));
      m.blocks.push_back(std::move(mid));
      for (int c = 0; c < 50; ++c) {
        test::TestBlock leaf{pb + "\\" + Name("leaf", c), {}};
        paths << leaf.path << '\n';
        for (int f = 0; f < 10; ++f) {
          leaf.lines.push_back(test::FileLine(Name("file", f) + ".dat", 1000 + f));
        }
        m.blocks.push_back(std::move(leaf));
      }
    }
  }
  m.sortLines = false;
  test::WriteCatalog(base, {m});
}

struct BigMedia {
  test::TempDir dir;
  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase catalog{archives};
  TkxMediaBase mediaBase;
  MediaRecord record;
  std::string base = dir / "Big";
  std::string pathsFile = dir / "paths.txt";
  std::string foldersBase = dir / "Folders";

  BigMedia() {
    const pid_t child = ::fork();
    if (child == 0) {
      WriteMedia(base, pathsFile);
      WriteFolderMedia(foldersBase);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    catalog.SetBaseName(base);
    mediaBase.SetBaseName(base);
    record = mediaBase.ReadRecord(0);
  }
};

BigMedia& Media() {
  static BigMedia media;
  return media;
}

std::unique_ptr<TkxMediaTree> OpenTree() {
  BigMedia& m = Media();
  auto tree = std::make_unique<TkxMediaTree>(m.catalog, m.archives);
  tree->OpenMedia(m.base, m.mediaBase, "BIG");
  return tree;
}

// The peak resident memory of a child process running work.
double PeakMiBOf(void (*work)()) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// What opening the explorer costs in the model: the folder index and the
// root with two levels.
void BM_OpenMedia(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = OpenTree();
    benchmark::DoNotOptimize(tree->NodeCount());
  }
}
BENCHMARK(BM_OpenMedia)->Unit(benchmark::kMillisecond);

// Opening the media of a million folders.
void BM_OpenFolderMedia(benchmark::State& state) {
  BigMedia& m = Media();
  TkxCatalogBase catalog{m.archives};
  TkxMediaBase mediaBase;
  catalog.SetBaseName(m.foldersBase);
  mediaBase.SetBaseName(m.foldersBase);
  for (auto _ : state) {
    TkxMediaTree tree(catalog, m.archives);
    tree.OpenMedia(m.foldersBase, mediaBase, "FOLDERS");
    benchmark::DoNotOptimize(tree.NodeCount());
  }
}
BENCHMARK(BM_OpenFolderMedia)->Unit(benchmark::kMillisecond);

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
  auto tree = OpenTree();
  for (auto _ : state) {
    auto lines = tree->ListFolder("top49\\mid39\\leaf49");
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

int main(int argc, char** argv) {
  using namespace dorv;
  BigMedia& m = Media();
  const double open = PeakMiBOf([] { OpenTree(); });
  const double folders = PeakMiBOf([] {
    BigMedia& m = Media();
    TkxCatalogBase catalog{m.archives};
    TkxMediaBase mediaBase;
    catalog.SetBaseName(m.foldersBase);
    mediaBase.SetBaseName(m.foldersBase);
    TkxMediaTree tree(catalog, m.archives);
    tree.OpenMedia(m.foldersBase, mediaBase, "FOLDERS");
  });
  static std::string sortCommand;
  sortCommand = "LC_ALL=C sort '" + m.pathsFile + "' > /dev/null";
  const double sort = PeakMiBOf([] { ::_exit(std::system(sortCommand.c_str()) == 0 ? 0 : 1); });
  std::printf(
      "open a media of 1,102,050 entries in 102,051 folders: peak %.1f MiB"
      " (target <= 150); sort of its folder paths: peak %.1f MiB\n",
      open, sort);
  std::printf("open a media of 1,010,100 folders: peak %.1f MiB (target <= 150)\n", folders);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
