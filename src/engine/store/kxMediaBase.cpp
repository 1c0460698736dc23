/*
 * Keeps the media table of one catalog, a .dat file of fixed-size records addressed by index from
 * 0. SetBaseName chooses the table; reads then go through OpenTable, which may open another file
 * than datFileName_ and limit how many of its bytes count. WriteRecord, MarkDeleted and Compact
 * rewrite the whole table through ReplaceTable, while AppendRecord extends it in place, all under
 * a TkxCatalogLock. ReadRecord and the writers share a cache of one record, valid only while
 * cachedIndex_ is not -1.
 */
#include "engine/store/kxMediaBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <vector>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

void TkxMediaBase::SetBaseName(const std::string& basePath) {
  baseName_ = basePath;
  datFileName_ = basePath.empty() ? std::string() : ExistingFileIgnoringCase(basePath + ".dat");
  // The cached record belongs to the previous table, so it must not answer for the new one.
  cachedIndex_ = -1;
}

void TkxMediaBase::VerifyDatFile() const {
  if (datFileName_.empty()) {
    throw EkxError(std::string("DatFileName missing: ") + ClassName() + ".VerifyDatFile");
  }
  if (!FileExists(datFileName_)) {
    throw EkxError("Dat file not found: " + datFileName_);
  }
  CheckPlainFile(datFileName_);
}

// Sets limit, when asked for, to the view's byte limit, which callers must pass on to CountOf or
// ReadAt. There are at most two attempts, the second only after ENOENT on a path other than
// datFileName_.
TkxFd TkxMediaBase::OpenTable(int64_t* limit) const {
  VerifyDatFile();
  // Opened for reading only, so that a catalog on a read-only disk lists.
  for (int attempt = 0;; ++attempt) {
    const TkxCatalogView view = ReadableView(TkxCatalogFiles::Of(baseName_));
    TkxFd fd = OpenFile(view.Dat, O_RDONLY, fs_);
    if (fd.IsOpen()) {
      CheckPlainFile(fd.Get(), view.Dat);
      if (limit != nullptr) *limit = view.DatLimit;
      return fd;
    }
    // A staged table renamed into place meanwhile: look again.
    if (errno != ENOENT || view.Dat == datFileName_ || attempt > 0) RaiseLastOSError(view.Dat);
  }
}

TkxFd TkxMediaBase::OpenTableForWriting() const {
  // Without O_CREAT, a missing table is an error and is not created empty.
  TkxFd fd = OpenFile(datFileName_, O_RDWR, fs_);
  if (!fd.IsOpen()) RaiseLastOSError(datFileName_);
  return fd;
}

int32_t TkxMediaBase::CountOf(int fd, int64_t limit) const {
  struct stat st {};
  if (::fstat(fd, &st) != 0) RaiseLastOSError(datFileName_);
  int64_t size = int64_t(st.st_size);
  // A negative limit means the whole file counts. The division below drops a partial last record:
  // with 451-byte records, 1000 bytes hold 2.
  if (limit >= 0 && limit < size) size = limit;
  return static_cast<int32_t>(size / kMediaRecordSize);
}

void TkxMediaBase::ReadAt(int fd, int32_t index, MediaRecord& record, int64_t limit) const {
  // The count respects the limit, so a record past it is refused even when its bytes are in the
  // file.
  if (index < 0 || index >= CountOf(fd, limit)) {
    throw EInOutError(
        EIO, datFileName_,
        "Read beyond end of file: record " + std::to_string(index) + " of " + datFileName_);
  }
  unsigned char bytes[kMediaRecordSize];
  ReadExactly(fs_, fd, bytes, sizeof bytes, off_t(index) * kMediaRecordSize, datFileName_);
  record = DecodeMediaRecord(bytes);
}

void TkxMediaBase::WriteAt(int fd, int32_t index, const MediaRecord& record) {
  if (index < 0) throw EInOutError(EINVAL, datFileName_);
  MediaRecordBytes bytes = EncodeMediaRecord(record);
  off_t offset = off_t(index) * kMediaRecordSize;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = fs_.PWrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // RaiseLastOSError reads errno, which a write of 0 bytes does not set.
      if (n == 0) errno = ENOSPC;
      RaiseLastOSError(datFileName_);
    }
    done += size_t(n);
  }
}

