/*
 * Turns the tree section of one media into an index of folder paths, grows the nodes of the folder
 * tree from it and counts files, folders and bytes. The index keeps the paths in tree-file order
 * and, beside that, sorted positions for binary search; a node remembers its position in tree-file
 * order, so nodes and index must be replaced together. Tree-file order is taken to place what lies
 * below a folder directly after it, which lets child names, byte ranges and expansion be found by
 * walking on from one position. Once a media is open, TakeState reads record and index again after
 * another program's commit and keeps the nodes if the folders are the same.
 */
#include "engine/explorer/kxMediaTree.h"

#include <algorithm>
#include <charconv>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// Takes the text as a number only when all of it converts: "12x", an empty text and a value past
// 64 bits all give 0, not the part that could be read.
int64_t ToInt64(std::string_view text) {
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return 0;
  return value;
}

// An empty prefix matches every path, which is how ChildBlockNames walks the whole media for the
// root.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The view points into the caller's text. "Data\backup.zip" gives "backup.zip"; a path without '\'
// comes back whole.
std::string_view LastComponent(std::string_view path) {
  size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Only what follows the last dot, in the case it was written: "a.tar.gz" gives "gz", a name
// without a dot "".
std::string ExtensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

// The decimal value of a size field as a signed 64-bit number; false when
// the field is empty or does not fit.
bool SizeValue(std::string_view packed, int64_t& value) {
  // Kept in a named string because from_chars reads through pointers into it.
  const std::string digits = UnpackDigits(packed);
  if (digits.empty()) return false;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && ptr == digits.data() + digits.size();
}

}  // namespace

// ---- Listing totals -------------------------------------------------------------

const char* const kDamagedListingMessage =
    "Essa mídia foi catalogada com erro devido à um bug \r\n"
    "em uma das versões anteriores do Dorv\r\n"
    "\r\n"
    "A mídia seguinte no banco de dados quando foi catalogada, \r\n"
    "sobrescreveu parte do conteúdo dessa mídia, causando problemas\r\n"
    "\r\n"
    "Para resolver esse problema: \r\n"
    "(Faça um backup da base antes das alterações !)\r\n"
    "Primeiro: Exclua a mídia seguinte a essa no banco de dados\r\n"
    "Segundo: Exclua essa mídia do banco de dados\r\n"
    "Terceiro: Recatalogue essas duas midias denovo\r\n"
    "Quarto: Organize a ordem das mídias com o organizer do Dorv no menu \"Catalog\"\r\n"
    "\r\n"
    "Se continuar dando o mesmo problema, favor enviar um e-mail para o autor informando este "
    "bug\r\n"
    "Obrigado.";

// Stops at the first line whose size cannot be added, so the totals are those of the lines before
// it, with Damaged set.
TkxListingTotals ListingTotals(const TStringList& listing) {
  TkxListingTotals totals;
  for (const std::string& line : listing) {
    const std::string size = ReadEntryLine(line).Size;
    // Tested before the conversion, since the folder mark is no number and would otherwise count
    // as damage.
    if (size == kFolderSize) {
      ++totals.Folders;
      continue;
    }
    // The addition goes into sum, not into totals.Bytes, so an overflow leaves the last good total
    // standing.
    int64_t value = 0, sum = 0;
    // A sum past 64 bits comes from the same overwritten bytes as a size
    // that does not convert.
    if (!SizeValue(size, value) || __builtin_add_overflow(totals.Bytes, value, &sum)) {
      totals.Damaged = true;
      break;
    }
    totals.Bytes = sum;
    ++totals.Files;
  }
  return totals;
}

// ---- ContentStats -------------------------------------------------------------

std::string ContentStatsText(const ContentStats& s) {
  std::string text;
  // The order of the values is the field order ContentStatsFromText reads back; a change here
  // needs the same change there. The casts give the braced list a single element type.
  for (int64_t v :
       {int64_t(s.Files), int64_t(s.Folders), s.Bytes, int64_t(s.FilesInArchives),
        int64_t(s.FoldersInArchives), s.BytesInArchives, int64_t(s.Archives), s.ArchiveBytes}) {
    // The text is empty only before the first value, so this puts a separator between values and
    // none at either end.
    if (!text.empty()) text += ';';
    text += std::to_string(v);
  }
  return text;
}

