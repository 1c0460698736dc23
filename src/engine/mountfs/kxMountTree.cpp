/*
 * Turns the catalogs on disk into a directory tree whose nodes are plain numbers. Refresh walks
 * the catalog folders and, through OpenCatalog, ties each readable catalog's snapshot to a slot. A
 * node number below 2^40 is an index into nodes_ plus one; a larger one holds a slot and a line
 * offset, which ResolveEntry turns back into an entry for GetAttr, ReadDir, Facts and Locate.
 * Lookup searches a name table or a ReadDir run. Nothing can be found until Refresh has run once.
 * mutex_ guards nodes, slots and tables, and helpers such as ResolveEntry and ListMedia count on
 * their caller to hold it.
 */
#include "engine/mountfs/kxMountTree.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "engine/acquisition/kxMediaLocator.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogState.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {

namespace {

// A node number keeps the slot from bit 40 up and the line's offset below it: slot 1 with offset
// 500 is 1099511627776 + 500 = 1099511628276. Slots of catalogs start at 1, so the numbers under
// 2^40 are left for the nodes in nodes_.
constexpr int kSlotShift = 40;
constexpr uint64_t kOffsetMask = (uint64_t(1) << kSlotShift) - 1;
// Cookies 1 and 2 follow "." and ".."; the others are positions + 3.
constexpr uint64_t kFirstCookie = 3;
// Folders of at least this many entries get a name table, and so many
// tables are kept (a table costs 16 bytes an entry).
constexpr size_t kNameTableFrom = 256;
constexpr size_t kNameTables = 4;

uint64_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

uint64_t EntryNode(uint32_t slot, int64_t offset) {
  return (uint64_t(slot) << kSlotShift) | (uint64_t(offset) & kOffsetMask);
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty()) path += '\\';
  path += name;
  return path;
}

int64_t MTimeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
}

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const size_t cut = path.find('\\');
    parts.emplace_back(path.substr(0, cut));
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return parts;
}

}  // namespace

// '/' and NUL cannot stand in a directory entry's name and become '_'; "." and ".." come back
// empty, and the listings skip empty names. Two stored names can end up equal, for example "a/b"
// and "a_b".
std::string MountedName(std::string_view stored) {
  std::string name = NameToUtf8(stored);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name == "." || name == "..") return {};
  return name;
}

TkxMountTree::TkxMountTree(std::string dataDir, std::string nodePath,
                           std::function<void(const std::string&)> log)
    : dataDir_(std::move(dataDir)), nodePath_(std::move(nodePath)), log_(std::move(log)) {
  slots_.emplace_back();  // slot 0 numbers the catalog folders and catalogs
  facts_.push_back(std::make_unique<TkxCatalogFacts>());
}

TkxMountTree::~TkxMountTree() = default;

void TkxMountTree::AddFacts(std::unique_ptr<IkxMountFacts> source) {
  std::lock_guard<std::mutex> lock(mutex_);
  facts_.push_back(std::move(source));
}

// Gives the same id for the same kind and path each time: a node that disappears is only marked
// absent, so its number is valid again if it returns. The prefix keeps a catalog and a folder with
// one native path apart.
uint64_t TkxMountTree::IdOf(Kind kind, const std::string& nativePath) {
  const std::string key = (kind == Kind::Catalog ? "c:" : "f:") + nativePath;
  const auto it = ids_.find(key);
  if (it != ids_.end()) return it->second;
  const uint64_t id = nodes_.size();
  nodes_.emplace_back();
  nodes_.back().kind = kind;
  nodes_.back().nativePath = nativePath;
  ids_.emplace(key, id);
  return id;
}