// Calls fn with each index and decoded record until fn returns false. The table is read in full
// before the first call.
template <typename Fn>
void TkxMediaBase::ForEachRecord(Fn&& fn) const {
  int64_t limit = -1;
  const TkxFd fd = OpenTable(&limit);
  int32_t count = CountOf(fd.Get(), limit);
  // The table is small (451 bytes a media): read it whole.
  std::vector<unsigned char> data(size_t(count) * kMediaRecordSize);
  ReadExactly(fs_, fd.Get(), data.data(), data.size(), 0, datFileName_);
  for (int32_t i = 0; i < count; ++i) {
    if (!fn(i, DecodeMediaRecord(data.data() + size_t(i) * kMediaRecordSize))) break;
  }
}

int32_t TkxMediaBase::RecordCount() const {
  int64_t limit = -1;
  const TkxFd fd = OpenTable(&limit);
  return CountOf(fd.Get(), limit);
}

void TkxMediaBase::ReadRecord(int32_t index, MediaRecord& record) {
  // A cached record is returned only while the table file still exists. The test for index >= 0
  // keeps -1 from matching an empty cache.
  if (index == cachedIndex_ && index >= 0) {
    VerifyDatFile();
    record = cache_;
    return;
  }
  int64_t limit = -1;
  const TkxFd fd = OpenTable(&limit);
  ReadAt(fd.Get(), index, record, limit);
  cache_ = record;
  cachedIndex_ = index;
}

void TkxMediaBase::ReplaceTable(const std::string& bytes) {
  // Dropped before the write, so a failure cannot leave a cached record that disagrees with the
  // table.
  cachedIndex_ = -1;
  WriteFileAtomically(datFileName_, bytes, fs_);
}

void TkxMediaBase::WriteRecord(int32_t index, const MediaRecord& record) {
  VerifyDatFile();
  // Taken before the table is read and held to the end, so another writer using the lock cannot
  // have its change overwritten by this older copy.
  TkxCatalogLock lock(TkxCatalogFiles::Of(baseName_), fs_);
  std::string table = ReadWholeFile(datFileName_, fs_);
  if (index < 0) throw EInOutError(EINVAL, datFileName_);
  // An index equal to the count is allowed and adds a record: a table of 902 bytes takes index 2
  // but refuses 3.
  if (index > int32_t(table.size() / kMediaRecordSize)) {
    throw EInOutError(EIO, datFileName_, "Seek beyond end of file: " + datFileName_);
  }
  const MediaRecordBytes bytes = EncodeMediaRecord(record);
  const size_t at = size_t(index) * kMediaRecordSize;
  // Fewer bytes than a record may remain at the end. In a table of 1000 bytes, index 2 starts at
  // 902, so the last 98 bytes give way to a full record and the table grows to 1353.
  table.replace(at, std::min<size_t>(kMediaRecordSize, table.size() - at),
                reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ReplaceTable(table);
  // Keep what the table now holds (texts cut to their fields).
  cache_ = DecodeMediaRecord(bytes.data());
  cachedIndex_ = index;
}

int32_t TkxMediaBase::AppendRecord(const MediaRecord& record) {
  VerifyDatFile();
  TkxCatalogLock lock(TkxCatalogFiles::Of(baseName_), fs_);
  const TkxFd table = OpenTableForWriting();
  const int fd = table.Get();
  // A partial record at the end is not counted, so the new one is written over it.
  int32_t index = CountOf(fd);
  cachedIndex_ = -1;
  WriteAt(fd, index, record);
  // Drop trailing bytes of a damaged table that the new record did not cover,
  // so they never look like the start of a further record.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > off_t(index + 1) * kMediaRecordSize) {
    fs_.Truncate(fd, off_t(index + 1) * kMediaRecordSize);
  }
  // The append changes the table in place without TkxAtomicFile, so it needs its own sync before
  // the index is handed out.
  if (fs_.Fsync(fd) != 0) RaiseLastOSError(datFileName_);
  cache_ = DecodeMediaRecord(EncodeMediaRecord(record).data());
  cachedIndex_ = index;
  return index;
}

