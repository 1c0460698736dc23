// One segment of a catalog's name index (kxNameIndex.h): the trigram index of
// the entries of a run of medias, in a file of its own (IndexSegmentFile,
// kxCatalogFiles.h).
// The manifest "<base>.idx" says which segment holds which media; a segment
// never says where its medias lie in the contents file, only what each media
// was when it was indexed (its record's MediaKey and its section's length in
// the contents file, which the index reads), so that a change of other medias (an add after
// them, the deletion of one before them, which moves their sections) leaves
// it valid.
//
// All numbers are little-endian.
//
//   Header, 128 bytes:
//     0   "DORVNSEG"               magic
//     8   u32 version              kIndexSegmentVersion; any other is ignored
//     12  u32 block size           65536
//     16  u32 entries, 20 u32 groups, 24 u32 medias, 28 u32 trigrams,
//     32  u32 body blocks, 36 u32 zero
//     40  u64 offsets of: medias, groups, entries, directory, postings, end
//     88  36 zero bytes
//     124 u32 CRC-32C (kxCrc32.h) of bytes 0..123
//   Block table: one u32 CRC-32C per 64 KiB block of the body, then the CRC-32C
//     of the table itself. Every block is checked when it is first read.
//   Body, from the first multiple of 8 after the block table:
//     medias     32 bytes per media, in catalog order:
//                u32 key          MediaKey of its record (0 without a table)
//                u32 flags        1: the section opens with its header line;
//                                 0: the lines before a catalog's first header
//                u32 cat start    where the section began when indexed
//                u32 cat bytes    the section's length in the contents file
//                u32 tree bytes   its length in the tree file (0: no table);
//                                 told, not compared: a deletion rewrites the
//                                 folder offsets, so the tree sections after
//                                 it change length, their contents not
//                u32 first entry  its first entry's number
//                u32 first group  its first group's number
//                u32 zero
//     groups     u32 start (from the section's start), u32 kind, per run of
//                entries in one folder: kind 1 starts at the folder's block
//                line, kind 0 (the media's root) at the header line
//     entries    u32 per indexed entry, in file order: the offset of its line
//                from its section's start; its group is the last one of its
//                media that starts before it
//     directory  u32 trigram, u32 count, u64 offset (from the postings' start)
//                per trigram, ascending
//     postings   per trigram: its entries' numbers as LEB128 varints, the
//                first as is, each next as the difference to the one before
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/kxMappedFile.h"

namespace dorv {

inline constexpr uint32_t kIndexSegmentVersion = 1;
inline constexpr char kIndexSegmentMagic[8] = {'D', 'O', 'R', 'V', 'N', 'S', 'E', 'G'};
inline constexpr size_t kIndexSegmentHeaderSize = 128;
inline constexpr uint32_t kIndexBlockSize = 64 << 10;

// The distinct trigrams of a folded key, ascending: three consecutive bytes
// of the name's key without accents (FoldName, kxNames.h), the first in the
// high byte.
void NameTrigrams(std::string_view key, std::vector<uint32_t>& out);

// One media's section as a segment is built from it.
struct TIndexSpan {
  uint32_t Key = 0;
  bool HasHeader = true;
  int64_t CatStart = 0, CatEnd = 0;  // [start, end) in the contents file
  int64_t TreBytes = 0;
};

// One media as a segment describes it.
struct TSegmentMedia {
  uint32_t Key = 0;
  bool HasHeader = true;
  uint32_t CatStart = 0, CatBytes = 0, TreBytes = 0;
  uint32_t FirstEntry = 0, EndEntry = 0;  // its entries' numbers: [first, end)
  uint32_t FirstGroup = 0, EndGroup = 0;
};

struct TIndexSegmentBytes {
  std::string Bytes;
  int64_t Entries = 0, Trigrams = 0;
};

// The segment of spans (in catalog order) of the contents file mapped at cat
// (read ahead in windows, and dropped behind). Raises CatalogDamage naming catPath when a span
// does not open with a live header line.
TIndexSegmentBytes BuildIndexSegment(const TkxMappedFile& cat, const std::vector<TIndexSpan>& spans,
                                     const std::string& catPath);

// A segment file opened for reading: the header and the media table checked
// at once, everything else block by block as it is read. Every reading
// function throws TIndexSegment::TDamage when the file does not hold what it
// claims.
class TIndexSegment {
 public:
  struct TDamage {};

  // The segment that fills the file at path from origin on. False when the
  // file cannot be read or its header, block table or media table are
  // damaged.
  bool Open(const std::string& path, uint64_t origin = 0);
  uint32_t HeaderCrc() const { return headerCrc_; }
  uint64_t FileSize() const { return size_; }
  // The segment's bytes, as they are in the file, handed to sink a few MiB
  // at a time, each dropped from memory once handed over.
  void CopyTo(const std::function<void(const char*, size_t)>& sink) const;
  uint32_t Entries() const { return entries_; }
  const std::vector<TSegmentMedia>& Medias() const { return medias_; }
  // Checks every block; false when one fails.
  bool CheckAll();

  // The entries that hold every trigram of one list, in ascending order,
  // read as they are asked for.
  class TCandidates {
   public:
    // False when there is no next one.
    bool Next(uint32_t& entry);

   private:
    friend class TIndexSegment;
    struct TCursor {
      uint64_t At = 0, End = 0;
      uint64_t CheckedTo = 0;
      uint32_t Left = 0, Value = 0;
      bool Started = false;
      TkxForwardWindow Window;
    };
    bool Advance(TCursor& c);
    TIndexSegment* segment_ = nullptr;
    std::vector<TCursor> cursors_;
    bool done_ = false;
  };
  // The candidates of one list of trigrams: the entries holding them all, or
  // (where a list is far longer than the rarest) those holding the rarer
  // ones; none when the segment has a trigram of them nowhere.
  TCandidates Candidates(std::vector<uint32_t> trigrams);
  // The rarest trigram's count among trigrams: how many candidates there can be.
  uint32_t RarestCount(const std::vector<uint32_t>& trigrams);

  // An entry's line, from its section's start.
  uint32_t EntryOffset(uint32_t entry);
  // The group an entry of media m at offset (from its section's start)
  // belongs to. Searched onward from group from (UINT32_MAX: the media's
  // first), which must start at or before offset: entries asked in file order
  // read only the few rows between one answer and the next.
  uint32_t GroupOf(const TSegmentMedia& m, uint32_t offset, uint32_t from = UINT32_MAX);
  uint32_t GroupStart(uint32_t group);
  bool GroupIsBlock(uint32_t group);
  // Readies the walks for candidates that are most of the entries.
  void SetDense(bool dense);

 private:
  bool ReadHeader();
  void Check(uint64_t at, uint64_t n);
  size_t Find(uint32_t trigram);
  const unsigned char* GroupRow(uint32_t g);

  TkxMappedFile map_;
  uint64_t origin_ = 0;
  const unsigned char* d_ = nullptr;
  uint64_t size_ = 0;
  uint32_t headerCrc_ = 0;
  uint32_t entries_ = 0, groups_ = 0, trigrams_ = 0;
  uint64_t bodyStart_ = 0, groupsAt_ = 0, entriesAt_ = 0, directoryAt_ = 0, postingsAt_ = 0,
           postingsEnd_ = 0;
  const unsigned char* blockCrcs_ = nullptr;
  std::vector<bool> checked_;
  std::vector<TSegmentMedia> medias_;
  bool dense_ = false;
  TkxForwardWindow entryWindow_, groupWindow_;
};

}  // namespace dorv
