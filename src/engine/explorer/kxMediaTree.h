// The media explorer's model: the index of one media's folders read from its
// tree section, the folder tree that is filled lazily (the root and two levels
// at once, one more level on a node's first expansion), paths and byte ranges
// of folders, and the statistics of folders, archives and selections.
//
// Folder paths are relative to the media root, components joined by '\', no
// leading or trailing '\'; the root is "". The contents of an archive are the
// folder named by the archive file's path ("Data\backup.zip"), folders inside
// it lie below ("Data\backup.zip\docs"), exactly as the block paths of the
// contents file (kxCatalogBase.h).
//
// Nothing here knows about widgets: a view shows the nodes through
// IkxMediaTreeObserver, which hears of every batch of nodes before and after
// it is added (nodes are only ever added, never removed, until Clear).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogState.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxStringList.h"

namespace dorv {

// ---- ContentStats -----------------------------------------------------------

// The eight counters of a folder, an archive or a selection.
using ContentStats = TkxRangeTotals;

// The text form handed to the contents properties dialog: Files, Folders,
// Bytes, FilesInArchives, FoldersInArchives, BytesInArchives, Archives,
// ArchiveBytes as plain decimal numbers joined by ';' (none at the end).
std::string ContentStatsText(const ContentStats& stats);
// The inverse; a missing or non-numeric field reads as 0.
ContentStats ContentStatsFromText(std::string_view text);

// Byte-wise upper case for name comparisons: 'a'..'z' and 0xE0..0xFF are
// lowered by 0x20 (the Latin-1 letters of catalogs made on the original
// platform), every other byte is kept.
std::string FastUpperCase(std::string_view text);

// ---- Listing totals -------------------------------------------------------------

// What the status bar of a folder's listing shows: its files, folders and the
// bytes of its files.
struct TkxListingTotals {
  int32_t Files = 0;
  int32_t Folders = 0;
  int64_t Bytes = 0;
  // A size field that is neither "D" nor a packed number fitting a signed
  // 64-bit value: the listing is damaged, and the counts stop before that
  // line.
  bool Damaged = false;
  bool operator==(const TkxListingTotals&) const = default;
};

// Counts the entry lines of one folder listing (as ListFolder gives them).
TkxListingTotals ListingTotals(const TStringList& listing);

// What the user is told about a damaged listing. It names the cause seen in
// such catalogs: a media catalogued by an older version was partly
// overwritten by the next one.
extern const char* const kDamagedListingMessage;

// ---- MediaTreeIndex -----------------------------------------------------------

// The folder paths of a media in one buffer, each at a 32-bit start: a
// million folders cost their bytes and four more each, not a heap block
// each (a tree section is below 2 GiB, so the starts fit).
class TkxPathList {
 public:
  TkxPathList() : starts_{0} {}
  size_t size() const { return starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  void push_back(std::string_view path) {
    bytes_.append(path);
    starts_.push_back(uint32_t(bytes_.size()));
  }
  void Reserve(size_t paths, size_t bytes) {
    starts_.reserve(paths + 1);
    bytes_.reserve(bytes);
  }
  void clear() {
    bytes_.clear();
    starts_.assign(1, 0);
  }
  bool operator==(const TkxPathList& other) const = default;

 private:
  std::string bytes_;
  std::vector<uint32_t> starts_;  // path i is bytes_[starts_[i], starts_[i + 1])
};

// The folders of a media as LoadIndex reads them.
struct MediaTreeIndex {
  TkxPathList PathsInOrder;  // tree-file order, entry 0 the root ""
  // Positions in PathsInOrder in CompareText order, each path once ("Docs"
  // and "docs" both; of a path written twice the first).
  std::vector<uint32_t> SortedPaths;
  // Parallel to SortedPaths: the contents offset of the folder's first entry line.
  std::vector<int64_t> FolderOffsets;
  // Parallel to SortedPaths: the grandchildren were added to the tree.
  std::vector<bool> LoadedFlags;

  void Clear();
  // The path of SortedPaths entry k.
  std::string_view SortedPath(size_t k) const { return PathsInOrder[SortedPaths[k]]; }
  // Index of the path in SortedPaths: spelled exactly so, else the first equal
  // to it ignoring ASCII case; -1 when none. O(log n).
  int IndexOf(std::string_view path) const;
  // The contents offset of the folder's first entry line; -1 when not indexed.
  int32_t FolderOffset(std::string_view path) const;
  // The position in PathsInOrder of SortedPaths entry k.
  int OrderOf(int k) const;
};

// ---- Folder nodes -------------------------------------------------------------

// One node of the folder tree: the root (text = media name, image 0), a folder
// or an archive with catalogued contents. Owned by its parent (the root by the
// tree).
class TkxFolderNode {
 public:
  TkxFolderNode(std::string text, int imageIndex, TkxFolderNode* parent, int row, int order)
      : text_(std::move(text)), image_(imageIndex), parent_(parent), row_(row), order_(order) {}
  TkxFolderNode(const TkxFolderNode&) = delete;
  TkxFolderNode& operator=(const TkxFolderNode&) = delete;