ContentStats ContentStatsFromText(std::string_view text) {
  // NthField counts from 1, so the numbers below run from 1 to 8.
  auto field = [&](int n) { return ToInt64(NthField(n, text, ';')); };
  ContentStats s;
  // With fewer than eight fields none is read, so a cut text never fills just some of the
  // counters. Fields after the eighth are ignored.
  if (FieldCount(text, ';') < 8) return s;
  s.Files = int32_t(field(1));
  s.Folders = int32_t(field(2));
  s.Bytes = field(3);
  s.FilesInArchives = int32_t(field(4));
  s.FoldersInArchives = int32_t(field(5));
  s.BytesInArchives = field(6);
  s.Archives = int32_t(field(7));
  s.ArchiveBytes = field(8);
  return s;
}

// Works on single bytes, so 0xE9 becomes 0xC9, but the lead byte of a UTF-8 sequence may change as
// well (0xE2 to 0xC2). Use the result to compare names, not to show them.
std::string FastUpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // A plain char may be signed, and a negative value would never reach the 0xE0 test.
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || b >= 0xE0) c = static_cast<char>(b - 0x20);
  }
  return result;
}

// ---- MediaTreeIndex -------------------------------------------------------------

void MediaTreeIndex::Clear() {
  // The four go together: SortedPaths holds positions in PathsInOrder, and the other two are read
  // at positions of SortedPaths.
  PathsInOrder.clear();
  SortedPaths.clear();
  FolderOffsets.clear();
  LoadedFlags.clear();
}

// The answer is a position in SortedPaths, not in PathsInOrder; OrderOf turns one into the other.
int MediaTreeIndex::IndexOf(std::string_view path) const {
  // SortedPaths is in CompareText order, so paths equal ignoring case stand
  // together: the one spelled exactly as asked, else the first of them.
  auto it = std::lower_bound(SortedPaths.begin(), SortedPaths.end(), path,
                             [&](uint32_t a, std::string_view b) {
                               return CompareTextIgnoringCase(PathsInOrder[a], b) < 0;
                             });
  if (it == SortedPaths.end() || CompareTextIgnoringCase(PathsInOrder[*it], path) != 0) return -1;
  // With "Docs" and "docs" both indexed, asking for either finds that one, while "DOCS" runs
  // through both and falls back to the first.
  for (auto same = it;
       same != SortedPaths.end() && CompareTextIgnoringCase(PathsInOrder[*same], path) == 0;
       ++same) {
    if (PathsInOrder[*same] == path) return static_cast<int>(same - SortedPaths.begin());
  }
  return static_cast<int>(it - SortedPaths.begin());
}

int32_t MediaTreeIndex::FolderOffset(std::string_view path) const {
  int k = IndexOf(path);
  if (k < 0 || k >= static_cast<int>(FolderOffsets.size())) return -1;
  return static_cast<int32_t>(FolderOffsets[size_t(k)]);
}

// Accepts the -1 of a failed IndexOf and hands it on as -1.
int MediaTreeIndex::OrderOf(int k) const {
  if (k < 0 || k >= static_cast<int>(SortedPaths.size())) return -1;
  return static_cast<int>(SortedPaths[size_t(k)]);
}

// ---- Nodes ----------------------------------------------------------------------

int TkxFolderNode::Level() const {
  int level = 0;
  for (const TkxFolderNode* n = parent_; n; n = n->parent_) ++level;
  return level;
}

// A node's row is fixed when it is appended, and nodes are neither inserted between others nor
// removed singly, so row_ + 1 is the neighbour.
TkxFolderNode* TkxFolderNode::NextSibling() const {
  if (!parent_ || row_ + 1 >= parent_->ChildCount()) return nullptr;
  return parent_->Child(row_ + 1);
}

// Climbs from the node and puts each text in front: "docs", then "backup.zip\docs", then
// "Data\backup.zip\docs". The node without a parent ends the loop before its text is added, so the
// media name is not part of the path.
std::string NodePath(const TkxFolderNode* node) {
  std::string path;
  for (; node && node->Parent(); node = node->Parent()) {
    path = path.empty() ? node->Text() : node->Text() + '\\' + path;
  }
  return path;
}

