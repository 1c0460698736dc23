// Media types and the media sub-types file "Dorv.mdt".
//
// A media's MediaType byte selects its picture and its type name in lists; the add-media
// and edit-media dialogs offer the first eight types and compose the free type text from a
// type's dialog text, " - " and an optional sub-type taken from the sub-types file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/kxFileSystem.h"
#include "engine/store/kxStringList.h"

namespace dorv {

// Types the dialogs offer, indexes 0 to 7.
constexpr int kOfferedMediaTypeCount = 8;
// Types that have a display name, indexes 0 to 8 (8 = "RAM DISK", never offered).
constexpr int kMediaTypeNameCount = 9;

// The type's text in the dialogs ("CD-ROM", "Hard Disk (HD)", ...); empty outside 0..7.
std::string MediaTypeDialogText(int index);
// The type's display name in media lists ("CD-ROM", "Hard Disk (HD)", ..., "RAM DISK");
// empty outside 0..8.
std::string MediaTypeName(int index);
// The type text the dialogs compose: dialog text, then " - " and the sub-type when one is
// given.
std::string ComposeMediaTypeText(int index, std::string_view subType);

// The sub-types file.
//
// Format: fixed 52-byte records without header, in the order written:
//   offset 0   1 byte    type index (unsigned)
//   offset 1   1 byte    name length, at most 50
//   offset 2   50 bytes  name, the bytes after the length zero-filled
// A partial record at the end of the file is ignored; a length byte beyond 50 reads as 50.
// Several records may name one type, and a name may repeat.
//
// The file lives in the data directory. Creating it writes the ten default records
// (CD-R, CD-RW for type 0; 100 MB, 250 MB, 1 GB for type 2; DVD-R, DVD+R, DVD-RW, DVD+RW,
// DVD-RAM for type 7) into a temporary file that is renamed into place, so a crash never
// leaves half a file. Every change replaces the file the same way.
class TkxMediaSubTypes {
 public:
  static constexpr size_t kRecordSize = 52;
  static constexpr size_t kMaxNameLength = 50;

  explicit TkxMediaSubTypes(std::string path, IkxFileSystem& fs = RealFileSystem());

  // Makes sure the file exists (created with the default records when missing) and can be
  // read. Raises EInOutError on failure.
  void Open();
  // Nothing is held open between calls; kept for the owner's open/close pairing.
  void Close() {}

  // Names of every record of the type, sorted with CompareText, each name once ignoring
  // ASCII case (the spelling met first in the file is the one kept). Rereads the file on
  // every call; raises EInOutError when it cannot be read.
  TStringList SubTypesOf(int typeIndex) const;
  // Appends one record; the name is cut to 50 bytes (never inside a UTF-8 character).
  // A type outside 0..255 raises EkxError.
  void AddSubType(int typeIndex, std::string_view name);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  IkxFileSystem& fs_;
};

}  // namespace dorv
