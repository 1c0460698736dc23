// The search window with many hits: a 10 ms heartbeat timer measures how long
// the event loop stalls while the window searches a catalog whose every entry
// matches, shows the hits, sorts them by name, size and type, scrolls
// through them, exports them (CSV and Write to Text), and deletes a media of
// the big catalog (its compaction). The targets: no stall above 100 ms while
// the search runs and its hits are shown, or while exporting or deleting; none
// above 200 ms for the rest.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CatalogWriter.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/program/kxProgram.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaRemoval.h"
#include "windows/common/FormImages.h"
#include "windows/common/WorkProgressQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/search/SearchResultsModelQt.h"
#include "windows/search/frmMatches.h"

using namespace dorv;

namespace {

// Longest gap between heartbeats since the last Reset.
class THeartbeat {
 public:
  THeartbeat() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      qint64 now = clock_.elapsed();
      if (now - last_ > worst_) worst_ = now - last_;
      if (now - last_ > 200) ++stalls_;
      last_ = now;
    });
    clock_.start();
    timer_.start();
  }
  void Reset() {
    last_ = clock_.elapsed();
    worst_ = 0;
    stalls_ = 0;
  }
  qint64 Worst() const { return worst_; }
  int Stalls() const { return stalls_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, worst_ = 0;
  int stalls_ = 0;
};

template <typename Done>
qint64 RunUntil(Done done) {
  QElapsedTimer t;
  t.start();
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return t.elapsed();
}

void Report(const char* phase, qint64 ms, const THeartbeat& beat, qint64 limit = 200) {
  std::printf("%-28s %8lld ms   longest event-loop stall %4lld ms%s\n", phase,
              static_cast<long long>(ms), static_cast<long long>(beat.Worst()),
              beat.Worst() > limit ? (limit == 100 ? "   ABOVE 100 ms" : "   ABOVE 200 ms") : "");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int hits = argc > 1 ? std::atoi(argv[1]) : 1000000;
  dorv::test::TempDir dir;
  {
    QElapsedTimer t;
    t.start();
    dorv::test::TestMedia media{"Big"};
    const char* kinds[] = {".txt", ".jpg", ".mp3", ".pdf", ".zip", ".c", ".html", ""};
    media.root.reserve(size_t(hits));
    for (int i = 0; i < hits; ++i) {
      unsigned h = unsigned(i) * 2654435761u;
      media.root.push_back(dorv::test::FileLine(
          "file " + std::to_string(h % 1000003) + "-" + std::to_string(i) + kinds[h % 8],
          int64_t(h % 100000000)));
    }
    // A second media to delete later; its entry matches no search.
    dorv::test::TestMedia small{"Small"};
    small.root = {dorv::test::FileLine("one.txt", 1)};
    dorv::test::WriteCatalog(dir / "Catalogs/Big", {media, small});
    // With its name index, as adding the medias leaves it.
    dorv::RebuildNameIndex(dir / "Catalogs/Big");
    std::printf("catalog of %d entries written in %lld ms\n", hits,
                static_cast<long long>(t.elapsed()));
  }

  TkxProgram program(dir.Path());
  program.CatalogsRoot().LoadCatalogFromDisk();
  TkxImages images;
  TFormImages formImages;
  TkxMessages messages;
  TkxSettings settings;
  TScriptedDialogs dialogs;
  TSearchWindowContext context{program, images, formImages, messages, settings, dialogs};
  TFormMatches window(context);
  window.resize(1280, 900);
  THeartbeat beat;

  // The automatic first search: every entry holds "file".
  window.SetSearch(*program.CatalogsRoot().FindByPathName("Catalogs\\Big"), QStringLiteral("file"));
  bool finished = false, sorted = false;
  QObject::connect(&window, &TFormMatches::SearchFinished, [&] { finished = true; });
  QObject::connect(&window, &TFormMatches::SortFinished, [&] { sorted = true; });
  beat.Reset();
  window.show();
  qint64 ms = RunUntil([&] { return finished; });
  QCoreApplication::processEvents();
  Report("search and show", ms, beat, 100);
  std::printf("  rows shown: %d\n", window.Model().rowCount());

  auto sortBy = [&](int column, const char* phase) {
    sorted = false;
    beat.Reset();
    QElapsedTimer t;
    t.start();
    window.SortByColumn(column);
    RunUntil([&] { return sorted; });
    QCoreApplication::processEvents();
    Report(phase, t.elapsed(), beat);
  };
  sortBy(TSearchResultsModel::cName, "sort by name");
  sortBy(TSearchResultsModel::cName, "reverse (second click)");
  sortBy(TSearchResultsModel::cSize, "sort by size");
  sortBy(TSearchResultsModel::cType, "sort by type");
  sortBy(TSearchResultsModel::cName, "sort by name again");

  // Scrolling: 400 jumps over the whole list, each painted.
  beat.Reset();
  QElapsedTimer t;
  t.start();
  QScrollBar* bar = window.lvMatches->verticalScrollBar();
  for (int i = 0; i <= 400; ++i) {
    bar->setValue(int(int64_t(bar->maximum()) * i / 400));
    window.lvMatches->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  Report("scroll (400 pages)", t.elapsed(), beat);
  std::printf("  first row after sorting: %s\n",
              window.Model().DisplayText(0, 0).toUtf8().constData());

  // Export and Write to Text of every hit: written on a worker behind the
  // progress window, while the heartbeat keeps beating.
  auto writeAll = [&](const char* phase, const std::string& file, void (TFormMatches::*how)()) {
    dialogs.Paths.push_back(QString::fromStdString(dir / file));
    beat.Reset();
    QElapsedTimer w;
    w.start();
    (window.*how)();
    Report(phase, w.elapsed(), beat);
    std::printf("  %s: %lld bytes\n", file.c_str(),
                static_cast<long long>(QFileInfo(QString::fromStdString(dir / file)).size()));
  };
  writeAll("export (CSV, every column)", "hits.csv", &TFormMatches::ExportResults);
  writeAll("write to text", "hits.txt", &TFormMatches::WriteToText);
  window.close();

  // Deleting a media of the big catalog rewrites (compacts) every other
  // media's entries; the main window runs it like this.
  {
    TkxCatCatalog* big =
        dynamic_cast<TkxCatCatalog*>(program.CatalogsRoot().FindByPathName("Catalogs\\Big"));
    const std::string base = big->GetNativePath();
    program.CatalogBase().SetBaseName(base);
    program.MediaBase().SetBaseName(base);
    beat.Reset();
    QElapsedTimer d;
    d.start();
    RunWithProgress(nullptr, QStringLiteral("Dorv"), QStringLiteral("Deleting"), false,
                    [&](TWorkProgress&) {
                      DeleteMediaNamed(program.CatalogBase(), program.MediaBase(), base, "Small");
                    });
    Report("delete a media (compaction)", d.elapsed(), beat);
  }
  return 0;
}