// ---- TkxMediaTree -----------------------------------------------------------------

TkxMediaTree::TkxMediaTree(const TkxCatalogBase& catalogBase, const IkxArchiveClassifier& archives,
                           TkxTreeImages images)
    : catalogBase_(catalogBase), archives_(archives), images_(std::move(images)) {}

// Drops all that was derived from the index, the remembered archive answers included. What
// OpenMedia set (base path, media name, media base) stays, because TakeState clears and then
// builds again from it. The observer hears of the reset before the nodes are destroyed, while its
// pointers still hold.
void TkxMediaTree::Clear() {
  if (observer_) observer_->BeginResetTree();
  index_.Clear();
  archivePaths_.clear();
  listedFolders_.clear();
  root_.reset();
  nodeCount_ = 0;
  catEnd_ = 0;
  if (observer_) observer_->EndResetTree();
}

// Builds a separate index and changes no member, so TakeState can compare it with the current one
// before replacing anything, and an error in here leaves the tree as it was.
MediaTreeIndex TkxMediaTree::ReadIndex(int32_t treStart, int32_t treEnd, int32_t catEnd) const {
  MediaTreeIndex index;
  // Folders differing only in case are distinct folders on Linux: each keeps
  // its own entry (and listing); only a path written twice is indexed once.
  // The paths of the section take at most its bytes: reserved at once, the
  // buffer is never copied while it grows.
  std::vector<int64_t> offsets;
  // A section whose end lies before its start must not turn into a huge unsigned size. The number
  // of paths is not known yet, hence the 0.
  index.PathsInOrder.Reserve(0, size_t(std::max(0, treEnd - treStart)));
  catalogBase_.ForEachTreeLine(treStart, treEnd, [&](std::string_view path, int64_t offset) {
    index.PathsInOrder.push_back(path);
    offsets.push_back(offset);
  });
  const TkxPathList& paths = index.PathsInOrder;
  std::vector<uint32_t> order(paths.size());
  for (size_t n = 0; n < order.size(); ++n) order[n] = uint32_t(n);
  // Stable, so that of a path written twice the earlier position comes first and is the one the
  // loop below keeps.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return CompareText(paths[a], paths[b]) < 0; });
  index.SortedPaths.reserve(order.size());
  index.FolderOffsets.reserve(order.size());
  for (uint32_t n : order) {
    // Comparing with the last kept entry is enough, as equal paths are neighbours after the sort.
    // For the paths "", "b", "a", "b" the order is 0, 2, 1, 3; position 3 is skipped and
    // SortedPaths becomes 0, 2, 1.
    if (!index.SortedPaths.empty() && paths[index.SortedPaths.back()] == paths[n]) continue;
    index.SortedPaths.push_back(n);
    index.FolderOffsets.push_back(offsets[n]);
  }
  index.LoadedFlags.assign(index.SortedPaths.size(), false);
  // A folder placed past the media's end would read as empty: say so instead.
  for (size_t k = 0; k < index.FolderOffsets.size(); ++k) {
    // One past the last byte is allowed: a folder without entry lines at the end of the media
    // starts there. The sum is made in 64 bits so that the largest catEnd cannot overflow it.
    if (index.FolderOffsets[k] > int64_t(catEnd) + 1) {
      const std::string path(index.SortedPath(k));
      throw CatalogDamage(catalogBase_.TreFileName(),
                          "the tree file places folder \"" + path + "\" past the end of its media");
    }
  }
  return index;
}

// Fills the index only; BuildMediaTree must follow before there is a root. Clearing first means
// that a failed read leaves nothing of the former media.
void TkxMediaTree::LoadIndex(int32_t treStart, int32_t treEnd, int32_t catEnd) {
  Clear();
  index_ = ReadIndex(treStart, treEnd, catEnd);
  catEnd_ = catEnd;
}

