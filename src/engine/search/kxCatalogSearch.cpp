#include "engine/search/kxCatalogSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/search/kxFoldedKey.h"
#include "engine/search/kxFolderSizes.h"
#include "engine/search/kxListsMatcher.h"
#include "engine/search/kxNameIndex.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

// Small enough that its pages stay few and warm, large enough that reads are rare.
constexpr size_t kReadBlock = 128 << 10;
constexpr int kLinesPerTick = 1000;

// Reads a file in large blocks, up to limit bytes (all of it when limit is
// negative), and hands out runs of whole lines.
class TChunkReader {
 public:
  TChunkReader(const std::string& path, int64_t limit)
      : path_(path),
        limit_(limit),
        fd_(OpenForReading(path)),
        buffer_(new char[kReadBlock]),
        capacity_(kReadBlock) {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  }
  TChunkReader(const TChunkReader&) = delete;
  TChunkReader& operator=(const TChunkReader&) = delete;

  // The file offset of a byte of the run Next handed out last.
  int64_t OffsetOf(const char* p) const { return base_ + (p - buffer_.get()); }

  // The next run of lines, each ending with LF except perhaps the file's last
  // one; false at the end of the file. Valid until the next call.
  bool Next(const char*& begin, const char*& end) {
    for (;;) {
      if (pos_ < end_) {
        const char* data = buffer_.get();
        const char* lastLf = static_cast<const char*>(::memrchr(data + pos_, '\n', end_ - pos_));
        if (lastLf || eof_) {
          begin = data + pos_;
          end = lastLf && !eof_ ? lastLf + 1 : data + end_;
          pos_ = static_cast<size_t>(end - data);
          return true;
        }
      } else if (eof_) {
        return false;
      }
      Fill();
    }
  }

 private:
  void Fill() {
    // Keep the unfinished line; grow the buffer when one line fills it.
    if (pos_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
      end_ -= pos_;
      base_ += int64_t(pos_);
      pos_ = 0;
    }
    if (end_ == capacity_) {
      std::unique_ptr<char[]> bigger(new char[capacity_ * 2]);
      std::memcpy(bigger.get(), buffer_.get(), end_);
      buffer_ = std::move(bigger);
      capacity_ *= 2;
    }
    size_t room = capacity_ - end_;
    if (limit_ >= 0)
      room = size_t(std::min<int64_t>(int64_t(room), limit_ - base_ - int64_t(end_)));
    const size_t n = ReadFully(RealFileSystem(), fd_.Get(), buffer_.get() + end_, room, -1, path_);
    if (n == 0) eof_ = true;
    end_ += n;
  }

