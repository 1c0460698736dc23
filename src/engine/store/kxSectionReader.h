// The one reader of medias' sections of a contents file (".cat"): it tells,
// line by line, what each line is (header, label, serial, block or entry) and
// where it stands. docs/file-formats.md (section 5) describes the bytes.
//
// Two forms share one rule:
//  - TkxSectionLines is fed the lines one by one, for readers that get their
//    lines their own way (a file streamed in blocks, the search's skipping
//    pass over lines that cannot match);
//  - TkxSectionReader walks bytes held in memory (one section, or a whole
//    mapped contents file) and also gives each line's offsets.
//
// Contract:
//  - A line whose first byte is 0x1E (0x1F: a media marked deleted) opens a
//    section; it is the section's line 1. The two lines after it are the
//    label and the serial line, by position.
//  - Where a header byte counts: with THeaders::AfterSerial (the readers'
//    rule) the label and serial lines are read as such whatever they hold;
//    with THeaders::AnyLine (the writers' rule) a header byte opens a new
//    section on any line, so a section that lacks its label or serial line
//    shows as one with fewer than three lines (LinesInSection) and can be
//    refused.
//  - After the serial line, a line whose first byte is 0xAF is a block line,
//    any other line (an empty one too) an entry line. Lines before the first
//    header (Sections() == 0) are block or entry lines.
//  - Nothing is checked or allocated: whether an entry line holds its fields
//    is SplitEntryLine's business (kxCatalogLines.h), whether a header is
//    where the media table says CheckCatalogSections'. Classifying a line is
//    a few compares, inline, so the search and the name index pay nothing
//    for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxLineSplitter.h"

namespace dorv {

enum class TkxSectionLine : unsigned char { Header, DeletedHeader, Label, Serial, Block, Entry };

enum class THeaders : unsigned char { AfterSerial, AnyLine };

class TkxSectionLines {
 public:
  explicit constexpr TkxSectionLines(THeaders headers = THeaders::AfterSerial)
      : headers_(headers) {}

  // What line, the next of the contents file, is; moves on by one line.
  TkxSectionLine Classify(std::string_view line) {
    // Past the serial line every line is alike: the count stops at 4.
    if (line_ > 0 && line_ < 4) ++line_;
    if ((line_ == 2 || line_ == 3) && (headers_ == THeaders::AfterSerial || !IsHeaderLine(line))) {
      return line_ == 2 ? TkxSectionLine::Label : TkxSectionLine::Serial;
    }
    switch (LineKindOf(line)) {
      case TkxLineKind::Header:
        Open();
        return TkxSectionLine::Header;
      case TkxLineKind::DeletedHeader:
        Open();
        return TkxSectionLine::DeletedHeader;
      case TkxLineKind::Block:
        return TkxSectionLine::Block;
      case TkxLineKind::Other:
        break;
    }
    return TkxSectionLine::Entry;
  }

  // True while the next line is a label or serial line under the readers'
  // rule (it will be, whatever it holds).
  bool LabelOrSerialNext() const {
    return headers_ == THeaders::AfterSerial && (line_ == 1 || line_ == 2);
  }
  // Lines of the current section so far, its header included, counted up
  // to 4 (0 before the first header): below 3, it lacks its label or serial.
  int LinesInSection() const { return line_; }
  // Headers met so far, deleted ones included.
  size_t Sections() const { return sections_; }

 private:
  void Open() {
    line_ = 1;
    ++sections_;
  }

  THeaders headers_;
  int line_ = 0;
  size_t sections_ = 0;
};

// One line as TkxSectionReader hands it out.
struct TkxSectionItem {
  TkxSectionLine Kind = TkxSectionLine::Entry;
  std::string_view Text;  // without its line end
  int64_t Offset = 0;     // of its first byte, in the file
  int64_t Next = 0;       // of the first byte after its line end, in the file
  TkxLineEnd End = TkxLineEnd::None;
  bool IsHeader() const {
    return Kind == TkxSectionLine::Header || Kind == TkxSectionLine::DeletedHeader;
  }
};

class TkxSectionReader {
 public:
  // bytes: one or more sections, or a whole contents file; baseOffset: the
  // file offset of bytes[0], so that the offsets handed out are the file's.
  explicit TkxSectionReader(std::string_view bytes, int64_t baseOffset = 0,
                            THeaders headers = THeaders::AfterSerial)
      : splitter_(bytes), base_(baseOffset), lines_(headers) {}

  // The next line; false at the end of the bytes.
  bool Next(TkxSectionItem& item) {
    std::string_view text;
    if (!splitter_.Next(text)) return false;
    item.Text = text;
    item.Kind = lines_.Classify(text);
    item.Offset = base_ + int64_t(splitter_.LineStart());
    item.Next = base_ + int64_t(splitter_.Position());
    item.End = splitter_.End();
    return true;
  }

  // Where the next line starts, counted from bytes[0].
  size_t Position() const { return splitter_.Position(); }
  const TkxSectionLines& Lines() const { return lines_; }

 private:
  TkxLineSplitter splitter_;
  int64_t base_;
  TkxSectionLines lines_;
};

// Every entry of one media's section (its header, label and serial lines
// passed over) with the path of the block it stands in ("" at the media's
// root) and its fields: fn(block, fields, line). Lines that are no entries
// (SplitEntryLine) are passed over.
template <class Fn>
void ForEachSectionEntry(std::string_view section, Fn&& fn) {
  TkxSectionReader reader(section);
  TkxSectionItem item;
  std::string block;
  while (reader.Next(item)) {
    if (item.Kind == TkxSectionLine::Block) {
      block = std::string(BlockPath(item.Text));
    } else if (item.Kind == TkxSectionLine::Entry) {
      TkxEntryFields fields;
      if (SplitEntryLine(item.Text, fields)) fn(std::as_const(block), fields, item.Text);
    }
  }
}

// The catalog path of an entry of a block: "block\name", the name alone at
// the media's root.
inline std::string EntryPath(std::string_view block, std::string_view name) {
  std::string path(block);
  if (!path.empty()) path += '\\';
  path += name;
  return path;
}

}  // namespace dorv
