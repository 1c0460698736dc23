/*
 * Keeps one reading of a catalog: open descriptors on its Cat and Tre files, the decoded media
 * table, and a stamp of the files they came from. Callers go from an offset to a record, and from
 * a record to the index of its folders, which Folders builds from the tree section and caches;
 * ReadLine and ForEachEntryLine read contents lines by offset. The constructor sets up everything
 * but the cache, which changes later under cacheMutex_. Comparing stamps tells whether the files
 * have changed or only grown.
 */
#include "engine/mountfs/kxCatalogSnapshot.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

// Media indexes kept per catalog: enough for a few medias browsed in turn.
constexpr size_t kCachedIndexes = 4;
// How much of a listing one read takes: a little first (most folders are
// small), then twice as much each time, up to the most.
constexpr size_t kFirstRead = 4096;
constexpr size_t kMostRead = 256 * 1024;

TkxCatalogStamp::File StampOfFile(const std::string& path, int64_t limit) {
  TkxCatalogStamp::File f;
  struct stat st {};
  // A file without a path, or one that stat cannot reach, gets the default File and not an error.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return f;
  f.Dev = st.st_dev;
  f.Ino = st.st_ino;
  f.Size = st.st_size;
  f.MTimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  f.Limit = limit;
  return f;
}

TkxCatalogStamp StampOfView(const TkxCatalogView& view) {
  TkxCatalogStamp s;
  s.Dat = StampOfFile(view.Dat, view.DatLimit);
  s.Cat = StampOfFile(view.Cat, view.CatLimit);
  s.Tre = StampOfFile(view.Tre, view.TreLimit);
  s.Folders = StampOfFile(view.Folders, view.FoldersLimit);
  return s;
}

// A negative limit means none. With a size of 1000, a limit of 800 gives 800, while -1 and 1200
// both give 1000.
int64_t Readable(const TkxCatalogStamp::File& f) {
  return f.Limit >= 0 && f.Limit < f.Size ? f.Limit : f.Size;
}

// Up to size bytes at offset; fewer only at the end of the file.
std::string ReadAt(const TkxFd& fd, int64_t offset, size_t size, const std::string& path) {
  std::string bytes(size, '\0');
  // Cut to the count really read, so callers see the end of the file as a short or empty string.
  bytes.resize(ReadFully(RealFileSystem(), fd.Get(), bytes.data(), size, off_t(offset), path));
  return bytes;
}

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

// Only Cat and Tre are compared, by device, inode and readable length. The modification time is
// left out because appending changes it as well.
bool TkxCatalogStamp::GrewInto(const TkxCatalogStamp& later) const {
  auto same = [](const File& a, const File& b) {
    return a.Dev == b.Dev && a.Ino == b.Ino && b.Size >= 0 && Readable(b) >= Readable(a);
  };
  return same(Cat, later.Cat) && same(Tre, later.Tre);
}

TkxCatalogStamp CurrentCatalogStamp(const std::string& basePath) {
  return StampOfView(ReadableView(TkxCatalogFiles::Of(basePath)));
}

// `from` lets a hash be continued: PathHash("b", PathHash("a")) equals PathHash("ab"), so a path
// can be hashed in pieces without joining them.
uint64_t TkxFolderIndex::PathHash(std::string_view bytes, uint64_t from) {
  // FNV-1a.
  for (const char c : bytes)
    from = (from ^ uint64_t(static_cast<unsigned char>(c))) * 1099511628211ull;
  return from;
}

// Pairs sort by hash and then by index, so index 0 in the key lands on the first pair with this
// hash. False is certain; true may be another path with the same hash.
bool TkxFolderIndex::MayHold(uint64_t hash) const {
  const auto it = std::lower_bound(Hashes.begin(), Hashes.end(), std::make_pair(hash, int32_t(0)));
  return it != Hashes.end() && it->first == hash;
}

int32_t TkxFolderIndex::Find(std::string_view path) const {
  const uint64_t hash = PathHash(path);
  for (auto it = std::lower_bound(Hashes.begin(), Hashes.end(), std::make_pair(hash, int32_t(0)));
       it != Hashes.end() && it->first == hash; ++it) {
    // Different paths can share a hash, so the path itself decides and the search goes on through
    // all pairs with that hash.
    if (Paths[size_t(it->second)] == path) return it->second;
  }
  return -1;
}

// The last folder that starts at or before the offset. With Offsets {100, 250, 250, 400}, 300 and
// 250 both give 2, and 99 gives -1.
int32_t TkxFolderIndex::Holding(int64_t offset) const {
  const auto it = std::upper_bound(Offsets.begin(), Offsets.end(), offset);
  return int32_t(it - Offsets.begin()) - 1;
}