void TkxMediaTree::OpenMedia(const std::string& basePath, TkxMediaBase& mediaBase,
                             const std::string& mediaName) {
  // Besides emptying the index this drops the root, so TakeState cannot keep the nodes of another
  // media that happens to have the same folders. The three members below must be set before
  // TakeState, which reads them.
  Clear();
  basePath_ = basePath;
  mediaBase_ = &mediaBase;
  mediaName_ = mediaName;
  TakeState();
  BuildMediaTree(mediaName);
}

// Reads into local variables and replaces index_ and catEnd_ only after ReadOneState has returned,
// so a read that has to be repeated never leaves half of one state mixed with another.
void TkxMediaTree::TakeState() {
  MediaTreeIndex index;
  int32_t catEnd = 0;
  ReadOneState(basePath_, [&] {
    // Taken before the reads: ReadOneState checks that it still holds after.
    stamp_ = StampOfState(basePath_);
    // Looked up by name each time, as the media's position may differ in the state now being read.
    const int32_t k = mediaBase_->IndexOfName(mediaName_);
    if (k < 0) throw EkxError("Media not found: " + mediaName_);
    const MediaRecord r = mediaBase_->ReadRecord(k);
    catalogBase_.VerifySections();
    index = ReadIndex(r.TreStart, r.TreEnd, r.CatEnd);
    catEnd = r.CatEnd;
    return 0;
  });
  // Equal paths in equal order also give equal sorted positions, so the old LoadedFlags and each
  // node's Order() still fit the new index; only the offsets and the end change.
  if (root_ != nullptr && index.PathsInOrder == index_.PathsInOrder) {
    // The same folders at other offsets (an earlier media deleted): the
    // nodes stand, and so do the levels already added.
    index.LoadedFlags = std::move(index_.LoadedFlags);
    index_ = std::move(index);
    catEnd_ = catEnd;
    return;
  }
  // Noted before Clear drops the root. It is false when OpenMedia calls, which builds the tree
  // itself.
  const bool rebuild = root_ != nullptr;
  // Destroys the nodes. ListFolder and ReadInState can come through here, so a node pointer kept
  // across such a call may no longer be valid.
  Clear();
  index_ = std::move(index);
  catEnd_ = catEnd;
  if (rebuild) BuildMediaTree(mediaName_);
}

TStringList TkxMediaTree::ListFolder(std::string_view path) {
  // The offset is looked up inside the read, since ReadInState may have replaced the index just
  // before; one worked out earlier could belong to the former state.
  TStringList listing =
      ReadInState([&] { return catalogBase_.ListFolder(FolderOffset(path), catEnd_); });
  // Archives stand beside the folders, also those known by their contents
  // rather than their name (a ZIP found by its signature).
  std::unordered_set<std::string_view> blocks;
  // The set holds views into the index, which does not change again before the listing is
  // returned.
  for (std::string_view name : ChildBlockNames(path)) blocks.insert(name);
  if (blocks.empty() || archives_.IsInArchive(path)) return listing;
  // Stable, so both groups keep their order: "docs" (a folder), "a.txt", "x.bin" (a file with
  // catalogued contents) becomes "docs", "x.bin", "a.txt". A line that does not split stays in the
  // rear group.
  std::stable_partition(listing.begin(), listing.end(), [&](const std::string& line) {
    TkxEntryFields f;
    if (!SplitEntryLine(line, f)) return false;
    return f.IsFolder() || archives_.IsArchiveFile(f.Name) || blocks.count(f.Name) != 0;
  });
  return listing;
}

// Judges by the name alone and reads no listing, which keeps adding nodes cheap; NodeImage asks
// the catalog later for those still shown as folders.
int TkxMediaTree::ImageFor(std::string_view text) const {
  if (archives_.IsArchiveFile(text) && images_.ArchiveImage) {
    int image = images_.ArchiveImage(ExtensionOf(text));
    if (image >= 0) return image;
  }
  return images_.FolderImage;
}

