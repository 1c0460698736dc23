#include "kxEngine/kxMediaRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "kxEngine/MoxLongText.h"
#include "kxEngine/kxCatalogBase.h"
#include "kxEngine/kxCatalogLines.h"
#include "kxEngine/kxErrors.h"
#include "kxEngine/kxFields.h"
#include "kxEngine/kxMediaBase.h"
#include "kxEngine/kxMediaRecord.h"
#include "kxEngine/kxScanner.h"

namespace dorv {

// ---- Replacing the three files together -----------------------------------
//
// A rewrite writes three new files beside the catalog:
//   <cat>.new   the new contents file
//   <tre>.new   the new tree file
//   <dat>.part  the new media table
// each written, flushed and synced completely. Then:
//   1. <dat>.part is renamed to <dat>.new and the folder synced. This rename
//      is the commit point: <dat>.new exists only once all three new files
//      are complete on disk.
//   2. <cat>.new, <tre>.new and <dat>.new are renamed over the catalog's
//      files, in that order (the table last, since its ".new" marks the
//      commit), and the folder synced.
// A crash before step 1 leaves the old catalog untouched (plus stray ".new"
// and ".part" files, removed by the next rewrite). A crash during step 2
// leaves <dat>.new behind; RecoverCatalogFiles, run whenever the catalog is
// set (TkxCatalogBase::SetBaseName) and before every rewrite, completes the
// renames that are still due, so the catalog becomes the new one. No reader
// therefore ever works on a mix of old and new files.

namespace {

constexpr size_t kIoBlock = 1 << 20;

struct StagedNames {
  std::string cat, tre, datPart, datNew;
  explicit StagedNames(const TkxCatalogFiles& f)
      : cat(f.Cat + ".new"),
        tre(f.Tre + ".new"),
        datPart(f.Dat + ".part"),
        datNew(f.Dat + ".new") {}
};

void RenameOver(IkxFileSystem& fs, const std::string& from, const std::string& to) {
  if (fs.Rename(from, to) != 0) RaiseLastOSError(to);
}

// A new file written through a 1 MiB buffer; removed unless Keep() was called.
class StagedFile {
 public:
  StagedFile(const std::string& path, IkxFileSystem& fs) : fs_(fs), path_(path) {
    fd_ = fs_.Open(path_, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) RaiseLastOSError(path_);
    buffer_.reserve(kIoBlock);
  }
  ~StagedFile() {
    if (fd_ >= 0) fs_.Close(fd_);
    if (!kept_) fs_.Unlink(path_);
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void Write(std::string_view data) {
    size_ += int64_t(data.size());
    if (buffer_.size() + data.size() > kIoBlock) Flush();
    if (data.size() >= kIoBlock) {
      WriteAll(fs_, fd_, data.data(), data.size(), path_);
    } else {
      buffer_.append(data);
    }
  }
  void WriteLine(std::string_view line) {
    if (buffer_.size() + line.size() + 2 > kIoBlock) Flush();
    if (line.size() + 2 >= kIoBlock) {
      Write(line);
      Write("\r\n");
      return;
    }
    buffer_.append(line);
    buffer_.append("\r\n", 2);
    size_ += int64_t(line.size()) + 2;
  }
  // Flushes, syncs and closes.
  void Finish() {
    Flush();
    if (fs_.Fsync(fd_) != 0) RaiseLastOSError(path_);
    int fd = fd_;
    fd_ = -1;
    if (fs_.Close(fd) != 0) RaiseLastOSError(path_);
  }
  void Keep() { kept_ = true; }
  int64_t Size() const { return size_; }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    WriteAll(fs_, fd_, buffer_.data(), buffer_.size(), path_);
    buffer_.clear();
  }

  IkxFileSystem& fs_;
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
  std::string buffer_;
  int64_t size_ = 0;
};

// The lines of a file in sequence, read through a 1 MiB buffer, with how each
// one ended. A line longer than the buffer grows it.
class LineScanner {
 public:
  enum End { kCrLf, kLfOnly, kNone };

  explicit LineScanner(const std::string& path) : path_(path), buffer_(kIoBlock) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseLastOSError(path);
  }
  ~LineScanner() { ::close(fd_); }
  LineScanner(const LineScanner&) = delete;
  LineScanner& operator=(const LineScanner&) = delete;

