/*
 * Finds moved files by comparing the paths of two walks and then the contents of what differs.
 * Paths found only in the old walk are grouped by size and hash from their stored rows. Paths
 * found only in the new walk are hashed if their size occurs among those. Two rounds then pair
 * them, by equal file name first and by order after that, and each pairing takes the old path out
 * of its group so that it is not used twice.
 */
#include "engine/hashes/kxMoveDetection.h"

#include <deque>
#include <set>
#include <unordered_set>

#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/store/kxDates.h"

namespace dorv {

TkxDetectedMoves DetectMoves(const std::map<std::string, TkxHashRow>& oldHashes,
                             std::string_view oldSection, std::string_view newSection,
                             const std::string& rootPath, TkxHashReadOptions reading) {
  TkxDetectedMoves result;
  if (oldHashes.empty()) return result;
  const std::vector<TkxCataloguedFile> before = FilesOutsideArchives(oldSection);
  const std::vector<TkxCataloguedFile> after = FilesOutsideArchives(newSection, rootPath);
  std::unordered_set<std::string> oldPaths, newPaths;
  for (const TkxCataloguedFile& f : before) oldPaths.insert(f.Path);
  for (const TkxCataloguedFile& f : after) newPaths.insert(f.Path);

  // The gone files with a hash of their entry, by size and hash, in catalog
  // order.
  std::map<std::pair<int64_t, TkxContentHash>, std::deque<std::string>> gone;
  std::set<int64_t> goneSizes;
  for (const TkxCataloguedFile& f : before) {
    if (newPaths.count(f.Path) != 0) continue;
    auto it = oldHashes.find(f.Path);
    // A row whose size or time differs from the old entry belongs to other contents and proves
    // nothing about this file.
    if (it == oldHashes.end() || it->second.Size != f.Size || it->second.Time != f.Time) continue;
    gone[{f.Size, it->second.Hash}].push_back(f.Path);
    goneSizes.insert(f.Size);
  }
  if (gone.empty()) return result;

  // Points into after, which must stay unchanged until the end. candidates, paths, sizes and
  // hashes share one index.
  std::vector<const TkxCataloguedFile*> candidates;
  std::vector<std::string> paths;
  std::vector<int64_t> sizes;
  for (const TkxCataloguedFile& f : after) {
    if (oldPaths.count(f.Path) != 0 || goneSizes.count(f.Size) == 0) continue;
    candidates.push_back(&f);
    paths.push_back(f.RealPath);
    sizes.push_back(f.Size);
  }
  std::vector<TkxFileHash> hashes(candidates.size());
  // Batches can arrive in any order, so each result is put at its own index. The pairing below
  // then follows catalog order.
  reading.Batch = [&](std::vector<TkxHashedFile>& batch) {
    for (TkxHashedFile& h : batch) hashes[h.Index] = std::move(h.Result);
  };
  ReadHashes(paths, sizes, reading);
  // Files of one content pair by name first (a folder renamed), then in
  // catalog order.
  auto nameOf = [](const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  // Two rounds, because one would let an early file take another's source. With A\x and A\y gone
  // and B\a and B\x new, all of equal content, B\x gets A\x first, and B\a then gets A\y.
  std::vector<bool> usable(candidates.size(), false), paired(candidates.size(), false);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TkxCataloguedFile& f = *candidates[i];
    const TkxFileHash& h = hashes[i];
    // Only the file the new entry describes.
    usable[i] = h.Outcome == TkxHashOutcome::Hashed && h.Size == f.Size &&
                DosDateTimeFromUnix(h.ModifiedAt) == f.Time;
    if (!usable[i]) continue;
    // A moved file's row is taken anew too: its time may be another.
    result.Fresh.push_back({f.Path, f.Size, f.Time, h.Hash});
    auto it = gone.find({f.Size, h.Hash});
    if (it == gone.end()) continue;
    std::deque<std::string>& from = it->second;
    const std::string name = nameOf(f.Path);
    for (auto p = from.begin(); p != from.end(); ++p) {
      if (nameOf(*p) == name) {
        result.Moves.emplace_back(*p, f.Path);
        // Erasing invalidates p, so the loop must end right after it.
        from.erase(p);
        paired[i] = true;
        break;
      }
    }
  }
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!usable[i] || paired[i]) continue;
    auto it = gone.find({candidates[i]->Size, hashes[i].Hash});
    // All sources of this content are taken: the file is a further copy, which stays in Fresh but
    // is no move.
    if (it == gone.end() || it->second.empty()) continue;
    result.Moves.emplace_back(it->second.front(), candidates[i]->Path);
    it->second.pop_front();
  }
  return result;
}

}  // namespace dorv
