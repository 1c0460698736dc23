// Media removal: the compaction of one catalog and the DeleteMedia sequence.
//
// The compaction drops every media marked deleted (header byte 0x1F in the
// contents file, or the Deleted byte of its record) from the contents file,
// the tree file and the media table, replaces empty lines of old contents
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
//    ones together through a commit marker (see CommitCatalogFiles), so after
//    a crash at any point the catalog is the old one or the new one.
#pragma once

#include <cstdint>
#include <string>

#include "kxEngine/kxFileSystem.h"

namespace dorv {

class TkxCatalogBase;
class TkxMediaBase;

// The native paths of one catalog's three files.
struct TkxCatalogFiles {
  std::string Cat, Tre, Dat;
  // The files of basePath, matched without regard to case.
  static TkxCatalogFiles Of(const std::string& basePath);
};

// What one rewrite of a catalog does besides dropping deleted medias.
struct TkxRewriteOptions {
  int32_t RenameAt = -1;  // CatStart of a header that gets NewName
  std::string NewName;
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

// Completes a replacement of the three files that was interrupted after its
// commit point, and takes back an add of a media that a crash interrupted
// (RollBackInterruptedAdd); does nothing (two stats) otherwise. Returns true
// when it completed a replacement. Both TkxMediaBase::SetBaseName and
// TkxCatalogBase::SetBaseName run it, so whichever is pointed at a catalog
// first never sees it half-changed.
bool RecoverCatalogFiles(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());

// The sequence the main window runs to delete a media after confirmation:
// marks the record and its header deleted, compacts the catalog, and points
// both objects at basePath. When the compaction fails before it replaced
// anything, the two marks are taken back, so the catalog is as before.
void DeleteMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase, const std::string& basePath,
                 int32_t recordNumber);

}  // namespace dorv