  // False at the end of the file.
  bool Next(std::string_view& line, End& end) {
    for (;;) {
      const char* b = buffer_.data() + begin_;
      const char* nl = static_cast<const char*>(std::memchr(b, '\n', end_ - begin_));
      if (nl) {
        size_t n = size_t(nl - b);
        begin_ += n + 1;
        if (n > 0 && b[n - 1] == '\r') {
          line = std::string_view(b, n - 1);
          end = kCrLf;
        } else {
          line = std::string_view(b, n);
          end = kLfOnly;
        }
        return true;
      }
      if (eof_) {
        if (begin_ == end_) return false;
        line = std::string_view(b, end_ - begin_);
        begin_ = end_;
        end = kNone;
        return true;
      }
      Refill();
    }
  }

 private:
  void Refill() {
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    for (;;) {
      ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseLastOSError(path_);
      if (n == 0) eof_ = true;
      end_ += size_t(n);
      return;
    }
  }

  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
};

[[noreturn]] void Damaged(const std::string& file, const std::string& what) {
  throw EkxError("The catalog is damaged and was left unchanged: " + what + "\r\n" + file);
}

// Checks every record's tree range and every line of the tree file.
void CheckTreeFile(const TkxCatalogFiles& files, const std::vector<MediaRecord>& records,
                   int64_t catSize) {
  const std::string tree = ReadWholeFile(files.Tre);
  const int64_t size = int64_t(tree.size());
  for (const auto& r : records) {
    if (r.TreStart < 0 || r.TreEnd < r.TreStart || r.TreEnd >= size ||
        tree[size_t(r.TreStart)] != kMediaHeaderMark || tree[size_t(r.TreEnd)] != '\n') {
      Damaged(files.Tre, "the tree range of media \"" + r.Name + "\" does not fit the tree file");
    }
  }
  if (!tree.empty() && tree.back() != '\n') Damaged(files.Tre, "the tree file ends mid-line");
  size_t pos = 0;
  while (pos < tree.size()) {
    size_t nl = tree.find('\n', pos);
    std::string_view line(tree.data() + pos, nl - pos);
    size_t lineStart = pos;
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (LineKindOf(line) == TkxLineKind::Header) continue;
    TkxTreeLine treeLine;
    if (!ReadTreeLine(line, treeLine)) {
      Damaged(files.Tre, "tree line without ';' at offset " + std::to_string(lineStart));
    }
    if (treeLine.Offset > catSize) {
      Damaged(files.Tre, "tree offset past the end of the contents file at offset " +
                             std::to_string(lineStart));
    }
  }
}

struct NewRange {
  int32_t catStart = 0, catEnd = 0, treStart = 0, treEnd = 0;
};

int32_t Checked32(int64_t value, const std::string& file) {
  if (value > INT32_MAX) throw EkxError("The catalog would grow beyond 2 GiB: " + file);
  return int32_t(value);
}

}  // namespace

TkxCatalogFiles TkxCatalogFiles::Of(const std::string& basePath) {
  TkxCatalogFiles f;
  f.Cat = ExistingFileIgnoringCase(basePath + ".Cat");
  f.Tre = ExistingFileIgnoringCase(basePath + ".tre");
  f.Dat = ExistingFileIgnoringCase(basePath + ".dat");
  return f;
}

bool RecoverCatalogFiles(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  // An add of a media interrupted by a crash is taken back first (see
  // kxScanner.cpp); a rewrite never starts while one is pending.
  RollBackInterruptedAdd(files, fs);
  StagedNames staged(files);
  if (!PathExists(staged.datNew)) return false;
  // Past the commit point: finish the renames that are still due.
  if (PathExists(staged.cat)) RenameOver(fs, staged.cat, files.Cat);
  if (PathExists(staged.tre)) RenameOver(fs, staged.tre, files.Tre);
  RenameOver(fs, staged.datNew, files.Dat);
  SyncFolderOf(files.Dat);
  return true;
}

int32_t CountEmptyLines(const std::string& catFile) {
  LineScanner scanner(catFile);
  std::string_view line;
  LineScanner::End end;
  int32_t count = 0;
  while (scanner.Next(line, end)) {
    if (line.empty()) ++count;
  }
  return count;
}

