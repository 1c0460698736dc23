// Duplicate files across a catalog, a catalog folder or all catalogs: files
// that are the same by name and size (and, by choice, modification time),
// wherever they are: on other medias, in other folders, inside catalogued
// archives. Read from the catalogs alone with the search's pass, so the same
// entries are seen as the search window shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/kxCatalogSearch.h"

namespace dorv {

enum class TDuplicateRule { NameSize, NameSizeTime };

// The form in which two names are the same file name: the search's rule for
// names (decoded as UTF-8 or Windows-1252, every letter without regard to
// case), so that duplicates and the search never disagree about whether two
// names are equal. Accents count: "Café.jpg" and "Cafe.jpg" are two files.
std::string CopyNameKey(std::string_view name);

// The key under which two result lines are the same file by the rule, into
// a buffer reused line after line (size: the file's); false for a line that
// is no file result line or whose size is below minSize.
bool SameFileKey(std::string_view line, TDuplicateRule rule, int64_t minSize, std::string& key,
                 int64_t* size = nullptr);

// The criteria that every file and no folder meets.
TSearchParametersLists AllFilesCriteria();

// Every file (no folders) of the catalogs as search result lines
// ("name;time;size;folder;media;catalog", kxCatalogSearch.h), in tree and
// file order. Raises what SearchCatalogs raises: a damaged or missing catalog
// is refused before anything is read.
TSearchOutcome ListAllFiles(const std::vector<TCatalogRef>& catalogs,
                            const TSearchControl& control = {});

// Result lines ordered so that the same files stand together. Rows are line
// numbers; run i is Rows[Starts[i]] .. Rows[Starts[i + 1] - 1] (Starts ends
// with Rows.size()), every run holding the lines of one key in line order.
// Lines whose size is below minSize, and lines that are not file result
// lines, are left out. Runs come in no particular order.
struct TSameFileRuns {
  std::vector<uint32_t> Rows;
  std::vector<uint32_t> Starts;
  size_t RunCount() const { return Starts.empty() ? 0 : Starts.size() - 1; }
};
TSameFileRuns GroupSameFiles(const TMoxLines& lines, TDuplicateRule rule, int64_t minSize);

struct TDuplicateOptions {
  TDuplicateRule Rule = TDuplicateRule::NameSize;
  // Files smaller than this are left out. Empty files are left out by
  // default: they take no space, and every tree has many of the same.
  int64_t MinSize = 1;
};

// One group: lines First .. First + Count - 1 of the report.
struct TDuplicateGroup {
  uint32_t First = 0;
  uint32_t Count = 0;
  int64_t Size = 0;         // of one file
  int64_t Reclaimable = 0;  // Size * (Count - 1): all copies but one
};

struct TDuplicateReport {
  // The files of the groups, group after group, each group in tree and file
  // order. Only these lines are kept, whatever the node's size.
  TMoxLines Lines;
  // The groups of two or more files, largest reclaimable bytes first (then
  // larger files, then the order of their first file in the tree).
  std::vector<TDuplicateGroup> Groups;
  int64_t Reclaimable = 0;  // of all groups; stops at INT64_MAX
  bool Stopped = false;     // the walk was stopped: no groups are reported
  // The group of a line of Lines.
  size_t GroupOfLine(size_t line) const;
};

// Raises what ListAllFiles raises.
TDuplicateReport FindDuplicates(const std::vector<TCatalogRef>& catalogs,
                                const TDuplicateOptions& options,
                                const TSearchControl& control = {});

}  // namespace dorv
