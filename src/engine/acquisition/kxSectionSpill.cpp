/*
 * Keeps text in a scratch file that has no name left once the constructor is done. A
 * TkxSpillWriter takes regions with Reserve, buffers text and records its extents before the bytes
 * reach the file, so each writer must Flush before those extents are read. pread and pwrite are
 * given explicit offsets, so threads share the descriptor but no file position.
 */
#include "engine/acquisition/kxSectionSpill.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/store/kxErrors.h"

namespace dorv {

// Only the last extent is compared, so the order of the text is kept: {0, 100} followed by {100,
// 50} becomes {0, 150}.
void AddExtent(std::vector<TkxSpillExtent>& extents, TkxSpillExtent extent) {
  if (extent.Length <= 0) return;
  if (!extents.empty() && extents.back().Offset + extents.back().Length == extent.Offset) {
    extents.back().Length += extent.Length;
    return;
  }
  extents.push_back(extent);
}

TkxSectionSpill::TkxSectionSpill(const std::string& folder)
    : folder_(folder.empty() ? std::string(".") : folder) {
  fd_ = ::open(folder_.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, gone at once.
    std::string name = folder_;
    name.append("/.dorv-walk-XXXXXX");
    // mkostemp writes the chosen name back into the string, and unlink needs that name.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(name.c_str());
  }
  if (fd_ < 0) RaiseLastOSError(folder_);
}

TkxSectionSpill::~TkxSectionSpill() {
  if (fd_ >= 0) ::close(fd_);
}

void TkxSectionSpill::WriteAt(int64_t offset, std::string_view data) const {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd_, data.data(), data.size(), off_t(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(folder_);
    }
    // A write of no bytes makes no progress and would loop for ever, so it is raised as a full
    // disk.
    if (n == 0) throw EInOutError(ENOSPC, folder_);
    data.remove_prefix(size_t(n));
    offset += n;
  }
}

void TkxSectionSpill::Read(const std::vector<TkxSpillExtent>& extents,
                           const std::function<void(std::string_view)>& sink) const {
  std::string block;
  for (const TkxSpillExtent& e : extents) {
    int64_t at = e.Offset;
    int64_t left = e.Length;
    while (left > 0) {
      block.resize(size_t(std::min<int64_t>(left, int64_t(kSpillReadBlock))));
      const ssize_t n = ::pread(fd_, block.data(), block.size(), off_t(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseLastOSError(folder_);
      }
      if (n == 0) throw EInOutError(EIO, folder_);
      sink(std::string_view(block.data(), size_t(n)));
      at += n;
      left -= n;
    }
  }
}

void TkxSpillWriter::Append(std::string_view text, std::vector<TkxSpillExtent>& extents) {
  while (!text.empty()) {
    if (base_ < 0 || used_ == kSpillRegion) {
      // The old region is written before base_ moves, since Flush works out its offset from base_
      // and used_.
      Flush();
      base_ = spill_.Reserve(int64_t(kSpillRegion));
      used_ = 0;
      if (buffer_.capacity() < kSpillRegion) buffer_.reserve(kSpillRegion);
    }
    // With 100 bytes left and 300 to append, this pass takes 100 and the next one 200 from a new
    // region.
    const size_t n = std::min(text.size(), kSpillRegion - used_);
    AddExtent(extents, {base_ + int64_t(used_), int64_t(n)});
    buffer_.append(text.substr(0, n));
    used_ += n;
    text.remove_prefix(n);
  }
}

// used_ is kept, so later text goes on in the same region: with 1000 bytes taken and 300 buffered,
// the write starts at base_ + 700.
void TkxSpillWriter::Flush() {
  if (buffer_.empty()) return;
  // The buffer holds the last bytes taken of the region.
  spill_.WriteAt(base_ + int64_t(used_ - buffer_.size()), buffer_);
  buffer_.clear();
}

int64_t TkxSpilledText::Size() const {
  int64_t size = 0;
  for (const TkxSpillExtent& e : Extents) size += e.Length;
  return size;
}

void TkxSpilledText::Read(const std::function<void(std::string_view)>& sink) const {
  if (Spill != nullptr) Spill->Read(Extents, sink);
}

}  // namespace dorv
