// The whole `dorv-cli search` against `LC_ALL=C grep -F -i` printing the same
// catalog lines: one media of 1,000,000 files, 32,523 of them named with
// "backup" in some case, both writing their hits to a file. Each command runs
// several times; the medians of wall and CPU time (user + system, the steadier
// figure on a busy machine) and their ratios are printed side by side, along
// with a few criteria searches of the same catalog for scale.
//
// Run: build/bin/bench_clisearch [RUNS] [DORV_CLI]
//   (DORV_CLI: another dorv-cli to measure, e.g. one built from an older
//   commit; the default is the one built with this benchmark)
//   DORV_BENCH_KEEP=1 keeps the generated data folder and prints its path.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogWriter.h"

extern char** environ;

namespace {

constexpr int kFiles = 1000000;
constexpr int kHits = 32523;  // coprime with kFiles: i*kHits mod kFiles spreads them

std::string MakeData(const std::string& dir) {
  static const char* const kExt[] = {".txt", ".jpg", ".mp3", ".doc", ".zip", ".pdf", ".mkv"};
  static const char* const kStem[] = {"report", "holiday", "Track", "invoice", "summer",
                                      "Scan",   "notes",   "IMG",   "song",    "draft"};
  static const char* const kWord[] = {"backup", "Backup", "BACKUP", "old_backUp"};
  dorv::test::TestMedia media("BIGDISK");
  media.label = "LABEL";
  unsigned seed = 12345;
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  std::vector<std::string>* lines = &media.root;
  for (int i = 0; i < kFiles; ++i) {
    if (i % 100 == 0 && i > 0) {
      const int folder = i / 100;
      media.blocks.push_back(
          {"Data\\Folder" + std::to_string(folder / 50) + "\\Sub" + std::to_string(folder % 50),
           {}});
      lines = &media.blocks.back().lines;
    }
    std::string name = kStem[rnd() % 10];
    name += '_' + std::to_string(rnd() % 100000);
    if ((int64_t(i) * kHits) % kFiles < kHits) name += std::string("_") + kWord[rnd() % 4];
    name += kExt[rnd() % 7];
    const uint32_t time = (uint32_t(2000 + rnd() % 25 - 1980) << 25) | ((1 + rnd() % 12) << 21) |
                          ((1 + rnd() % 28) << 16);
    lines->push_back(dorv::test::FileLine(name, int64_t(rnd() % 5000000), time));
  }
  std::filesystem::create_directories(dir + "/Catalogs");
  dorv::test::WriteCatalog(dir + "/Catalogs/Bench", {media});
  return dir + "/Catalogs/Bench.cat";
}

struct TTimes {
  double wall = 0, cpu = 0;  // seconds; cpu: user + system of the command
};

// Runs argv with stdout into outPath (stderr discarded).
TTimes Run(const std::vector<std::string>& argv, const std::string& outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStore{"LC_ALL=C", "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (auto& e : envStore) env.push_back(e.data());
  env.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
    std::fprintf(stderr, "cannot run %s\n", args[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  TTimes t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
  t.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  posix_spawn_file_actions_destroy(&actions);
  return t;
}

size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  return size_t(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string cli = argc > 2 ? argv[2] : DORV_CLI;
  char pattern[] = "/tmp/dorv-bench-cli-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  const std::string cat = MakeData(dir);
  const std::string out = dir + "/out.txt";

  struct TCase {
    const char* title;
    std::vector<std::string> argv;
  };
  const std::vector<TCase> cases = {
      {"grep -F -i backup", {"grep", "-F", "-i", "backup", cat}},
      {"dorv-cli search backup", {cli, "--data", dir, "search", "Bench", "backup"}},
      {"dorv-cli search backup --tsv", {cli, "--data", dir, "search", "Bench", "backup", "--tsv"}},
      {"dorv-cli search --min-size 4M",
       {cli, "--data", dir, "search", "Bench", "--min-size", "4M"}},
      {"dorv-cli search --kind video --newer 2020-01-01",
       {cli, "--data", dir, "search", "Bench", "--kind", "video", "--newer", "2020-01-01"}},
      {"dorv-cli search --regex 'back.?up\\.(mkv|mp3)$'",
       {cli, "--data", dir, "search", "Bench", "--regex", "back.?up\\.(mkv|mp3)$"}},
  };
  std::printf("%d files, %d named with backup; median of %d runs, output to a file\n", kFiles,
              kHits, runs);
  std::printf("%-48s %9s %7s %9s %7s %8s\n", "command", "wall ms", "x grep", "cpu ms", "x grep",
              "lines");
  double grepWall = 0, grepCpu = 0;
  for (const TCase& c : cases) {
    std::vector<double> wall, cpu;
    Run(c.argv, out);  // warm the page cache
    for (int i = 0; i < runs; ++i) {
      const TTimes t = Run(c.argv, out);
      wall.push_back(t.wall * 1000.0);
      cpu.push_back(t.cpu * 1000.0);
    }
    const double w = Median(wall), u = Median(cpu);
    if (grepWall == 0) grepWall = w, grepCpu = u;
    std::printf("%-48s %9.1f %7.2f %9.1f %7.2f %8zu\n", c.title, w, w / grepWall, u, u / grepCpu,
                LineCount(out));
  }
  if (std::getenv("DORV_BENCH_KEEP")) {
    std::printf("data kept in %s\n", dir.c_str());
    return 0;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
