// The manifest of a catalog's name index, "<base>.idx": which segment files
// (kxIndexSegment.h) hold which of the catalog's live medias, and the state
// of the catalog it describes. Replacing it (temporary file, fsync, rename)
// is the commit point of every change of the index: the segments it names
// are written whole before it, those it no longer names removed after it.
//
// All numbers are little-endian.
//
//   Header, 128 bytes:
//     0   "DORVNIDX"               magic
//     8   u32 version              kNameIndexVersion; any other is ignored
//     12  u32 block size           65536
//     16  i64 contents bytes   }  the fingerprint: the catalog as readers saw
//     24  i64 tree bytes       }  it (ReadableView) when the manifest was
//     32  i64 table bytes      }  written; table bytes -1 and CRC 0 without a
//     40  u32 table CRC-32C    }  media table
//     44  u32 segments, 48 u32 medias
//     52  72 zero bytes
//     124 u32 CRC-32C (kxCrc32.h) of bytes 0..123
//   Segments, 16 bytes each: u32 slot (0..15: the hidden file ".<name>.idx"
//     and the slot as one lower-case hex digit beside the catalog's files,
//     IndexSegmentFile in kxCatalogFiles.h), u32 the segment's header
//     CRC (its bytes 124..127), u64 the segment file's size
//   Medias, 8 bytes per live media of the catalog, in table order: u32 the
//     row of its segment, u32 its number among that segment's medias; both
//     ascend (a segment holds a run of consecutive medias)
//   u32 CRC-32C of the segment and media rows
//   An index of one segment holds it inline, in slot 16: zero bytes up to
//     the next multiple of 8, then the segment's bytes up to the file's end
//     (so that a small catalog's index is one file, as its other files are)
//
// A segment may hold medias the manifest no longer names (deleted since it
// was written): their entries are skipped, and the segment is written again
// without them when they are most of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/kxIndexSegment.h"
#include "engine/store/kxCatalogFiles.h"

namespace dorv {

inline constexpr uint32_t kNameIndexVersion = 2;
inline constexpr char kNameIndexMagic[8] = {'D', 'O', 'R', 'V', 'N', 'I', 'D', 'X'};
inline constexpr size_t kNameIndexHeaderSize = 128;

struct TIndexFingerprint {
  int64_t CatBytes = -1, TreBytes = -1, DatBytes = -1;
  uint32_t DatCrc = 0;
  bool operator==(const TIndexFingerprint&) const = default;
};

// The slot of a segment held in the manifest's file.
inline constexpr uint32_t kInlineSlot = 16;

struct TIndexManifest {
  struct TSegment {
    uint32_t Slot = 0, HeaderCrc = 0;
    uint64_t Bytes = 0;
  };
  struct TMedia {
    uint32_t Segment = 0, Media = 0;
  };
  TIndexFingerprint Fingerprint;
  std::vector<TSegment> Segments;
  std::vector<TMedia> Medias;
  // Where the inline segment starts in the file, and which file it was
  // (read, never written).
  uint64_t InlineAt = 0;
  uint64_t Device = 0, Inode = 0;
};

// Where a manifest of that many bytes puts its inline segment.
inline uint64_t InlineOrigin(uint64_t manifestBytes) { return (manifestBytes + 7) & ~uint64_t(7); }

// The manifest's own bytes (an inline segment follows them at InlineOrigin).
std::string EncodeIndexManifest(const TIndexManifest& manifest);
// False when bytes are not a whole manifest of this version.
bool DecodeIndexManifest(std::string_view bytes, TIndexManifest& out);

enum class TManifestRead { Read, Missing, Damaged };
// Reads and decodes the manifest at path (its fingerprint is not compared).
TManifestRead ReadIndexManifest(const std::string& path, TIndexManifest& out);

// Opens segment row of the manifest of the catalog at basePath; false when
// it is not there, damaged, or not the one the manifest names.
bool OpenIndexSegment(const std::string& basePath, const TIndexManifest& manifest, size_t row,
                      TIndexSegment& out);

// The file of a segment slot (IndexSegmentFile, kxCatalogFiles.h).
std::string IndexSegmentPath(const std::string& basePath, uint32_t slot);

// What identifies a media's record whatever its place: the CRC-32C of its
// 451 bytes with the section offsets and the deleted mark as zeros.
uint32_t MediaKey(const unsigned char* record);

// The catalog as a reader sees it now: its fingerprint and, with a media
// table, the sections of its live medias in table order. False when a file
// is missing, or while a replacement is past its commit point but not
// finished (readers then read staged files, which no index describes).
struct TCatalogNow {
  TIndexFingerprint Fingerprint;
  bool HasTable = false;
  std::vector<TIndexSpan> Live;
};
bool ReadCatalogNow(const std::string& basePath, TCatalogNow& out);

}  // namespace dorv