std::vector<std::string_view> TkxMediaTree::ChildBlockNames(std::string_view path) const {
  std::vector<std::string_view> names;
  const TkxPathList& paths = index_.PathsInOrder;
  // The root's own path "" would pass the prefix and depth tests and be listed as its own child.
  size_t from = 1;  // after the root
  std::string prefix;
  if (!path.empty()) {
    const int k = index_.IndexOf(path);
    if (k < 0) return names;
    from = size_t(index_.OrderOf(k)) + 1;
    // The indexed spelling, not the caller's, because StartsWith is exact about case.
    prefix = std::string(index_.SortedPath(size_t(k))) + '\\';
  }
  // A direct child has as many '\' as the prefix. For "Data\" that is one: "Data\backup.zip" is
  // taken, "Data\backup.zip\docs" with two is passed over. For the root it is none.
  const size_t depth = size_t(CountChar(prefix, '\\'));
  for (size_t i = from; i < paths.size() && StartsWith(paths[i], prefix); ++i) {
    if (size_t(CountChar(paths[i], '\\')) == depth) {
      names.push_back(paths[i].substr(prefix.size()));
    }
  }
  return names;
}

// Goes from cheap to costly: the name, the index, an answer already remembered, and only then the
// listing of the folder the path lies in.
bool TkxMediaTree::IsArchivePath(std::string_view path) const {
  if (path.empty()) return false;
  if (archives_.IsArchiveFile(LastComponent(path))) return true;
  if (index_.IndexOf(path) < 0) return false;  // no contents: a file or an empty folder
  if (const auto known = archivePaths_.find(std::string(path)); known != archivePaths_.end()) {
    return known->second;
  }
  const size_t slash = path.rfind('\\');
  const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                           : path.substr(0, slash));
  // If the folder is in the set, its listing was already asked for and had no answer for this
  // path, so it is not read again.
  if (!listedFolders_.insert(folder).second) return false;
  const int32_t start = index_.FolderOffset(folder);
  if (start < 0) return false;
  const std::string prefix = folder.empty() ? std::string() : folder + '\\';
  // Asks the catalog base directly: this class's own ListFolder may replace index and nodes, while
  // callers such as NodeImage hold a reference to a node.
  for (const std::string& line : catalogBase_.ListFolder(start, catEnd_)) {
    TkxEntryFields f;
    if (!SplitEntryLine(line, f)) continue;
    const std::string entry = prefix + std::string(f.Name);
    // Remembers the answer for every entry with contents, not only the one asked for, so its
    // siblings need no further read. An entry that has contents and is not a folder is an archive.
    if (index_.IndexOf(entry) >= 0) archivePaths_[entry] = !f.IsFolder();
  }
  const auto told = archivePaths_.find(std::string(path));
  return told != archivePaths_.end() && told->second;
}

bool TkxMediaTree::IsInArchivePath(std::string_view path) const {
  if (archives_.IsInArchive(path)) return true;
  // Tries each leading part, shortest first, and the whole path last: for "Data\x.bin\docs" these
  // are "Data", "Data\x.bin" and "Data\x.bin\docs". This finds archives known by their contents,
  // which the name test above misses.
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '\\') {
      if (IsArchivePath(path.substr(0, at))) return true;
    }
  }
  return false;
}

int TkxMediaTree::NodeImage(TkxFolderNode& node) const {
  if (node.imageTold_ || !node.Parent()) return node.ImageIndex();
  // Set before asking, so a node whose listing cannot be read is not asked about at every repaint.
  node.imageTold_ = true;
  // A picture other than the folder's was already chosen by name in AddNode.
  if (node.image_ == images_.FolderImage && images_.ArchiveImage) {
    try {
      if (IsArchivePath(NodePath(&node))) {
        const int image = images_.ArchiveImage(ExtensionOf(node.Text()));
        if (image >= 0) node.image_ = image;
      }
    } catch (const std::exception&) {
      // A listing that cannot be read shows the folder picture; the listing
      // itself reports what is wrong when the user opens it.
    }
  }
  return node.ImageIndex();
}

// Does not tell the observer; callers wrap it in their own Begin and End calls. The order is the
// position of the node's path in PathsInOrder.
TkxFolderNode* TkxMediaTree::AddNode(TkxFolderNode& parent, std::string text, int order) {
  // Worked out first, because text is moved into the node below.
  int image = ImageFor(text);
  // ChildCount() is read before the node is appended and so is the new node's row.
  parent.children_.push_back(
      std::make_unique<TkxFolderNode>(std::move(text), image, &parent, parent.ChildCount(), order));
  ++nodeCount_;
  return parent.children_.back().get();
}