TkxCatalogSnapshot::TkxCatalogSnapshot(const std::string& basePath) : basePath_(basePath) {
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  const TkxCatalogView view = ReadableView(files);
  // The descriptors first: whatever replaces the files after this point, the
  // records read below belong to them or the stamp differs next time.
  catPath_ = view.Cat;
  trePath_ = view.Tre;
  catFd_ = OpenForReading(view.Cat);
  treFd_ = OpenForReading(view.Tre);
  stamp_ = StampOfView(view);
  const TkxFd datFd = OpenForReading(view.Dat);
  struct stat st {};
  const int64_t datSize = ::fstat(datFd.Get(), &st) == 0 ? st.st_size : 0;
  // Bytes past the view's limit are not part of this reading, even when the file already has them.
  const int64_t datBytes = view.DatLimit >= 0 && view.DatLimit < datSize ? view.DatLimit : datSize;
  const std::string table = ReadAt(datFd, 0, size_t(datBytes), view.Dat);
  // A tail shorter than one record is left out.
  for (size_t at = 0; at + size_t(kMediaRecordSize) <= table.size();
       at += size_t(kMediaRecordSize)) {
    records_.push_back(
        DecodeMediaRecord(reinterpret_cast<const unsigned char*>(table.data() + at)));
  }
  CheckCatalogSections(view.Cat, view.Tre, records_);
  mediaFolders_ = ReadMediaFolders(files);
}

TkxCatalogSnapshot::~TkxCatalogSnapshot() = default;

int TkxCatalogSnapshot::RecordStartingAt(int64_t offset) const {
  const int r = RecordHolding(offset);
  return r >= 0 && records_[size_t(r)].CatStart == offset ? r : -1;
}

// CatEnd is the last byte of a section, not the one after it. With sections 0-99 and 100-249,
// offset 249 gives record 1 and 250 gives -1.
int TkxCatalogSnapshot::RecordHolding(int64_t offset) const {
  // Sections follow each other in table order (checked when opened).
  const auto it =
      std::upper_bound(records_.begin(), records_.end(), offset,
                       [](int64_t o, const MediaRecord& r) { return o < int64_t(r.CatStart); });
  if (it == records_.begin()) return -1;
  const int r = int(it - records_.begin()) - 1;
  return offset <= records_[size_t(r)].CatEnd ? r : -1;
}

bool TkxCatalogSnapshot::ReadLine(int64_t offset, int64_t end, std::string& line,
                                  int64_t& next) const {
  line.clear();
  size_t want = 512;
  while (offset + int64_t(line.size()) < end) {
    const int64_t at = offset + int64_t(line.size());
    const std::string piece =
        ReadAt(catFd_, at, size_t(std::min<int64_t>(int64_t(want), end - at)), catPath_);
    if (piece.empty()) break;
    const size_t lf = piece.find('\n');
    if (lf != std::string::npos) {
      line.append(piece, 0, lf);
      // Counted before the CR is taken off: "abc\r\n" at offset 100 gives the line "abc" and next
      // 105. An empty line returns true; false means there was nothing to read.
      next = offset + int64_t(line.size()) + 1;
      line = std::string(WithoutCr(line));
      return true;
    }
    // The LF was not in this piece: keep it and read on after it with twice the size, 512, then
    // 1024 and so on.
    line += piece;
    want *= 2;
  }
  // A last line without its LF ends at end.
  if (line.empty()) return false;
  next = offset + int64_t(line.size());
  line = std::string(WithoutCr(line));
  return true;
}