  std::string path_;
  int64_t limit_;
  TkxFd fd_;
  // Not a vector: a megabyte that read() fills need not be zeroed first.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  int64_t base_ = 0;  // file offset of buffer_[0]
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

// What the media table says about a catalog, when it has one: where each
// section starts (in file order) and how far the recorded sections reach.
struct TSectionPlan {
  bool Checked = false;
  std::vector<int64_t> Starts;
  int64_t End = -1;  // negative: read the whole file
};

TSectionPlan PlanSections(const TCatalogFiles& files) {
  TSectionPlan plan;
  // Without a media table there is nothing to check against: the contents
  // file is read as it stands.
  if (files.DatFile.empty() || !FileExists(files.DatFile)) return plan;
  std::vector<MediaRecord> records = ReadMediaTable(files.DatFile);
  // The record of an add under way is not committed yet, nor are its sections.
  if (files.DatLimit >= 0 && records.size() > size_t(files.DatLimit / kMediaRecordSize)) {
    records.resize(size_t(files.DatLimit / kMediaRecordSize));
  }
  plan.End = CheckCatalogSections(files.CatFile, files.TreFile, records).CatEnd;
  plan.Checked = true;
  for (const MediaRecord& r : records) plan.Starts.push_back(r.CatStart);
  return plan;
}

// A text every result line must hold: when each list has a criterion that
// needs its non-empty value in the name, and all lists share that value
// (one word, several words ANDed, a phrase), lines without it anywhere can
// be passed over without looking at them one by one. Empty when there is no
// such text.
std::string RequiredText(const TSearchParametersLists& lists) {
  std::string required;
  for (const auto& list : lists) {
    std::string best;
    for (const auto& c : list) {
      if (c.Field == sfName && !c.Negated && c.Value.size() > best.size()) best = c.Value;
    }
    if (best.empty()) return {};
    if (!required.empty() && required != best) return {};
    required = best;
  }
  return required;
}

// The ASCII characters that no other character folds to (FoldName,
// kxNames.h): every ASCII character but the letters that accented letters,
// 'ß', 'ſ' and 'ı' become.
bool FoldsOnlyFromItself(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return static_cast<unsigned char>(c) < 0x80 && std::strchr("ACDEGHIJKLNORSTUWYZ", c) == nullptr;
}

// The text the fast pass can look for: an ASCII key with a character that
// only itself folds to, so that a name whose key holds the text holds that
// character too, whatever else of it is accented or 8-bit. Empty otherwise
// (every line is then looked at).
std::string FindableText(std::string required) {
  if (!IsAsciiText(required) ||
      std::none_of(required.begin(), required.end(), FoldsOnlyFromItself)) {
    return {};
  }
  return required;
}

// Finds a text, ASCII case ignored, by scanning for its rarest byte that only
// itself folds to with memchr and checking around each hit. A hit in a name
// that holds non-ASCII bytes is handed out as its line's start whether the
// bytes around it match or not: that name's folded key may hold the text.
class TTextFinder {
 public:
  explicit TTextFinder(std::string upper) : text_(std::move(upper)) {
    static const char kRareFirst[] = "QJZXVKWYFBGHMPDUCLSNTOIRAE";
    int best = 1000;
    for (size_t i = 0; i < text_.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text_[i]);
      int score;
      if (!FoldsOnlyFromItself(char(c))) {
        score = 500;
      } else if (c >= 'A' && c <= 'Z') {
        score = static_cast<int>(std::strchr(kRareFirst, c) - kRareFirst);
      } else if (c >= '0' && c <= '9') {
        score = 20;
      } else if (c == '.' || c == ' ' || c == '_' || c == '-') {
        score = 24;
      } else {
        score = 8;
      }
      if (score < best) {
        best = score;
        key_ = i;
      }
    }
    upperKey_ = text_[key_];
    lowerKey_ = (upperKey_ >= 'A' && upperKey_ <= 'Z') ? char(upperKey_ + 32) : upperKey_;
  }

  // Starts the search of a new run of bytes.
  void Reset(const char* begin, const char* end) {
    begin_ = begin;
    end_ = end;
    nextUpper_ = nextLower_ = nullptr;
    upperDone_ = lowerDone_ = false;
  }

  // The first occurrence that starts at or after from; null when there is
  // none. Each key byte's next position is kept between calls, so a run is
  // scanned once however often this is called with growing from.
  const char* Find(const char* from) {
    const size_t n = text_.size();
    for (const char* scan = from + key_; scan < end_;) {
      const char* hit = Next(upperKey_, scan, nextUpper_, upperDone_);
      if (lowerKey_ != upperKey_) {
        const char* lower = Next(lowerKey_, scan, nextLower_, lowerDone_);
        if (lower && (!hit || lower < hit)) hit = lower;
      }
      if (!hit) return nullptr;
      const char* start = hit - key_;
      if (start >= begin_ && start + n <= end_ && Equal(start)) return start;
      if (NeighboursMayFold(hit)) {
        if (const char* line = WideNameAround(hit)) return line;
      }
      scan = hit + 1;
    }
    return nullptr;
  }