TkxRewriteResult RewriteCatalog(const TkxCatalogFiles& files, TkxMediaBase& mediaBase,
                                const TkxRewriteOptions& options, IkxFileSystem& fs) {
  RecoverCatalogFiles(files, fs);
  StagedNames staged(files);
  // Leftovers of a rewrite that never reached its commit point.
  for (const auto* stray : {&staged.cat, &staged.tre, &staged.datPart}) {
    if (PathExists(*stray)) fs.Unlink(*stray);
  }

  std::vector<MediaRecord> records;
  for (int32_t i = 0, n = mediaBase.RecordCount(); i < n; ++i) {
    records.push_back(mediaBase.ReadRecord(i));
  }
  const int64_t catSize = FileSize64(files.Cat);
  if (catSize > INT32_MAX) Damaged(files.Cat, "the contents file is larger than 2 GiB");
  CheckTreeFile(files, records, catSize);

  TkxRewriteResult result;
  StagedFile cat(staged.cat, fs);
  StagedFile tre(staged.tre, fs);
  std::vector<NewRange> ranges;            // per kept section, in order
  std::vector<bool> kept(records.size());  // per record
  int32_t renamedRecord = -1;

  // One pass over the contents file; every line goes through the steps
  // DropDeletedMedias (keep), ReplaceEmptyLines, RebaseCatOffsets (ranges),
  // RebuildTreeFile and RebaseTreeOffsets (tree lines and ranges).
  int32_t section = -1;
  bool keep = false;
  int32_t linesInSection = 0;
  int64_t oldPos = 0;
  NewRange range;

  auto closeSection = [&](int64_t oldEnd) {
    if (section < 0) return;
    const MediaRecord& r = records[size_t(section)];
    if (linesInSection < 3) {
      Damaged(files.Cat, "the section of media \"" + r.Name + "\" lacks its label or serial line");
    }
    if (r.CatEnd != oldEnd) {
      Damaged(files.Cat, "the media table's end offset of \"" + r.Name +
                             "\" does not match the contents file");
    }
    if (!keep) return;
    range.catEnd = Checked32(cat.Size() - 1, files.Cat);
    range.treEnd = Checked32(tre.Size() - 1, files.Tre);
    ranges.push_back(range);
  };

  LineScanner scanner(files.Cat);
  std::string_view line;
  LineScanner::End end;
  while (scanner.Next(line, end)) {
    const int64_t lineStart = oldPos;
    oldPos += int64_t(line.size()) + (end == LineScanner::kCrLf ? 2 : 1);
    if (end == LineScanner::kNone) {
      Damaged(files.Cat, "the contents file ends in the middle of a line at offset " +
                             std::to_string(lineStart));
    }
    if (end == LineScanner::kLfOnly) {
      Damaged(files.Cat, "a line without CR LF at offset " + std::to_string(lineStart));
    }
    const TkxLineKind kind = LineKindOf(line);
    if (IsHeaderLine(line)) {
      closeSection(lineStart - 1);
      ++section;
      if (size_t(section) >= records.size()) {
        Damaged(files.Cat, "a media section at offset " + std::to_string(lineStart) +
                               " has no record in the media table");
      }
      const MediaRecord& r = records[size_t(section)];
      std::string name = HeaderName(line);
      if (name.empty()) {
        Damaged(files.Cat, "media header without a name at offset " + std::to_string(lineStart));
      }
      const bool renamed = options.RenameAt == lineStart;
      if (r.CatStart != lineStart ||
          !(SameMediaName(r.Name, name) || (renamed && SameMediaName(r.Name, options.NewName)))) {
        Damaged(files.Cat,
                "the media table does not match the contents file at media \"" + name + "\"");
      }
      // A media counts as deleted when either mark is set, so a deletion
      // interrupted between its two marks still completes consistently.
      keep = kind == TkxLineKind::Header && !r.Deleted;
      kept[size_t(section)] = keep;
      if (renamed) renamedRecord = section;
      linesInSection = 1;
      if (keep) {
        ++result.MediasKept;
        std::string header = renamed ? MediaHeaderLine(options.NewName) : std::string(line);
        range.catStart = Checked32(cat.Size(), files.Cat);
        range.treStart = Checked32(tre.Size(), files.Tre);
        cat.WriteLine(header);
        tre.WriteLine(header);
      } else {
        ++result.MediasDropped;
      }
      continue;
    }
    if (section < 0) Damaged(files.Cat, "the contents file does not start with a media header");
    ++linesInSection;
    if (!keep) continue;
    if (line.empty()) {
      line = kEmptyText;
      ++result.EmptyLinesReplaced;
    }
    cat.WriteLine(line);
    if (linesInSection == 3) {
      // After the serial line: where the root's entries begin.
      tre.WriteLine(TreeLine("", cat.Size()));
    } else if (linesInSection > 3 && kind == TkxLineKind::Block) {
      tre.WriteLine(TreeLine(BlockPath(line), cat.Size()));
    }
  }
  closeSection(oldPos - 1);
  if (size_t(section + 1) != records.size()) {
    Damaged(files.Dat, "the media table holds records without a section in the contents file");
  }
  if (oldPos != catSize) Damaged(files.Cat, "the contents file changed while it was read");

  // The new media table: the kept records in order, with their new ranges.
  StagedFile dat(staged.datPart, fs);
  size_t k = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!kept[i]) continue;
    MediaRecord r = records[i];
    if (int32_t(i) == renamedRecord) r.Name = options.NewName;
    r.CatStart = ranges[k].catStart;
    r.CatEnd = ranges[k].catEnd;
    r.TreStart = ranges[k].treStart;
    r.TreEnd = ranges[k].treEnd;
    r.Deleted = false;
    ++k;
    MediaRecordBytes bytes = EncodeMediaRecord(r);
    dat.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  cat.Finish();
  tre.Finish();
  dat.Finish();
  // The commit point (see the top of this file).
  RenameOver(fs, staged.datPart, staged.datNew);
  cat.Keep();
  tre.Keep();
  dat.Keep();
  SyncFolderOf(files.Dat);
  RenameOver(fs, staged.cat, files.Cat);
  RenameOver(fs, staged.tre, files.Tre);
  RenameOver(fs, staged.datNew, files.Dat);
  SyncFolderOf(files.Dat);
  return result;
}

void DeleteMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase, const std::string& basePath,
                 int32_t recordNumber) {
  mediaBase.SetBaseName(basePath);
  catalogBase.SetBaseName(basePath);
  catalogBase.VerifyFiles();
  MediaRecord record = mediaBase.ReadRecord(recordNumber);
  const std::string catFile = catalogBase.CatFileName();
  int oldHeaderByte = -1;
  {
    TMoxLongText reader;
    if (reader.Open(catFile) && record.CatStart >= 0 &&
        int64_t(record.CatStart) < reader.FileSize()) {
      oldHeaderByte = reader.ByteAt(record.CatStart);
    }
  }
  if (oldHeaderByte < 0 || !IsHeaderByte(static_cast<unsigned char>(oldHeaderByte))) {
    Damaged(catFile, "no media header at the start of media \"" + record.Name + "\"");
  }
  const bool wasDeleted = record.Deleted;
  mediaBase.MarkDeleted(recordNumber);
  bool headerMarked = false;
  try {
    catalogBase.MarkMediaDeleted(record.CatStart);
    headerMarked = true;
    catalogBase.CompactCatalog(mediaBase);
  } catch (...) {
    // Before the commit point the old files are still in place: take the
    // marks back so the catalog is exactly as it was. Past it, recovery
    // completes the deletion instead.
    if (!PathExists(StagedNames(TkxCatalogFiles::Of(basePath)).datNew)) {
      try {
        mediaBase.SetBaseName(basePath);
        if (!wasDeleted) {
          MediaRecord r = mediaBase.ReadRecord(recordNumber);
          r.Deleted = false;
          mediaBase.WriteRecord(recordNumber, r);
        }
        if (headerMarked) {
          TMoxLongText writer;
          if (writer.Open(catFile)) writer.WriteByteAt(record.CatStart, uint8_t(oldHeaderByte));
        }
      } catch (...) {
        // The marks stay; the next compaction completes the deletion.
      }
    }
    throw;
  }
  mediaBase.SetBaseName(basePath);
  catalogBase.SetBaseName(basePath);
}

}  // namespace dorv
