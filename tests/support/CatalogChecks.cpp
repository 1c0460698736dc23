/*
 * Reads a catalog's three files whole and copies a record's counters into a range-totals value, so
 * tests compare one value with another. GoogleTest finds a PrintTo by argument-dependent lookup,
 * so each overload stands in the namespace of the type it prints.
 */
#include "CatalogChecks.h"

#include "TestSupport.h"

namespace dorv::test {

CatalogFiles ReadCatalogFiles(const std::string& basePath) {
  return {ReadFile(basePath + ".dat"), ReadFile(basePath + ".cat"), ReadFile(basePath + ".tre")};
}

void PrintTo(const CatalogFiles& files, std::ostream* out) {
  *out << "{dat " << files.dat.size() << " bytes, cat " << files.cat.size() << " bytes, tre "
       << files.tre.size() << " bytes}";
}

TkxRangeTotals RecordCounters(const MediaRecord& record) {
  TkxRangeTotals t;
  t.Files = record.Files;
  t.Folders = record.Folders;
  // As RenderMedia fills a record, an archive outside other archives counts in Files and Size too,
  // so Archives and ArchiveBytes are part of those totals and not an addition to them.
  t.Bytes = record.Size;
  t.FilesInArchives = record.FilesInArchives;
  t.FoldersInArchives = record.FoldersInArchives;
  t.BytesInArchives = record.BytesInArchives;
  t.Archives = record.Archives;
  t.ArchiveBytes = record.ArchiveBytes;
  return t;
}

}  // namespace dorv::test

namespace dorv {

void PrintTo(const TkxRangeTotals& t, std::ostream* out) {
  *out << "{Files " << t.Files << ", Folders " << t.Folders << ", Bytes " << t.Bytes
       << ", FilesInArchives " << t.FilesInArchives << ", FoldersInArchives " << t.FoldersInArchives
       << ", BytesInArchives " << t.BytesInArchives << ", Archives " << t.Archives
       << ", ArchiveBytes " << t.ArchiveBytes << "}";
}

}  // namespace dorv
