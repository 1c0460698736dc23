// The one way text held in memory is cut into lines: the catalog files, the
// tree file, the journal, the media folders file and the settings files.
//
// Contract:
//  - A line ends at LF. A CR right before that LF belongs to the line end and
//    is not part of the line; any other CR is an ordinary byte. So "a\r\n",
//    "a\n" and a last "a" without line end all read as the line "a".
//  - The text is never copied: lines are views into it, valid while it is.
//  - Offsets are counted from the start of the text: LineStart() is where the
//    last line handed out begins, Position() where the next one begins (the
//    byte after the LF, or the end of the text).
//  - End() tells how the last line ended (CR LF, LF alone, or the end of the
//    text with no line end), for readers that refuse a damaged line end.
//  - An empty text has no line; a text ending with LF has no empty line after
//    it.
// Everything is inline: the search and the name index run it once per line
// of catalogs of millions of lines, so it must cost what a hand-written
// memchr loop costs.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace dorv {

enum class TkxLineEnd : unsigned char { CrLf, Lf, None };

// The line that starts at p, ending before end, without its line end; next is
// set to where the following line starts, and lineEnd to how this one ended.
inline std::string_view LineAt(const char* p, const char* end, const char*& next,
                               TkxLineEnd& lineEnd) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
  if (lf == nullptr) {
    next = end;
    lineEnd = TkxLineEnd::None;
    return std::string_view(p, size_t(end - p));
  }
  next = lf + 1;
  size_t len = size_t(lf - p);
  if (len > 0 && p[len - 1] == '\r') {
    lineEnd = TkxLineEnd::CrLf;
    return std::string_view(p, len - 1);
  }
  lineEnd = TkxLineEnd::Lf;
  return std::string_view(p, len);
}
inline std::string_view LineAt(const char* p, const char* end, const char*& next) {
  TkxLineEnd lineEnd;
  return LineAt(p, end, next, lineEnd);
}
// The line that starts at offset of text (empty past its end).
inline std::string_view LineAt(std::string_view text, size_t offset) {
  if (offset >= text.size()) return {};
  const char* next;
  return LineAt(text.data() + offset, text.data() + text.size(), next);
}

class TkxLineSplitter {
 public:
  explicit TkxLineSplitter(std::string_view text, size_t from = 0)
      : begin_(text.data()), end_(text.data() + text.size()), next_(begin_ + from) {
    if (next_ > end_) next_ = end_;
    start_ = next_;
  }

  // The next line; false (line untouched) at the end of the text.
  bool Next(std::string_view& line) {
    if (next_ >= end_) return false;
    start_ = next_;
    line = LineAt(start_, end_, next_, lineEnd_);
    return true;
  }

  size_t LineStart() const { return size_t(start_ - begin_); }
  size_t Position() const { return size_t(next_ - begin_); }
  TkxLineEnd End() const { return lineEnd_; }

 private:
  const char* begin_;
  const char* end_;
  const char* next_;
  const char* start_;
  TkxLineEnd lineEnd_ = TkxLineEnd::None;
};

}  // namespace dorv