// A catalog's files lie in its parent folder, so that is the one to watch. Sorting and removing
// doubles gives the same list for the same set of folders, so comparing two lists shows a real
// difference.
std::vector<std::string> TkxMountTree::WatchedFolders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> folders;
  for (const TreeNode& n : nodes_) {
    if (!n.present) continue;
    if (n.kind == Kind::Folder) {
      folders.push_back(n.nativePath);
    } else {
      const size_t slash = n.nativePath.rfind('/');
      folders.push_back(slash == std::string::npos ? "." : n.nativePath.substr(0, slash));
    }
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

// Reads the catalog folders before taking the lock, so other methods wait only for the merge and
// the opening of changed catalogs. A missing root raises an error on the first run; on a later one
// nothing is visited and the last loop marks the nodes absent.
std::vector<TkxInvalidation> TkxMountTree::Refresh() {
  TkxCatalogContext context;
  context.dataDir = dataDir_;
  TkxCatFolder top(kCatalogsRootName, "", context);
  top.LoadCatalogFromDisk();
  TkxCatalog* root = top.FindByPathName(nodePath_);

  std::lock_guard<std::mutex> lock(mutex_);
  if (root == nullptr && !refreshed_) throw EkxError("Catalog not found: " + nodePath_);
  std::vector<TkxInvalidation> changes;
  std::vector<bool> seen(nodes_.size(), false);
  // Node ids by the catalog tree's nodes; the root keeps id 0 whatever it is.
  struct Visit {
    TkxCatalog* node;
    uint64_t id;
  };
  std::vector<Visit> todo;
  if (root != nullptr) {
    const Kind kind = dynamic_cast<TkxCatCatalog*>(root) != nullptr ? Kind::Catalog : Kind::Folder;
    if (nodes_.empty()) {
      IdOf(kind, root->GetNativePath());
      seen.push_back(false);
    }
    todo.push_back({root, 0});
  }
  while (!todo.empty()) {
    const Visit v = todo.back();
    todo.pop_back();
    if (v.id >= seen.size()) seen.resize(v.id + 1, false);
    seen[v.id] = true;
    std::vector<uint64_t> children;
    for (int i = 0; i < v.node->GetItemsCount(); ++i) {
      TkxCatalog* child = v.node->GetItems(i);
      const Kind kind =
          dynamic_cast<TkxCatCatalog*>(child) != nullptr ? Kind::Catalog : Kind::Folder;
      const uint64_t id = IdOf(kind, child->GetNativePath());
      TreeNode& n = nodes_[id];
      n.name = MountedName(child->Name());
      n.catalogPath = child->GetRelativePathName();
      if (n.name.empty()) continue;
      children.push_back(id);
      todo.push_back({child, id});
    }
    TreeNode& node = nodes_[v.id];
    if (v.id == 0) node.catalogPath = v.node->GetRelativePathName();
    const int64_t mtime =
        MTimeOf(node.kind == Kind::Catalog ? node.nativePath + ".dat" : node.nativePath);
    // Compared before the fields below are overwritten. The first run reports nothing here, since
    // no node number was given out before it; later runs name the old children, including those
    // that are gone.
    if (refreshed_ && (children != node.children || !node.present || mtime != node.mtime)) {
      changes.push_back({v.id + 1, ""});
      for (uint64_t old : node.children) changes.push_back({v.id + 1, nodes_[old].name});
    }
    node.children = std::move(children);
    node.present = true;
    node.mtime = mtime;
    // Called whatever the comparison above said: the stamp looked at there covers all four files,
    // while mtime is that of the .dat alone.
    if (node.kind == Kind::Catalog) OpenCatalog(v.id, changes);
  }
  // Nodes the walk did not reach lose their snapshot. The emptied slot stays in slots_ and is not
  // used again, so numbers that carry it answer ESTALE instead of meaning lines of another state.
  for (uint64_t id = 0; id < nodes_.size(); ++id) {
    TreeNode& n = nodes_[id];
    if ((id < seen.size() && seen[id]) || !n.present) continue;
    n.present = false;
    n.children.clear();
    if (n.slot != 0) slots_[n.slot].snapshot.reset();
    n.slot = 0;
  }
  refreshed_ = true;
  // A folder's table may name lines of a state that is gone.
  if (!changes.empty()) nameTables_.clear();
  return changes;
}

// Brings a catalog node up to the state on disk. If its files changed, the slot is kept with a
// grown snapshot, or a new slot replaces it, or the node is left with slot 0 and an error, which
// ReadDir answers with EIO.
void TkxMountTree::OpenCatalog(uint64_t id, std::vector<TkxInvalidation>& changes) {
  TreeNode& node = nodes_[id];
  const Slot* current = node.slot != 0 ? &slots_[node.slot] : nullptr;
  const TkxCatalogStamp stamp = CurrentCatalogStamp(node.nativePath);
  if (current != nullptr && current->snapshot && current->snapshot->Stamp() == stamp) return;
  // A damaged catalog is tried again only when its files change.
  if (current == nullptr && !node.error.empty() && node.failedStamp == stamp) return;
  std::shared_ptr<const TkxCatalogSnapshot> snap;
  // A writer may commit while the files are opened one after the other: the
  // renames keep each file's identity, size and time, so only the committed
  // state (which names are read) tells that the run mixed two states. Such a
  // run is no damage and is read again; a failure is kept only for the state
  // the last run read from start to end.
  TkxCatalogStamp tried = stamp;
  try {
    snap = ReadOneState(node.nativePath, [&] {
      // The stamp is taken before the files are opened, so a change during a failing run makes the
      // next stamp differ and the catalog is tried again.
      tried = CurrentCatalogStamp(node.nativePath);
      return std::make_shared<const TkxCatalogSnapshot>(node.nativePath);
    });
    node.error.clear();
  } catch (const std::exception& e) {
    if (node.error != e.what() && log_) log_(e.what());
    node.error = e.what();
    node.failedStamp = tried;
  }
  const std::shared_ptr<const TkxCatalogSnapshot> old = current ? current->snapshot : nullptr;
  if (snap && old && old->Stamp().GrewInto(snap->Stamp())) {
    // Every number given out still means the same line: keep the slot, and
    // tell only of the medias that are new or differ.
    const auto& before = old->Records();
    const auto& after = snap->Records();
    // Records are compared by position: with three before and the same three plus one after, only
    // the fourth name is reported. A renamed media reports both its old and its new name.
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
      if (i < before.size() && i < after.size() && before[i] == after[i]) continue;
      if (i < before.size()) changes.push_back({id + 1, MountedName(TrimSpaces(before[i].Name))});
      if (i < after.size()) changes.push_back({id + 1, MountedName(TrimSpaces(after[i].Name))});
    }
    slots_[node.slot].snapshot = snap;
  } else {
    // The old offsets may mean other lines now, or the catalog did not read, so all former media
    // names are reported and the slot is emptied. A new snapshot gets a new slot, and with it new
    // numbers for its lines.
    if (old) {
      for (const MediaRecord& r : old->Records()) {
        changes.push_back({id + 1, MountedName(TrimSpaces(r.Name))});
      }
      slots_[node.slot].snapshot.reset();
    }
    node.slot = 0;
    if (snap) {
      slots_.push_back({snap, id});
      node.slot = uint32_t(slots_.size() - 1);
    }
  }
  if (refreshed_) changes.push_back({id + 1, ""});
}