 private:
  // Whether the key byte at p can stand for the text's key character in a
  // folded name: an ASCII byte beside it folds to itself, so it must be the
  // text's character on that side.
  bool NeighboursMayFold(const char* p) const {
    auto differs = [](char raw, char wanted) {
      if (static_cast<unsigned char>(raw) >= 0x80) return false;
      if (raw >= 'a' && raw <= 'z') raw = static_cast<char>(raw - 32);
      return raw != wanted;
    };
    if (key_ > 0 && p > begin_ && differs(p[-1], text_[key_ - 1])) return false;
    if (key_ + 1 < text_.size() && p + 1 < end_ && differs(p[1], text_[key_ + 1])) return false;
    return true;
  }
  // The start of the line of p when p lies in its name field (before the
  // first ';') and that name holds a byte of 0x80 or above; null otherwise.
  const char* WideNameAround(const char* p) const {
    // Most hits lie in the packed numbers, a few bytes after a ';'.
    const char* line = p;
    while (line > begin_ && line[-1] != '\n') {
      if (line[-1] == ';') return nullptr;
      --line;
    }
    for (const char* q = line; q < end_ && *q != ';' && *q != '\n'; ++q) {
      if (static_cast<unsigned char>(*q) >= 0x80) return line;
    }
    return nullptr;
  }
  bool Equal(const char* p) const {
    for (size_t i = 0; i < text_.size(); ++i) {
      char c = p[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c != text_[i]) return false;
    }
    return true;
  }
  const char* Next(char key, const char* scan, const char*& cached, bool& done) const {
    if (done) return nullptr;
    if (cached && cached >= scan) return cached;
    cached = static_cast<const char*>(std::memchr(scan, key, end_ - scan));
    done = cached == nullptr;
    return cached;
  }

  std::string text_;
  size_t key_ = 0;
  char upperKey_ = 0, lowerKey_ = 0;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  const char* nextUpper_ = nullptr;
  const char* nextLower_ = nullptr;
  bool upperDone_ = false, lowerDone_ = false;
};

// The next lines that open with a header or block byte. Each marker's
// position is kept until the pass has gone beyond it, so every byte of a
// chunk is scanned once per marker.
class TStateLines {
 public:
  TStateLines(const char* chunk, const char* end) : chunk_(chunk), end_(end) {
    for (auto& n : next_) n = nullptr;
  }
  // The start of the first such line at or after p; end when there is none.
  const char* From(const char* p) {
    static constexpr char kMarkers[3] = {kMediaHeaderMark, kDeletedHeaderMark, kBlockMark};
    const char* best = end_;
    for (int i = 0; i < 3; ++i) {
      if (next_[i] == nullptr || next_[i] < p) next_[i] = Scan(kMarkers[i], p);
      best = std::min(best, next_[i]);
    }
    return best;
  }

 private:
  const char* Scan(char marker, const char* q) const {
    while (q < end_) {
      const char* m = static_cast<const char*>(std::memchr(q, marker, end_ - q));
      if (!m) break;
      if ((m == chunk_ || m[-1] == '\n') && (marker != kBlockMark || !HoldsSemicolon(m))) return m;
      q = m + 1;
    }
    return end_;
  }
  // An entry whose name starts with the block byte (a catalog written
  // elsewhere) has its ';' before the line's end; a block line has none.
  bool HoldsSemicolon(const char* line) const {
    const char* eol = static_cast<const char*>(std::memchr(line, '\n', end_ - line));
    const char* stop = eol ? eol : end_;
    return std::memchr(line, ';', stop - line) != nullptr;
  }
  const char* chunk_;
  const char* end_;
  const char* next_[3];
};

}  // namespace

TCatalogFiles VerifyCatalogFiles(const std::string& basePath) {
  // The catalog engine's own check, so that the messages are its messages.
  const TkxExtensionClassifier noArchives;
  TkxCatalogBase base(noArchives);
  base.SetBaseName(basePath);
  base.VerifyFiles();
  // An add under way (or cut short by a crash) has appended bytes past what
  // the last committed change left: they are not read.
  const TkxCatalogView view = ReadableView(TkxCatalogFiles::Of(basePath));
  return TCatalogFiles{base.CatFileName(), base.TreFileName(), view.CatLimit, view.Dat,
                       view.DatLimit};
}