  const std::string& Text() const { return text_; }
  int ImageIndex() const { return image_; }
  TkxFolderNode* Parent() const { return parent_; }
  // Position among the parent's children (0 for the root).
  int Row() const { return row_; }
  // Position of the node's path in PathsInOrder (0 for the root).
  int Order() const { return order_; }
  // Depth: 0 for the root.
  int Level() const;
  int ChildCount() const { return static_cast<int>(children_.size()); }
  TkxFolderNode* Child(int i) const { return children_.at(static_cast<size_t>(i)).get(); }
  TkxFolderNode* NextSibling() const;
  // True once ExpandFolderNode added the node's grandchildren.
  bool Loaded() const { return loaded_; }

 private:
  friend class TkxMediaTree;
  std::string text_;
  int image_;
  TkxFolderNode* parent_;
  int row_;
  int order_;
  bool loaded_ = false;
  bool imageTold_ = false;  // NodeImage asked the catalog
  std::vector<std::unique_ptr<TkxFolderNode>> children_;
};

// The folder path of a node: its ancestors' texts below the root and its own,
// joined by '\'; "" for the root (and for no node).
std::string NodePath(const TkxFolderNode* node);

// Told about every change of the tree, so a view can follow it.
class IkxMediaTreeObserver {
 public:
  virtual ~IkxMediaTreeObserver() = default;
  virtual void BeginResetTree() = 0;
  virtual void EndResetTree() = 0;
  // count new children of parent are about to be appended from position first.
  virtual void BeginAddChildren(TkxFolderNode& parent, int first, int count) = 0;
  virtual void EndAddChildren() = 0;
};

// Tree picture indexes of nodes: 0 is the media itself; folders and archives
// take theirs from here.
struct TkxTreeImages {
  int FolderImage = 0;
  // The picture of an archive by its extension ("ZIP", no dot); null or a
  // negative answer gives FolderImage.
  std::function<int(std::string_view extension)> ArchiveImage;
};

// A selected row of a listing, as SelectionStats reads it.
struct TkxListedRow {
  std::string Caption;   // the entry's name
  std::string SizeText;  // decimal digits, or "<DIR>" for a folder
};

// ---- TkxMediaTree ---------------------------------------------------------------

class TkxMediaTree {
 public:
  // catalogBase reads the contents and tree files (pointed at the media's
  // catalog by the caller); archives tells archives from files. Both must
  // outlive the tree.
  TkxMediaTree(const TkxCatalogBase& catalogBase, const IkxArchiveClassifier& archives,
               TkxTreeImages images = {});

  void SetObserver(IkxMediaTreeObserver* observer) { observer_ = observer; }

  // Reads the media's tree section (treStart..treEnd) into the index; catEnd
  // is the last byte of the media's contents section. Clears the tree first.
  // Raises the errors of ReadTree, and the damage error (CatalogDamage) when
  // a folder lies past catEnd + 1, leaving the index empty.
  void LoadIndex(int32_t treStart, int32_t treEnd, int32_t catEnd);
  // Builds the root (text mediaName) and the first two folder levels.
  void BuildMediaTree(const std::string& mediaName);
  // Empties the index and the tree.
  void Clear();

  // Opens the media named mediaName of the catalog at basePath (catalogBase
  // and mediaBase pointed at it by the caller; mediaBase must outlive the
  // tree): its record, the check of the sections and its index are read from
  // one committed state, and the tree is built. Raises EkxError when the
  // media is not in the catalog, and the errors of LoadIndex.
  void OpenMedia(const std::string& basePath, TkxMediaBase& mediaBase,
                 const std::string& mediaName);
  // The entry lines of the folder at path, read from the state the media was
  // opened in. Once another program committed a change, the state is taken
  // again as a whole first (record, index and contents of one state), so
  // the offsets of one state never read the contents file of another. The
  // nodes are kept when the media's folders are the same, else the tree is
  // built again (the observer hears a reset). Without OpenMedia, reads the
  // catalog as it is. Folders and archives come first (ListFolder of
  // kxCatalogBase.h), the files the catalog holds contents for among them.
  TStringList ListFolder(std::string_view path);
  // Runs read, which reads the catalog's files at the offsets of this tree
  // (ListFolder, RangeTotals over SubtreeRange, ...), in one committed state
  // as ListFolder does: the state is taken again first when another program
  // committed, and read runs again when a commit came while it ran. Without
  // OpenMedia, runs read once on the catalog as it is.
  template <typename Read>
  auto ReadInState(Read&& read) -> decltype(read()) {
    if (mediaBase_ == nullptr) return read();
    return ReadOneState(basePath_, [&] {
      if (!(StampOfState(basePath_) == stamp_)) TakeState();
      return read();
    });
  }