int64_t TkxMountTree::DosToUnix(uint32_t dos) {
  // mktime is dear (it looks at the time zone each call): one per hour of
  // a day met, the minutes and seconds added on.
  const uint32_t hour = dos >> 11;
  auto it = hourStarts_.find(hour);
  if (it == hourStarts_.end()) {
    TDateParts parts = PartsFromDosDateTime(dos & ~uint32_t(0x7FF));
    struct tm tm {};
    tm.tm_year = parts.year - 1900;
    tm.tm_mon = parts.month - 1;
    tm.tm_mday = parts.day;
    tm.tm_hour = parts.hour;
    tm.tm_isdst = -1;
    if (hourStarts_.size() > 100000) hourStarts_.clear();
    it = hourStarts_.emplace(hour, int64_t(::mktime(&tm))).first;
  }
  // The low 11 bits hold the minutes (six bits) and two-second steps (five): 30 minutes and 20
  // seconds are 30 << 5 | 10 = 970, which adds 30 * 60 + 10 * 2 = 1820 seconds to the hour's
  // start.
  return it->second + int64_t((dos >> 5) & 0x3F) * 60 + int64_t(dos & 0x1F) * 2;
}

TkxNodeAttr TkxMountTree::TreeAttr(uint64_t id) const {
  TkxNodeAttr a;
  a.Node = id + 1;
  a.Folder = true;
  a.MTime = nodes_[id].mtime;
  return a;
}

TkxNodeAttr TkxMountTree::MediaAttr(uint32_t slot, const TkxCatalogSnapshot& snap,
                                    int record) const {
  const MediaRecord& r = snap.Records()[size_t(record)];
  TkxNodeAttr a;
  // CatStart lies before the media's first entry line, so this number cannot clash with an
  // entry's, and ResolveEntry can tell the media by it.
  a.Node = EntryNode(slot, r.CatStart);
  a.Folder = true;
  const TDateParts p = PartsFromDateTime(r.DateAdded);
  struct tm tm {};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  tm.tm_isdst = -1;
  a.MTime = int64_t(::mktime(&tm));
  return a;
}

