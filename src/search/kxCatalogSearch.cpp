/*
 * Searches catalog files line by line and collects the entries that match, for one catalog or for
 * several in parallel. SearchCatalog reads the file through TLineReader, keeps the current media
 * and folder from the header lines, and tests each entry line against upper-cased copies of its
 * name, path or media. SearchCatalogs verifies the catalogs up front, then either searches them in
 * turn or lets threads draw catalog numbers from a shared counter. Each thread writes to the part
 * of the catalog it drew, so the merged result keeps catalog order whichever thread ends first.
 */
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
#include "kxEngine/kxErrors.h"
#include "kxEngine/kxFields.h"

namespace dorv {

namespace {

constexpr unsigned char kMediaHeader = 0x1E;
constexpr unsigned char kDeletedHeader = 0x1F;
constexpr unsigned char kBlockLine = 0xAF;
constexpr size_t kReadBlock = 1 << 20;
// Progress and stop requests are handled once per this many lines, so a shorter catalog reports
// just the final 100 percent.
constexpr int kLinesPerTick = 1000;
// Upper case of the ASCII letters, copied and folded in one pass into a
// buffer that keeps its capacity from line to line.
void UpperInto(std::string_view text, std::string& out) {
  // Bytes outside a to z, those of accented letters included, pass through unchanged; 'a' is 97
  // and becomes 97 - 32 = 65, 'A'.
  out.resize(text.size());
  char* o = out.data();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    o[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
}

// Reads a file in large blocks and hands out its lines without their CR LF.
class TLineReader {
 public:
  TLineReader(const std::string& path) : path_(path), buffer_(kReadBlock) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseLastOSError(path);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  }
  ~TLineReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;

  // The next line (a trailing CR removed) and the bytes it took in the file;
  // false at the end.
  bool Next(std::string_view& line, size_t& consumed) {
    // The line is a view into buffer_ and holds until the next call, when Fill may move or
    // reallocate the bytes. For "ab\r\n" len is 3 and consumed 4, and the line handed out is "ab".
    for (;;) {
      const char* begin = buffer_.data() + pos_;
      const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end_ - pos_));
      if (lf) {
        size_t len = static_cast<size_t>(lf - begin);
        consumed = len + 1;
        pos_ += consumed;
        if (len > 0 && begin[len - 1] == '\r') --len;
        line = std::string_view(begin, len);
        return true;
      }
      if (eof_) {
        if (pos_ == end_) return false;
        // A last line without its line end.
        size_t len = end_ - pos_;
        consumed = len;
        pos_ = end_;
        if (len > 0 && begin[len - 1] == '\r') --len;
        line = std::string_view(begin, len);
        return true;
      }
      Fill();
    }
  }

 private:
  void Fill() {
    // Keep the unfinished line; grow the buffer when one line fills it.
    if (pos_ > 0) {
      // Source and target can overlap, which memmove allows and memcpy does not.
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    // This has to come before the read: with no room left, read would be asked for 0 bytes, return
    // 0 and look like the end of the file. A line longer than 1 MiB makes the buffer 2 MiB, then 4
    // MiB.
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) RaiseLastOSError(path_);
    if (n == 0) eof_ = true;
    end_ += static_cast<size_t>(n);
  }

  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

}  // namespace

TCatalogFiles VerifyCatalogFiles(const std::string& basePath) {
  // The catalog engine's own check, so that the messages are its messages.
  const TkxExtensionClassifier noArchives;
  TkxCatalogBase base(noArchives);
  base.SetBaseName(basePath);
  base.VerifyFiles();
  return TCatalogFiles{base.CatFileName(), base.TreFileName()};
}

