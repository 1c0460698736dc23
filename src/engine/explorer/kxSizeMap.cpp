#include "engine/explorer/kxSizeMap.h"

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
  for (const std::string& line : listing) {
    TkxEntryFields f;
    if (!SplitEntryLine(line, f)) continue;
    TkxSizeMapEntry e;
    e.Name = std::string(f.Name);
    e.Parent = parent;
    e.Depth = depth;
    e.Path = folderPath.empty() ? e.Name : folderPath + '\\' + e.Name;
    if (f.IsFolder()) {
      e.IsFolder = tree_->FolderOffset(e.Path) >= 0;
      e.Bytes = SubtreeBytes(*tree_, *base_, e.Path, inArchive);
      e.InArchive = inArchive;
    } else {
      e.Bytes = UnpackNumber(f.Size);
      e.Kind = FileKindOfName(e.Name);
      // A file whose contents the catalog holds is an archive, whatever its
      // name says (the walk knows ZIP files by their first bytes too), and
      // opens like a folder.
      e.IsFolder = !inArchive && tree_->FolderOffset(e.Path) >= 0;
      if (e.IsFolder) e.Kind = TkxFileKind::Archive;
      e.InArchive = e.IsFolder;
    }
    if (!e.IsFolder) e.Path.clear();
    entries_.push_back(std::move(e));
  }
  if (parent >= 0) {
    entries_[size_t(parent)].FirstChild = first;
    entries_[size_t(parent)].ChildCount = int(entries_.size()) - first;
  }
}

void TkxSizeMap::Layout(const TkxMapRect& area, double inset) {
  rects_.assign(entries_.size(), TkxMapRect{area.X, area.Y, 0, 0});
  LayoutChildren(0, topCount_, area, inset);
}

void TkxSizeMap::LayoutChildren(int first, int count, const TkxMapRect& area, double inset) {
  if (count <= 0) return;
  std::vector<int64_t> sizes(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) sizes[size_t(k)] = entries_[size_t(first + k)].Bytes;
  const std::vector<TkxMapRect> rects = SquarifiedLayout(sizes, area);
  for (int k = 0; k < count; ++k) {
    const TkxMapRect& r = rects[size_t(k)];
    rects_[size_t(first + k)] = r;
    const TkxSizeMapEntry& e = entries_[size_t(first + k)];
    // A rectangle too small for its frame shows no children.
    if (e.ChildCount > 0 && r.W > 2 * inset + 2 && r.H > 2 * inset + 2) {
      LayoutChildren(e.FirstChild, e.ChildCount,
                     {r.X + inset, r.Y + inset, r.W - 2 * inset, r.H - 2 * inset}, inset);
    }
  }
}

int TkxSizeMap::EntryAt(double x, double y) const {
  auto holds = [&](const TkxMapRect& r) {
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

int TkxSizeMap::TopOf(int entry) const {
  while (entry >= 0 && entries_[size_t(entry)].Parent >= 0) entry = entries_[size_t(entry)].Parent;
  return entry;
}

}  // namespace dorv
