// What the explorer's size map shows: the entries of one folder of a media,
// folders and catalogued archives opened a few levels deep, each with its
// bytes and kind, and their rectangles (kxTreemap.h) nested in the map's
// area. Read from the catalog alone; nothing here draws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/explorer/kxMediaTree.h"
#include "engine/explorer/kxTreemap.h"
#include "engine/kinds/kxFileKinds.h"

namespace dorv {

struct TkxSizeMapEntry {
  std::string Name;
  int64_t Bytes = 0;  // a folder: the files below it; an archive: the file
  TkxFileKind Kind = TkxFileKind::Other;
  bool IsFolder = false;   // a folder, or an archive with catalogued contents
  std::string Path;        // a folder's path on the media ('\'-joined)
  bool InArchive = false;  // a folder inside an archive, or an archive itself
  int Parent = -1;         // the entry it lies in; -1 at the top
  int Depth = 0;           // 0 for the entries of the folder itself
  int FirstChild = 0;      // children are FirstChild .. FirstChild + ChildCount - 1
  int ChildCount = 0;
};

class TkxSizeMap {
 public:
  // Reads the folder at folderPath (relative, '' the root) of the media the
  // tree was loaded from, and the folders and archives below it down to
  // levels deep (1: the folder's own entries only). Everything is read in one
  // committed state through the tree (TkxMediaTree::ReadInState), which takes
  // the state again when another program committed since the media was
  // opened. An archive is what the catalog holds contents for, whatever its
  // name. Raises what ListFolder and RangeTotals raise.
  void Build(TkxMediaTree& tree, const TkxCatalogBase& base, std::string_view folderPath,
             int levels);

  const std::vector<TkxSizeMapEntry>& Entries() const { return entries_; }
  int TopCount() const { return topCount_; }  // entries 0 .. TopCount-1

  // Lays the entries out in area: the top entries by their bytes, each
  // folder's children inside its rectangle less `inset` on every side (room
  // for its frame and name). Rects() is parallel to Entries().
  // top (when given) is the room left at the top of a folder instead of
  // inset, for its name above its children.
  void Layout(const TkxMapRect& area, double inset, double top = -1);
  // The rectangles Layout would make, computed from the entries alone and
  // changing nothing: a caller may run it on another thread while this map
  // is left unchanged, then hand the result to SetRects.
  std::vector<TkxMapRect> LayoutRects(const TkxMapRect& area, double inset, double top = -1) const;
  void SetRects(std::vector<TkxMapRect> rects) { rects_ = std::move(rects); }
  const std::vector<TkxMapRect>& Rects() const { return rects_; }
  // The deepest entry whose rectangle holds the point; -1 when none does.
  int EntryAt(double x, double y) const;
  // The top entry an entry lies in.
  int TopOf(int entry) const;

 private:
  void BuildOnce(std::string_view folderPath, int levels);
  void AddChildren(int parent, const TStringList& listing, const std::string& folderPath,
                   bool inArchive, int depth);
  void LayoutChildren(std::vector<TkxMapRect>& rects, int first, int count, const TkxMapRect& area,
                      double inset, double top) const;

  const TkxMediaTree* tree_ = nullptr;
  const TkxCatalogBase* base_ = nullptr;
  std::vector<TkxSizeMapEntry> entries_;
  std::vector<TkxMapRect> rects_;
  int topCount_ = 0;
};

}  // namespace dorv