bool SearchCatalog(const TSearchParametersLists& lists, const TCatalogRef& catalog,
                   TMoxLines& results, const TSearchControl& control) {
  const TCatalogFiles files = VerifyCatalogFiles(catalog.BasePath);
  const int64_t size = FileSize64(files.CatFile);
  // At least 1, so that a file under 100 bytes does not cause a division by zero. Rounding down
  // can overshoot: 250 bytes give 2 per percent and 125 at the end, hence the cap at 100 below.
  const int64_t bytesPerPercent = std::max<int64_t>(1, size / 100);
  if (control.StopRequested && control.StopRequested()) return false;

  // Names are upper-cased per entry only when some criterion reads them; path and media texts
  // change just at header lines.
  bool needName = false;
  for (const auto& list : lists) {
    for (const auto& c : list) needName = needName || (c.Field != sfPath && c.Field != sfMedia);
  }

  TLineReader reader(files.CatFile);
  std::string media, mediaUpper, folder, pathUpper, nameUpper;
  pathUpper = ":\\";
  int skipLines = 0;
  bool deleted = false;
  int64_t bytes = 0;
  int lineCount = 0;
  std::string_view line;
  size_t consumed = 0;
  while (reader.Next(line, consumed)) {
    bytes += static_cast<int64_t>(consumed);
    if (++lineCount >= kLinesPerTick) {
      lineCount = 0;
      if (control.Progress) {
        control.Progress(static_cast<int>(std::min<int64_t>(100, bytes / bytesPerPercent)),
                         catalog.Name);
      }
      if (control.StopRequested && control.StopRequested()) return false;
    }
    // Skipped before the kind is looked at, because a label may be empty or start with one of the
    // marker bytes.
    if (skipLines > 0) {  // the label and serial lines after a header
      --skipLines;
      continue;
    }
    if (line.empty()) continue;
    // Compared as unsigned: where plain char is signed, the byte 0xAF reads as -81 and would never
    // equal kBlockLine.
    const unsigned char kind = static_cast<unsigned char>(line[0]);
    if (kind == kMediaHeader) {
      media = TrimSpaces(line.substr(1));
      UpperInto(media, mediaUpper);
      folder.clear();
      pathUpper = mediaUpper + ":\\";
      skipLines = 2;
      deleted = false;
      continue;
    }
    if (kind == kDeletedHeader) {
      // A media marked for removal: its entries are no longer the catalog's.
      skipLines = 2;
      deleted = true;
      continue;
    }
    if (deleted) continue;
    if (kind == kBlockLine) {
      folder.assign(line.substr(1));
      if (!folder.empty()) folder.push_back('\\');
      // nameUpper serves as scratch space here; an entry whose name is tested folds its own name
      // into it first. Media "Disk1" with folder "a\b" gives the path "DISK1:\A\B\".
      UpperInto(folder, nameUpper);
      pathUpper = mediaUpper + ":\\" + nameUpper;
      continue;
    }
    // An entry line has three fields; anything else is damage and is skipped
    // rather than shown with its fields shifted.
    const size_t semi = line.find(';');
    if (semi == std::string_view::npos || line.find(';', semi + 1) == std::string_view::npos) {
      continue;
    }
    const bool isFolder = line.back() == 'D';
    if (needName) UpperInto(line.substr(0, semi), nameUpper);
    bool found = false;
    // One list is enough for a match, but within a list all criteria must hold. An empty list
    // matches nothing rather than everything.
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
        found = true;
        break;
      }
    }
    if (found) {
      results.Append(line);
      results.Append(';');
      results.Append(folder);
      results.Append(';');
      results.Append(media);
      results.Append(';');
      results.Append(catalog.Name);
      results.EndLine();
    }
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
  // No more threads than catalogs, since a catalog is never split; 8 threads for 3 catalogs become
  // 3.
  threads = static_cast<unsigned>(std::min<size_t>(threads, n));

  // Runs on the caller's thread, with the caller's own callbacks and no lock. Lines found before a
  // stop stay in the outcome.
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
      // The same lock guards both callbacks, so the caller's functions are never entered by two
      // workers at once.
      std::lock_guard<std::mutex> lock(progressLock);
      control.Progress(percent, name);
    };
  }
  local.StopRequested = [&]() {
    // After one catalog fails, the searches still running end at their next check instead of
    // reading to the end.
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
      // Each number is handed out once, so parts[i] and errors[i] have a single writer and need no
      // lock.
      size_t i = next.fetch_add(1);
      if (i >= n || abort || stopped) return;
      try {
        if (!SearchCatalog(lists, catalogs[i], parts[i], local)) stopped = true;
      } catch (...) {
        // An exception leaving a thread's function would end the program, so it is kept here and
        // thrown again after the join.
        errors[i] = std::current_exception();
        abort = true;
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();

  // Errors come before the stopped flag, because an abort also makes other searches return false
  // and set stopped. With several errors, the one of the earliest catalog is thrown.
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
    // The part's lines go to a temporary that ends with this statement, so merged parts do not
    // pile up in memory beside the result.
    TMoxLines().Swap(p);
  }
  outcome.Stopped = stopped;
  return outcome;
}

}  // namespace dorv