// One pass over the paths, relying on a folder standing before its sub-folders. From "", "Data",
// "Data\a", "Data\a\b", "Rome" it makes Data (order 1), a (order 2) below it and Rome (order 4);
// "Data\a\b" waits until Data is expanded.
void TkxMediaTree::BuildMediaTree(const std::string& mediaName) {
  if (observer_) observer_->BeginResetTree();
  root_ = std::make_unique<TkxFolderNode>(mediaName, 0, nullptr, 0, 0);
  nodeCount_ = 1;
  TkxFolderNode* lastFirstLevel = nullptr;
  const TkxPathList& paths = index_.PathsInOrder;
  for (size_t i = 1; i < paths.size(); ++i) {
    const std::string_view path = paths[i];
    int c = CountChar(path, '\\');
    if (c == 0) {
      lastFirstLevel = AddNode(*root_, std::string(path), int(i));
    } else if (c == 1 && lastFirstLevel) {
      AddNode(*lastFirstLevel, std::string(LastComponent(path)), int(i));
    }
  }
  if (observer_) observer_->EndResetTree();
}

std::optional<std::pair<int32_t, int32_t>> TkxMediaTree::SubtreeRange(std::string_view path) const {
  if (path.empty()) {
    // Without an index there is not even a root to give a start.
    if (index_.FolderOffsets.empty()) return std::nullopt;
    return std::make_pair(index_.FolderOffset(""), catEnd_);
  }
  int k = index_.IndexOf(path);
  if (k < 0) return std::nullopt;
  int32_t start = index_.FolderOffset(path);
  // The indexed spelling of the path: a caller may have typed another case.
  const std::string prefix = std::string(index_.SortedPath(size_t(k))) + '\\';
  const TkxPathList& paths = index_.PathsInOrder;
  size_t i = size_t(index_.OrderOf(k)) + 1;
  while (i < paths.size() && StartsWith(paths[i], prefix)) ++i;
  // The range ends one byte before the first folder outside the subtree. With Data at 100, Data\a
  // at 180, Rome at 250 and the media ending at 400, Data gives 100 to 249 and Rome 250 to 400. If
  // the next folder starts at the same offset, the end is start - 1, an empty range.
  int32_t end = i >= paths.size() ? catEnd_ : index_.FolderOffset(paths[i]) - 1;
  return std::make_pair(start, end);
}

// Expects the node's children to exist already, made by BuildMediaTree or by the expansion of its
// parent, and adds the level below them. Nodes must therefore be expanded from the top down:
// without children nothing is added, and the node still counts as loaded.
DORV_RESTRICT_FALSE_POSITIVE_BEGIN
void TkxMediaTree::ExpandFolderNode(TkxFolderNode& node) {
  if (!node.Parent() || node.loaded_) return;
  node.loaded_ = true;
  std::string p = NodePath(&node);
  // A path written twice makes two nodes but one index entry, so the flag is set only by the node
  // whose position the entry holds.
  int k = index_.IndexOf(p);
  if (k >= 0 && k < static_cast<int>(index_.LoadedFlags.size()) &&
      index_.OrderOf(k) == node.Order()) {
    index_.LoadedFlags[size_t(k)] = true;
  }
  // The node's own position in tree order (not the index entry of its path):
  // of two folders differing only in case just the first is indexed, and the
  // second must still find its own sub-folders.
  const int level = node.Level();
  const std::string prefix = p + '\\';
  const TkxPathList& paths = index_.PathsInOrder;
  struct Batch {
    TkxFolderNode* child;
    std::vector<std::pair<std::string, int>> grandchildren;
  };
  std::vector<Batch> batches;
  TkxFolderNode* child = nullptr;
  for (size_t i = size_t(node.Order()) + 1; i < paths.size() && StartsWith(paths[i], prefix); ++i) {
    int c = CountChar(paths[i], '\\');
    // For "Data" (level 1) a child path has one '\' and a grandchild path two. Children were
    // appended in tree order, so stepping to the next sibling pairs each child path with its node
    // without a search by name.
    if (c == level) {
      child = child ? child->NextSibling() : (node.ChildCount() ? node.Child(0) : nullptr);
      if (child) batches.push_back({child, {}});
    } else if (c == level + 1 && child) {
      batches.back().grandchildren.emplace_back(std::string(LastComponent(paths[i])), int(i));
    }
  }
  // Added only after the walk, because the observer must be given the number of new nodes before
  // the first is appended. A child that already has nodes is left alone, so none appear twice.
  for (Batch& batch : batches) {
    if (batch.grandchildren.empty() || batch.child->ChildCount() != 0) continue;
    if (observer_) {
      observer_->BeginAddChildren(*batch.child, 0, int(batch.grandchildren.size()));
    }
    batch.child->children_.reserve(batch.grandchildren.size());
    for (auto& [text, order] : batch.grandchildren) AddNode(*batch.child, std::move(text), order);
    if (observer_) observer_->EndAddChildren();
  }
}
DORV_RESTRICT_FALSE_POSITIVE_END