// Reads only slot, offset, size, time and listing, because ListMedia fills in just these. A file
// with a listing is an archive: it counts as a folder yet keeps its size, while a real folder gets
// 0. DosToUnix changes its cache, so the caller must hold mutex_.
TkxNodeAttr TkxMountTree::AttrOf(const EntryRef& ref) {
  TkxNodeAttr a;
  a.Node = EntryNode(ref.slot, ref.offset);
  a.Folder = ref.size == kFolderSize || ref.listing >= 0;
  a.Size = ref.size == kFolderSize ? 0 : std::max<int64_t>(0, UnpackNumber(ref.size));
  a.MTime = DosToUnix(uint32_t(UnpackNumber(ref.time)));
  return a;
}

// Finds the line, the media and the listing behind a number by reading the line again from the
// contents file. ref.snap is a bare pointer to the slot's snapshot, so ref must not be used after
// the caller's lock ends. ESTALE means the number names nothing in the present state; EIO means
// that reading raised an error.
int TkxMountTree::ResolveEntry(uint64_t node, EntryRef& ref) {
  ref.slot = uint32_t(node >> kSlotShift);
  ref.offset = int64_t(node & kOffsetMask);
  if (ref.slot == 0 || ref.slot >= slots_.size() || !slots_[ref.slot].snapshot) return ESTALE;
  ref.snap = slots_[ref.slot].snapshot.get();
  ref.owner = slots_[ref.slot].owner;
  try {
    ref.record = ref.snap->RecordStartingAt(ref.offset);
    // Asked first, since a media's own number points at the start of its section, not at an entry
    // line. Its listing is 0 because the root is the first path of the index.
    if (ref.record >= 0) {
      ref.mediaRoot = true;
      ref.index = ref.snap->Folders(ref.record);
      ref.listing = 0;
      return 0;
    }
    ref.record = ref.snap->RecordHolding(ref.offset);
    if (ref.record < 0) return ESTALE;
    const MediaRecord& r = ref.snap->Records()[size_t(ref.record)];
    std::string line;
    int64_t next = 0;
    TkxEntryFields fields;
    if (!ref.snap->ReadLine(ref.offset, int64_t(r.CatEnd) + 1, line, next) ||
        !SplitEntryLine(line, fields)) {
      return ESTALE;
    }
    ref.name = fields.Name;
    ref.time = fields.Time;
    ref.size = fields.Size;
    ref.index = ref.snap->Folders(ref.record);
    // With listings starting at 100, 300 and 700, a line at 500 belongs to the second, position 1.
    // That folder's path joined to the name then tells whether the entry has a listing of its own;
    // a plain file gets -1.
    const int32_t holder = ref.index->Holding(ref.offset);
    if (holder < 0) return ESTALE;
    ref.folderPath = ref.index->Paths[size_t(holder)];
    ref.listing = ref.index->Find(Join(ref.folderPath, ref.name));
    return 0;
  } catch (const std::exception& e) {
    if (log_) log_(e.what());
    return EIO;
  }
}

int TkxMountTree::GetAttr(uint64_t node, TkxNodeAttr& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (node < (uint64_t(1) << kSlotShift)) {
    if (node == 0 || node > nodes_.size() || !nodes_[node - 1].present) return ESTALE;
    out = TreeAttr(node - 1);
    return 0;
  }
  EntryRef ref;
  if (const int e = ResolveEntry(node, ref)) return e;
  out = ref.mediaRoot ? MediaAttr(ref.slot, *ref.snap, ref.record) : AttrOf(ref);
  return 0;
}