namespace {

// What a reader can see change under it: a writer replacing the files
// (renames give new inodes) or appending to them, or a change under way.
std::string CatalogState(const std::string& basePath) {
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  std::string state;
  for (const std::string& f :
       {files.Dat, files.Cat, files.Tre, files.Journal(), files.StagedDat()}) {
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0) {
      state += "-;";
      continue;
    }
    state += std::to_string(st.st_ino) + ',' + std::to_string(st.st_size) + ',' +
             std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ';';
  }
  return state;
}

// Readers take no lock: the files are opened one after the other, so a
// writer that replaces them meanwhile can hand a reader a table of one
// catalog and contents of the next. Such a mismatch is read again on the
// files as they now are (after `undo` takes back what the attempt produced);
// a mismatch on files that did not change is damage.
template <class Read>
auto ReadingAgainOnChange(const std::string& basePath, const std::function<void()>& undo,
                          Read read) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    const std::string before = CatalogState(basePath);
    try {
      return read();
    } catch (const EkxError&) {
      if (attempt == kAttempts || CatalogState(basePath) == before) throw;
      undo();
    }
  }
}

// With stream, the lines found are handed over and dropped every tick and at
// the end, so results never holds more than a tick's worth.
bool SearchCatalogOnce(const TSearchParametersLists& lists, const TCatalogRef& catalog,
                       TMoxLines& results, const TSearchControl& control,
                       const TResultStream* stream = nullptr) {
  const TCatalogFiles files = VerifyCatalogFiles(catalog.BasePath);
  const TSectionPlan plan = PlanSections(files);
  int64_t size = plan.Checked ? plan.End : FileSize64(files.CatFile);
  if (files.CatLimit >= 0 && files.CatLimit < size) size = files.CatLimit;
  const int64_t bytesPerPercent = std::max<int64_t>(1, size / 100);
  auto stopRequested = [&] { return control.StopRequested && control.StopRequested(); };
  auto handOver = [&] {
    if (stream == nullptr) return;
    stream->Lines(results);
    results.Clear();
  };
  auto progress = [&](int64_t bytes) {
    handOver();
    if (control.Progress) {
      control.Progress(static_cast<int>(std::min<int64_t>(100, bytes / bytesPerPercent)),
                       catalog.Name);
    }
  };
  if (stopRequested()) return false;

  TkxListsMatcher matcher(lists, catalog.BasePath);
  const bool needFolderSizes = matcher.NeedsFolderSizes();
  const TkxFolderSizes folderSizes =
      needFolderSizes ? TkxFolderSizes::Read(files.CatFile, size) : TkxFolderSizes();
  const std::string required = FindableText(RequiredText(lists));
  TTextFinder finder(required);

  // A ';' in a catalog name would shift the fields of the result line: it
  // reads ',' there, as in entry names.
  const std::string catalogField = NameAsField(catalog.Name);
  std::string folderPath;
  TkxSectionLines sections;
  bool deleted = false;
  // Set by a block line whose entries cannot be found (FolderMayHold): the
  // pass goes on at the next header or block line.
  bool skipBlock = false;
  size_t nextSection = 0;
  // A header where the media table has no section start is a damaged line:
  // reading on would file the entries after it under a media of its making.
  auto checkHeaderAt = [&](int64_t offset, std::string_view line) {
    if (!plan.Checked) return;
    if (nextSection >= plan.Starts.size() || plan.Starts[nextSection] != offset) {
      throw CatalogDamage(files.CatFile, "a media header \"" + HeaderName(line) + "\" at offset " +
                                             std::to_string(offset) +
                                             " that the media table does not know");
    }
    ++nextSection;
  };

  // One line without its line end, and the offset of its first byte.
  auto processLine = [&](std::string_view line, int64_t offset) {
    switch (sections.Classify(line)) {
      case TkxSectionLine::Label:
      case TkxSectionLine::Serial:
        return;
      case TkxSectionLine::Header:
        checkHeaderAt(offset, line);
        matcher.SetMedia(HeaderName(line));
        deleted = false;
        return;
      case TkxSectionLine::DeletedHeader:
        // A media marked for removal: its entries are no longer the catalog's.
        checkHeaderAt(offset, line);
        deleted = true;
        return;
      case TkxSectionLine::Block:
        if (!deleted) {
          matcher.SetFolder(BlockPath(line));
          skipBlock = !matcher.FolderMayHold();
        }
        return;
      case TkxSectionLine::Entry:
        break;
    }
    if (deleted) return;
    // An entry line has three fields; anything else is damage and is skipped
    // rather than shown with its fields shifted.
    TkxEntryFields entry;
    if (!SplitEntryLine(line, entry)) return;
    int64_t folderBytes = 0;
    if (needFolderSizes && entry.IsFolder()) {
      folderPath.assign(matcher.Folder());
      folderPath += entry.Name;
      folderBytes = folderSizes.Of(sections.Sections() - 1, folderPath);
    }
    // One result line per entry, whatever the other lists say.
    if (matcher.Holds(entry, folderBytes)) {
      AppendResultLine(results, line, matcher.Folder(), matcher.MediaField(), catalogField);
    }
  };
  // The line that starts at p; returns the start of the next one.
  TChunkReader reader(files.CatFile, size);
  auto processLineAt = [&](const char* p, const char* end) {
    const char* next;
    processLine(LineAt(p, end, next), reader.OffsetOf(p));
    return next;
  };
  const char* chunk;
  const char* end;
  int64_t bytes = 0;
  int lineCount = 0;
  while (reader.Next(chunk, end)) {
    TStateLines states(chunk, end);
    // A block passed over may go on in the next run of lines.
    auto passBlock = [&](const char* next) {
      if (!skipBlock) return next;
      const char* after = states.From(next);
      if (after < end) skipBlock = false;
      return after;
    };
    const char* p = passBlock(chunk);
    if (required.empty() || lists.empty()) {
      bytes += p - chunk;
      // Every line is looked at; the gauge moves every 1000 lines.
      while (p < end) {
        const char* next = passBlock(processLineAt(p, end));
        bytes += next - p;
        p = next;
        if (++lineCount >= kLinesPerTick) {
          lineCount = 0;
          progress(bytes);
          if (stopRequested()) return false;
        }
      }
      continue;
    }
    // Only header and block lines, the two lines after a header, and lines
    // holding the required text (or, in a non-ASCII name, the character it
    // was found by) can matter; the others are passed over.
    const char* state = states.From(p);
    finder.Reset(chunk, end);
    const char* hit = finder.Find(p);
    while (p < end) {
      if (sections.LabelOrSerialNext()) {
        p = processLineAt(p, end);
        continue;
      }
      if (state < p) state = states.From(p);
      if (hit && hit < p) hit = finder.Find(p);
      const char* target = state;
      if (hit && hit < target) {
        const char* lineStart = static_cast<const char*>(::memrchr(p, '\n', hit - p));
        target = lineStart ? lineStart + 1 : p;
      }
      if (target >= end) break;
      p = passBlock(processLineAt(target, end));
    }
    bytes += end - chunk;
    if (bytes < size) progress(bytes);  // the end gives its own 100
    if (stopRequested()) return false;
  }
  if (plan.Checked && nextSection != plan.Starts.size()) {
    throw CatalogDamage(files.CatFile, "the media table holds medias the contents file lacks");
  }
  handOver();
  if (control.Progress) control.Progress(100, catalog.Name);
  return true;
}

}  // namespace

