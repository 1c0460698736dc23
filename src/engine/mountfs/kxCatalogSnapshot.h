// One catalog as the mount reads it: the files of its last committed change
// (ReadableView, store/kxCatalogFiles.h) held open, its media records, and an
// index of the folders of the medias that were visited lately.
//
// Writers never change the three files in place: an add appends past the
// lengths readers honour and every other change renames new files over the
// old ones. So the descriptors a snapshot holds keep showing exactly the
// catalog it opened, whatever happens to the files meanwhile; the stamp tells
// the watcher whether a newer state exists.
//
// Offsets are absolute offsets into the contents file, as in the records and
// the tree file (docs/file-formats.md). A media's entries lie in
// CatStart+1 .. CatEnd; its folders' listings start at the offsets of its
// tree section, in increasing order.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

// What identifies the state of a catalog's files without reading them.
struct TkxCatalogStamp {
  struct File {
    dev_t Dev = 0;
    ino_t Ino = 0;
    int64_t Size = -1;  // -1: missing
    int64_t MTimeNs = 0;
    int64_t Limit = -1;  // the bytes a reader honours (-1: all)
    bool operator==(const File&) const = default;
  };
  File Dat, Cat, Tre, Folders;
  bool operator==(const TkxCatalogStamp&) const = default;
  // True when `later` only has more of the same contents and tree files (an
  // add, or a change of the media table alone): every offset of this state
  // still means the same line.
  bool GrewInto(const TkxCatalogStamp& later) const;
};

// The stamp of the catalog at basePath as a reader would read it now.
TkxCatalogStamp CurrentCatalogStamp(const std::string& basePath);

// One media's folders from its tree section: the root "" first, then every
// block in file order, with the offset of its first entry line.
struct TkxFolderIndex {
  std::vector<std::string> Paths;
  std::vector<int64_t> Offsets;
  // (PathHash of the path, position), sorted: the paths are kept once.
  std::vector<std::pair<uint64_t, int32_t>> Hashes;

  // A hash of path bytes that can be taken on from a prefix:
  // PathHash(b, PathHash(a)) == PathHash(a + b).
  static constexpr uint64_t kHashStart = 14695981039346656037ull;
  static uint64_t PathHash(std::string_view bytes, uint64_t from = kHashStart);
  // Position of the path (of two equal paths the first); -1 when it has no
  // listing.
  int32_t Find(std::string_view path) const;
  // False when no path has that hash: most names of a listing are answered
  // without their path being put together.
  bool MayHold(uint64_t hash) const;
  // The folder whose listing holds an entry line starting at offset: the last
  // whose listing starts at or before it; -1 before the root's.
  int32_t Holding(int64_t offset) const;
};

class TkxCatalogSnapshot {
 public:
  // Opens the catalog at basePath (native, without extension) and checks its
  // sections against its records. Raises EkxError (CatalogDamage) or
  // EInOutError; nothing is written.
  explicit TkxCatalogSnapshot(const std::string& basePath);
  ~TkxCatalogSnapshot();
  TkxCatalogSnapshot(const TkxCatalogSnapshot&) = delete;
  TkxCatalogSnapshot& operator=(const TkxCatalogSnapshot&) = delete;

  const std::string& BasePath() const { return basePath_; }
  const TkxCatalogStamp& Stamp() const { return stamp_; }
  const std::vector<MediaRecord>& Records() const { return records_; }

  // The record whose section starts at offset, or holds it; -1 when none.
  int RecordStartingAt(int64_t offset) const;
  int RecordHolding(int64_t offset) const;

  // The line starting at offset (CR LF dropped), read no further than end;
  // next is the offset after its LF. False when no line starts there.
  bool ReadLine(int64_t offset, int64_t end, std::string& line, int64_t& next) const;
  // Calls f(offset, line, next) for each line from start up to the next
  // block or header line or end, until f returns false. Reads ahead in
  // large pieces: listing a folder costs a few reads, not one per line.
  void ForEachEntryLine(
      int64_t start, int64_t end,
      const std::function<bool(int64_t offset, std::string_view line, int64_t next)>& f) const;

  // The folder index of a media, built on first use; the few last used stay
  // cached. Raises EkxError when the tree section does not read.
  std::shared_ptr<const TkxFolderIndex> Folders(int record) const;
  // The media's folder on its volume ("" for the volume's root).
  std::string MediaFolder(int record) const;

 private:
  std::string basePath_;
  TkxCatalogStamp stamp_;
  std::string catPath_, trePath_;
  TkxFd catFd_, treFd_;
  std::vector<MediaRecord> records_;
  std::vector<TkxMediaFolder> mediaFolders_;
  mutable std::mutex cacheMutex_;
  mutable std::vector<std::pair<int, std::shared_ptr<const TkxFolderIndex>>> cache_;
};

}  // namespace dorv