// Answers from a name table when the folder has one, else runs through ReadDir and may keep a
// table from it. The lock is released before ReadDir, which takes the same mutex itself.
int TkxMountTree::Lookup(uint64_t parent, std::string_view name, TkxNodeAttr& out) {
  if (parent >= (uint64_t(1) << kSlotShift)) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& table : nameTables_) {
      if (table->folder != parent) continue;
      const uint64_t hash = NameHash(name);
      // The pair (hash, 0) sorts before the others with that hash, so the loop meets all of them.
      // Names are compared as well, because different names can share a hash.
      auto it = std::lower_bound(table->names.begin(), table->names.end(),
                                 std::make_pair(hash, uint64_t(0)));
      for (; it != table->names.end() && it->first == hash; ++it) {
        EntryRef ref;
        if (ResolveEntry(it->second, ref) == 0 && MountedName(ref.name) == name) {
          out = AttrOf(ref);
          return 0;
        }
      }
      // A table holds its whole folder, so a miss is final and needs no reading.
      return ENOENT;
    }
  }
  int found = ENOENT;
  auto table = std::make_shared<NameTable>();
  table->folder = parent;
  const bool media = parent >= (uint64_t(1) << kSlotShift);
  const int status = ReadDir(parent, kFirstCookie - 1, [&](const TkxDirEntry& e) {
    if (e.Cookie < kFirstCookie) return true;
    if (media) table->names.emplace_back(NameHash(e.Name), e.Attr.Node);
    // The first of several equal names wins. In a media the run goes on after the hit, as a table
    // must hold every name before it may answer ENOENT.
    if (found != 0 && e.Name == name) {
      out = e.Attr;
      found = 0;
      // Only a folder worth a table is read to its end.
      return media;
    }
    return true;
  });
  if (status == 0 && media && table->names.size() >= kNameTableFrom) {
    std::sort(table->names.begin(), table->names.end());
    std::lock_guard<std::mutex> lock(mutex_);
    // Newest first: a fifth table pushes out the one added longest ago, even if it was used since.
    nameTables_.insert(nameTables_.begin(), std::move(table));
    if (nameTables_.size() > kNameTables) nameTables_.pop_back();
  }
  return status != 0 ? status : found;
}

// A cookie is the point to go on from after its entry: child 0 carries cookie 4, and a call with 4
// starts at position 4 - 3 = 1. When emit returns false the run ends with 0. emit is called with
// the lock held, so it must not call the tree's locking methods.
int TkxMountTree::ReadDir(uint64_t node, uint64_t cookie,
                          const std::function<bool(const TkxDirEntry&)>& emit) {
  std::lock_guard<std::mutex> lock(mutex_);
  TkxDirEntry entry;
  entry.Attr.Node = node;
  entry.Attr.Folder = true;
  if (cookie == 0) {
    entry.Name = ".";
    entry.Cookie = 1;
    if (!emit(entry)) return 0;
    cookie = 1;
  }
  if (cookie == 1) {
    entry.Name = "..";
    entry.Cookie = 2;
    if (!emit(entry)) return 0;
    cookie = 2;
  }
  const size_t from = cookie >= kFirstCookie ? size_t(cookie - kFirstCookie) : 0;
  if (node < (uint64_t(1) << kSlotShift)) {
    if (node == 0 || node > nodes_.size() || !nodes_[node - 1].present) return ESTALE;
    const TreeNode& n = nodes_[node - 1];
    if (n.kind == Kind::Folder) {
      for (size_t i = from; i < n.children.size(); ++i) {
        const uint64_t child = n.children[i];
        // Of a catalog and a folder of the same name, the first is shown.
        bool taken = false;
        // Looks through all earlier children, also those before from, since a resumed call does
        // not know what was shown already.
        for (size_t j = 0; j < i && !taken; ++j)
          taken = nodes_[n.children[j]].name == nodes_[child].name;
        if (taken) continue;
        entry.Name = nodes_[child].name;
        entry.Attr = TreeAttr(child);
        entry.Cookie = kFirstCookie + i + 1;
        if (!emit(entry)) return 0;
      }
      return 0;
    }
    // Slot 0 means no snapshot: a failed opening shows as EIO, not as an empty catalog.
    if (n.slot == 0) return n.error.empty() ? 0 : EIO;
    const TkxCatalogSnapshot& snap = *slots_[n.slot].snapshot;
    const auto& records = snap.Records();
    for (size_t i = from; i < records.size(); ++i) {
      // Skipped records still use up their position, so cookies stay right when a listing is
      // resumed.
      if (records[i].Deleted) continue;
      entry.Name = MountedName(TrimSpaces(records[i].Name));
      if (entry.Name.empty()) continue;
      entry.Attr = MediaAttr(n.slot, snap, int(i));
      entry.Cookie = kFirstCookie + i + 1;
      if (!emit(entry)) return 0;
    }
    return 0;
  }
  EntryRef dir;
  if (const int e = ResolveEntry(node, dir)) return e;
  if (dir.listing < 0) return ENOTDIR;
  return ListMedia(dir, cookie, emit);
}

