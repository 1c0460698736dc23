#include "engine/store/kxCatalogRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

constexpr size_t kIoBlock = 1 << 20;
// The lines of a file in sequence, read through a 1 MiB buffer, with how each
// one ended. A line longer than the buffer grows it.
class LineScanner {
 public:
  LineScanner(const std::string& path, IkxFileSystem& fs)
      : path_(path), fs_(fs), fd_(OpenForReading(path, fs)), buffer_(kIoBlock) {}

  // False at the end of the file.
  bool Next(std::string_view& line, TkxLineEnd& end) {
    for (;;) {
      if (begin_ == end_ && eof_) return false;
      const char* next;
      line = LineAt(buffer_.data() + begin_, buffer_.data() + end_, next, end);
      // A line is whole once its LF is in, or at the end of the file.
      if (end != TkxLineEnd::None || eof_) {
        begin_ = size_t(next - buffer_.data());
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
    const size_t n =
        ReadFully(fs_, fd_.Get(), buffer_.data() + end_, buffer_.size() - end_, -1, path_);
    if (n == 0) eof_ = true;
    end_ += n;
  }

  std::string path_;
  IkxFileSystem& fs_;
  TkxFd fd_;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
};

[[noreturn]] void Damaged(const std::string& file, const std::string& what) {
  throw CatalogDamage(file, what);
}

// Checks every record's tree range and every line of the tree file.
void CheckTreeFile(const TkxCatalogFiles& files, const std::vector<MediaRecord>& records,
                   int64_t catSize, IkxFileSystem& fs) {
  const std::string tree = ReadWholeFile(files.Tre, fs);
  const int64_t size = int64_t(tree.size());
  for (const auto& r : records) {
    if (r.TreStart < 0 || r.TreEnd < r.TreStart || r.TreEnd >= size ||
        tree[size_t(r.TreStart)] != kMediaHeaderMark || tree[size_t(r.TreEnd)] != '\n') {
      Damaged(files.Tre, "the tree range of media \"" + r.Name + "\" does not fit the tree file");
    }
  }
  if (!tree.empty() && tree.back() != '\n') Damaged(files.Tre, "the tree file ends mid-line");
  TkxLineSplitter lines(tree);
  std::string_view line;
  while (lines.Next(line)) {
    if (LineKindOf(line) == TkxLineKind::Header) continue;
    const size_t lineStart = lines.LineStart();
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

bool RecoverCatalogFiles(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  TkxCatalogLock lock(files, fs);  // taking it runs the recovery
  return lock.Recovered();
}

int32_t CountEmptyLines(const std::string& catFile) {
  LineScanner scanner(catFile, RealFileSystem());
  std::string_view line;
  TkxLineEnd end;
  int32_t count = 0;
  while (scanner.Next(line, end)) {
    if (line.empty()) ++count;
  }
  return count;
}

TkxRewriteResult RewriteCatalog(const TkxCatalogFiles& files, TkxMediaBase& mediaBase,
                                const TkxRewriteOptions& options, IkxFileSystem& fs) {
  // Taking the lock completes or takes back what a crashed writer left and
  // removes its leftovers.
  TkxCatalogLock lock(files, fs);
  RemoveStaleStagedFiles(files, fs);

  std::vector<MediaRecord> records;
  for (int32_t i = 0, n = mediaBase.RecordCount(); i < n; ++i) {
    records.push_back(mediaBase.ReadRecord(i));
  }
  const int64_t catSize = FileSize64(files.Cat);
  if (catSize > INT32_MAX) Damaged(files.Cat, "the contents file is larger than 2 GiB");
  CheckTreeFile(files, records, catSize, fs);
  // The new files are at most as large as the old ones (a rename adds a few
  // bytes per file): refuse up front rather than fill the disk.
  CheckRoomFor(files, catSize + FileSize64(files.Tre) + FileSize64(files.Dat) + 3 * 64);

  TkxRewriteResult result;
  TkxStagedFile cat(files.StagedCat(), fs);
  TkxStagedFile tre(files.StagedTre(), fs);
  std::vector<NewRange> ranges;            // per kept section, in order
  std::vector<bool> kept(records.size());  // per record
  int32_t renamedRecord = -1;

  // One pass over the contents file; every line goes through the steps
  // DropDeletedMedias (keep), ReplaceEmptyLines, RebaseCatOffsets (ranges),
  // RebuildTreeFile and RebaseTreeOffsets (tree lines and ranges).
  int32_t section = -1;
  bool keep = false;
  TkxSectionLines sections(THeaders::AnyLine);
  int64_t oldPos = 0;
  NewRange range;

  auto closeSection = [&](int64_t oldEnd) {
    if (section < 0) return;
    const MediaRecord& r = records[size_t(section)];
    if (sections.LinesInSection() < 3) {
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

  LineScanner scanner(files.Cat, fs);
  std::string_view line;
  TkxLineEnd end;
  while (scanner.Next(line, end)) {
    const int64_t lineStart = oldPos;
    oldPos += int64_t(line.size()) + (end == TkxLineEnd::CrLf ? 2 : 1);
    if (end == TkxLineEnd::None) {
      Damaged(files.Cat, "the contents file ends in the middle of a line at offset " +
                             std::to_string(lineStart));
    }
    if (end == TkxLineEnd::Lf) {
      Damaged(files.Cat, "a line without CR LF at offset " + std::to_string(lineStart));
    }
    if (IsHeaderLine(line)) closeSection(lineStart - 1);
    const TkxSectionLine kind = sections.Classify(line);
    if (kind == TkxSectionLine::Header || kind == TkxSectionLine::DeletedHeader) {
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
      // The two marks of a media marked deleted agree; one without the other
      // is damage, never a reason to drop a media.
      if (r.Deleted != (kind == TkxSectionLine::DeletedHeader)) {
        Damaged(files.Cat, DeletedMarksDisagree(r));
      }
      keep = !r.Deleted && section != options.DropRecord;
      kept[size_t(section)] = keep;
      if (renamed) renamedRecord = section;
      if (keep) {
        ++result.MediasKept;
        std::string header = std::string(line);
        if (renamed) {
          // A name that fits keeps the header's length, so no offset moves.
          std::string padded = MediaHeaderLine(options.NewName);
          if (padded.size() < line.size()) padded.append(line.size() - padded.size(), ' ');
          header = padded;
        }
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
    if (!keep) continue;
    if (line.empty()) {
      line = kEmptyText;
      ++result.EmptyLinesReplaced;
    }
    cat.WriteLine(line);
    if (kind == TkxSectionLine::Serial) {
      // After the serial line: where the root's entries begin.
      tre.WriteLine(TreeLine("", cat.Size()));
    } else if (kind == TkxSectionLine::Block) {
      tre.WriteLine(TreeLine(BlockPath(line), cat.Size()));
    }
  }
  closeSection(oldPos - 1);
  if (size_t(section + 1) != records.size()) {
    Damaged(files.Dat, "the media table holds records without a section in the contents file");
  }
  if (oldPos != catSize) Damaged(files.Cat, "the contents file changed while it was read");

  // The new media table: the kept records in order, with their new ranges.
  TkxStagedFile dat(files.StagedDatPart(), fs);
  TkxMediaFolderCarrier folders(files);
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
    folders.Carry(records[i], r);
    MediaRecordBytes bytes = EncodeMediaRecord(r);
    dat.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  std::unique_ptr<TkxStagedFile> staged = StageMediaFolders(files, folders.Lines(), fs);
  CommitReplacement(files, cat, tre, dat, staged.get(), fs);
  return result;
}

}  // namespace dorv
