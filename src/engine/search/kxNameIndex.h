// The name index of a catalog: for each trigram of the entries' folded names,
// the sorted list of the entries that hold it, so that a name search reads
// only the lines that can match instead of the whole contents file.
//
// The index is a set of files beside the catalog's, which travel with them
// (rename, move, delete): the manifest "<base>.idx" (kxIndexManifest.h) and
// up to 16 hidden segments ".<name>.idx0" .. ".<name>.idxf" (kxIndexSegment.h), each
// the index of a run of consecutive medias. An add writes a segment of the
// new medias alone, a deletion only a new manifest that no longer names the
// media; segments are merged when there are many or when most of one is
// deleted medias (kxNameIndexWriter.h).
//
// An index whose manifest's fingerprint is not the catalog's current one
// (Stale), whose manifest or a segment is not of this version or fails a
// checksum (Damaged), or whose segment describes a media otherwise than its
// record now does (Stale) is never used: the catalog is searched
// sequentially instead, so an index can only make a search faster, never
// change its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/kxIndexManifest.h"
#include "engine/search/kxSearchCriteria.h"

namespace dorv {

inline constexpr const char* kNameIndexExtension = ".idx";

// The catalog as a reader sees it now. False when a file is missing, or
// while a replacement is past its commit point but not finished (readers
// then read staged files, which no index describes).
bool CurrentFingerprint(const std::string& basePath, TIndexFingerprint& out);

// The cheap state of a catalog's index: the manifest, the segments' headers
// and media tables are read, the rest is not.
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

// Ready needs whole headers and tables; a block of a segment's body is
// checked when a search first reads it. An index a search of this process
// found damaged so is Damaged from then on, until it is written again.
TIndexState NameIndexState(const std::string& basePath);
// Whether a search of this process found the index there now damaged (its
// writer then checks every block of the segments it would keep).
bool NameIndexFoundDamaged(const std::string& basePath);
// The index there was written again: what searches found of the old one is
// forgotten (a new manifest may get the old one's file number).
void ForgetNameIndexDamage(const std::string& basePath);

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