// Lists one folder of a media from the contents file. The cookie is the offset of the next line
// plus 3, so a resumed run starts at that line without reading the earlier ones again.
int TkxMountTree::ListMedia(const EntryRef& dir, uint64_t cookie,
                            const std::function<bool(const TkxDirEntry&)>& emit) {
  const MediaRecord& r = dir.snap->Records()[size_t(dir.record)];
  const std::string path = dir.mediaRoot ? std::string() : Join(dir.folderPath, dir.name);
  const int64_t start = cookie >= kFirstCookie ? int64_t(cookie - kFirstCookie)
                                               : dir.index->Offsets[size_t(dir.listing)];
  TkxDirEntry entry;
  EntryRef child;
  child.slot = dir.slot;
  std::string childPath = path;
  // The hash of the folder's path with its closing '\', taken on by each name below: for a.zip in
  // Music it comes to the hash of Music\a.zip without building that string. Names in the root have
  // no '\' in front.
  const uint64_t pathHash = path.empty()
                                ? TkxFolderIndex::kHashStart
                                : TkxFolderIndex::PathHash("\\", TkxFolderIndex::PathHash(path));
  try {
    dir.snap->ForEachEntryLine(
        start, int64_t(r.CatEnd) + 1, [&](int64_t offset, std::string_view line, int64_t next) {
          TkxEntryFields fields;
          if (!SplitEntryLine(line, fields)) return true;
          entry.Name = MountedName(fields.Name);
          if (entry.Name.empty()) return true;
          child.offset = offset;
          child.size = fields.Size;
          child.time = fields.Time;
          child.listing = -1;
          // MayHold can say yes for a mere hash match, so Find decides with the real path.
          if (!fields.IsFolder() &&
              dir.index->MayHold(TkxFolderIndex::PathHash(fields.Name, pathHash))) {
            // An archive with a listing shows as a folder.
            childPath.resize(path.size());
            if (!path.empty()) childPath += '\\';
            childPath += fields.Name;
            child.listing = dir.index->Find(childPath);
          }
          entry.Attr = AttrOf(child);
          entry.Cookie = kFirstCookie + uint64_t(next);
          return emit(entry);
        });
  } catch (const std::exception& e) {
    if (log_) log_(e.what());
    return EIO;
  }
  return 0;
}

// A catalog folder leaves the subject's paths empty, so the catalog's own source adds nothing for
// it. Sources run under the lock and the record belongs to the snapshot: a source must neither
// keep the pointer nor call the tree's locking methods.
int TkxMountTree::Facts(uint64_t node, TkxFacts& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  TkxFactsSubject subject;
  EntryRef ref;
  if (node < (uint64_t(1) << kSlotShift)) {
    if (node == 0 || node > nodes_.size() || !nodes_[node - 1].present) return ESTALE;
    const TreeNode& n = nodes_[node - 1];
    subject.Folder = true;
    if (n.kind == Kind::Catalog) {
      subject.CatalogPath = n.catalogPath;
      subject.CatalogBase = n.nativePath;
    }
  } else {
    if (const int e = ResolveEntry(node, ref)) return e;
    const TreeNode& n = nodes_[ref.owner];
    subject.CatalogPath = n.catalogPath;
    subject.CatalogBase = n.nativePath;
    subject.Record = &ref.snap->Records()[size_t(ref.record)];
    subject.EntryPath = ref.mediaRoot ? std::string() : Join(ref.folderPath, ref.name);
    subject.Folder = ref.mediaRoot || ref.size == kFolderSize || ref.listing >= 0;
  }
  for (const auto& source : facts_) source->AddFacts(subject, out);
  return 0;
}

