// One folder of 100,000 files of spread sizes and kinds, read into the size
// map once, then:
//   Layout   the squarified layout of the whole map in 1280 x 800
//   Repaint  one paint of the widget (1280 x 800) into an image
// and a media of 1,000,000 files in 1,000 folders, its root shown:
//   Build1M   reading the root's map (the folders, their sizes, their files),
//             what the window's thread does when the folder changes
//   Layout1M  the layout of that map, done on the view's worker
// Run: build/bin/bench_sizemap  (the offscreen platform is chosen here)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CatalogWriter.h"
#include "engine/explorer/kxMediaTree.h"
#include "engine/store/kxCatalogBase.h"
#include "windows/explorer/SizeMapView.h"

namespace {

using namespace dorv;

constexpr int kFiles = 100000;

struct Fixture {
  std::string dir;
  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase base{archives};
  TkxMediaTree tree{base, archives};
  std::unique_ptr<TSizeMapView> view;
  Fixture() {
    char pattern[] = "/tmp/dorv-bench-map-XXXXXX";
    dir = ::mkdtemp(pattern);
    static const char* const kExt[] = {".jpg", ".mp3", ".mkv", ".pdf", ".zip", ".bin"};
    test::TestMedia m{"BIG"};
    m.root = {test::FolderLine("All")};
    std::vector<std::string> lines;
    unsigned seed = 7;
    for (int i = 0; i < kFiles; ++i) {
      seed = seed * 1103515245u + 12345u;
      lines.push_back(test::FileLine("file" + std::to_string(i) + kExt[i % 6],
                                     int64_t(seed >> 8) % 100000000 + 1));
    }
    m.blocks = {{"All", std::move(lines)}};
    const auto records = test::WriteCatalog(dir + "/Big", {m});
    base.SetBaseName(dir + "/Big");
    tree.LoadIndex(records[0].TreStart, records[0].TreEnd, records[0].CatEnd);
    tree.BuildMediaTree("BIG");
    view = std::make_unique<TSizeMapView>();
    view->resize(1280, 800);
    view->ShowFolder(tree, base, "All");
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

constexpr int kFolders = 1000, kFilesPerFolder = 1000;

struct MillionFixture {
  std::string dir;
  TkxExtensionClassifier archives{{"ZIP"}};
  TkxCatalogBase base{archives};
  TkxMediaTree tree{base, archives};
  TkxSizeMap map;
  MillionFixture() {
    char pattern[] = "/tmp/dorv-bench-map1m-XXXXXX";
    dir = ::mkdtemp(pattern);
    static const char* const kExt[] = {".jpg", ".mp3", ".mkv", ".pdf", ".zip", ".bin"};
    test::TestMedia m{"MILLION"};
    unsigned seed = 11;
    for (int d = 0; d < kFolders; ++d) {
      std::string folder = "dir";
      folder += std::to_string(d);
      m.root.push_back(test::FolderLine(folder));
      std::vector<std::string> lines;
      lines.reserve(kFilesPerFolder);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::string name = "f";
        name += std::to_string(i);
        name += kExt[i % 6];
        lines.push_back(test::FileLine(name, int64_t(seed >> 8) % 10000000 + 1));
      }
      m.blocks.push_back({folder, std::move(lines)});
    }
    const auto records = test::WriteCatalog(dir + "/Million", {m});
    base.SetBaseName(dir + "/Million");
    tree.LoadIndex(records[0].TreStart, records[0].TreEnd, records[0].CatEnd);
    tree.BuildMediaTree("MILLION");
    map.Build(tree, base, "", TSizeMapView::kLevels);
  }
  ~MillionFixture() { std::filesystem::remove_all(dir); }
};

MillionFixture& Million() {
  static MillionFixture f;
  return f;
}

void Build1M(benchmark::State& state) {
  MillionFixture& f = Million();
  TkxSizeMap map;
  for (auto _ : state) map.Build(f.tree, f.base, "", TSizeMapView::kLevels);
  state.counters["entries"] = double(map.Entries().size());
}
BENCHMARK(Build1M)->Unit(benchmark::kMillisecond);

void Layout1M(benchmark::State& state) {
  MillionFixture& f = Million();
  for (auto _ : state) benchmark::DoNotOptimize(f.map.LayoutRects({0, 0, 1280, 800}, 3, 17));
  state.counters["entries"] = double(f.map.Entries().size());
}
BENCHMARK(Layout1M)->Unit(benchmark::kMillisecond);

void Layout(benchmark::State& state) {
  TkxSizeMap& map = const_cast<TkxSizeMap&>(Data().view->Map());
  for (auto _ : state) map.Layout({0, 0, 1280, 800}, 3);
  state.counters["entries"] = double(map.Entries().size());
}
BENCHMARK(Layout)->Unit(benchmark::kMillisecond);

void Repaint(benchmark::State& state) {
  TSizeMapView& view = *Data().view;
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  view.render(&image);  // the widget's size delivered
  // Laid out here: the repaint measures drawing the map, not the note shown
  // while the view's worker lays a map this large out.
  view.EntryRect(0);
  for (auto _ : state) {
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(Repaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
