// The rewrite of one catalog: the compaction, the deletion of a media and
// the rename of a media header, in one pass.
//
// The compaction drops every media marked deleted (header byte 0x1F in the
// contents file, or the Deleted byte of its record) from the contents file,
// the tree file and the media table (and the record of one media asked for),
// replaces empty lines of old contents
// files by "-", and recomputes every remaining media's CatStart/CatEnd and
// TreStart/TreEnd. The tree file is rebuilt from the new contents file, so it
// equals what the scanner writes for the remaining medias in the same order.
//
// The steps of a compaction (DropDeletedMedias, CountEmptyLines,
// ReplaceEmptyLines, RebaseCatOffsets, RebuildTreeFile, RebaseTreeOffsets)
// run fused in one sequential pass over the contents file: each line goes
// through them in that order, and the new files are written once.
//
// Safety:
//  - Before anything is replaced the whole catalog is checked: the contents
//    file must start with a header and end with CR LF, every LF must follow a
//    CR, each section must hold its header, label and serial lines, the
//    sections must match the media table record by record (name and byte
//    range), and the tree file must hold a header at each TreStart, ';' in
//    every folder line and no offset past the end of the contents file. A
//    damaged catalog is refused with EkxError and left as it was.
//  - The three new files are written beside the catalog and replace the old
//    ones together through a commit point (kxCatalogFiles.h), under the
//    writer lock, so after a crash at any point the catalog is the old one or
//    the new one.
#pragma once

#include <cstdint>
#include <string>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxFileSystem.h"

namespace dorv {

class TkxMediaBase;

// What one rewrite of a catalog does besides dropping deleted medias.
struct TkxRewriteOptions {
  int32_t RenameAt = -1;  // CatStart of a header that gets NewName
  std::string NewName;
  int32_t DropRecord = -1;  // a record dropped with its sections
};

// What a rewrite found and wrote.
struct TkxRewriteResult {
  int32_t MediasKept = 0;
  int32_t MediasDropped = 0;
  int32_t EmptyLinesReplaced = 0;
};

// Compacts (and optionally renames one media of) the catalog of `files`.
// mediaBase must be set to the same catalog. Raises EkxError for a damaged
// catalog (nothing changed), EInOutError for a failure of the system (each
// file left complete: the old one before the commit point, otherwise the new
// one once RecoverCatalogFiles has run).
TkxRewriteResult RewriteCatalog(const TkxCatalogFiles& files, TkxMediaBase& mediaBase,
                                const TkxRewriteOptions& options,
                                IkxFileSystem& fs = RealFileSystem());

// The number of empty lines (nothing before CR LF) of a contents file.
int32_t CountEmptyLines(const std::string& catFile);

// Takes the writer lock of the catalog of `files`, which completes a
// replacement interrupted after its commit point, takes back an add a crash
// interrupted and removes the leftovers of crashed writers; then lets it go.
// Returns true when it changed anything. Readers never run it: the next
// writer does.
bool RecoverCatalogFiles(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());

}  // namespace dorv
