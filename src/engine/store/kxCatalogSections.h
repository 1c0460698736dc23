// The section boundaries readers rely on, checked against the media table.
//
// Search and listing read a media's entries by the ranges its record holds
// (CatStart..CatEnd in the contents file, TreStart..TreEnd in the tree file)
// and by the header lines that open each section. When a byte of either is
// damaged, entries would be filed under the wrong media or a folder would
// read as empty. So before reading, every record's ranges are checked once
// (a few bytes per media, never per line):
//  - 0 <= CatStart <= CatEnd < size of the contents file, likewise for the
//    tree ranges against the tree file;
//  - a header line (0x1E, or 0x1F for a media marked deleted) at CatStart
//    whose name is the record's name, and a header byte 0x1E at TreStart;
//  - the record's Deleted byte set exactly when its header is 0x1F: a media
//    marked deleted is shown nowhere and dropped by the next rewrite, so one
//    mark without the other is damage, not a deletion;
//  - an LF at CatEnd and at TreEnd;
//  - the sections follow each other in table order without gap or overlap,
//    the first at offset 0 (each start is the previous end + 1).
// Bytes after the last recorded section belong to no media yet (an add that
// has not written its record); they must start with a header byte and are
// not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

// The error every reader and writer gives for a catalog that does not hold
// together: what is wrong, then the file.
EkxError CatalogDamage(const std::string& file, const std::string& what);
// What the damage message says of a record whose Deleted byte and header
// line disagree.
std::string DeletedMarksDisagree(const MediaRecord& record);

// Every whole record of the media table at datFile (of its first limit
// bytes; -1: all), read through fs without opening the file for writing.
// Raises EInOutError when it cannot be read.
std::vector<MediaRecord> ReadMediaTable(const std::string& datFile,
                                        IkxFileSystem& fs = RealFileSystem(), int64_t limit = -1);

struct TkxCatalogExtent {
  // One past the last recorded byte of the contents and tree files: what
  // readers read up to.
  int64_t CatEnd = 0;
  int64_t TreEnd = 0;
};

// Checks the records against the two files (see above) and returns the
// recorded extent. Raises CatalogDamage naming the first fault found, or
// EInOutError when a file cannot be read (the files are read through fs).
TkxCatalogExtent CheckCatalogSections(const std::string& catFile, const std::string& treFile,
                                      const std::vector<MediaRecord>& records,
                                      IkxFileSystem& fs = RealFileSystem());

// The check every writer runs under the writer lock before it changes
// anything: CheckCatalogSections, plus a media table of whole records, files
// that end where their last media ends, and CR LF at every media's end. A
// writer that built on a damaged catalog could make it worse (an add glued
// to a cut-off last line), so it refuses instead: raises CatalogDamage, or
// EkxError "Catalog file not found: ..." for a missing file.
void CheckCatalogBeforeWrite(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());

}  // namespace dorv
