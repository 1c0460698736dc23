#include "engine/explorer/kxSizeMap.h"

#include <unordered_set>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"

namespace dorv {

namespace {

// The bytes of the files below a folder path, as a listing counts them: the
// archive files themselves outside archives, the unpacked sizes inside one.
int64_t SubtreeBytes(const TkxMediaTree& tree, const TkxCatalogBase& base, std::string_view path,
                     bool inArchive) {
  const auto range = tree.SubtreeRange(path);
  if (!range) return 0;
  TkxRangeTotals totals;
  base.RangeTotals(range->first, range->second, inArchive, totals);
  return inArchive ? totals.BytesInArchives : totals.Bytes;
}

}  // namespace

void TkxSizeMap::Build(TkxMediaTree& tree, const TkxCatalogBase& base, std::string_view folderPath,
                       int levels) {
  tree_ = &tree;
  base_ = &base;
  // Offsets of one state read in that state: a commit elsewhere (a media
  // before this one deleted) moves every line, and the old offsets would
  // read another media's lines or a line cut in two.
  tree.ReadInState([&] {
    BuildOnce(folderPath, levels);
    return 0;
  });
}

void TkxSizeMap::BuildOnce(std::string_view folderPath, int levels) {
  const TkxMediaTree& tree = *tree_;
  entries_.clear();
  rects_.clear();
  topCount_ = 0;
  const std::string path(folderPath);
  const int32_t start = tree.FolderOffset(path);
  TStringList listing;
  if (start >= 0) listing = base_->ListFolder(start, tree.CatEnd());
  AddChildren(-1, listing, path, tree.IsInArchivePath(path), 0);
  topCount_ = int(entries_.size());
  // Breadth first: the children of level d are read after all of level d.
  for (int depth = 1; depth < levels; ++depth) {
    const size_t end = entries_.size();
    for (size_t i = 0; i < end; ++i) {
      TkxSizeMapEntry& e = entries_[i];
      if (e.Depth != depth - 1 || !e.IsFolder) continue;
      const int32_t at = tree.FolderOffset(e.Path);
      if (at < 0) continue;
      const std::string childPath = e.Path;
      const bool inArchive = e.InArchive;
      AddChildren(int(i), base_->ListFolder(at, tree.CatEnd()), childPath, inArchive, depth);
    }
  }
}

void TkxSizeMap::AddChildren(int parent, const TStringList& listing, const std::string& folderPath,
                             bool inArchive, int depth) {
  const int first = int(entries_.size());
  // The entries of the folder that have a block of their own: its folders
  // and, outside archives, the files whose contents the catalog holds. Told
  // by the index once per listing, not by a lookup per file.
  std::unordered_set<std::string_view> blocks;
  if (!inArchive) {
    for (std::string_view name : tree_->ChildBlockNames(folderPath)) blocks.insert(name);
  }
  const auto pathOf = [&](std::string_view name) {
    return folderPath.empty() ? std::string(name) : folderPath + '\\' + std::string(name);
  };
  for (const std::string& line : listing) {
    TkxEntryFields f;
    if (!SplitEntryLine(line, f)) continue;
    TkxSizeMapEntry e;
    e.Name = std::string(f.Name);
    e.Parent = parent;
    e.Depth = depth;
    if (f.IsFolder()) {
      e.Path = pathOf(f.Name);
      e.IsFolder = tree_->FolderOffset(e.Path) >= 0;
      e.Bytes = SubtreeBytes(*tree_, *base_, e.Path, inArchive);
      e.InArchive = inArchive;
      if (!e.IsFolder) e.Path.clear();
    } else {
      e.Bytes = UnpackNumber(f.Size);
      e.Kind = FileKindOfName(e.Name);
      // A file whose contents the catalog holds is an archive, whatever its
      // name says (the walk knows ZIP files by their first bytes too), and
      // opens like a folder.
      if (!blocks.empty() && blocks.count(f.Name) != 0) {
        e.IsFolder = true;
        e.Kind = TkxFileKind::Archive;
        e.InArchive = true;
        e.Path = pathOf(f.Name);
      }
    }
    entries_.push_back(std::move(e));
  }
  if (parent >= 0) {
    entries_[size_t(parent)].FirstChild = first;
    entries_[size_t(parent)].ChildCount = int(entries_.size()) - first;
  }
}

void TkxSizeMap::Layout(const TkxMapRect& area, double inset, double top) {
  rects_ = LayoutRects(area, inset, top);
}

std::vector<TkxMapRect> TkxSizeMap::LayoutRects(const TkxMapRect& area, double inset,
                                                double top) const {
  std::vector<TkxMapRect> rects(entries_.size(), TkxMapRect{area.X, area.Y, 0, 0});
  LayoutChildren(rects, 0, topCount_, area, inset, top < 0 ? inset : top);
  return rects;
}

void TkxSizeMap::LayoutChildren(std::vector<TkxMapRect>& rects, int first, int count,
                                const TkxMapRect& area, double inset, double top) const {
  if (count <= 0) return;
  std::vector<int64_t> sizes(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) sizes[size_t(k)] = entries_[size_t(first + k)].Bytes;
  const std::vector<TkxMapRect> laid = SquarifiedLayout(sizes, area);
  for (int k = 0; k < count; ++k) {
    const TkxMapRect& r = laid[size_t(k)];
    rects[size_t(first + k)] = r;
    const TkxSizeMapEntry& e = entries_[size_t(first + k)];
    // A rectangle too small for its frame shows no children.
    if (e.ChildCount > 0 && r.W > 2 * inset + 2 && r.H > inset + top + 2) {
      LayoutChildren(rects, e.FirstChild, e.ChildCount,
                     {r.X + inset, r.Y + top, r.W - 2 * inset, r.H - inset - top}, inset, top);
    }
  }
}

int TkxSizeMap::EntryAt(double x, double y) const {
  auto holds = [&](const TkxMapRect& r) {
    // The right and bottom edges are excluded, so a point on a shared edge belongs to one
    // neighbour: with X 0 and W 10, x = 10 falls outside.
    return r.W > 0 && r.H > 0 && x >= r.X && x < r.X + r.W && y >= r.Y && y < r.Y + r.H;
  };
  int found = -1;
  int first = 0, count = topCount_;
  while (count > 0) {
    int next = -1;
    for (int k = first; k < first + count; ++k) {
      if (k < int(rects_.size()) && holds(rects_[size_t(k)])) {
        next = k;
        break;
      }
    }
    if (next < 0) break;
    found = next;
    first = entries_[size_t(next)].FirstChild;
    count = entries_[size_t(next)].ChildCount;
  }
  return found;
}

// A negative entry comes back unchanged, so the -1 of EntryAt can be passed in directly.
int TkxSizeMap::TopOf(int entry) const {
  while (entry >= 0 && entries_[size_t(entry)].Parent >= 0) entry = entries_[size_t(entry)].Parent;
  return entry;
}

}  // namespace dorv
