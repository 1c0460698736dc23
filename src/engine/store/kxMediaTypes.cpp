/*
 * Gives the texts for a media type index and keeps the sub-types file, which it reads and writes
 * only as a whole. Open must have created the file before SubTypesOf or AddSubType runs, since
 * both raise ENOENT when it is missing. The object keeps no copy of the records, so a query sees
 * what the last write left. Open and AddSubType build the new content in memory through
 * AppendRecord, which cuts and pads each name, then hand it to WriteFileAtomically.
 */
#include "engine/store/kxMediaTypes.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/store/kxErrors.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

const char* const kDialogTexts[kOfferedMediaTypeCount] = {
    "CD-ROM",          "Hard Disk (HD)",   "Zip Disk",      "Audio CD",
    "Floppy Disk 3.5", "Floppy Disk 5.25", "Network Drive", "DVD-ROM",
};

const char* const kTypeNames[kMediaTypeNameCount] = {
    "CD-ROM",           "Hard Disk (HD)", "ZIP DISK", "CD-Audio", "Floppy Disk 3.5",
    "Floppy Disk 5.25", "NetWork",        "DVD-ROM",  "RAM DISK",
};

struct DefaultRecord {
  uint8_t type;
  const char* name;
};
const DefaultRecord kDefaults[] = {
    {0, "CD-R"},  {0, "CD-RW"}, {2, "100 MB"}, {2, "250 MB"}, {2, "1 GB"},
    {7, "DVD-R"}, {7, "DVD+R"}, {7, "DVD-RW"}, {7, "DVD+RW"}, {7, "DVD-RAM"},
};

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Length from the lead byte's top bits: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4; a stray
    // continuation byte such as 0x80 gives 0 and is refused.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// At most 50 bytes. A UTF-8 name is cut before the character that would be split, so the
// stored name still decodes; any other name is cut at 50 bytes.
std::string CutName(std::string_view name) {
  if (name.size() <= TkxMediaSubTypes::kMaxNameLength) return std::string(name);
  // name[cut] is the first byte left out; while it is a continuation byte, its character straddles
  // the cut. With a two-byte character at offsets 49 and 50, cut steps from 50 to 49 and 49 bytes
  // are kept.
  size_t cut = TkxMediaSubTypes::kMaxNameLength;
  if (IsValidUtf8(name))
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

void AppendRecord(std::string& data, uint8_t type, std::string_view name) {
  std::string cut = CutName(name);
  char record[TkxMediaSubTypes::kRecordSize] = {};
  record[0] = static_cast<char>(type);
  record[1] = static_cast<char>(cut.size());
  std::copy(cut.begin(), cut.end(), record + 2);
  data.append(record, sizeof record);
}

// Reads a whole file; false when it does not exist.
bool ReadIfExists(const std::string& path, std::string& data) {
  try {
    data = ReadWholeFile(path);
    return true;
  } catch (const EInOutError& e) {
    // Only a missing file counts as absent. Any other error goes on to the caller, or Open would
    // replace an unreadable file with the defaults.
    if (e.ErrorCode() != ENOENT) throw;
    return false;
  }
}

}  // namespace

std::string MediaTypeDialogText(int index) {
  return index >= 0 && index < kOfferedMediaTypeCount ? kDialogTexts[index] : "";
}

std::string MediaTypeName(int index) {
  return index >= 0 && index < kMediaTypeNameCount ? kTypeNames[index] : "";
}

std::string ComposeMediaTypeText(int index, std::string_view subType) {
  std::string text = MediaTypeDialogText(index);
  if (!subType.empty()) text += " - " + std::string(subType);
  return text;
}

TkxMediaSubTypes::TkxMediaSubTypes(std::string path, IkxFileSystem& fs)
    : path_(std::move(path)), fs_(fs) {}

void TkxMediaSubTypes::Open() {
  std::string data;
  if (ReadIfExists(path_, data)) return;
  for (const DefaultRecord& r : kDefaults) AppendRecord(data, r.type, r.name);
  WriteFileAtomically(path_, data, fs_);
}

TStringList TkxMediaSubTypes::SubTypesOf(int typeIndex) const {
  std::string data;
  if (!ReadIfExists(path_, data)) throw EInOutError(ENOENT, path_);
  TStringList names;
  // A record must fit whole: with 114 bytes the loop reads offsets 0 and 52 and stops at 104,
  // since 104 + 52 exceeds 114.
  for (size_t at = 0; at + kRecordSize <= data.size(); at += kRecordSize) {
    if (static_cast<unsigned char>(data[at]) != typeIndex) continue;
    size_t length = std::min<size_t>(static_cast<unsigned char>(data[at + 1]), kMaxNameLength);
    std::string name = data.substr(at + 2, length);
    bool seen = std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return SameTextAscii(n, name); });
    if (!seen) names.push_back(std::move(name));
  }
  std::stable_sort(names.begin(), names.end(), TextLess());
  return names;
}

void TkxMediaSubTypes::AddSubType(int typeIndex, std::string_view name) {
  if (typeIndex < 0 || typeIndex > 255)
    throw EkxError("Media type out of range: " + std::to_string(typeIndex));
  std::string data;
  if (!ReadIfExists(path_, data)) throw EInOutError(ENOENT, path_);
  // A damaged tail is dropped so the new record starts on a record boundary.
  data.resize(data.size() / kRecordSize * kRecordSize);
  // The range check above makes this cast lossless; 256 would otherwise be stored as type 0.
  AppendRecord(data, static_cast<uint8_t>(typeIndex), name);
  WriteFileAtomically(path_, data, fs_);
}

}  // namespace dorv
