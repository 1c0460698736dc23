/*
 * Cuts the bytes fed into lines, classifies each line in order and adds a tree line for the serial
 * line and for every block line. The text gathers in out_, which goes to the sink once a Feed
 * leaves it large enough; Finish must come last to hand out the rest.
 */
#include "engine/acquisition/kxTreeSectionBuilder.h"

#include <cstring>

#include "engine/store/kxCatalogLines.h"

namespace dorv {

namespace {

// The tree text is handed to the sink in pieces of about this size.
constexpr size_t kEmitBytes = size_t(256) << 10;

void AppendCrLf(std::string& out, std::string_view line) {
  out.append(line);
  out.append("\r\n", 2);
}

}  // namespace

TkxTreeSectionBuilder::TkxTreeSectionBuilder(const std::string& name, int64_t catStart, TSink sink)
    : sink_(std::move(sink)), pos_(catStart) {
  AppendCrLf(out_, MediaHeaderLine(name));
}

void TkxTreeSectionBuilder::Line(std::string_view line, int64_t next) {
  // The splitter leaves a CR before the LF out of the line.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  switch (lines_.Classify(line)) {
    case TkxSectionLine::Serial:
      AppendCrLf(out_, TreeLine("", next));
      break;
    case TkxSectionLine::Block:
      AppendCrLf(out_, TreeLine(BlockPath(line), next));
      break;
    default:
      break;
  }
}

void TkxTreeSectionBuilder::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    if (lf == nullptr) {
      carry_.append(bytes);
      pos_ += int64_t(bytes.size());
      break;
    }
    const size_t n = size_t(lf - bytes.data());
    // pos_ passes the LF before Line is called, because a tree line holds the offset of what
    // follows: with catStart 1000, a first line "ABC" with CR LF gives 1005.
    pos_ += int64_t(n + 1);
    // A line lying whole in this piece is passed on without a copy; only a cut one goes through
    // carry_.
    if (carry_.empty()) {
      Line(bytes.substr(0, n), pos_);
    } else {
      carry_.append(bytes.substr(0, n));
      Line(carry_, pos_);
      carry_.clear();
    }
    bytes.remove_prefix(n + 1);
  }
  Emit(false);
}

void TkxTreeSectionBuilder::Finish() {
  // No LF was counted here, so pos_ is the end of the section.
  if (!carry_.empty()) {
    Line(carry_, pos_);
    carry_.clear();
  }
  Emit(true);
}

void TkxTreeSectionBuilder::Emit(bool all) {
  if (out_.empty() || (!all && out_.size() < kEmitBytes)) return;
  sink_(out_);
  out_.clear();
}

}  // namespace dorv