bool SearchCatalog(const TSearchParametersLists& lists, const TCatalogRef& catalog,
                   TMoxLines& results, const TSearchControl& control) {
  bool truncated = false;
  switch (SearchByNameIndex(lists, catalog.Name, catalog.BasePath, results, control.StopRequested,
                            SIZE_MAX, truncated)) {
    case TIndexAnswer::Answered:
      if (control.Progress) control.Progress(100, catalog.Name);
      return true;
    case TIndexAnswer::Stopped:
      return false;
    case TIndexAnswer::Unusable:
    case TIndexAnswer::CannotNarrow:
      break;
  }
  const size_t mark = results.size();
  return ReadingAgainOnChange(
      catalog.BasePath, [&] { results.Truncate(mark); },
      [&] { return SearchCatalogOnce(lists, catalog, results, control); });
}

bool StreamCatalogs(const TSearchParametersLists& lists, const std::vector<TCatalogRef>& catalogs,
                    const TResultStream& stream, const TSearchControl& control) {
  for (const auto& c : catalogs) {
    ReadingAgainOnChange(
        c.BasePath, [] {}, [&] { return PlanSections(VerifyCatalogFiles(c.BasePath)); });
  }
  TMoxLines batch;
  for (const auto& c : catalogs) {
    const bool done = ReadingAgainOnChange(
        c.BasePath,
        [&] {
          batch.Clear();
          if (stream.Restart) stream.Restart();
        },
        [&] { return SearchCatalogOnce(lists, c, batch, control, &stream); });
    if (!done) return false;
  }
  return true;
}

