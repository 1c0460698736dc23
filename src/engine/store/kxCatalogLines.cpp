/*
 * Composes and parses single lines, without their CR LF, and keeps no state between calls. When an
 * entry is written from raw values, the name passes through SafeCatalogName and the numbers
 * through PackNumber before EntryLine joins them. EntryLine, TreeLine, BlockLine and
 * MediaHeaderLine clean nothing themselves, so their callers must pass text free of ';' and
 * control bytes. SplitEntryLine and SplitResultLine hand out views into the caller's line, which
 * must outlive them.
 */
#include "engine/store/kxCatalogLines.h"

#include "engine/store/kxFields.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

std::string MediaHeaderLine(std::string_view name) {
  std::string h(1, kMediaHeaderMark);
  h += name;
  // The test also keeps the unsigned subtraction from wrapping: a 5-byte name gets 6 blanks, a
  // 20-byte name none.
  if (name.size() < kHeaderNameWidth) h.append(kHeaderNameWidth - name.size(), ' ');
  return h;
}

std::string HeaderName(std::string_view headerLine) {
  return headerLine.empty() ? std::string() : TrimSpaces(headerLine.substr(1));
}

// The header's name is cut before it is trimmed, since the cut can leave a blank at its end.
bool SameMediaName(std::string_view recordName, std::string_view headerName) {
  return SameTextAscii(TrimSpaces(recordName),
                       TrimSpaces(CutText(std::string(headerName), kMediaNameBytes)));
}

std::string BlockLine(std::string_view path) {
  std::string line(1, kBlockMark);
  line += path;
  return line;
}

bool SplitEntryLine(std::string_view line, TkxEntryFields& fields) {
  const size_t first = line.find(';');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(';', first + 1);
  if (second == std::string_view::npos) return false;
  // With exactly two ';' this is the second one again; "a;b;c;d" gives name "a", time "b" and size
  // "d".
  const size_t last = line.rfind(';');
  fields.Name = line.substr(0, first);
  fields.Time = line.substr(first + 1, second - first - 1);
  fields.Size = line.substr(last + 1);
  return true;
}

TkxEntryLine ReadEntryLine(std::string_view line) {
  return {FirstField(line, ';'), NthField(2, line, ';'), LastField(line, ';')};
}

std::string EntryLine(std::string_view name, std::string_view packedTime,
                      std::string_view sizeField) {
  std::string line;
  line.reserve(name.size() + packedTime.size() + sizeField.size() + 2);
  line += name;
  line += ';';
  line += packedTime;
  line += ';';
  line += sizeField;
  return line;
}

std::string FileEntryLine(std::string_view name, uint32_t dosTime, int64_t size) {
  // A negative size is stored as 0.
  return EntryLine(SafeCatalogName(name), PackNumber(dosTime), PackNumber(size < 0 ? 0 : size));
}

std::string FolderEntryLine(std::string_view name, uint32_t dosTime) {
  return EntryLine(SafeCatalogName(name), PackNumber(dosTime), kFolderSize);
}

std::string SafeCatalogName(std::string_view component) {
  std::string out(component);
  for (char& c : out) {
    // Where char is signed, bytes from 0x80 up would compare as below 0x20 and accented letters
    // would turn into '_'.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ';') {
      c = ',';
    } else if (u < 0x20 || u == 0x7F || c == '\\') {
      c = '_';
    }
  }
  if (!out.empty() && out[0] == kBlockMark) out[0] = '_';
  return out;
}

std::string TreeLine(std::string_view path, int64_t offset) {
  std::string line(path);
  line += ';';
  line += PackNumber(offset);
  return line;
}

bool ReadTreeLine(std::string_view line, TkxTreeLine& out) {
  if (line.find(';') == std::string_view::npos) return false;
  out.Path = FirstField(line, ';');
  out.Offset = UnpackNumber(LastField(line, ';'));
  return true;
}

std::string ResultLine(std::string_view entryLine, std::string_view folder, std::string_view media,
                       std::string_view catalog) {
  // The least that AppendResultLine needs of its target; EndLine adds nothing, so the result
  // carries no line end.
  struct Text {
    std::string s;
    void Append(std::string_view v) { s += v; }
    void Append(char c) { s += c; }
    void EndLine() {}
  } out;
  AppendResultLine(out, entryLine, folder, media, catalog);
  return out.s;
}

int SplitResultLine(std::string_view line, TkxResultFields& fields) {
  std::string_view* parts[] = {&fields.Name,   &fields.Time,  &fields.Size,
                               &fields.Folder, &fields.Media, &fields.Catalog};
  // Clears views left from an earlier line, as a short line sets only its first fields.
  fields = {};
  int n = 0;
  size_t pos = 0;
  // Stopping at 5 keeps the index within parts and leaves any further ';' in the catalog field;
  // "a;b;c" ends with n = 2 and returns 3.
  for (; n < 5; ++n) {
    const size_t semi = line.find(';', pos);
    if (semi == std::string_view::npos) break;
    *parts[n] = line.substr(pos, semi - pos);
    pos = semi + 1;
  }
  *parts[n] = line.substr(pos);
  return n + 1;
}

}  // namespace dorv
