// File systems that fail on purpose, for the write paths of the catalog,
// settings and sub-types files.
#pragma once

#include <cerrno>
#include <cstddef>

#include "engine/store/kxFileSystem.h"

namespace dorv::test {

// Forwards every call to the real file system; fakes override what they break.
class TPassThroughFileSystem : public IkxFileSystem {
 public:
  int Open(const std::string& p, int f, mode_t m) override { return real_.Open(p, f, m); }
  ssize_t Write(int fd, const void* d, size_t n) override { return real_.Write(fd, d, n); }
  ssize_t PWrite(int fd, const void* d, size_t n, off_t o) override {
    return real_.PWrite(fd, d, n, o);
  }
  int Fsync(int fd) override { return real_.Fsync(fd); }
  int Close(int fd) override { return real_.Close(fd); }
  int Rename(const std::string& a, const std::string& b) override { return real_.Rename(a, b); }
  int Unlink(const std::string& p) override { return real_.Unlink(p); }
  int Truncate(int fd, off_t s) override { return real_.Truncate(fd, s); }

 protected:
  IkxFileSystem& real_ = RealFileSystem();
};

// A disk with `budget` bytes left: writes go through until the budget is
// spent (the last one short), then fail with ENOSPC. A budget of 0 fails
// every write.
class TFullDisk final : public TPassThroughFileSystem {
 public:
  explicit TFullDisk(size_t budget = 0) : budget_(budget) {}
  ssize_t Write(int fd, const void* d, size_t n) override {
    return Take(n) ? real_.Write(fd, d, Cut(n)) : -1;
  }
  ssize_t PWrite(int fd, const void* d, size_t n, off_t o) override {
    return Take(n) ? real_.PWrite(fd, d, Cut(n), o) : -1;
  }

 private:
  bool Take(size_t n) {
    if (budget_ == 0 && n > 0) {
      errno = ENOSPC;
      return false;
    }
    return true;
  }
  size_t Cut(size_t n) {
    if (n > budget_) n = budget_;
    budget_ -= n;
    return n;
  }
  size_t budget_;
};

}  // namespace dorv::test
