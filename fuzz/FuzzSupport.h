// Helpers shared by the fuzz targets: one scratch folder per fuzzing process
// (readers of catalogs and archives take paths, so each input is written to a
// file first) and checks of the line grammar every reader must keep.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dorv::fuzz {

// A folder made once and removed at exit: under $TMPDIR when set, else in
// /dev/shm (writes that sync the disk cost nothing there), else in /tmp.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = tmp != nullptr && *tmp != 0       ? tmp
                       : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                         : "/tmp";
    std::string templ = root + "/dorvfuzzXXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    static std::string removeAtExit;
    removeAtExit = templ;
    std::atexit([] {
      std::string cmd = "rm -rf '" + removeAtExit + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    });
    return templ;
  }();
  return dir;
}

inline void WriteBytes(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  ::close(fd);
}

// Fails the run (libFuzzer reports a crash with the input) when a produced
// line could break a catalog: a line may hold no CR, LF or NUL.
inline void CheckLine(std::string_view line) {
  for (char c : line)
    if (c == '\r' || c == '\n' || c == '\0') {
      std::fprintf(stderr, "line holds a line break or NUL: %.*s\n", int(line.size()), line.data());
      std::abort();
    }
}

inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace dorv::fuzz