void TkxCatalogSnapshot::ForEachEntryLine(
    int64_t start, int64_t end,
    const std::function<bool(int64_t, std::string_view, int64_t)>& f) const {
  std::string buffer;
  int64_t bufferAt = start;  // file offset of buffer[0]
  size_t pos = 0;
  int64_t readTo = start;
  size_t want = kFirstRead;
  while (true) {
    size_t lf = buffer.find('\n', pos);
    if (lf == std::string::npos) {
      if (readTo >= end) {
        if (pos >= buffer.size()) return;
        lf = buffer.size();  // a last line without its LF
      } else {
        // Drops the lines already handed out and keeps the unfinished one. bufferAt moves by the
        // same amount, or the offsets given to f would be wrong.
        buffer.erase(0, pos);
        bufferAt += int64_t(pos);
        pos = 0;
        const std::string piece = ReadAt(
            catFd_, readTo, size_t(std::min<int64_t>(int64_t(want), end - readTo)), catPath_);
        want = std::min(want * 2, kMostRead);
        if (piece.empty()) {
          // The file is shorter than `end` says; what is left in the buffer is then treated as the
          // last line.
          readTo = end;
        } else {
          readTo += int64_t(piece.size());
          buffer += piece;
        }
        continue;
      }
    }
    const std::string_view line = WithoutCr(std::string_view(buffer).substr(pos, lf - pos));
    const int64_t offset = bufferAt + int64_t(pos);
    // The min covers a last line without its LF, where lf + 1 would point one byte past the data.
    const int64_t next = bufferAt + int64_t(std::min(lf + 1, buffer.size()));
    // The next block or header line ends the listing, even when `end` lies further on.
    if (IsBlockLine(line) || IsHeaderLine(line)) return;
    // The line is a view into the buffer, valid only during the call; f returns false to stop.
    if (!f(offset, line, next)) return;
    pos = lf + 1;
    if (pos > buffer.size()) return;
  }
}

std::shared_ptr<const TkxFolderIndex> TkxCatalogSnapshot::Folders(int record) const {
  {
    // Locked only for the lookup, and again to insert, so building an index does not hold up other
    // threads. Two threads may build the same one, and each gets a complete index.
    std::lock_guard<std::mutex> lock(cacheMutex_);
    for (size_t i = 0; i < cache_.size(); ++i) {
      if (cache_[i].first == record) {
        // Copied before the erase, which would leave a reference dangling. Moving it to the front
        // keeps the cache in order of last use.
        auto found = cache_[i];
        cache_.erase(cache_.begin() + std::ptrdiff_t(i));
        cache_.insert(cache_.begin(), found);
        return found.second;
      }
    }
  }
  const MediaRecord& r = records_.at(size_t(record));
  auto index = std::make_shared<TkxFolderIndex>();
  // TreEnd is the last byte of the section, hence the + 1.
  const std::string section =
      ReadAt(treFd_, r.TreStart, size_t(int64_t(r.TreEnd) - r.TreStart + 1), trePath_);
  // Without any LF the loop does not run, and the missing root folder raises below.
  size_t pos = section.find('\n');  // after the header line
  while (pos != std::string::npos && pos + 1 < section.size()) {
    const size_t lf = section.find('\n', pos + 1);
    const std::string_view line = WithoutCr(std::string_view(section).substr(
        pos + 1, (lf == std::string::npos ? section.size() : lf) - pos - 1));
    pos = lf;
    TkxTreeLine tree;
    if (line.empty() || !ReadTreeLine(line, tree)) continue;
    // A folder placed outside its media would list another media's lines.
    if (tree.Offset <= r.CatStart || tree.Offset > int64_t(r.CatEnd) + 1) {
      throw CatalogDamage(basePath_ + ".tre", "the tree file places folder \"" + tree.Path +
                                                  "\" outside media \"" + r.Name + "\"");
    }
    // Holding searches Offsets by halves and needs them in rising order; equal offsets are
    // allowed.
    if (!index->Offsets.empty() && tree.Offset < index->Offsets.back()) {
      throw CatalogDamage(basePath_ + ".tre",
                          "the folders of media \"" + r.Name + "\" are out of order");
    }
    // Paths.size() is the index the path gets on the next line, and the hash has to be taken
    // before tree.Path is moved away.
    index->Hashes.emplace_back(TkxFolderIndex::PathHash(tree.Path), int32_t(index->Paths.size()));
    index->Paths.push_back(std::move(tree.Path));
    index->Offsets.push_back(tree.Offset);
  }
  std::sort(index->Hashes.begin(), index->Hashes.end());
  // Folder 0 must be the root, with an empty path. This raises before the insert below, so a
  // damaged index is not cached.
  if (index->Paths.empty() || !index->Paths[0].empty()) {
    throw CatalogDamage(basePath_ + ".tre", "media \"" + r.Name + "\" has no root folder");
  }
  std::lock_guard<std::mutex> lock(cacheMutex_);
  cache_.insert(cache_.begin(), {record, index});
  // The entry at the back is the one unused for longest. A caller that still holds its shared_ptr
  // can go on using it.
  if (cache_.size() > kCachedIndexes) cache_.pop_back();
  return index;
}

// at() raises std::out_of_range for a record number outside the table.
std::string TkxCatalogSnapshot::MediaFolder(int record) const {
  return MediaFolderIn(mediaFolders_, records_.at(size_t(record)));
}

}  // namespace dorv
