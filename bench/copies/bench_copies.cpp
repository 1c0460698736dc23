// Duplicates and single copies over 10,000,000 generated file entries (ten
// medias of 1,000,000 in 1,000 folders each; a third of the files also on
// the neighbouring media), side by side with a `sort | uniq -D` pipeline over
// the same (name;size) lines, in one run. Each figure is the median of three
// runs, each run in a process of its own so that its peak resident memory is
// its own:
//   Duplicates    FindDuplicates by name and size over the whole node
//   SingleCopies  FindSingleCopies over the same node
//   sort | uniq   LC_ALL=C sort LINES | LC_ALL=C uniq -D | wc -l
//
//   build/bin/bench_copies [--files=N] [--dir=/some/folder] [--keep]
//
// Writing the catalog takes a while; --dir with --keep reuses it next time.
#include <sys/resource.h>
#include <sys/wait.h>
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
#include "engine/search/kxDuplicates.h"
#include "engine/search/kxSingleCopies.h"
#include "engine/store/kxMediaRecord.h"

namespace {

using namespace dorv;

constexpr int kMedias = 10;
constexpr int kFolders = 1000;

// Written one media at a time, so the generator never holds more than one.
void Generate(const std::string& base, const std::string& linesFile, int files) {
  std::ofstream cat(base + ".cat", std::ios::binary), tre(base + ".tre", std::ios::binary),
      dat(base + ".dat", std::ios::binary), lines(linesFile, std::ios::binary);
  int64_t catSize = 0, treSize = 0;
  const int perFolder = files / kMedias / kFolders;
  for (int m = 0; m < kMedias; ++m) {
    test::TestMedia media("DISK" + std::to_string(m));
    for (int folder = 0; folder < kFolders; ++folder) {
      media.root.push_back(test::FolderLine("Folder" + std::to_string(folder)));
      std::vector<std::string> entries;
      for (int f = 0; f < perFolder; ++f) {
        const int n = folder * perFolder + f;
        // Every third file is the same as one on the next media.
        const int owner = n % 3 == 0 ? (m / 2) * 2 : m;
        const std::string name =
            "photo_" + std::to_string(owner) + "_" + std::to_string(n) + ".jpg";
        const int64_t size = 1000 + int64_t(n) * 7;
        entries.push_back(test::FileLine(name, size));
        lines << name << ';' << size << '\n';
      }
      media.blocks.push_back({"Folder" + std::to_string(folder), std::move(entries)});
    }
    test::WrittenMedia w = test::RenderMedia(media, int32_t(catSize), int32_t(treSize));
    cat << w.cat;
    tre << w.tre;
    catSize += int64_t(w.cat.size());
    treSize += int64_t(w.tre.size());
    MediaRecordBytes b = EncodeMediaRecord(w.record);
    dat.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
}

struct Figure {
  double Seconds = 0;
  double PeakMiB = 0;
  long Count = 0;  // what the run found
};

// Runs work in a child process: its wall time, its peak resident memory and
// the count it returns through a pipe.
Figure InChild(const std::function<long()>& work) {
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
  Figure f;
  if (::read(fds[0], &f.Count, sizeof f.Count) != sizeof f.Count) f.Count = -1;
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  f.PeakMiB = double(usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) f.Count = -1;
  return f;
}

// The median of three runs, by time; the largest peak of the three.
Figure Median(const std::function<long()>& work) {
  std::vector<Figure> runs;
  for (int i = 0; i < 3; ++i) runs.push_back(InChild(work));
  std::sort(runs.begin(), runs.end(),
            [](const Figure& a, const Figure& b) { return a.Seconds < b.Seconds; });
  Figure m = runs[1];
  for (const Figure& r : runs) m.PeakMiB = std::max(m.PeakMiB, r.PeakMiB);
  return m;
}

long Pipeline(const std::string& command) {
  // The shell waits for sort and uniq, so the peak wait4 gives for this
  // child is the largest of theirs.
  FILE* p = ::popen(command.c_str(), "r");
  long count = -1;
  if (p == nullptr || std::fscanf(p, "%ld", &count) != 1) count = -1;
  if (p) ::pclose(p);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  bool keep = false;
  int files = 10000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dir=", 6) == 0) dir = argv[i] + 6;
    if (std::strncmp(argv[i], "--files=", 8) == 0) files = std::atoi(argv[i] + 8);
    if (std::strcmp(argv[i], "--keep") == 0) keep = true;
  }
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorv-copies-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    dir = pattern;
  }
  const std::string base = dir + "/Copies", linesFile = dir + "/names-and-sizes.txt";
  if (!std::filesystem::exists(base + ".dat")) {
    std::printf("writing %d file entries in %d medias to %s ...\n", files, kMedias, dir.c_str());
    std::fflush(stdout);
    Generate(base, linesFile, files);
  }
  std::system(("cat '" + base + ".cat' '" + linesFile + "' > /dev/null").c_str());

  const Figure dup = Median([&] {
    return long(FindDuplicates({{"Copies", base}}, {}).Lines.size());
  });
  const Figure single = Median([&] {
    return long(FindSingleCopies({{"Copies", base}}).Lines.size());
  });
  const Figure pipe = Median(
      [&] { return Pipeline("LC_ALL=C sort '" + linesFile + "' | LC_ALL=C uniq -D | wc -l"); });

  std::printf("%ld cores, %d file entries in %d medias (median of 3, warm cache)\n",
              ::sysconf(_SC_NPROCESSORS_ONLN), files, kMedias);
  std::printf("                     wall s   peak MiB   found\n");
  std::printf("duplicates:         %7.2f   %8.1f   %ld files in groups\n", dup.Seconds, dup.PeakMiB,
              dup.Count);
  std::printf("single copies:      %7.2f   %8.1f   %ld files\n", single.Seconds, single.PeakMiB,
              single.Count);
  std::printf("sort | uniq -D:     %7.2f   %8.1f   %ld lines\n", pipe.Seconds, pipe.PeakMiB,
              pipe.Count);
  std::printf("ratio to the pipeline: duplicates %.2fx, single copies %.2fx (target <= 1.0x)\n",
              dup.Seconds / pipe.Seconds, single.Seconds / pipe.Seconds);
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