TSearchOutcome SearchCatalogs(const TSearchParametersLists& lists,
                              const std::vector<TCatalogRef>& catalogs,
                              const TSearchControl& control, unsigned maxThreads) {
  // Check every catalog first, in tree order, so that the error reported is
  // the first catalog's that cannot be searched, whatever the threads do.
  for (const auto& c : catalogs) {
    ReadingAgainOnChange(
        c.BasePath, [] {}, [&] { return PlanSections(VerifyCatalogFiles(c.BasePath)); });
  }

  TSearchOutcome outcome;
  const size_t n = catalogs.size();
  if (n == 0) return outcome;
  unsigned threads = maxThreads ? maxThreads : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, n));

  if (threads <= 1) {
    for (const auto& c : catalogs) {
      if (!SearchCatalog(lists, c, outcome.Lines, control)) {
        outcome.Stopped = true;
        break;
      }
    }
    return outcome;
  }

  std::vector<TMoxLines> parts(n);
  std::vector<std::exception_ptr> errors(n);
  std::atomic<size_t> next{0};
  std::atomic<bool> abort{false};
  std::atomic<bool> stopped{false};
  std::mutex progressLock;
  TSearchControl local;
  if (control.Progress) {
    local.Progress = [&](int percent, const std::string& name) {
      std::lock_guard<std::mutex> lock(progressLock);
      control.Progress(percent, name);
    };
  }
  local.StopRequested = [&]() {
    if (abort.load(std::memory_order_relaxed)) return true;
    if (control.StopRequested) {
      std::lock_guard<std::mutex> lock(progressLock);
      if (control.StopRequested()) {
        stopped = true;
        return true;
      }
    }
    return false;
  };
  auto worker = [&]() {
    for (;;) {
      size_t i = next.fetch_add(1);
      if (i >= n || abort || stopped) return;
      try {
        if (!SearchCatalog(lists, catalogs[i], parts[i], local)) stopped = true;
      } catch (...) {
        errors[i] = std::current_exception();
        abort = true;
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();

  for (const auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  size_t lines = 0, bytes = 0;
  for (const auto& p : parts) {
    lines += p.size();
    bytes += p.MemoryUsed();
  }
  outcome.Lines.Reserve(lines, bytes);
  for (auto& p : parts) {
    outcome.Lines.AddLines(p);
    TMoxLines().Swap(p);
  }
  outcome.Stopped = stopped;
  return outcome;
}

}  // namespace dorv
