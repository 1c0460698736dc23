// MediaRecord: the fixed 451-byte record of one media in a catalog's media
// table (base path + ".dat").
//
// On-disk layout (packed, integers little-endian, texts as stored bytes; a
// "short string of N" is a length byte 0..N followed by N bytes, the bytes
// past the length zero-filled by writers and never read):
//
//   offset size field
//        0    1 DriveLetter        '/' for medias catalogued on Linux
//        1   33 Name               short string of 32
//       34   21 VolumeLabel        short string of 20
//       55   10 SerialNumber       short string of 9 ("1a2b-3c4d")
//       65    1 MediaType          index of the media type
//       66   51 MediaTypeText      short string of 50
//      117  256 Comments           short string of 255
//      373    4 Files              int32  files outside archives
//      377    4 Folders            int32  folders outside archives
//      381    8 Size               int64  bytes of those files
//      389    4 FilesInArchives    int32
//      393    4 FoldersInArchives  int32
//      397    8 BytesInArchives    int64
//      405    4 Archives           int32  archives whose contents were listed
//      409    8 ArchiveBytes       int64  bytes of those archive files
//      417    8 FreeBytes          int64  free bytes of the volume when added
//      425    8 DateAdded          IEEE double: days since 1899-12-30
//      433    4 CatStart           int32  first byte of the media in .cat
//      437    4 TreStart           int32  first byte of the media in .tre
//      441    4 CatEnd             int32  last byte (its LF) in .cat
//      445    4 TreEnd             int32  last byte (its LF) in .tre
//      449    1 Deleted            0 live, else dropped by the next Compact
//      450    1 ScanFlags          how the media was walked (below); 0 in
//                                   records written before it was kept
//
// The record is read and written field by field, never by casting a struct,
// so a damaged record (a length byte beyond its field) cannot make a reader
// run past the record: such a length is clamped to the field.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dorv {

constexpr int kMediaRecordSize = 451;

// ScanFlags: the last byte of the record, which older programs write as 0
// and never read, keeps the walk's options so that an update of the media
// walks it the same way.
inline constexpr uint8_t kScanFlagsKept = 0x01;        // the two bits below mean something
inline constexpr uint8_t kScanFlagFoldersOnly = 0x02;  // below the root, folders only
inline constexpr uint8_t kScanFlagArchives = 0x04;     // archives listed through plug-ins

struct MediaRecord {
  char DriveLetter = '/';
  std::string Name;          // at most 32 bytes stored
  std::string VolumeLabel;   // at most 20
  std::string SerialNumber;  // at most 9
  uint8_t MediaType = 0;
  std::string MediaTypeText;  // at most 50
  std::string Comments;       // at most 255
  int32_t Files = 0;
  int32_t Folders = 0;
  int64_t Size = 0;
  int32_t FilesInArchives = 0;
  int32_t FoldersInArchives = 0;
  int64_t BytesInArchives = 0;
  int32_t Archives = 0;
  int64_t ArchiveBytes = 0;
  int64_t FreeBytes = 0;
  double DateAdded = 0.0;
  int32_t CatStart = 0;
  int32_t TreStart = 0;
  int32_t CatEnd = 0;
  int32_t TreEnd = 0;
  bool Deleted = false;
  uint8_t ScanFlags = 0;

  bool operator==(const MediaRecord&) const = default;
};

using MediaRecordBytes = std::array<unsigned char, kMediaRecordSize>;

// Texts longer than their field are cut (at a UTF-8 character boundary when
// the text is UTF-8, so a cut never leaves half a character).
MediaRecordBytes EncodeMediaRecord(const MediaRecord& record);
MediaRecord DecodeMediaRecord(const unsigned char* bytes);

// Cuts a text to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string CutText(const std::string& text, size_t maxBytes);

}  // namespace dorv
