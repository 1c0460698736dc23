// The line grammar of the catalog files, in one place: every reader and
// writer of contents files (".cat"), tree files (".tre") and search result
// lines goes through here. docs/file-formats.md describes the bytes.
//
// Every line of a catalog file ends with CR LF and none is empty ("-" stands
// for an empty text). Its first byte tells its kind:
//   0x1E  media header: 0x1E, the media name, blanks up to 11 characters of
//         name part (longer names get none); readers trim the blanks
//   0x1F  the same header of a media marked deleted (until the compaction)
//   0xAF  block line: 0xAF + block path ("Data\Photos", "Data\b.zip\docs"),
//         never holding ';' (a line of 0xAF and ';' is an entry, IsBlockLine)
//   else  entry line "name;time;size" (packed numbers, size "D" for a
//         folder), or the label / serial line that follow a header, or a
//         tree file's "path;offset" line.
// Names never hold ';' (SafeCatalogName), and packed numbers never hold ';',
// 'D', CR, LF, 26, 0x1E or 0xAF, so the fields cannot shift.
//
// A search result line is the entry line followed by three more fields:
//   name ; packed time ; packed size or "D" ; folder ; media ; catalog
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorv {

// ---- Markers and constants ---------------------------------------------------

inline constexpr char kMediaHeaderMark = '\x1E';
inline constexpr char kDeletedHeaderMark = '\x1F';
inline constexpr char kBlockMark = '\xAF';
inline constexpr std::string_view kLineEnd = "\r\n";
// The size field of a folder.
inline constexpr std::string_view kFolderSize = "D";
// What is written for an empty label or serial: no line is ever empty.
inline constexpr std::string_view kEmptyText = "-";
// Header names shorter than this are padded with blanks to it.
inline constexpr size_t kHeaderNameWidth = 11;
// Media names are cut to this many bytes (the media record's name field).
inline constexpr size_t kMediaNameBytes = 32;

enum class TkxLineKind { Header, DeletedHeader, Block, Other };

// The kind of a line by its first byte; an empty line is Other.
constexpr TkxLineKind LineKindOf(std::string_view line) {
  if (line.empty()) return TkxLineKind::Other;
  switch (line[0]) {
    case kMediaHeaderMark:
      return TkxLineKind::Header;
    case kDeletedHeaderMark:
      return TkxLineKind::DeletedHeader;
    case kBlockMark:
      // No ';' in a block path: with one, an entry named "¯..." (IsBlockLine).
      return line.find(';') == std::string_view::npos ? TkxLineKind::Block : TkxLineKind::Other;
    default:
      return TkxLineKind::Other;
  }
}
// A media header, live or marked deleted.
constexpr bool IsHeaderByte(unsigned char b) {
  return b == static_cast<unsigned char>(kMediaHeaderMark) ||
         b == static_cast<unsigned char>(kDeletedHeaderMark);
}
constexpr bool IsHeaderLine(std::string_view line) {
  return !line.empty() && IsHeaderByte(static_cast<unsigned char>(line[0]));
}
// A block path never holds ';' (its components are safe names), and an
// entry line always does: so a line of a catalog written elsewhere whose
// entry name starts with byte 0xAF (Windows-1252 "¯") is an entry, as the
// tree file, which lists every block line, has it.
constexpr bool IsBlockLine(std::string_view line) {
  return !line.empty() && line[0] == kBlockMark && line.find(';') == std::string_view::npos;
}

// ---- Header lines --------------------------------------------------------------

// 0x1E, the name, blanks up to kHeaderNameWidth characters.
std::string MediaHeaderLine(std::string_view name);
// The name a header line carries: the line without its first byte, blanks
// trimmed at both ends. Empty for an empty line.
std::string HeaderName(std::string_view headerLine);
// Whether a media record's name and a header's name name the same media: both
// trimmed, the header's cut to kMediaNameBytes (CutText), ASCII case ignored.
bool SameMediaName(std::string_view recordName, std::string_view headerName);

// ---- Block lines ---------------------------------------------------------------

// 0xAF + path.
std::string BlockLine(std::string_view path);
// The path of a block line (the line without its first byte).
constexpr std::string_view BlockPath(std::string_view blockLine) {
  return blockLine.empty() ? blockLine : blockLine.substr(1);
}

// ---- Entry lines -----------------------------------------------------------------

// The three fields of an entry line, as views into the line.
struct TkxEntryFields {
  std::string_view Name;  // before the first ';'
  std::string_view Time;  // between the first and the second ';'
  std::string_view Size;  // after the last ';'
  bool IsFolder() const { return Size == kFolderSize; }
};

// Splits an entry line. False (fields untouched) when the line holds fewer
// than two ';': such a line is no entry and readers skip it. A damaged line
// with more ';' keeps the first field as name and the last as size.
bool SplitEntryLine(std::string_view line, TkxEntryFields& fields);

// The lenient reading the listings have always used, for lines of any shape:
// name FirstField, time NthField 2, size LastField (kxFields.h), so a line
// without ';' reads as its own name, time and size.
struct TkxEntryLine {
  std::string Name, Time, Size;
  bool IsFolder() const { return Size == kFolderSize; }
};
TkxEntryLine ReadEntryLine(std::string_view line);

// name;time;size from a name already made safe and packed fields.
std::string EntryLine(std::string_view name, std::string_view packedTime,
                      std::string_view sizeField);
// A file's or a folder's entry line from its numbers (name made safe here).
std::string FileEntryLine(std::string_view name, uint32_t dosTime, int64_t size);
std::string FolderEntryLine(std::string_view name, uint32_t dosTime);

// One name component made safe for a catalog line: ';' becomes ',', '\' and
// control bytes (below 0x20, and 0x7F) become '_', and a first byte 0xAF
// becomes '_'. The scanner and the archive conversion both use it, so their
// block paths agree.
std::string SafeCatalogName(std::string_view component);

// ---- Tree lines ------------------------------------------------------------------

// A tree file line: path ";" packed offset (the root's path is empty).
std::string TreeLine(std::string_view path, int64_t offset);
struct TkxTreeLine {
  std::string Path;    // before the first ';'
  int64_t Offset = 0;  // the unpacked field after the last ';'
};
// False (out untouched) for a line without ';', which no tree file holds.
bool ReadTreeLine(std::string_view line, TkxTreeLine& out);

// ---- Search result lines -------------------------------------------------------

struct TkxResultFields {
  std::string_view Name, Time, Size, Folder, Media, Catalog;
  bool IsFolder() const { return Size == kFolderSize; }
};

// Appends entry;folder;media;catalog to out, which has Append(string_view),
// Append(char) and EndLine() (the search's line store); spares a copy per hit.
template <class Out>
void AppendResultLine(Out& out, std::string_view entryLine, std::string_view folder,
                      std::string_view media, std::string_view catalog) {
  out.Append(entryLine);
  out.Append(';');
  out.Append(folder);
  out.Append(';');
  out.Append(media);
  out.Append(';');
  out.Append(catalog);
  out.EndLine();
}
std::string ResultLine(std::string_view entryLine, std::string_view folder, std::string_view media,
                       std::string_view catalog);
// Splits a result line left to right at ';' and returns how many fields it
// found (1 to 6); missing fields are empty and the catalog field takes the
// rest of the line.
int SplitResultLine(std::string_view line, TkxResultFields& fields);

}  // namespace dorv
