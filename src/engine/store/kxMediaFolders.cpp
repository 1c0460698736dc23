/*
 * Turns the side file's text into lines and back, and reads, appends to or stages that file for a
 * catalog. A read takes the readable view, cuts it to its limit and parses it; a lookup then
 * searches the lines from the end. An add formats one line and appends it, while a rewrite
 * collects its lines in the carrier, which reads the old ones when constructed, and passes them on
 * to be staged. Both writers go through FormatMediaFolders, so the mark line and the escaping are
 * decided in one place.
 */
#include "engine/store/kxMediaFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

const char* const kMediaFoldersMark = "Dorv media folders 1";

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodeDriveField(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // '%' is escaped too, or a name holding "%41" would come back as "A". Example: ';' is 0x3B, so
    // the digits at 3 and 11 give "%3B".
    if (c == '%' || c == ';' || c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string DecodeDriveField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // The length test comes first and keeps both look-aheads inside the field: "%3B" at the very
    // end has exactly 3 characters left and is decoded, "%3" is copied as it stands.
    if (field[i] == '%' && field.size() - i >= 3 && HexValue(field[i + 1]) >= 0 &&
        HexValue(field[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<TkxMediaFolder> ParseMediaFolders(const std::string& text) {
  std::vector<TkxMediaFolder> lines;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // A last line without its LF was cut short by a crash: it is not read.
    if (nl == std::string::npos) break;
    const std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    if (first) {
      first = false;
      // Text that opens with any other line yields no entries at all, however well its later lines
      // would read.
      if (line != kMediaFoldersMark) return {};
      continue;
    }
    const size_t a = line.find(';');
    const size_t b = a == std::string_view::npos ? a : line.find(';', a + 1);
    // A line needs exactly two ';'. With none, a is npos and b takes that value, so this one test
    // covers both shortages.
    if (b == std::string_view::npos || line.find(';', b + 1) != std::string_view::npos) continue;
    TkxMediaFolder f;
    // The serial is taken undecoded because FormatMediaFolders writes it unescaped.
    f.Serial = std::string(line.substr(0, a));
    f.Name = DecodeDriveField(line.substr(a + 1, b - a - 1));
    f.Folder = DecodeDriveField(line.substr(b + 1));
    lines.push_back(std::move(f));
  }
  return lines;
}

std::string FormatMediaFolders(const std::vector<TkxMediaFolder>& lines) {
  std::string text = std::string(kMediaFoldersMark) + "\n";
  for (const TkxMediaFolder& f : lines) {
    text += f.Serial + ";" + EncodeDriveField(f.Name) + ";" + EncodeDriveField(f.Folder) + "\n";
  }
  return text;
}

std::vector<TkxMediaFolder> ReadMediaFolders(const TkxCatalogFiles& files) {
  const TkxCatalogView view = ReadableView(files);
  if (!PathExists(view.Folders)) return {};
  std::string text;
  try {
    text = ReadWholeFile(view.Folders);
  } catch (const EInOutError&) {
    // The file can vanish or fail between the check and the read; readers then get the same answer
    // as for a catalog without one.
    return {};
  }
  // A negative limit means the whole file counts. Otherwise the bytes past it are dropped before
  // parsing.
  if (view.FoldersLimit >= 0 && int64_t(text.size()) > view.FoldersLimit) {
    text.resize(size_t(view.FoldersLimit));
  }
  return ParseMediaFolders(text);
}

std::string MediaFolderIn(const std::vector<TkxMediaFolder>& lines, const MediaRecord& record) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->Serial == record.SerialNumber && SameTextAscii(it->Name, record.Name)) {
      return it->Folder;
    }
  }
  return {};
}

std::string MediaFolderOf(const std::string& basePath, const MediaRecord& record) {
  return MediaFolderIn(ReadMediaFolders(TkxCatalogFiles::Of(basePath)), record);
}

void AppendMediaFolder(const TkxCatalogFiles& files, const MediaRecord& record,
                       const std::string& folder, IkxFileSystem& fs) {
  // An empty file counts as absent, so it is given the mark line as well.
  const bool exists = PathExists(files.Folders) && FileSize64(files.Folders) > 0;
  if (!exists && folder.empty()) return;
  std::string text = FormatMediaFolders({{record.SerialNumber, record.Name, folder}});
  if (exists) {
    // The file already starts with the mark line, so only what follows the first LF is appended.
    text.erase(0, text.find('\n') + 1);
  } else {
    // The journal noted size 0: a rollback removes the file again.
    int fd = fs.Open(files.Folders, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) RaiseLastOSError(files.Folders);
    fs.Close(fd);
    // The mode is taken from the media table while the file is still empty, before its text goes
    // in.
    CopyModeOf(files.Dat, files.Folders);
  }
  AppendToFile(fs, files.Folders, text);
}

std::unique_ptr<TkxStagedFile> StageMediaFolders(const TkxCatalogFiles& files,
                                                 const std::vector<TkxMediaFolder>& lines,
                                                 IkxFileSystem& fs) {
  const bool any = std::any_of(lines.begin(), lines.end(),
                               [](const TkxMediaFolder& f) { return !f.Folder.empty(); });
  if (!any && !PathExists(files.Folders)) return nullptr;
  auto staged = std::make_unique<TkxStagedFile>(files.StagedFolders(), fs);
  if (any) {
    std::vector<TkxMediaFolder> kept;
    for (const TkxMediaFolder& f : lines) {
      // Root lines can be left out here, unlike in an append: the file is written anew, so no
      // older line remains for them to override.
      if (!f.Folder.empty()) kept.push_back(f);
    }
    staged->Write(FormatMediaFolders(kept));
  }
  return staged;
}

void TkxMediaFolderCarrier::Carry(const MediaRecord& before, const MediaRecord& after) {
  // Looked up by the old name and serial, stored under the new: renaming "A" to "B" finds the line
  // of "A" and adds one for "B".
  Put(after, MediaFolderIn(old_, before));
}

void TkxMediaFolderCarrier::Put(const MediaRecord& after, const std::string& folder) {
  new_.push_back({after.SerialNumber, after.Name, folder});
}

}  // namespace dorv
