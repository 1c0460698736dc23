// Lists a ZIP of 100,000 entries (built at start in a temporary folder)
// through the built Zelvik.so and reports entries per second; and a .tar.gz of
// 100,000 entries through Balvik.so side by side with `bsdtar -tvf` of the
// same file (Debian's libarchive-tools), which the plug-in should stay within
// 1.2 times of.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ZipBuilder.h"
#include "dorv/kxPluginInterface.h"
#include "engine/store/kxRestrictFalsePositive.h"

namespace {

// Times plug-ins listing generated archives, with bsdtar on the tarball as a yardstick. Archives
// are built on first use as function-local statics, ahead of the timed loops, and their
// destructors remove the archive and its folder at exit. Each plug-in benchmark loads its library,
// looks up the listing function by name and checks the file count it reports against kEntries on
// each pass. The rates all count entries per second, so they can be compared directly.
constexpr int kEntries = 100000;

struct TBenchArchive {
  std::string folder;
  std::string path;
  DORV_RESTRICT_FALSE_POSITIVE_BEGIN
  TBenchArchive() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dorv-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    path = folder + "/entries.zip";
    dorv::test::TZipBuilder zip;
    for (int i = 0; i < kEntries; ++i) {
      dorv::test::TZipEntry e;
      // A thousand files a folder: i = 12345 gives folder12/file12345.txt.
      e.name = "folder" + std::to_string(i / 1000) + "/file" + std::to_string(i) + ".txt";
      e.data = "x";
      e.dosDate = dorv::test::DosDate(2020, 6, 15);
      e.dosTime = dorv::test::DosTime(12, 30, 44);
      zip.Add(e);
    }
    // The temporary stream closes at the end of this statement, so the archive is complete on disk
    // before it is listed.
    std::ofstream(path, std::ios::binary) << zip.Bytes();
  }
  DORV_RESTRICT_FALSE_POSITIVE_END
  ~TBenchArchive() {
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
  }
};

void BM_ZelvikList100k(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count.
  static TBenchArchive archive;
  // RTLD_NOW resolves the symbols at load time, which keeps that work out of the timed loop.
  void* library = ::dlopen(DORV_PLUGIN_OUT "/Zelvik.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    state.SkipWithError(::dlerror());
    return;
  }
  auto entries = reinterpret_cast<dorv::TkxGetEntries>(::dlsym(library, dorv::kKxGetEntriesName));
  size_t length = 0;
  for (auto _ : state) {
    int32_t files = 0, folders = 0;
    int64_t bytes = 0;
    const char* text = entries(archive.path.c_str(), &files, &bytes, &folders);
    length = std::char_traits<char>::length(text);
    if (files != kEntries) state.SkipWithError("short listing");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  // kIsRate divides the total by the elapsed time, which UseRealTime makes wall time.
  state.counters["entries_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
  state.counters["listing_bytes"] = static_cast<double>(length);
  ::dlclose(library);
}
BENCHMARK(BM_ZelvikList100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// One ustar header block for a regular file of `size` bytes.
std::string TarHeader(const std::string& name, size_t size) {
  // The zero fill also supplies the NUL after each shorter field.
  std::string h(512, '\0');
  // Replaces as many bytes as it inserts, so the block stays 512 bytes long; text beyond the width
  // is cut.
  auto put = [&h](size_t at, size_t width, const std::string& text) {
    h.replace(at, std::min(width, text.size()), text.substr(0, width));
  };
  // Zero-padded octal, one digit short of the field: size 1 with 11 digits becomes 00000000001,
  // and the twelfth byte stays NUL.
  auto octal = [](uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(value));
    return std::string(text);
  };
  put(0, 100, name);
  put(100, 8, octal(0644, 7));
  put(108, 8, octal(0, 7));
  put(116, 8, octal(0, 7));
  put(124, 12, octal(size, 11));
  put(136, 12, octal(1592224244, 11));
  // The checksum is defined with its own field read as eight spaces, so they must be in place
  // before the sum.
  put(148, 8, "        ");
  h[156] = '0';
  put(257, 6, std::string("ustar\0", 6));
  put(263, 2, "00");
  unsigned sum = 0;
  // Unsigned bytes, so that values above 127 add rather than subtract.
  for (unsigned char c : h) sum += c;
  // The explicit length 2 keeps the NUL, at which a plain literal would end.
  put(148, 8, octal(sum, 6) + std::string("\0 ", 2));
  return h;
}

struct TBenchTarball {
  std::string folder;
  std::string path;
  TBenchTarball() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dorv-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    path = folder + "/entries.tar.gz";
    const std::string tar = folder + "/entries.tar";
    {
      // The inner scope closes the stream, so gzip reads a fully written tar.
      std::ofstream out(tar, std::ios::binary);
      // One byte of content padded to a full 512-byte block, matching the size of 1 in the header.
      std::string data(512, '\0');
      data[0] = 'x';
      for (int i = 0; i < kEntries; ++i) {
        out << TarHeader("folder" + std::to_string(i / 1000) + "/file" + std::to_string(i) + ".txt",
                         1)
            << data;
      }
      // Two zero blocks mark the end of a tar archive.
      out << std::string(1024, '\0');
    }
    // The plain tar is removed after this, since rmdir in the destructor needs an empty folder.
    if (std::system(("gzip -6 -c '" + tar + "' > '" + path + "'").c_str()) != 0) {
      throw std::runtime_error("gzip failed");
    }
    ::unlink(tar.c_str());
  }
  ~TBenchTarball() {
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
  }
};

// Shared, so the plug-in and bsdtar read the same file and it is compressed once.
TBenchTarball& Tarball() {
  static TBenchTarball tarball;
  return tarball;
}

void BM_BalvikListTarGz100k(benchmark::State& state) {
  TBenchTarball& archive = Tarball();
  void* library = ::dlopen(DORV_PLUGIN_OUT "/Balvik.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    state.SkipWithError(::dlerror());
    return;
  }
  auto entries = reinterpret_cast<dorv::TkxGetEntries>(::dlsym(library, dorv::kKxGetEntriesName));
  for (auto _ : state) {
    int32_t files = 0, folders = 0;
    int64_t bytes = 0;
    const char* text = entries(archive.path.c_str(), &files, &bytes, &folders);
    if (files != kEntries) state.SkipWithError("short listing");
    benchmark::DoNotOptimize(text);
  }
  state.counters["entries_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
  ::dlclose(library);
}
BENCHMARK(BM_BalvikListTarGz100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same file listed by bsdtar, output thrown away.
void BM_BsdtarTvfTarGz100k(benchmark::State& state) {
  TBenchTarball& archive = Tarball();
  const std::string command = "bsdtar -tvf '" + archive.path + "' > /dev/null";
  for (auto _ : state) {
    // Each pass also pays for starting a shell and bsdtar; a missing program gives a non-zero
    // status too.
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("bsdtar failed (is libarchive-tools installed?)");
      break;
    }
  }
  state.counters["entries_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
// Wall time is needed here, as the work happens in a child process whose CPU time is not this
// one's.
BENCHMARK(BM_BsdtarTvfTarGz100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
