// TkxSectionSpill: an unnamed scratch file the walk puts a media section's
// lines into as its folders finish, so that an add holds a few buffers of
// the section rather than the whole of it, however big the media.
//
// Contract:
//  - The file is made with O_TMPFILE in the folder given (the catalog's, so
//    it is on the file system the section goes to and a crash leaves
//    nothing behind); where the file system cannot make one, a named file is
//    made there and removed at once. Either way it is gone when the spill is
//    destroyed or the process dies.
//  - Text lands in the file as extents (offset, length). Threads write
//    through a TkxSpillWriter each: a writer takes a region of the file at a
//    time and fills it from its own buffer, so the writers never meet on a
//    lock; parts of a region left unused are holes, never read.
//  - A text is the ordered list of its extents (TkxSpilledText); reading it
//    hands it out in pieces of at most kSpillReadBlock bytes, in order.
//  - A failed write or read (no space left, an I/O error) raises EInOutError
//    naming the folder; nothing else is touched.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dorv {

// The size of a writer's region and buffer, and of the pieces read back.
inline constexpr size_t kSpillRegion = size_t(256) << 10;
inline constexpr size_t kSpillReadBlock = size_t(1) << 20;

struct TkxSpillExtent {
  int64_t Offset = 0;
  int64_t Length = 0;
};

// Appends an extent, joining it to the last one when it follows it.
void AddExtent(std::vector<TkxSpillExtent>& extents, TkxSpillExtent extent);

class TkxSectionSpill {
 public:
  explicit TkxSectionSpill(const std::string& folder);
  ~TkxSectionSpill();
  TkxSectionSpill(const TkxSectionSpill&) = delete;
  TkxSectionSpill& operator=(const TkxSectionSpill&) = delete;

  // Room for length bytes, at the offset returned; any thread.
  int64_t Reserve(int64_t length) { return end_.fetch_add(length, std::memory_order_relaxed); }
  // Writes data at offset; any thread.
  void WriteAt(int64_t offset, std::string_view data) const;
  // Calls sink with the bytes of the extents in order, in pieces of at most
  // kSpillReadBlock bytes. The writers must have flushed.
  void Read(const std::vector<TkxSpillExtent>& extents,
            const std::function<void(std::string_view)>& sink) const;
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  int fd_ = -1;
  std::atomic<int64_t> end_{0};
};

// One thread's way into a spill: text appended here is buffered and written
// a region at a time.
class TkxSpillWriter {
 public:
  explicit TkxSpillWriter(TkxSectionSpill& spill) : spill_(spill) {}
  TkxSpillWriter(const TkxSpillWriter&) = delete;
  TkxSpillWriter& operator=(const TkxSpillWriter&) = delete;

  // Appends text; the extents it lands in are added to extents.
  void Append(std::string_view text, std::vector<TkxSpillExtent>& extents);
  // Writes what is buffered; the writer may go on afterwards.
  void Flush();

 private:
  TkxSectionSpill& spill_;
  std::string buffer_;  // the last bytes taken of the region, not yet written
  int64_t base_ = -1;   // the region being filled; -1 before the first
  size_t used_ = 0;     // bytes of it taken
};

// A text on a spill: its extents in order.
struct TkxSpilledText {
  const TkxSectionSpill* Spill = nullptr;
  std::vector<TkxSpillExtent> Extents;
  int64_t Size() const;
  void Read(const std::function<void(std::string_view)>& sink) const;
};

}  // namespace dorv
