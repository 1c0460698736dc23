// File systems that fail on purpose, for the write paths of the catalog,
// settings and sub-types files, and for the reads those writers make.
#pragma once

#include <cerrno>
#include <cstddef>

#include "engine/store/kxFileSystem.h"

namespace dorv::test {

// A disk with `budget` bytes left: writes go through until the budget is
// spent (the last one short), then fail with ENOSPC. A budget of 0 fails
// every write.
class TFullDisk final : public TkxPassThroughFileSystem {
 public:
  explicit TFullDisk(size_t budget = 0) : budget_(budget) {}
  ssize_t Write(int fd, const void* d, size_t n) override {
    return Take(n) ? inner_.Write(fd, d, Cut(n)) : -1;
  }
  ssize_t PWrite(int fd, const void* d, size_t n, off_t o) override {
    return Take(n) ? inner_.PWrite(fd, d, Cut(n), o) : -1;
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

// Reads that go wrong at one chosen call (1 = the first Read or PRead
// through it); every other call goes through.
class TFailingRead final : public TkxPassThroughFileSystem {
 public:
  enum Fault {
    Eio,    // the call fails with EIO
    Short,  // the call reads half of what it was asked (at least one byte)
    Ended,  // the call reads nothing, as at the end of the file
  };
  TFailingRead(Fault fault, int at) : fault_(fault), at_(at) {}
  ssize_t Read(int fd, void* d, size_t n) override {
    return Hit(n) ? Broken(n, [&](size_t k) { return inner_.Read(fd, d, k); })
                  : inner_.Read(fd, d, n);
  }
  ssize_t PRead(int fd, void* d, size_t n, off_t o) override {
    return Hit(n) ? Broken(n, [&](size_t k) { return inner_.PRead(fd, d, k, o); })
                  : inner_.PRead(fd, d, n, o);
  }
  // Whether the chosen call came (an operation with fewer reads never
  // meets it).
  bool Injected() const { return injected_; }

 private:
  bool Hit(size_t n) {
    if (n == 0 || ++calls_ != at_) return false;
    injected_ = true;
    return true;
  }
  template <typename ReadFn>
  ssize_t Broken(size_t n, ReadFn&& read) {
    switch (fault_) {
      case Eio:
        errno = EIO;
        return -1;
      case Short:
        return read(n > 1 ? n / 2 : 1);
      case Ended:
        return 0;
    }
    return -1;
  }
  Fault fault_;
  int at_;
  int calls_ = 0;
  bool injected_ = false;
};

}  // namespace dorv::test
