// A read-only mapping of the first bytes of a file, for readers that touch a
// few places of a large file (the name index and the contents file behind it)
// and must not hold what they have passed: pages are faulted in as they are
// read, read ahead in windows when most of a range will be read, and handed
// back to the page cache (the process's memory no longer counts them) once
// the reader has gone past them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dorv {

class TkxMappedFile {
 public:
  TkxMappedFile() = default;
  ~TkxMappedFile() { Unmap(); }
  TkxMappedFile(const TkxMappedFile&) = delete;
  TkxMappedFile& operator=(const TkxMappedFile&) = delete;

  // Maps fd's first size bytes (its whole size when size is negative), with
  // no read-ahead. False, with errno set, when that is not possible (EIO for
  // a file shorter than size).
  bool Map(int fd, int64_t size);
  void Unmap();
  const unsigned char* Data() const { return static_cast<const unsigned char*>(data_); }
  size_t Size() const { return size_; }
  // Faults in every page of [from, from + n) at once: far cheaper than a
  // fault per page when most of them will be read. A kernel without it just
  // faults them in one by one.
  void Populate(size_t from, size_t n) const;
  // Drops the pages wholly inside [from, to) from this process's memory; the
  // bytes stay readable (a later read faults them in again from the cache).
  void Drop(size_t from, size_t to) const;

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

// A reader's forward walk through one range of a mapping: Reach(pos) before
// reading at pos populates the next window when the walk is dense, and drops
// what lies behind once a window's worth is passed, so that the walk holds
// at most about two windows of the range whatever its length.
class TkxForwardWindow {
 public:
  TkxForwardWindow() = default;
  // Positions are counted from origin in the file.
  TkxForwardWindow(const TkxMappedFile& file, size_t window, bool dense, size_t origin = 0)
      : file_(&file), window_(window), dense_(dense), origin_(origin) {}
  void Reach(size_t pos) {
    pos += origin_;
    if (pos >= ahead_ && dense_) {
      file_->Populate(pos, window_);
      ahead_ = pos + window_;
    }
    if (pos >= behind_ + window_) {
      file_->Drop(behind_, pos);
      behind_ = pos;
    }
  }
  // Starts again at pos, without dropping (another walk may be reading there).
  void Restart(size_t pos) {
    behind_ = pos + origin_;
    ahead_ = pos + origin_;
  }

 private:
  const TkxMappedFile* file_ = nullptr;
  size_t window_ = 0;
  bool dense_ = false;
  size_t origin_ = 0;
  size_t ahead_ = 0, behind_ = 0;
};

}  // namespace dorv
