#include "engine/store/kxUnreadItems.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaFolders.h"

namespace dorv {

namespace {

constexpr const char* kMark = "Dorv unread items 1\n";

// The media's key: its serial, the 8 bytes of its DateAdded in hex (so the
// date compares exactly) and its counters.
std::string KeyOf(const MediaRecord& record) {
  uint64_t bits = 0;
  std::memcpy(&bits, &record.DateAdded, sizeof bits);
  static const char* const kHex = "0123456789abcdef";
  std::string date(16, '0');
  for (int i = 15; i >= 0; --i, bits >>= 4) date[size_t(i)] = kHex[bits & 0xF];
  // The counters the walk set tell apart two adds of one volume in the same
  // second (the date keeps whole seconds).
  return EncodeDriveField(record.SerialNumber) + ";" + date + ";" + std::to_string(record.Files) +
         "," + std::to_string(record.Folders) + "," + std::to_string(record.Size);
}

}  // namespace

std::string UnreadItemsFile(const std::string& basePath) {
  return ExistingFileIgnoringCase(basePath + ".unread");
}

void AppendUnreadItems(const std::string& basePath, const MediaRecord& record,
                       const std::vector<TkxUnreadNote>& notes) {
  if (notes.empty()) return;
  const std::string path = UnreadItemsFile(basePath);
  std::string text = PathExists(path) ? std::string() : std::string(kMark);
  for (const TkxUnreadNote& n : notes) {
    text +=
        KeyOf(record) + ";" + EncodeDriveField(n.Path) + ";" + EncodeDriveField(n.Reason) + "\n";
  }
  // One write of whole lines at the end: a crash leaves at most a last line
  // without its LF, which readers ignore.
  const TkxFd fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, RealFileSystem(), 0644);
  if (!fd.IsOpen()) RaiseLastOSError(path);
  WriteAll(RealFileSystem(), fd.Get(), text.data(), text.size(), path);
}

std::vector<TkxUnreadNote> UnreadItemsOf(const std::string& basePath, const MediaRecord& record) {
  std::vector<TkxUnreadNote> notes;
  const std::string path = UnreadItemsFile(basePath);
  if (!PathExists(path)) return notes;
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const EkxError&) {
    return notes;
  }
  if (text.rfind(kMark, 0) != 0) return notes;
  const std::string key = KeyOf(record) + ";";
  size_t at = std::strlen(kMark);
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string_view line(text.data() + at, end - at);
    if (line.compare(0, key.size(), key) != 0) continue;
    const std::string_view rest = line.substr(key.size());
    const size_t semi = rest.find(';');
    if (semi == std::string_view::npos || rest.find(';', semi + 1) != std::string_view::npos) {
      continue;
    }
    notes.push_back(
        {DecodeDriveField(rest.substr(0, semi)), DecodeDriveField(rest.substr(semi + 1))});
  }
  return notes;
}

}  // namespace dorv