// Finds the real file behind an entry and compares it with the catalog before handing it out. For
// an entry inside an archive that file is the outermost archive, and Inner holds the way on from
// there. What is needed from the snapshot is copied under the lock, because a Refresh may drop it
// afterwards.
int TkxMountTree::Locate(uint64_t node, TkxReadTarget& out) {
  MediaRecord record;
  std::string folder, entryPath, onMedia, checkTime, checkSize;
  int64_t size = 0;
  out.Inner.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (node < (uint64_t(1) << kSlotShift)) return node <= nodes_.size() ? EISDIR : ESTALE;
    EntryRef ref;
    if (const int e = ResolveEntry(node, ref)) return e;
    if (ref.mediaRoot || ref.size == kFolderSize || ref.listing >= 0) return EISDIR;
    record = ref.snap->Records()[size_t(ref.record)];
    folder = ref.snap->MediaFolder(ref.record);
    entryPath = Join(ref.folderPath, ref.name);
    onMedia = entryPath;
    checkTime = ref.time;
    checkSize = ref.size;
    size = std::max<int64_t>(0, UnpackNumber(ref.size));
    // The outermost archive on the way down: the first folder of the path
    // whose own line is a file's.
    const std::vector<std::string> parts = Components(ref.folderPath);
    std::string parent;
    try {
      // For x.mp3 in Music\a.zip\cd1 the first turn finds a folder, the second a file: onMedia
      // becomes Music\a.zip, Inner becomes cd1 and x.mp3, and the filled Inner ends the loop.
      // Without an archive on the way onMedia stays the entry's own path.
      for (size_t i = 0; i < parts.size() && out.Inner.empty(); ++i) {
        const int32_t listing = ref.index->Find(parent);
        if (listing < 0) break;
        bool archive = false;
        ref.snap->ForEachEntryLine(ref.index->Offsets[size_t(listing)], int64_t(record.CatEnd) + 1,
                                   [&](int64_t, std::string_view line, int64_t) {
                                     TkxEntryFields f;
                                     if (!SplitEntryLine(line, f) || f.Name != parts[i]) {
                                       return true;
                                     }
                                     if (f.IsFolder()) return false;
                                     archive = true;
                                     // From here on it is the archive's time and size that the
                                     // file on the volume must match.
                                     checkTime = f.Time;
                                     checkSize = f.Size;
                                     return false;
                                   });
        parent = Join(parent, parts[i]);
        if (archive) {
          onMedia = parent;
          out.Inner.assign(parts.begin() + std::ptrdiff_t(i) + 1, parts.end());
          out.Inner.push_back(ref.name);
        }
      }
    } catch (const std::exception& e) {
      if (log_) log_(e.what());
      return EIO;
    }
  }
  // The volumes are looked for without the lock: that takes a while, and
  // the tree goes on answering meanwhile.
  const TkxEntryLocation at = LocateEntry(record, folder, onMedia, TkxEntryKind::File);
  const std::string shown = NameToUtf8(TrimSpaces(record.Name)) + "\\" + NameToUtf8(entryPath);
  if (at.State == TkxEntryState::NotMounted) return ENOMEDIUM;
  // A file standing where the entry's folder was is a change too.
  if (at.State == TkxEntryState::Changed || at.State == TkxEntryState::InArchive) {
    if (!DirectoryExists(at.MediaRoot)) return ENOMEDIUM;
    if (log_) log_(shown + ": the media has changed since last catalog, not found: " + at.RealPath);
    return EIO;
  }
  struct stat st {};
  if (::stat(at.RealPath.c_str(), &st) != 0) return ENOMEDIUM;
  const int64_t checkedSize = std::max<int64_t>(0, UnpackNumber(checkSize));
  const uint32_t time = uint32_t(UnpackNumber(checkTime));
  // Times are compared in packed DOS form, which counts seconds in steps of two; compared as Unix
  // times, an odd second on the volume would look like a change.
  if (st.st_size != checkedSize || DosDateTimeFromUnix(st.st_mtime) != time) {
    if (log_) {
      log_(shown + ": " + at.RealPath + " is not as catalogued (size " +
           std::to_string(st.st_size) + ", catalogued " + std::to_string(checkedSize) +
           (DosDateTimeFromUnix(st.st_mtime) != time ? "; another time)" : ")"));
    }
    return EIO;
  }
  out.RealPath = at.RealPath;
  // The entry's own size, not the checked one: a.zip may be 5000 bytes long and hold an x.mp3 of
  // 12000.
  out.Size = size;
  return 0;
}

}  // namespace dorv
