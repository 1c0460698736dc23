// One folder of 100,000 files of spread sizes and kinds, read into the size
// map once, then:
//   Layout   the squarified layout of the whole map in 1280 x 800
//   Repaint  one paint of the widget (1280 x 800) into an image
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

void Layout(benchmark::State& state) {
  TkxSizeMap& map = const_cast<TkxSizeMap&>(Data().view->Map());
  for (auto _ : state) map.Layout({0, 0, 1280, 800}, 3);
  state.counters["entries"] = double(map.Entries().size());
}
BENCHMARK(Layout)->Unit(benchmark::kMillisecond);

void Repaint(benchmark::State& state) {
  TSizeMapView& view = *Data().view;
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  view.render(&image);  // the layout, made once per folder and size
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
