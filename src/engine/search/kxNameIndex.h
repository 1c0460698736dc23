// The name index of a catalog: for each trigram of the entries' folded names,
// the sorted list of the entries that hold it, so that a name search reads
// only the lines that can match instead of the whole contents file.
//
// The file "<base>.idx" sits beside the catalog's files and travels with them
// (rename, move, delete). All numbers are little-endian.
//
//   Header, 128 bytes:
//     0   "DORVNIDX"               magic
//     8   u32 version              kNameIndexVersion; any other is ignored
//     12  u32 block size           65536
//     16  i64 contents bytes   }  the fingerprint: the catalog as readers saw
//     24  i64 tree bytes       }  it (ReadableView) when the index was built;
//     32  i64 table bytes      }  table bytes -1 and CRC 0 without a media
//     40  u32 table CRC-32C    }  table
//     44  u32 entries, 48 u32 groups, 52 u32 medias, 56 u32 trigrams
//     60  u32 body blocks
//     64  u64 offsets of: medias, groups, entries, directory, postings, end
//     112 12 zero bytes
//     124 u32 CRC-32C (kxCrc32.h) of bytes 0..123
//   Block table: one u32 CRC-32C per 64 KiB block of the body, then the CRC-32C
//     of the table itself. Every block is checked when it is first read.
//   Body, from the first multiple of 8 after the block table:
//     medias     u64 per live media: the offset of its header line
//     groups     u64 start, u32 media, u32 kind, per run of entries in one
//                folder: kind 1 starts at the folder's block line, kind 0 (a
//                media's root) at the header line
//     entries    u64 per indexed entry, in file order: the offset of its line;
//                its group is the last one that starts before it
//     directory  u32 trigram, u32 count, u64 offset (from the postings' start)
//                per trigram, ascending
//     postings   per trigram: its entries' numbers as LEB128 varints, the
//                first as is, each next as the difference to the one before
// A trigram is three consecutive bytes of the name's key without accents
// (FoldName, kxNames.h), the first in the high byte.
//
// An index whose fingerprint is not the catalog's current one (Stale), that
// is not of this version or fails a checksum (Damaged) is never used: the
// catalog is searched sequentially instead, so an index can only make a
// search faster, never change its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/kxSearchCriteria.h"

namespace dorv {

inline constexpr uint32_t kNameIndexVersion = 1;
inline constexpr const char* kNameIndexExtension = ".idx";
inline constexpr char kNameIndexMagic[8] = {'D', 'O', 'R', 'V', 'N', 'I', 'D', 'X'};
inline constexpr uint32_t kNameIndexBlockSize = 64 << 10;
inline constexpr size_t kNameIndexHeaderSize = 128;
// The media number of the entries before the first header.
inline constexpr uint32_t kNameIndexNoMedia = 0xFFFFFFFF;

struct TIndexFingerprint {
  int64_t CatBytes = -1, TreBytes = -1, DatBytes = -1;
  uint32_t DatCrc = 0;
  bool operator==(const TIndexFingerprint&) const = default;
};
// The catalog as a reader sees it now. False when a file is missing, or
// while a replacement is past its commit point but not finished (readers
// then read staged files, which no index describes).
bool CurrentFingerprint(const std::string& basePath, TIndexFingerprint& out);

// The distinct trigrams of a folded key, ascending.
void NameTrigrams(std::string_view key, std::vector<uint32_t>& out);

// The cheap state of a catalog's index: the header, its checksum and the
// fingerprint are read, the body is not.
enum class TIndexState { Ready, Missing, Stale, Damaged, Off };

// base + ".idx".
std::string NameIndexPath(const std::string& basePath);

// Whether indexes are written and used, process-wide ([Dorv] NameIndex in
// "Dorv.Ini"; on by default). With them off no index is written, read or
// removed.
void SetNameIndexesEnabled(bool enabled);
bool NameIndexesEnabled();
// Reads [Dorv] NameIndex from dataDir's "Dorv.Ini": 0 is off, anything else
// (a missing key or file too) on.
bool LoadNameIndexSetting(const std::string& dataDir);

TIndexState NameIndexState(const std::string& basePath);

enum class TIndexAnswer {
  Answered,      // results hold the catalog's lines, as SearchCatalog gives them
  Unusable,      // no usable index (see NameIndexState); nothing appended
  CannotNarrow,  // a list without a word of three bytes or more; nothing appended
  Stopped,       // control asked to stop; the lines found so far stay appended
};

// Searches one catalog (catalogName as result lines name it, its files at
// basePath) through its index: the lists' name words pick the candidate
// entries, each candidate line is tested with the sequential search's own
// test (TkxListsMatcher). Candidates are read in file order, so the lines come
// in SearchCatalog's order. At most maxHits lines are appended; truncated
// tells whether more were found. stopRequested is asked every few thousand
// candidates.
TIndexAnswer SearchByNameIndex(const TSearchParametersLists& lists, const std::string& catalogName,
                               const std::string& basePath, TMoxLines& results,
                               const std::function<bool()>& stopRequested, size_t maxHits,
                               bool& truncated);

}  // namespace dorv
