/*
 * Reads a byte range of an open file line by line through one fixed buffer, and can read or
 * overwrite single bytes by offset. Open hands the whole file to SetRange, which trims the range
 * and fills the buffer; ReadLine consumes it and refills it block by block. position_ and
 * bufferIndex_ advance together, so their difference is the file offset of the buffer's first
 * byte, which WriteByteAt relies on.
 */
#include "engine/store/MoxLongText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/store/kxErrors.h"

namespace dorv {

void TMoxLongText::Init() {
  Done();
  buffer_ = std::make_unique<char[]>(kBufferSize);
  fileName_.clear();
  position_ = rangeStart_ = rangeEnd_ = bufferIndex_ = bufferLength_ = 0;
  markerIndex_ = -1;
  fileSize_ = 0;
  atEnd_ = true;
}

void TMoxLongText::Done() {
  fd_.Close();
  fileName_.clear();
  buffer_.reset();
  bufferIndex_ = bufferLength_ = 0;
  markerIndex_ = -1;
  atEnd_ = true;
}

bool TMoxLongText::Open(const std::string& path, IkxFileSystem& fs) {
  fd_.Close();
  fs_ = &fs;
  fileName_.clear();
  atEnd_ = true;
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  if (path.empty()) return false;
  TkxFd fd = OpenFile(path, O_RDWR, fs);
  // A catalog on a read-only medium can still be read.
  if (!fd.IsOpen() && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = OpenFile(path, O_RDONLY, fs);
  }
  if (!fd.IsOpen()) return false;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    int e = S_ISREG(st.st_mode) ? errno : EISDIR;
    // Closing may change errno, which tells the caller the reason, so it is put back afterwards.
    fd.Close();
    errno = e;
    return false;
  }
  fd_ = std::move(fd);
  fileName_ = path;
  fileSize_ = st.st_size;
  if (fileSize_ == 0) {
    SetEmpty();
    return true;
  }
  // Offsets are 32-bit: a larger file is read up to the last addressable byte.
  int64_t last = fileSize_ - 1 > INT32_MAX ? INT32_MAX : fileSize_ - 1;
  SetRange(0, int32_t(last));
  return true;
}

void TMoxLongText::SetEmpty() {
  atEnd_ = true;
  bufferIndex_ = bufferLength_ = 0;
  markerIndex_ = -1;
}

void TMoxLongText::SetRange(int32_t start, int32_t end) {
  if (!fd_.IsOpen()) return;
  rangeStart_ = start;
  rangeEnd_ = end;
  position_ = start < 0 ? 0 : start;
  if (start < 0 || end < start || int64_t(start) >= fileSize_) {
    SetEmpty();
    return;
  }
  if (ByteAt(start) == '\n') rangeStart_ = start + 1;
  if (int64_t(end) < fileSize_ && ByteAt(end) == '\n') rangeEnd_ = end - 1;
  position_ = rangeStart_;
  // A range holding just one LF ends up here: start and end 3 become 4 and 2.
  if (rangeStart_ > rangeEnd_ || int64_t(rangeStart_) >= fileSize_) {
    SetEmpty();
    return;
  }
  atEnd_ = false;
  FillBuffer();
}

void TMoxLongText::FillBuffer() {
  bufferIndex_ = 0;
  bufferLength_ = 0;
  markerIndex_ = -1;
  bufferLength_ =
      int32_t(ReadFully(*fs_, fd_.Get(), buffer_.get(), kBufferSize, off_t(position_), fileName_));
  // The marker goes only into the block that holds the range's end: for a range 0 to 40000 the
  // first block has none, and the second, read at 32768, gets it at index 7232.
  int64_t markerAt = int64_t(rangeEnd_) - position_;
  if (markerAt >= 0 && markerAt < bufferLength_) {
    markerIndex_ = int32_t(markerAt);
    buffer_[markerIndex_] = kEndMarker;
  }
}

std::string TMoxLongText::ReadLine() {
  std::string line;
  ReadLine(line);
  return line;
}

bool TMoxLongText::ReadLine(std::string& line) {
  line.clear();
  if (atEnd_ || !fd_.IsOpen()) return false;
  char* const buf = buffer_.get();
  const int32_t lineStart = position_;
  for (;;) {
    if (bufferIndex_ >= bufferLength_) {
      // A short block means the file ended before the range did.
      if (bufferLength_ < kBufferSize) {
        atEnd_ = true;
        // Text gathered before the file ran out still counts as a last line.
        return position_ != lineStart;
      }
      FillBuffer();
      continue;
    }
    const char* b = buf + bufferIndex_;
    const char* e = buf + bufferLength_;
    const char* p = b;
    while (p < e && *p != '\n' && *p != kEndMarker) ++p;
    int32_t n = int32_t(p - b);
    if (p == e) {
      line.append(b, size_t(n));
      position_ += n;
      bufferIndex_ += n;
      continue;
    }
    // A data byte 26 is told from the marker by its index, then kept, and the scan goes on in the
    // same line.
    if (*p == kEndMarker && int32_t(p - buf) != markerIndex_) {
      line.append(b, size_t(n) + 1);
      position_ += n + 1;
      bufferIndex_ += n + 1;
      continue;
    }
    line.append(b, size_t(n));
    position_ += n + 1;
    bufferIndex_ += n + 1;
    if (*p == '\n') {
      // The CR may have come with the previous block, so it is taken off the gathered line and not
      // looked for in the buffer.
      if (!line.empty()) line.pop_back();
      // A range reaching past the file ends with the file's last line.
      if (int64_t(position_) >= fileSize_) atEnd_ = true;
    } else {
      atEnd_ = true;
    }
    return true;
  }
}

uint8_t TMoxLongText::ByteAt(int32_t offset) const {
  unsigned char b = 0;
  size_t n = 0;
  if (fd_.IsOpen() && offset >= 0) n = ReadFully(*fs_, fd_.Get(), &b, 1, off_t(offset), fileName_);
  if (n != 1) {
    throw EInOutError(
        EIO, fileName_,
        "Read beyond end of file: offset " + std::to_string(offset) + " of " + fileName_);
  }
  return b;
}

void TMoxLongText::WriteByteAt(int32_t offset, uint8_t value) {
  if (!fd_.IsOpen() || offset < 0) throw EInOutError(EBADF, fileName_);
  ssize_t n;
  do {
    n = fs_->PWrite(fd_.Get(), &value, 1, off_t(offset));
  } while (n < 0 && errno == EINTR);
  if (n != 1) RaiseLastOSError(fileName_);
  // Keep a buffered copy in step with the file.
  int64_t at = int64_t(offset) - (int64_t(position_) - bufferIndex_);
  // With position_ 100 and bufferIndex_ 20 the buffer begins at offset 80, so offset 85 is
  // buffer_[5]. The marker's place is skipped, since overwriting it would let ReadLine run past
  // the range.
  if (at >= 0 && at < bufferLength_ && at != markerIndex_) buffer_[size_t(at)] = char(value);
}

}  // namespace dorv
