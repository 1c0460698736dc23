// The catalogs as a read-only tree of folders and files, independent of the
// kernel interface that serves it (the FUSE session in dorv-cli).
//
// The tree's root is a catalog folder or a catalog. Below a folder lie its
// catalog folders and catalogs; below a catalog its live medias; below a
// media the folders and files it had when catalogued, and every archive
// whose contents were catalogued is a folder of the archive's name.
// Names are shown as UTF-8 (store/kxNames.h); a '/' or NUL in a stored name
// shows as '_', and names that are empty, "." or ".." are left out.
//
// Node numbers: 1 is the root. A catalog folder or catalog has a number of
// its own for the life of the tree (its place in the list of the nodes seen).
// A node of a media is (slot << 40) | offset: the slot names one state of
// its catalog's files, the offset is that of the entry's line in the
// contents file (the media's header line for the media itself). So nothing
// per entry is kept in memory: a number is read back from the catalog.
// When a catalog changes in place of growing, its state gets a new slot and
// the numbers of the old one answer ESTALE.
//
// Every call may come from any thread; they are serialised inside.
// Errors are returned as errno values (0: done).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/mountfs/kxCatalogSnapshot.h"
#include "engine/mountfs/kxMountFacts.h"

namespace dorv {

inline constexpr uint64_t kMountRootNode = 1;

struct TkxNodeAttr {
  uint64_t Node = 0;
  bool Folder = false;
  int64_t Size = 0;
  int64_t MTime = 0;  // seconds since the epoch
};

struct TkxDirEntry {
  std::string Name;
  TkxNodeAttr Attr;
  uint64_t Cookie = 0;  // what ReadDir takes to go on after this entry
};

// What reading a file takes: the real file, or the archive holding the entry
// and the entry's path inside it.
struct TkxReadTarget {
  std::string RealPath;
  // The catalogued path components inside the archive (made safe as the
  // contents file holds them); empty for a file of the media itself. An
  // archive inside the archive is one of the components.
  std::vector<std::string> Inner;
  int64_t Size = 0;  // catalogued size of the entry
};

// A change the kernel's caches must hear of: the attributes and listing of
// Node, or with Name the entry Name in folder Node.
struct TkxInvalidation {
  uint64_t Node = 0;
  std::string Name;  // empty: the node itself
};

class TkxMountTree {
 public:
  // dataDir holds the "Catalogs" folder; nodePath names the root in the
  // program's form ("Catalogs", "Catalogs\Music\Rock"). log hears of every
  // read refused for a changed file and of damaged catalogs (one line each).
  TkxMountTree(std::string dataDir, std::string nodePath,
               std::function<void(const std::string&)> log = {});
  ~TkxMountTree();

  // Reads the catalog tree again and tells what changed since the last call
  // (nothing the first time). Raises EkxError the first time when the root
  // node does not exist.
  std::vector<TkxInvalidation> Refresh();
  // The native folders whose changes Refresh would see (the catalog folders).
  std::vector<std::string> WatchedFolders() const;

  int Lookup(uint64_t parent, std::string_view name, TkxNodeAttr& out);
  int GetAttr(uint64_t node, TkxNodeAttr& out);
  // Emits the entries of a folder from cookie on ("." and ".." first, for
  // cookie 0); emit returns false when it takes no more (that entry is given
  // again next time).
  int ReadDir(uint64_t node, uint64_t cookie, const std::function<bool(const TkxDirEntry&)>& emit);
  // The node's extended attributes.
  int Facts(uint64_t node, TkxFacts& out);
  // Where the bytes of a file are. ENOMEDIUM when its media is not mounted
  // (or the media's folder is gone), EIO (logged) when the file is not as
  // catalogued, EISDIR for a folder.
  int Locate(uint64_t node, TkxReadTarget& out);

  // Further sources of extended attributes, asked after the catalog's own.
  void AddFacts(std::unique_ptr<IkxMountFacts> source);

 private:
  enum class Kind { Folder, Catalog };
  struct TreeNode {
    Kind kind = Kind::Folder;
    std::string name;         // as shown
    std::string nativePath;   // folder, or catalog base path
    std::string catalogPath;  // below the catalogs root, '\'-joined
    int64_t mtime = 0;
    bool present = false;
    std::vector<uint64_t> children;  // node ids
    uint32_t slot = 0;               // catalogs: the slot of their current state
    std::string error;               // a catalog that did not open
    TkxCatalogStamp failedStamp;     // ... in this state of its files
  };
  struct Slot {
    std::shared_ptr<const TkxCatalogSnapshot> snapshot;
    uint64_t owner = 0;  // the catalog's node id
  };
  // An entry line of a media read back from its node number.
  struct EntryRef {
    const TkxCatalogSnapshot* snap = nullptr;
    uint64_t owner = 0;
    uint32_t slot = 0;
    int record = -1;
    bool mediaRoot = false;
    int64_t offset = 0;
    std::string name;  // stored
    std::string time, size;
    std::string folderPath;  // the block holding the line ("" at the root)
    std::shared_ptr<const TkxFolderIndex> index;
    int32_t listing = -1;  // the node's own listing in index, for folders and archives
  };

  int ResolveEntry(uint64_t node, EntryRef& ref);
  TkxNodeAttr AttrOf(const EntryRef& ref);
  TkxNodeAttr TreeAttr(uint64_t id) const;
  TkxNodeAttr MediaAttr(uint32_t slot, const TkxCatalogSnapshot& snap, int record) const;
  int64_t DosToUnix(uint32_t dos);
  uint64_t IdOf(Kind kind, const std::string& nativePath);
  void OpenCatalog(uint64_t id, std::vector<TkxInvalidation>& changes);
  int ListMedia(const EntryRef& dir, uint64_t cookie,
                const std::function<bool(const TkxDirEntry&)>& emit);

  // The names of the last large folders looked into: hash of the shown name
  // and node number, sorted, so that looking up name after name in a folder
  // of many entries does not read the whole listing each time.
  struct NameTable {
    uint64_t folder = 0;
    std::vector<std::pair<uint64_t, uint64_t>> names;
  };
  std::vector<std::shared_ptr<const NameTable>> nameTables_;  // the last used first

  mutable std::mutex mutex_;
  std::string dataDir_, nodePath_;
  std::function<void(const std::string&)> log_;
  std::vector<TreeNode> nodes_;  // node id = index; node number = id + 1
  std::map<std::string, uint64_t> ids_;
  std::vector<Slot> slots_;  // slot 0 unused
  std::vector<std::unique_ptr<IkxMountFacts>> facts_;
  std::unordered_map<uint32_t, int64_t> hourStarts_;  // DOS date+hour -> its first second
  bool refreshed_ = false;
};

// The name a stored name is shown by; empty when it cannot be shown.
std::string MountedName(std::string_view stored);

}  // namespace dorv
