#include "search/kxCatalogSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "kxEngine/kxCatalogBase.h"
#include "kxEngine/kxCatalogFiles.h"
#include "kxEngine/kxErrors.h"
#include "kxEngine/kxFields.h"

namespace dorv {

namespace {

constexpr unsigned char kMediaHeader = 0x1E;
constexpr unsigned char kDeletedHeader = 0x1F;
constexpr unsigned char kBlockLine = 0xAF;
constexpr size_t kReadBlock = 1 << 20;
constexpr int kLinesPerTick = 1000;
// Upper case of the ASCII letters, copied and folded in one pass into a
// buffer that keeps its capacity from line to line.
void UpperInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  char* o = out.data();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    o[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
}

// Reads a file in large blocks and hands out runs of whole lines.
class TChunkReader {
 public:
  // limit: how many bytes of the file to read (-1: all).
  TChunkReader(const std::string& path, int64_t limit)
      : path_(path), buffer_(kReadBlock), left_(limit) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseLastOSError(path);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  }
  ~TChunkReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  TChunkReader(const TChunkReader&) = delete;
  TChunkReader& operator=(const TChunkReader&) = delete;

  // The next run of lines, each ending with LF except perhaps the file's last
  // one; false at the end of the file. Valid until the next call.
  bool Next(const char*& begin, const char*& end) {
    for (;;) {
      if (pos_ < end_) {
        const char* data = buffer_.data();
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
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    size_t want = buffer_.size() - end_;
    if (left_ >= 0 && int64_t(want) > left_) want = size_t(left_);
    ssize_t n = 0;
    if (want > 0) {
      do {
        n = ::read(fd_, buffer_.data() + end_, want);
      } while (n < 0 && errno == EINTR);
    }
    if (n > 0 && left_ >= 0) left_ -= n;
    if (n < 0) RaiseLastOSError(path_);
    if (n == 0) eof_ = true;
    end_ += static_cast<size_t>(n);
  }

  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  int64_t left_ = -1;
};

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

// Finds a text, ASCII case ignored, by scanning for its rarest byte with
// memchr and checking around each hit.
class TTextFinder {
 public:
  explicit TTextFinder(std::string upper) : text_(std::move(upper)) {
    static const char kRareFirst[] = "QJZXVKWYFBGHMPDUCLSNTOIRAE";
    int best = 1000;
    for (size_t i = 0; i < text_.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text_[i]);
      int score;
      if (c >= 'A' && c <= 'Z') {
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
      scan = hit + 1;
    }
    return nullptr;
  }

 private:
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
    static constexpr unsigned char kMarkers[3] = {kMediaHeader, kDeletedHeader, kBlockLine};
    const char* best = end_;
    for (int i = 0; i < 3; ++i) {
      if (next_[i] == nullptr || next_[i] < p) next_[i] = Scan(kMarkers[i], p);
      best = std::min(best, next_[i]);
    }
    return best;
  }

 private:
  const char* Scan(unsigned char marker, const char* q) const {
    while (q < end_) {
      const char* m = static_cast<const char*>(std::memchr(q, marker, end_ - q));
      if (!m) break;
      if (m == chunk_ || m[-1] == '\n') return m;
      q = m + 1;
    }
    return end_;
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
  return TCatalogFiles{base.CatFileName(), base.TreFileName(), view.CatLimit};
}

bool SearchCatalog(const TSearchParametersLists& lists, const TCatalogRef& catalog,
                   TMoxLines& results, const TSearchControl& control) {
  const TCatalogFiles files = VerifyCatalogFiles(catalog.BasePath);
  int64_t size = FileSize64(files.CatFile);
  if (files.CatLimit >= 0 && files.CatLimit < size) size = files.CatLimit;
  const int64_t bytesPerPercent = std::max<int64_t>(1, size / 100);
  auto stopRequested = [&] { return control.StopRequested && control.StopRequested(); };
  auto progress = [&](int64_t bytes) {
    if (control.Progress) {
      control.Progress(static_cast<int>(std::min<int64_t>(100, bytes / bytesPerPercent)),
                       catalog.Name);
    }
  };
  if (stopRequested()) return false;

  bool needName = false;
  for (const auto& list : lists) {
    for (const auto& c : list) needName = needName || (c.Field != sfPath && c.Field != sfMedia);
  }
  const std::string required = RequiredText(lists);
  TTextFinder finder(required);

  std::string media, mediaUpper, folder, pathUpper = ":\\", nameUpper;
  int skipLines = 0;
  bool deleted = false;

  // One line without its line end.
  auto processLine = [&](std::string_view line) {
    if (skipLines > 0) {  // the label and serial lines after a header
      --skipLines;
      return;
    }
    if (line.empty()) return;
    const unsigned char kind = static_cast<unsigned char>(line[0]);
    if (kind == kMediaHeader) {
      media = TrimSpaces(line.substr(1));
      UpperInto(media, mediaUpper);
      folder.clear();
      pathUpper = mediaUpper + ":\\";
      skipLines = 2;
      deleted = false;
      return;
    }
    if (kind == kDeletedHeader) {
      // A media marked for removal: its entries are no longer the catalog's.
      skipLines = 2;
      deleted = true;
      return;
    }
    if (deleted) return;
    if (kind == kBlockLine) {
      folder.assign(line.substr(1));
      if (!folder.empty()) folder.push_back('\\');
      UpperInto(folder, nameUpper);
      pathUpper = mediaUpper + ":\\" + nameUpper;
      return;
    }
    // An entry line has three fields; anything else is damage and is skipped
    // rather than shown with its fields shifted.
    const size_t semi = line.find(';');
    if (semi == std::string_view::npos || line.find(';', semi + 1) == std::string_view::npos) {
      return;
    }
    const bool isFolder = line.back() == 'D';
    if (needName) UpperInto(line.substr(0, semi), nameUpper);
    for (const auto& list : lists) {
      bool holds = !list.empty();
      for (const auto& c : list) {
        std::string_view text = c.Field == sfPath    ? std::string_view(pathUpper)
                                : c.Field == sfMedia ? std::string_view(mediaUpper)
                                                     : std::string_view(nameUpper);
        if (!Matches(c, isFolder, text)) {
          holds = false;
          break;
        }
      }
      if (holds) {
        results.Append(line);
        results.Append(';');
        results.Append(folder);
        results.Append(';');
        results.Append(media);
        results.Append(';');
        results.Append(catalog.Name);
        results.EndLine();
        return;  // one result line per entry, whatever the other lists say
      }
    }
  };
  // The line that starts at p; returns the start of the next one.
  auto processLineAt = [&](const char* p, const char* end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* stop = lf ? lf : end;
    size_t len = static_cast<size_t>(stop - p);
    if (len > 0 && p[len - 1] == '\r') --len;
    processLine(std::string_view(p, len));
    return lf ? lf + 1 : end;
  };

  TChunkReader reader(files.CatFile, files.CatLimit);
  const char* chunk;
  const char* end;
  int64_t bytes = 0;
  int lineCount = 0;
  while (reader.Next(chunk, end)) {
    const char* p = chunk;
    if (required.empty() || lists.empty()) {
      // Every line is looked at; the gauge moves every 1000 lines.
      while (p < end) {
        const char* next = processLineAt(p, end);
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
    // holding the required text can matter; the others are passed over.
    TStateLines states(chunk, end);
    const char* state = states.From(p);
    finder.Reset(chunk, end);
    const char* hit = finder.Find(p);
    while (p < end) {
      if (skipLines > 0) {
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
      p = processLineAt(target, end);
    }
    bytes += end - chunk;
    if (bytes < size) progress(bytes);  // the end gives its own 100
    if (stopRequested()) return false;
  }
  if (control.Progress) control.Progress(100, catalog.Name);
  return true;
}

TSearchOutcome SearchCatalogs(const TSearchParametersLists& lists,
                              const std::vector<TCatalogRef>& catalogs,
                              const TSearchControl& control, unsigned maxThreads) {
  // Check every catalog first, in tree order, so that the error reported is
  // the first catalog's that cannot be searched, whatever the threads do.
  for (const auto& c : catalogs) VerifyCatalogFiles(c.BasePath);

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
