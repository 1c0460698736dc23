// Ten million entries: generates a catalog of 10,000,000 entry lines in 50
// medias (the first one of 1,000,000 entries) and reports, in one run, the
// best of three of:
//   list medias        reading the 50 records of the media table
//   open 1M media      the explorer's model: folder index and first levels
//   search all         the catalog search for a word in 1% of the names, on
//                      one thread, next to LC_ALL=C grep -c -F -i on the file
//   sort 1M by name    the result table sorting 1,000,000 result lines
//   memory             resident memory of 1,000,000 results and their index
//   duplicates, single copies
//                      over all 10,000,000 entries, each in a process of its
//                      own (wall time and peak memory), next to
//                      LC_ALL=C sort | uniq -D over the files' "name;size"
//                      lines; and the peak memory of opening the 1M media
//
//   build/bin/bench_scale [--dir=/some/folder] [--keep]
//
// Writing the catalog takes a while; --dir with --keep reuses it next time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "engine/explorer/kxMediaTree.h"
#include "engine/search/MoxTable.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxDuplicates.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSearchCriteria.h"
#include "engine/search/kxSingleCopies.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxRestrictFalsePositive.h"

namespace {

using namespace dorv;

constexpr int kMedias = 50;
constexpr int kBigEntries = 1000000;
constexpr int kEntries = 10000000;
constexpr int kPerFolder = 50;
constexpr const char* kRare = "zorblax";    // in 1% of the names
constexpr const char* kCommon = "quorvex";  // in 10% of the names

// One media of `entries` lines as the scanner lays them out: the root holds
// folders DataN, each DataN holds 100 folders FolderM, and each FolderM holds
// kPerFolder files.
DORV_RESTRICT_FALSE_POSITIVE_BEGIN
test::TestMedia MakeMedia(const std::string& name, int entries, unsigned& seed,
                          std::ostream& names) {
  static const char* const kExt[] = {".txt", ".jpg", ".mp3", ".doc", ".zip", ".pdf"};
  static const char* const kStem[] = {"report", "holiday", "Track", "invoice", "backup",
                                      "Scan",   "notes",   "IMG",   "song",    "draft"};
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  test::TestMedia media(name);
  media.label = "LABEL";
  int written = 0;
  for (int data = 0; written < entries; ++data) {
    const std::string dataName = "Data" + std::to_string(data);
    media.root.push_back(test::FolderLine(dataName));
    ++written;
    media.blocks.push_back({dataName, {}});
    const size_t dataBlock = media.blocks.size() - 1;
    for (int folder = 0; folder < 100 && written < entries; ++folder) {
      const std::string folderName = "Folder" + std::to_string(folder);
      media.blocks[dataBlock].lines.push_back(test::FolderLine(folderName));
      ++written;
      std::vector<std::string> lines;
      for (int k = 0; k < kPerFolder && written < entries; ++k, ++written) {
        std::string entry = kStem[rnd() % 10];
        entry += "_" + std::to_string(rnd() % 100000);
        if (written % 100 == 42) entry += "_ZorBlax";
        if (written % 10 == 3) entry += "_Quorvex";
        const uint32_t time = 1400000000 + rnd() % 100000;
        entry += kExt[rnd() % 6];
        const int64_t size = int64_t(rnd()) * (k % 7 == 0 ? 4096 : 1);
        names << entry << ';' << size << '\n';
        lines.push_back(test::FileLine(entry, size, time));
      }
      media.blocks.push_back({dataName + "\\" + folderName, std::move(lines)});
    }
  }
  return media;
}
DORV_RESTRICT_FALSE_POSITIVE_END

// Written one media at a time, so the generator never holds more than one.
void Generate(const std::string& base) {
  std::ofstream cat(base + ".cat", std::ios::binary), tre(base + ".tre", std::ios::binary),
      dat(base + ".dat", std::ios::binary), names(base + ".names", std::ios::binary);
  int64_t catSize = 0, treSize = 0;
  unsigned seed = 12345;
  const int rest = (kEntries - kBigEntries) / (kMedias - 1);
  for (int m = 0; m < kMedias; ++m) {
    const int entries = m == 0             ? kBigEntries
                        : m == kMedias - 1 ? kEntries - kBigEntries - rest * (kMedias - 2)
                                           : rest;
    char name[16];
    std::snprintf(name, sizeof name, m == 0 ? "BIG" : "DISK%03d", m);
    test::WrittenMedia w = test::RenderMedia(MakeMedia(name, entries, seed, names),
                                             int32_t(catSize), int32_t(treSize));
    cat << w.cat;
    tre << w.tre;
    catSize += int64_t(w.cat.size());
    treSize += int64_t(w.tre.size());
    MediaRecordBytes b = EncodeMediaRecord(w.record);
    dat.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
}

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Best of `runs`: wall time, and the CPU time of this process (which on a
// busy machine says more than the wall time).
struct Figure {
  double wall = 1e9, cpu = 1e9;
};
Figure Measure(const std::function<void()>& f, int runs = 3) {
  Figure best;
  for (int i = 0; i < runs; ++i) {
    const double c0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    best.cpu = std::min(best.cpu, CpuSeconds() - c0);
    best.wall = std::min(best.wall, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// grep's own CPU time, from the children's usage.
double ChildCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs work in a child process: its wall time and peak resident memory, and
// the count it returns through a pipe.
struct ChildFigure {
  double wall = 0, peakMiB = 0;
  long count = -1;
};
ChildFigure InChild(const std::function<long()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const long count = work();
    if (::write(fds[1], &count, sizeof count) != sizeof count) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildFigure f;
  if (::read(fds[0], &f.count, sizeof f.count) != sizeof f.count) f.count = -1;
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  f.peakMiB = double(usage.ru_maxrss) / 1024.0;
  return f;
}

long PipelineCount(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  long count = -1;
  if (p == nullptr || std::fscanf(p, "%ld", &count) != 1) count = -1;
  if (p) ::pclose(p);
  return count;
}

TSearchParametersLists Words(const char* text) {
  TSearchParametersLists lists;
  NewSearch(lists, text, TSearchOptions{});
  return lists;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dir=", 6) == 0) dir = argv[i] + 6;
    if (std::strcmp(argv[i], "--keep") == 0) keep = true;
  }
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorv-scale-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    dir = pattern;
  }
  const std::string base = dir + "/Scale";
  if (!std::filesystem::exists(base + ".dat")) {
    std::printf("writing %d entries in %d medias to %s ...\n", kEntries, kMedias, dir.c_str());
    std::fflush(stdout);
    const double t = Measure([&] { Generate(base); }, 1).wall;
    std::printf("written in %.1f s: contents file %.0f MiB\n", t,
                double(FileSize64(base + ".cat")) / 1048576.0);
  }
  // Every figure below is taken with the files in the page cache. The CPU
  // times are of this process (grep's: of grep).
  std::system(("cat '" + base + ".cat' '" + base + ".tre' > /dev/null").c_str());

  // The copies over the whole catalog and the pipeline, one process each,
  // forked first, while this process is small: a child's peak counts the pages it
  // shares with its parent.
  const std::vector<TCatalogRef> node{{"Scale", base}};
  const ChildFigure dup = InChild([&] { return long(FindDuplicates(node, {}).Lines.size()); });
  const ChildFigure single = InChild([&] { return long(FindSingleCopies(node).Lines.size()); });
  const ChildFigure pipeline = InChild([&] {
    return PipelineCount("LC_ALL=C sort '" + base + ".names' | LC_ALL=C uniq -D | wc -l");
  });
  const ChildFigure openPeak = InChild([&] {
    TkxExtensionClassifier zip({"ZIP"});
    TkxCatalogBase catalog(zip);
    TkxMediaBase medias;
    catalog.SetBaseName(base);
    medias.SetBaseName(base);
    TkxMediaTree tree(catalog, zip);
    tree.OpenMedia(base, medias, medias.ReadRecord(0).Name);
    return long(tree.NodeCount());
  });

  TkxMediaBase mediaBase;
  std::vector<MediaRecord> records;
  const Figure list = Measure([&] {
    mediaBase.SetBaseName(base);
    records.clear();
    for (int32_t i = 0, n = mediaBase.RecordCount(); i < n; ++i) {
      records.push_back(mediaBase.ReadRecord(i));
    }
  });

  TkxExtensionClassifier archives({"ZIP"});
  TkxCatalogBase catalog(archives);
  catalog.SetBaseName(base);
  const MediaRecord& big = records.at(0);
  size_t nodes = 0;
  const Figure open = Measure([&] {
    TkxMediaTree tree(catalog, archives);
    tree.LoadIndex(big.TreStart, big.TreEnd, big.CatEnd);
    tree.BuildMediaTree(big.Name);
    nodes = tree.NodeCount();
  });

  size_t hits = 0;
  const TSearchParametersLists rare = Words(kRare);
  const Figure search = Measure([&] {
    TMoxLines out;
    SearchCatalog(rare, {"Scale", base}, out);
    hits = out.size();
  });
  long grepHits = 0;
  const std::string grep = "LC_ALL=C grep -c -F -i " + std::string(kRare) + " '" + base + ".cat'";
  const double grepCpu0 = ChildCpuSeconds();
  const Figure grepTime = Measure([&] {
    FILE* p = ::popen(grep.c_str(), "r");
    if (p == nullptr || std::fscanf(p, "%ld", &grepHits) != 1) grepHits = -1;
    if (p) ::pclose(p);
  });
  const double grepCpu = (ChildCpuSeconds() - grepCpu0) / 3;

  const long before = ResidentKiB();
  TMoxLines results;
  SearchCatalog(Words(kCommon), {"Scale", base}, results);
  const long linesOnly = ResidentKiB();
  TMoxTable table;
  SetupResultTable(table);
  Figure sort;
  for (int i = 0; i < 3; ++i) {
    table.SetLines(&results);  // frees the previous index
    const Figure one = Measure([&] { table.SortBy(0); }, 1);
    sort.wall = std::min(sort.wall, one.wall);
    sort.cpu = std::min(sort.cpu, one.cpu);
  }
  const long withIndex = ResidentKiB();

  std::printf("catalog:            %zu medias, %d entries, contents file %.0f MiB\n",
              records.size(), kEntries, double(FileSize64(base + ".cat")) / 1048576.0);
  std::printf("                      wall ms    CPU ms\n");
  std::printf("list medias:        %8.1f  %8.1f\n", list.wall * 1e3, list.cpu * 1e3);
  std::printf("open 1M media:      %8.1f  %8.1f  (%zu entries, %zu tree nodes; target < 500)\n",
              open.wall * 1e3, open.cpu * 1e3, size_t(kBigEntries), nodes);
  std::printf("search all:         %8.1f  %8.1f  (%zu hits; one thread; target < 1000)\n",
              search.wall * 1e3, search.cpu * 1e3, hits);
  std::printf("grep -c -F -i:      %8.1f  %8.1f  (%ld lines)\n", grepTime.wall * 1e3, grepCpu * 1e3,
              grepHits);
  std::printf("sort 1M by name:    %8.1f  %8.1f  (%zu results; target < 1000)\n", sort.wall * 1e3,
              sort.cpu * 1e3, results.size());
  std::printf(
      "memory of results:  %8.1f MiB lines + %.1f MiB index (process %.1f MiB; target < 1024)\n",
      double(linesOnly - before) / 1024.0, double(withIndex - linesOnly) / 1024.0,
      double(withIndex) / 1024.0);

  std::printf("                      wall s  peak MiB  (%ld cores)\n",
              ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("duplicates:         %8.2f  %8.1f  (%ld files in groups; target <= 512 MiB)\n",
              dup.wall, dup.peakMiB, dup.count);
  std::printf("single copies:      %8.2f  %8.1f  (%ld files)\n", single.wall, single.peakMiB,
              single.count);
  std::printf("sort | uniq -D:     %8.2f  %8.1f  (%ld lines)\n", pipeline.wall, pipeline.peakMiB,
              pipeline.count);
  std::printf("open 1M media:                %8.1f  (target <= 150 MiB)\n", openPeak.peakMiB);
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