std::vector<MediaRecord> TkxMediaBase::ReadAllRecords() const {
  std::vector<MediaRecord> records;
  // Deleted records are included, so a position in the result equals the index in the table.
  ForEachRecord([&](int32_t, const MediaRecord& r) {
    records.push_back(r);
    return true;
  });
  return records;
}

// Returns the first match, deleted records included, or -1 when there is none.
int32_t TkxMediaBase::IndexOfName(const std::string& name) const {
  int32_t found = -1;
  ForEachRecord([&](int32_t i, const MediaRecord& r) {
    if (SameTextAscii(r.Name, name)) {
      found = i;
      return false;
    }
    return true;
  });
  return found;
}

int64_t TkxMediaBase::NextMediaNumber() const {
  int64_t best = 0;
  std::vector<int64_t> taken;
  ForEachRecord([&](int32_t, const MediaRecord& r) {
    const char* b = r.Name.data();
    const char* e = b + r.Name.size();
    if (b != e && *b == '+') ++b;  // from_chars takes '-' but not '+'
    int64_t value = 0;
    auto [p, ec] = std::from_chars(b, e, value);
    // Only a name that is a number throughout counts: "12" and "+12" do, "12a" and values too
    // large for 64 bits do not. Names 3 and 7 give 8, and a table without numbers gives 1.
    if (ec == std::errc() && p == e && b != e) {
      best = std::max(best, value);
      if (value > 0) taken.push_back(value);
    }
    return true;
  });
  if (best < INT64_MAX) return best + 1;
  // No number above the largest: the smallest free one, never a taken one.
  std::sort(taken.begin(), taken.end());
  int64_t next = 1;
  for (int64_t v : taken) {
    // Walks the sorted numbers to the first gap, passing over duplicates: 1, 2, 2, 5 gives 3.
    if (v > next) break;
    if (v == next) ++next;
  }
  return next;
}

void TkxMediaBase::MarkDeleted(int32_t index) {
  VerifyDatFile();
  // WriteRecord takes the same lock again while this one is held, so the lock must allow nesting.
  TkxCatalogLock lock(TkxCatalogFiles::Of(baseName_), fs_);
  // Forces ReadRecord to go to the file, since another process may have changed the record after
  // it was cached.
  cachedIndex_ = -1;
  MediaRecord r;
  ReadRecord(index, r);
  r.Deleted = true;
  WriteRecord(index, r);
  cachedIndex_ = -1;
}

// Removes deleted records for good. Later ones move down, so indexes held by callers become stale:
// with record 1 of three deleted, record 2 becomes 1.
void TkxMediaBase::Compact() {
  VerifyDatFile();
  TkxCatalogLock lock(TkxCatalogFiles::Of(baseName_), fs_);
  std::string kept;
  ForEachRecord([&](int32_t, const MediaRecord& r) {
    if (!r.Deleted) {
      MediaRecordBytes b = EncodeMediaRecord(r);
      kept.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return true;
  });
  ReplaceTable(kept);
}

void TkxMediaBase::SetRange(const std::string& name, int32_t start, int32_t end, bool contents) {
  int32_t index = IndexOfName(name);
  if (index < 0) throw EInOutError(EIO, datFileName_, "Media not found: " + name);
  MediaRecord r;
  // The whole record is written back, so it is read fresh from the file to keep its other fields,
  // including the range not being set.
  cachedIndex_ = -1;
  ReadRecord(index, r);
  (contents ? r.CatStart : r.TreStart) = start;
  (contents ? r.CatEnd : r.TreEnd) = end;
  WriteRecord(index, r);
}

void TkxMediaBase::SetCatRange(const std::string& name, int32_t start, int32_t end) {
  SetRange(name, start, end, true);
}

void TkxMediaBase::SetTreRange(const std::string& name, int32_t start, int32_t end) {
  SetRange(name, start, end, false);
}

}  // namespace dorv
