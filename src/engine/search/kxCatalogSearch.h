// The catalog search: one sequential pass over a catalog's contents file,
// testing every entry line (archive contents included) against the criteria
// and producing one result line per entry found:
//
//   name ; packed date ; packed size or "D" ; folder ; media ; catalog
//
// Fields 1-3 are the entry line unchanged; folder is the block path with a
// trailing '\' (empty at a media's root; an archive's entries carry the
// archive's path, e.g. "data\pack.rar\docs\"); media is the header's name with
// blanks trimmed; catalog is the catalog's name below the catalogs root.
//
// The compared texts are folded keys (FoldName, kxNames.h: UTF-8 or
// Windows-1252 names alike, every letter upper case, accents kept or not as
// each criterion says): sfName the entry's name, sfPath "MEDIA:\" followed
// by the folder, sfMedia the media name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/kxSearchCriteria.h"

namespace dorv {

// One catalog to search: the name results carry ("Work\Backups") and the
// native base path of its files (without extension).
struct TCatalogRef {
  std::string Name;
  std::string BasePath;
};

struct TSearchControl {
  // Percent of the current catalog's contents file read, and that catalog's
  // name. Called every 1000 lines and with 100 at the end of each catalog.
  // With several catalogs it is called from worker threads, one call at a
  // time.
  std::function<void(int percent, const std::string& catalog)> Progress;
  // Asked every 1000 lines; true ends the search early.
  std::function<bool()> StopRequested;
};

// The contents and tree files of a catalog (base + ".Cat", base + ".tre";
// the extension's case is not significant), as the last committed change
// left them (ReadableView, kxCatalogFiles.h). Raises EkxError with the
// catalog engine's messages ("Cat file not found: ..." and so on) when a name
// is empty or a file is missing.
struct TCatalogFiles {
  std::string CatFile;
  std::string TreFile;
  int64_t CatLimit = -1;  // bytes of CatFile that count (-1: all)
  std::string DatFile;    // the media table the sections are checked against
  int64_t DatLimit = -1;  // bytes of DatFile that count (-1: all)
};
TCatalogFiles VerifyCatalogFiles(const std::string& basePath);

// Searches one catalog and appends its result lines, in file order, to
// results. Returns false when stopped (the lines found so far stay appended).
// Raises as VerifyCatalogFiles does, or EInOutError when the file cannot be
// read.
// When the catalog has its media table (base + ".dat"), the sections are
// checked against it first (CheckCatalogSections, kxCatalogSections.h), only
// the recorded sections are read, and every header line met must stand at
// the next record's CatStart; otherwise the damage error is raised, so no
// entry is ever filed under a media it does not belong to. Without a media
// table the contents file is searched as it stands.
bool SearchCatalog(const TSearchParametersLists& lists, const TCatalogRef& catalog,
                   TMoxLines& results, const TSearchControl& control = {});

struct TSearchOutcome {
  TMoxLines Lines;
  bool Stopped = false;
};

// Searches the catalogs in the order given (the tree order), several at a
// time on up to maxThreads threads (0: one per core), and returns the result
// lines in that order. Every catalog's files (and section boundaries) are
// checked before any is read: a catalog with a missing file or a damaged
// boundary raises its error and nothing is returned, so a caller's previous
// results stay as they were.
TSearchOutcome SearchCatalogs(const TSearchParametersLists& lists,
                              const std::vector<TCatalogRef>& catalogs,
                              const TSearchControl& control = {}, unsigned maxThreads = 0);

// Result lines handed over as they are found rather than kept, for passes
// over catalogs whose results would not fit in memory.
struct TResultStream {
  // The lines found since the last call, in file order; they are dropped
  // once the call returns. Called every 1000 lines read and at the end of
  // each catalog.
  std::function<void(const TMoxLines& batch)> Lines;
  // The catalog changed under the reader and is read again from its start:
  // what it handed over so far no longer counts.
  std::function<void()> Restart;
};

// Searches the catalogs one after the other in the order given, handing the
// result lines to stream instead of returning them. The checks and errors
// are SearchCatalogs', made for every catalog before any is read. The name
// index is not asked: it answers with every line at once. Returns false when
// stopped.
bool StreamCatalogs(const TSearchParametersLists& lists, const std::vector<TCatalogRef>& catalogs,
                    const TResultStream& stream, const TSearchControl& control = {});

}  // namespace dorv