  const MediaTreeIndex& Index() const { return index_; }
  TkxFolderNode* Root() const { return root_.get(); }
  int32_t CatEnd() const { return catEnd_; }
  // Nodes made so far (root included).
  int NodeCount() const { return nodeCount_; }

  int32_t FolderOffset(std::string_view path) const { return index_.FolderOffset(path); }
  // The contents byte range (start, end) of the folder's entries and
  // everything below it; none for a path that is not indexed.
  std::optional<std::pair<int32_t, int32_t>> SubtreeRange(std::string_view path) const;

  // The last components of the indexed paths one level below path (its
  // sub-folders and the archives in it with catalogued contents), as the
  // tree file spells them; they stay valid until the index changes.
  std::vector<std::string_view> ChildBlockNames(std::string_view path) const;
  // Whether the path names an archive: a file whose contents the catalog
  // holds (the walk knows some archives by their first bytes, whatever their
  // name), or a name of an enabled archive kind. Read from the listing of the
  // path's folder, once per folder.
  bool IsArchivePath(std::string_view path) const;
  // The path is an archive or lies inside one (IsArchivePath of a component).
  bool IsInArchivePath(std::string_view path) const;
  // The picture of a node, an archive's once the catalog told it apart from a
  // folder (asked when the node is shown, so folders never shown are never
  // read).
  int NodeImage(TkxFolderNode& node) const;

  // Adds the node's grandchildren the first time; later calls (and the root)
  // do nothing. Always lets the expansion go on.
  void ExpandFolderNode(TkxFolderNode& node);
  // The child of parent (or, with none, the top-level node) whose text equals
  // name ignoring ASCII case; the root for an empty name; null when none.
  TkxFolderNode* FindChildNode(TkxFolderNode* parent, std::string_view name) const;
  // Walks a path whose first component is the media name down the tree,
  // adding levels as it goes (expand is told about every node that must be
  // shown expanded), and returns the node of the last component. Null when a
  // component is missing: the caller then leaves its selection as it was.
  TkxFolderNode* RevealPath(std::string_view path,
                            const std::function<void(TkxFolderNode&)>& expand = {});
  // The child of current whose text is the listed row's caption (an exact
  // match first, else one equal under FastUpperCase); null for a file. row is
  // the row's position: in an unsorted listing folders come first in tree
  // order, so the search starts there.
  TkxFolderNode* ChildNodeForItem(int row, std::string_view caption,
                                  const TkxFolderNode* current) const;

  // Statistics of a folder or archive node; countNode adds the folder itself.
  ContentStats NodeStats(const TkxFolderNode& node, bool countNode) const;
  // Statistics of the selected rows of the listing of currentPath.
  // allSelected (every row of the listing is selected) gives
  // NodeStats(selectedNode, false).
  ContentStats SelectionStats(const std::vector<TkxListedRow>& rows, bool allSelected,
                              const TkxFolderNode* selectedNode,
                              std::string_view currentPath) const;

 private:
  TkxFolderNode* AddNode(TkxFolderNode& parent, std::string text, int order);
  int ImageFor(std::string_view text) const;
  void AddRange(std::string_view path, bool inArchive, ContentStats& stats) const;
  MediaTreeIndex ReadIndex(int32_t treStart, int32_t treEnd, int32_t catEnd) const;
  // Reads the opened media's record and index from one committed state;
  // keeps the nodes when the folders are the same.
  void TakeState();

  const TkxCatalogBase& catalogBase_;
  const IkxArchiveClassifier& archives_;
  TkxTreeImages images_;
  IkxMediaTreeObserver* observer_ = nullptr;
  MediaTreeIndex index_;
  int32_t catEnd_ = 0;
  std::unique_ptr<TkxFolderNode> root_;
  int nodeCount_ = 0;
  // Set by OpenMedia: what the tree was read from.
  std::string basePath_, mediaName_;
  TkxMediaBase* mediaBase_ = nullptr;
  TkxCatalogStateStamp stamp_;
  // IsArchivePath's answers by path, for the folders whose listing was read.
  mutable std::unordered_map<std::string, bool> archivePaths_;
  mutable std::unordered_set<std::string> listedFolders_;
};

}  // namespace dorv