TkxFolderNode* TkxMediaTree::FindChildNode(TkxFolderNode* parent, std::string_view name) const {
  if (name.empty()) return root_.get();
  if (!parent) {
    return root_ && SameTextAscii(root_->Text(), name) ? root_.get() : nullptr;
  }
  // An exact match goes first over all children, since "Docs" and "docs" may both be there.
  for (int i = 0; i < parent->ChildCount(); ++i) {
    if (parent->Child(i)->Text() == name) return parent->Child(i);
  }
  for (int i = 0; i < parent->ChildCount(); ++i) {
    if (SameTextAscii(parent->Child(i)->Text(), name)) return parent->Child(i);
  }
  // A name typed in UTF-8 finds the stored one of a catalog made on Windows,
  // and any letter's case is ignored (kxNames.h).
  std::vector<std::string> texts;
  // Filled in row order, so the position FindTypedName returns is the child's row.
  for (int i = 0; i < parent->ChildCount(); ++i) texts.push_back(parent->Child(i)->Text());
  const int k = FindTypedName(texts, name, true);
  return k < 0 ? nullptr : parent->Child(k);
}

TkxFolderNode* TkxMediaTree::RevealPath(std::string_view path,
                                        const std::function<void(TkxFolderNode&)>& expand) {
  // The media's own name may hold what a path cannot ('\\'), or be typed in
  // UTF-8 for a Windows-1252 one: the root is matched as a whole first.
  TkxFolderNode* node = nullptr;
  std::string_view rest;
  if (root_) {
    // The name must end where the path ends or at a '\', so the media "Home" does not match
    // "Home2\Rome".
    for (const std::string& spelling : NameSpellings(root_->Text())) {
      if (path.size() >= spelling.size() &&
          SameTextAscii(path.substr(0, spelling.size()), spelling) &&
          (path.size() == spelling.size() || path[spelling.size()] == '\\')) {
        node = root_.get();
        // When the path is the media name alone, skipping a separator would step past its end and
        // substr would throw; the minimum gives an empty rest.
        rest = path.substr(std::min(path.size(), spelling.size() + 1));
        break;
      }
    }
  }
  if (!node) {
    // No spelling matched as a whole, so the first component is tried. An empty one, as in
    // "\Data", gives the root.
    node = FindChildNode(nullptr, NthField(1, path, '\\'));
    if (!node) return nullptr;
    const size_t sep = path.find('\\');
    rest = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
  }
  const int m = rest.empty() ? 0 : FieldCount(rest, '\\');
  if (m == 0) return node;
  auto open = [&](TkxFolderNode& n) {
    ExpandFolderNode(n);
    if (expand) expand(n);
  };
  open(*node);
  // Opens each component but the last before looking for the next, as that adds the nodes needed
  // further down. For "Data\a\b" the root, Data and a are opened, and b is returned unopened.
  for (int j = 1; j < m; ++j) {
    node = FindChildNode(node, NthField(j, rest, '\\'));
    if (!node) return nullptr;
    open(*node);
  }
  return FindChildNode(node, NthField(m, rest, '\\'));
}

