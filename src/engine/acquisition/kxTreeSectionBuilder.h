// TkxTreeSectionBuilder: the tree section of a media section that is handed
// over in pieces (read back from a spill, or held whole), so a media's tree
// is made without its contents section in memory.
//
// Contract: fed the section's bytes in order, cut anywhere, it gives the same
// text as one pass over the whole section: the header line of the media's
// name, ";" + packed offset of the root's first entry line (the line after
// the serial line), and per block line "path;" + packed offset of the line
// after it, each line ended by CR LF. Offsets count from catStart, where the
// section starts in the contents file. The tree text goes to the sink as it
// grows, in pieces of any size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/store/kxSectionReader.h"

namespace dorv {

class TkxTreeSectionBuilder {
 public:
  using TSink = std::function<void(std::string_view)>;
  TkxTreeSectionBuilder(const std::string& name, int64_t catStart, TSink sink);

  // The next bytes of the section.
  void Feed(std::string_view bytes);
  // Ends the section (a last line without line end counts) and hands out
  // what is left.
  void Finish();

 private:
  void Line(std::string_view line, int64_t next);
  void Emit(bool all);

  TSink sink_;
  TkxSectionLines lines_;
  std::string carry_;  // the start of a line cut by the end of a piece
  std::string out_;
  int64_t pos_ = 0;  // file offset of the next byte fed
};

}  // namespace dorv
