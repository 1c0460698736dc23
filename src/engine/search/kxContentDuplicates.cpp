/*
 * Looks up a stored hash for each file outside archives, media by media, and keeps a result line
 * for each one found plus a small key holding the line's index. Sorting the keys puts equal
 * contents side by side, so a single scan finds the groups, which are then ranked and their lines
 * copied into the report. No group exists until all catalogs are read, because copies may lie in
 * different ones.
 */
#include "engine/search/kxContentDuplicates.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxNames.h"

namespace dorv {

namespace {

// Line comes last in the order, so copies of one content stay in the order they were read, and
// SameFile leaves it out.
struct TKeyed {
  TkxContentHash Hash;
  int64_t Size;
  uint32_t Line;
  bool operator<(const TKeyed& other) const {
    return std::tie(Hash, Size, Line) < std::tie(other.Hash, other.Size, other.Line);
  }
  bool SameFile(const TKeyed& other) const { return Hash == other.Hash && Size == other.Size; }
};

// The folder field of a result line: the block path and '\', "" in the root.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TContentDuplicateReport FindContentDuplicates(const std::vector<TCatalogRef>& catalogs,
                                              int64_t minSize, const TSearchControl& control) {
  TContentDuplicateReport out;
  TMoxLines all;
  std::vector<TKeyed> keyed;
  for (const TCatalogRef& catalog : catalogs) {
    const std::vector<TkxCataloguedMedia> medias = ReadCataloguedMedias(catalog.BasePath);
    const std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToRead(catalog.BasePath);
    const std::string catalogField = NameAsField(catalog.Name);
    for (const TkxCataloguedMedia& media : medias) {
      if (control.StopRequested && control.StopRequested()) {
        out.Report.Stopped = true;
        return out;
      }
      // Without a store the map stays empty and each file of sufficient size counts as not hashed.
      std::map<std::string, TkxHashRow> rows;
      if (store != nullptr) rows = TkxHashStore(*store).HashesOf(media.Record);
      const std::string mediaField = NameAsField(media.Record.Name);
      for (const TkxCataloguedFile& f : FilesOutsideArchives(media.Section)) {
        if (f.Size < minSize) continue;
        auto it = rows.find(f.Path);
        // A hash counts only while size and time still match the entry; one taken before the file
        // changed would pair different contents.
        if (it == rows.end() || it->second.Size != f.Size || it->second.Time != f.Time) {
          ++out.NotHashed;
          continue;
        }
        ++out.Hashed;
        keyed.push_back({it->second.Hash, f.Size, uint32_t(all.size())});
        all.Add(ResultLine(f.Line, FolderOf(f.Path), mediaField, catalogField));
      }
    }
    if (control.Progress) control.Progress(100, catalog.Name);
  }
  std::sort(keyed.begin(), keyed.end());

  struct TRun {
    size_t Start, Count;
    int64_t Size, Reclaimable;
  };
  std::vector<TRun> found;
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i + 1;
    while (j < keyed.size() && keyed[j].SameFile(keyed[i])) ++j;
    if (j - i >= 2) {
      // One copy is kept, so three files of 100 bytes reclaim 200. The division tests for overflow
      // before multiplying, and copies is at least 1 here.
      const int64_t copies = int64_t(j - i) - 1;
      const int64_t size = keyed[i].Size;
      found.push_back({i, j - i, size, size > INT64_MAX / copies ? INT64_MAX : size * copies});
    }
    i = j;
  }
  std::sort(found.begin(), found.end(), [&](const TRun& a, const TRun& b) {
    if (a.Reclaimable != b.Reclaimable) return a.Reclaimable > b.Reclaimable;
    if (a.Size != b.Size) return a.Size > b.Size;
    // The first line read settles full ties, which keeps the report's order the same from run to
    // run.
    return keyed[a.Start].Line < keyed[b.Start].Line;
  });
  TDuplicateReport& report = out.Report;
  for (const TRun& g : found) {
    report.Groups.push_back(
        {uint32_t(report.Lines.size()), uint32_t(g.Count), g.Size, g.Reclaimable});
    for (size_t k = 0; k < g.Count; ++k) report.Lines.Add(all[keyed[g.Start + k].Line]);
    // The total stops at INT64_MAX too; the subtraction tests this without overflowing.
    report.Reclaimable = g.Reclaimable > INT64_MAX - report.Reclaimable
                             ? INT64_MAX
                             : report.Reclaimable + g.Reclaimable;
  }
  return out;
}

}  // namespace dorv