TkxFolderNode* TkxMediaTree::ChildNodeForItem(int row, std::string_view caption,
                                              const TkxFolderNode* current) const {
  if (!current || current->ChildCount() == 0) return nullptr;
  const int count = current->ChildCount();
  // Rows of files lie past the last child: row 7 with three children starts at child 2.
  const int from = std::clamp(row, 0, count - 1);
  const std::string upper = FastUpperCase(caption);
  // The first match that ignores case, held back until both passes have failed to find an exact
  // one.
  TkxFolderNode* folded = nullptr;
  auto test = [&](int i) {
    TkxFolderNode* child = current->Child(i);
    if (child->Text() == caption) return true;
    if (!folded && FastUpperCase(child->Text()) == upper) folded = child;
    return false;
  };
  // Downwards from the row first: in an unsorted listing the match is there.
  for (int i = from; i >= 0; --i) {
    if (test(i)) return current->Child(i);
  }
  for (int i = from + 1; i < count; ++i) {
    if (test(i)) return current->Child(i);
  }
  return folded;
}

// Adds to stats what lies below the path. A path without an index entry has no catalogued contents
// and adds nothing.
void TkxMediaTree::AddRange(std::string_view path, bool inArchive, ContentStats& stats) const {
  auto range = SubtreeRange(path);
  if (!range) return;
  catalogBase_.RangeTotals(range->first, range->second, inArchive, stats);
}

ContentStats TkxMediaTree::NodeStats(const TkxFolderNode& node, bool countNode) const {
  ContentStats stats;
  const std::string path = NodePath(&node);
  const bool isArchive = node.Parent() && IsArchivePath(path);
  const bool inArchive = isArchive || IsInArchivePath(path);
  if (isArchive) {
    // An archive counts both as an archive and as a file, whatever countNode says.
    stats.Archives += 1;
    stats.Files += 1;
    if (auto range = SubtreeRange(NodePath(node.Parent()))) {
      // An archive's own size is not in its contents but in its entry line, so it is looked up by
      // name in the range of the parent folder.
      catalogBase_.AddEntrySize(range->first, range->second, node.Text(), stats.Bytes);
    }
    // Must come before AddRange: at this point Bytes holds nothing but the archive's own size.
    stats.ArchiveBytes += stats.Bytes;
  } else if (countNode) {
    stats.Folders += 1;
  }
  AddRange(path, inArchive || isArchive, stats);
  return stats;
}

ContentStats TkxMediaTree::SelectionStats(const std::vector<TkxListedRow>& rows, bool allSelected,
                                          const TkxFolderNode* selectedNode,
                                          std::string_view currentPath) const {
  // The selected node itself is not one of the listing's rows, hence the false.
  if (allSelected && selectedNode) return NodeStats(*selectedNode, false);
  ContentStats stats;
  const bool inArchive = IsInArchivePath(currentPath);
  for (const TkxListedRow& row : rows) {
    const int64_t size = row.SizeText == "<DIR>" ? 0 : ToInt64(row.SizeText);
    const std::string rowPath =
        currentPath.empty() ? row.Caption : std::string(currentPath) + '\\' + row.Caption;
    if (row.SizeText == "<DIR>") {
      ++(inArchive ? stats.FoldersInArchives : stats.Folders);
      // The row counted the folder itself; this adds what is below it.
      AddRange(rowPath, inArchive, stats);
    } else if (IsArchivePath(rowPath)) {
      // An archive inside another counts as a plain file in archives and leaves Archives and
      // ArchiveBytes alone. Outside, one of 500 bytes adds 1 to Files and Archives and 500 to
      // Bytes and ArchiveBytes.
      if (inArchive) {
        stats.FilesInArchives += 1;
        stats.BytesInArchives += size;
      } else {
        stats.Files += 1;
        stats.Archives += 1;
        stats.ArchiveBytes += size;
        stats.Bytes += size;
      }
      // Always true here: the contents of an archive belong to the counters for archives even when
      // the archive lies in an ordinary folder.
      AddRange(rowPath, true, stats);
    } else if (inArchive) {
      stats.FilesInArchives += 1;
      stats.BytesInArchives += size;
    } else {
      stats.Files += 1;
      stats.Bytes += size;
    }
  }
  return stats;
}

}  // namespace dorv
