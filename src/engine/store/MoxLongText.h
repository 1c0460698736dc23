// TMoxLongText: reads one byte range of a catalog file line by line.
//
// The reader never loads a whole file: it reads the range in 32 KiB blocks
// through the file-system seam (ReadFully). The end of the range is found by a marker byte (26)
// placed into the buffer at the range's last offset, so the line loop compares bytes instead of
// offsets. Lines end with CR LF; a line is returned without both.
//
// Range rules (offsets are absolute, 0-based):
//  - SetRange(start, end): when the byte at start is LF the range begins one
//    byte later (a range may be given as the LF that ends the previous line);
//    when the byte at end is LF the range ends one byte earlier, at that
//    line's CR. The byte at RangeEnd is never returned: it is the marker.
//  - A negative start, a start past the file's end, or a start beyond the end
//    gives an empty range: AtEnd is true at once.
//  - A range reaching past the file's end stops at the file's end; the last
//    line is returned as it stands (there is no CR LF to drop).
//
// ReadLine semantics: at LF the line is the bytes before the LF less one (the
// byte before LF is dropped whatever it is, since lines end with CR LF); at
// the range end the line is the bytes before the marker and AtEnd becomes
// true. Position is then the offset of the first byte of the next line, or,
// after the last line of a range that ended at an LF, the offset of that LF.
// A byte 26 in the data that is not the marker is an ordinary byte.
//
// A plain value kept on the caller's stack; the destructor closes the file
// (Done), so every path out of a reader releases it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/store/kxFileSystem.h"

namespace dorv {

class TMoxLongText {
 public:
  static constexpr int32_t kBufferSize = 32768;
  static constexpr char kEndMarker = 26;

  TMoxLongText() { Init(); }
  ~TMoxLongText() { Done(); }
  TMoxLongText(const TMoxLongText&) = delete;
  TMoxLongText& operator=(const TMoxLongText&) = delete;

  // Allocates the buffer and resets every field (closing a file still open).
  void Init();
  // Opens path for reading (and writing when the file allows it, for
  // WriteByteAt). On success the range is the whole file; an empty file is at
  // its end at once. False (AtEnd true, nothing created) when the path is
  // empty or the file cannot be opened; errno then tells why. The file is
  // opened and read through fs.
  bool Open(const std::string& path, IkxFileSystem& fs = RealFileSystem());
  // Does nothing while no file is open. Raises EInOutError on a read failure.
  void SetRange(int32_t start, int32_t end);
  // The next line of the range; empty once the end has been reached.
  std::string ReadLine();
  // The same into line (its storage is reused: no allocation per line).
  // False when the range had no further line (line is then empty).
  bool ReadLine(std::string& line);
  int32_t Position() const { return position_; }
  bool AtEnd() const { return atEnd_; }
  // The byte at an offset of the file; EInOutError beyond the file's end.
  uint8_t ByteAt(int32_t offset) const;
  // Overwrites one byte of the file in place; EInOutError on failure.
  void WriteByteAt(int32_t offset, uint8_t value);
  // Closes the file and frees the buffer.
  void Done();

  const std::string& FileName() const { return fileName_; }
  int64_t FileSize() const { return fileSize_; }

 private:
  void FillBuffer();
  void SetEmpty();

  bool atEnd_ = true;
  std::string fileName_;
  int32_t position_ = 0;
  int32_t rangeStart_ = 0;
  int32_t rangeEnd_ = 0;
  IkxFileSystem* fs_ = &RealFileSystem();
  TkxFd fd_;
  std::unique_ptr<char[]> buffer_;
  int32_t bufferIndex_ = 0;
  int32_t bufferLength_ = 0;  // bytes of the file in the buffer
  int32_t markerIndex_ = -1;  // where the end marker stands in the buffer
  int64_t fileSize_ = 0;
};

}  // namespace dorv
