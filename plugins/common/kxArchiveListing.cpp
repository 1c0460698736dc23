#include "kxArchiveListing.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "kxCompressedName.h"
#include "kxEntryLine.h"
#include "kxReturnBuffer.h"

namespace dorv::plugin {

namespace {

// libarchive converts entry names into the charset of the calling thread's
// locale. Under the "C" locale (a host that never called setlocale, or one
// that runs in C) every non-ASCII name fails with ARCHIVE_FAILED and no name
// at all. Names are UTF-8 on this platform, so the listing runs with a UTF-8
// character type on this thread only; the host's own locale is left alone.
locale_t Utf8Locale() {
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (l != static_cast<locale_t>(nullptr)) return l;
    }
    return static_cast<locale_t>(nullptr);
  }();
  return locale;
}

class TUtf8Scope {
 public:
  TUtf8Scope() {
    if (locale_t l = Utf8Locale()) previous_ = uselocale(l);
  }
  ~TUtf8Scope() {
    if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
  }
  TUtf8Scope(const TUtf8Scope&) = delete;
  TUtf8Scope& operator=(const TUtf8Scope&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

struct TReaderFree {
  void operator()(struct archive* reader) const { archive_read_free(reader); }
};

constexpr size_t kBlockSize = 10240;

// Archives state their sizes and counts themselves: two entries claiming
// 2^63 - 1 bytes would overflow a plain sum, so totals stop at the largest
// value their type holds instead of wrapping round to a negative one.
template <typename T>
T SaturatingAdd(T total, int64_t amount) {
  T sum;
  if (__builtin_add_overflow(total, amount, &sum)) {
    return amount > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  }
  return sum;
}

template <typename T>
void AddTo(T* counter, int64_t amount) {
  if (counter != nullptr) *counter = SaturatingAdd(*counter, amount);
}

}  // namespace

namespace {

// A single archive file read through callbacks of our own, so that a cancel
// asked for while libarchive works through one big member (decompressing
// what it skips) ends the listing at the next block read, not after it.
struct TFileSource {
  int fd = -1;
  const volatile int32_t* cancel = nullptr;
  std::vector<char> block = std::vector<char>(64 * 1024);
  ~TFileSource() {
    if (fd >= 0) ::close(fd);
  }
};

la_ssize_t ReadBlock(struct archive* reader, void* data, const void** block) {
  auto* source = static_cast<TFileSource*>(data);
  if (source->cancel != nullptr && *source->cancel != 0) {
    archive_set_error(reader, ECANCELED, "listing cancelled");
    return -1;
  }
  ssize_t got;
  do {
    got = ::read(source->fd, source->block.data(), source->block.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    archive_set_error(reader, errno, "read error");
    return -1;
  }
  *block = source->block.data();
  return got;
}

la_int64_t SkipBytes(struct archive*, void* data, la_int64_t request) {
  auto* source = static_cast<TFileSource*>(data);
  const off_t at = ::lseek(source->fd, 0, SEEK_CUR);
  if (at < 0 || ::lseek(source->fd, off_t(request), SEEK_CUR) < 0) return 0;  // read instead
  return request;
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  const off_t at = ::lseek(static_cast<TFileSource*>(data)->fd, off_t(offset), whence);
  return at < 0 ? ARCHIVE_FATAL : la_int64_t(at);
}

}  // namespace

kxListingBounds EffectiveBounds(const kxListingBounds* bounds) {
  kxListingBounds out{kDefaultArchiveDepth, kDefaultArchiveSeconds, kDefaultArchiveEntries,
                      kDefaultArchiveBytes};
  if (bounds == nullptr) return out;
  if (bounds->MaxDepth > 0) out.MaxDepth = bounds->MaxDepth;
  if (bounds->MaxSeconds > 0) out.MaxSeconds = bounds->MaxSeconds;
  if (bounds->MaxEntries > 0) out.MaxEntries = bounds->MaxEntries;
  if (bounds->MaxBytes > 0) out.MaxBytes = bounds->MaxBytes;
  return out;
}

TArchiveListing::TArchiveListing(TFormatSetup setup, const kxListingBounds& bounds,
                                 const volatile int32_t* cancel)
    : setup_(setup), bounds_(bounds), cancel_(cancel) {}

void TArchiveListing::Run(const std::vector<std::string>& volumes) {
  if (volumes.empty()) return;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(bounds_.MaxSeconds);
  TUtf8Scope utf8;
  // Outlives the reader, which reads through it to the end.
  TFileSource source;
  std::unique_ptr<struct archive, TReaderFree> reader(archive_read_new());
  if (!reader) return;
  setup_(reader.get());

  int opened;
  if (volumes.size() == 1 && cancel_ != nullptr) {
    source.fd = ::open(volumes.front().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source.fd < 0) return;
    source.cancel = cancel_;
    archive_read_set_callback_data(reader.get(), &source);
    archive_read_set_read_callback(reader.get(), ReadBlock);
    archive_read_set_skip_callback(reader.get(), SkipBytes);
    archive_read_set_seek_callback(reader.get(), SeekTo);
    opened = archive_read_open1(reader.get());
  } else if (volumes.size() == 1) {
    opened = archive_read_open_filename(reader.get(), volumes.front().c_str(), kBlockSize);
  } else {
    std::vector<const char*> names;
    names.reserve(volumes.size() + 1);
    for (const std::string& v : volumes) names.push_back(v.c_str());
    names.push_back(nullptr);
    opened = archive_read_open_filenames(reader.get(), names.data(), kBlockSize);
  }
  if (opened != ARCHIVE_OK && opened != ARCHIVE_WARN) {
    if (cancel_ != nullptr && *cancel_ != 0) {
      cutShort_ = true;
    } else {
      unreadable_ = true;
    }
    return;
  }

  TContainer container;
  container.path = volumes.front();
  const size_t slash = container.path.rfind('/');
  container.name = slash == std::string::npos ? container.path : container.path.substr(slash + 1);
  struct stat info {};
  if (::stat(container.path.c_str(), &info) == 0) {
    container.mtime = info.st_mtime;
    container.hasTime = true;
  }
  ReadAll(reader.get(), std::string(), 0, container);
  // A cancel may end the listing inside libarchive, as a read that failed.
  if (cancel_ != nullptr && *cancel_ != 0) {
    cutShort_ = true;
    unreadable_ = false;
  }
}

bool TArchiveListing::OutOfBounds() {
  if (stop_) return true;
  if (cancel_ != nullptr && *cancel_ != 0) {
    cutShort_ = true;
    stop_ = true;
    return true;
  }
  if (entries_ >= bounds_.MaxEntries || std::chrono::steady_clock::now() >= deadline_) {
    cutShort_ = true;
    stop_ = true;
  }
  return stop_;
}

int64_t TArchiveListing::ReadAll(struct archive* reader, const std::string& prefix, int depth,
                                 const TContainer& container) {
  // Only headers are read, except the data of nested archives. ARCHIVE_FAILED
  // may repeat forever on some damaged archives and RETRY promises nothing,
  // so anything but OK or WARN (an entry that was read, with a remark) ends
  // the listing; libarchive may give such an error without any message, so
  // none is looked at.
  const int64_t before = entries_;
  while (!OutOfBounds()) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      // The archive itself (not one inside it) ends before its end: not one
      // of its kind, or damaged there.
      if (depth == 0 && status != ARCHIVE_EOF) unreadable_ = true;
      break;
    }
    // The raw format takes any stream; only one behind a compression filter
    // is a compressed file (the "none" filter is always there).
    if (archive_format(reader) == ARCHIVE_FORMAT_RAW && archive_filter_count(reader) < 2) {
      if (depth == 0) unreadable_ = true;
      break;
    }
    AddEntry(reader, entry, prefix, depth, container);
    if (readerDead_) {
      readerDead_ = false;
      break;
    }
  }
  return entries_ - before;
}

void TArchiveListing::AppendLine(std::string_view name, std::string_view when, bool isFolder,
                                 uint64_t size) {
  AppendEntryLine(text_, name, when, isFolder, size);
  ++entries_;
  if (isFolder) {
    folders_ = SaturatingAdd(folders_, 1);
  } else {
    files_ = SaturatingAdd(files_, 1);
    bytes_ = SaturatingAdd(bytes_, static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX)));
  }
}

namespace {

// The ends of a compressed file on disk: its first and last 64 KiB.
struct TFileEnds {
  std::string head;
  std::string tail;
};

constexpr size_t kEndBytes = 64 * 1024;

TFileEnds ReadFileEnds(const std::string& path) {
  TFileEnds ends;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ends;
  ends.head.resize(kEndBytes);
  const ssize_t got = ::pread(fd, ends.head.data(), ends.head.size(), 0);
  ends.head.resize(got > 0 ? static_cast<size_t>(got) : 0);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    const off_t length = std::min<off_t>(info.st_size, kEndBytes);
    ends.tail.resize(static_cast<size_t>(length));
    const ssize_t tailGot = ::pread(fd, ends.tail.data(), ends.tail.size(), info.st_size - length);
    if (tailGot != length) ends.tail.clear();
  }
  ::close(fd);
  return ends;
}

}  // namespace

namespace {

// Whether the reader's format writes '\\' between folders: the formats of
// Windows do (or their writers there may); those of Unix keep it in names.
bool BackslashSeparates(struct archive* reader) {
  switch (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_AR:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_XAR:
      return false;
    default:
      return true;
  }
}

}  // namespace

void TArchiveListing::AddEntry(struct archive* reader, struct archive_entry* entry,
                               const std::string& prefix, int depth, const TContainer& container) {
  std::string name;
  std::string when;
  const bool isFolder = archive_entry_filetype(entry) == AE_IFDIR;
  uint64_t size = 0;
  if (archive_format(reader) == ARCHIVE_FORMAT_RAW) {
    // A single compressed file: libarchive names its one entry "data".
    TFileEnds fileEnds;
    TCompressedEnds ends;
    if (container.memory.data() != nullptr) {
      const size_t size = container.memory.size();
      ends.head = container.memory.substr(0, kEndBytes);
      ends.tail = container.memory.substr(size - std::min(size, kEndBytes));
    } else {
      fileEnds = ReadFileEnds(container.path);
      ends = {fileEnds.head, fileEnds.tail};
    }
    name = CleanEntryName(CompressedInnerName(container.name, ends));
    size = CompressedInnerSize(ends).value_or(0);
    const std::optional<int64_t> stamp = CompressedInnerTime(ends);
    when = stamp ? FormatEntryTime(static_cast<time_t>(*stamp), true)
                 : FormatEntryTime(static_cast<time_t>(container.mtime), container.hasTime);
  } else {
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr) raw = archive_entry_pathname_utf8(entry);
    if (raw == nullptr) return;
    const bool windowsNames = BackslashSeparates(reader);
    name = CleanEntryName(raw, windowsNames);
    when = FormatEntryTime(archive_entry_mtime(entry), archive_entry_mtime_is_set(entry) != 0);
    // Symbolic links, devices and the like hold no data of their own: size 0.
    if (!isFolder && archive_entry_filetype(entry) == AE_IFREG &&
        archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
      size = static_cast<uint64_t>(archive_entry_size(entry));
    }
    // A hard link is its target's file under another name: a tar stores no
    // data for it, so it takes the size of the target listed before it.
    const char* target = archive_entry_hardlink(entry);
    if (target != nullptr && size == 0 && !isFolder) {
      const std::string cleaned = CleanEntryName(target, windowsNames);
      auto known = sizes_.find(prefix.empty() ? cleaned : prefix + '\\' + cleaned);
      if (known != sizes_.end()) size = known->second;
    }
  }
  if (name.empty()) return;
  const std::string fullName = prefix.empty() ? name : prefix + '\\' + name;
  if (!isFolder && size > 0 && !BackslashSeparates(reader)) sizes_[fullName] = size;

  if (!isFolder && archive_entry_filetype(entry) == AE_IFREG) {
    if (TFormatSetup nested = FormatForName(name)) {
      if (depth + 1 > bounds_.MaxDepth) {
        cutShort_ = true;
      } else if (ListNested(reader, nested, fullName, when, depth + 1, archive_entry_mtime(entry),
                            archive_entry_mtime_is_set(entry) != 0)) {
        return;
      }
    }
  }
  AppendLine(fullName, when, isFolder, size);
}

bool TArchiveListing::ListNested(struct archive* reader, TFormatSetup setup,
                                 const std::string& name, std::string_view when, int depth,
                                 int64_t mtime, bool hasTime) {
  // The whole nested archive is read into memory: 7z and ZIP need to seek.
  // What is read counts against the bytes bound of the top-level archive.
  std::string data;
  const int64_t budget = bounds_.MaxBytes - bytesRead_;
  std::string block(64 * 1024, '\0');
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline_ || (cancel_ != nullptr && *cancel_ != 0)) {
      cutShort_ = stop_ = true;
      return false;
    }
    const la_ssize_t got = archive_read_data(reader, block.data(), block.size());
    if (got == 0) break;
    // Unreadable data (damage, encryption, an unsupported method): the entry
    // stays a plain file.
    if (got < 0) {
      readerDead_ = got == ARCHIVE_FATAL;
      return false;
    }
    if (static_cast<int64_t>(data.size()) + got > budget) {
      bytesRead_ = bounds_.MaxBytes;
      cutShort_ = stop_ = true;
      return false;
    }
    data.append(block.data(), static_cast<size_t>(got));
  }
  bytesRead_ += static_cast<int64_t>(data.size());

  std::unique_ptr<struct archive, TReaderFree> inner(archive_read_new());
  if (!inner) return false;
  setup(inner.get());
  const int opened = archive_read_open_memory(inner.get(), data.data(), data.size());
  if (opened != ARCHIVE_OK && opened != ARCHIVE_WARN) return false;

  const size_t textBefore = text_.size();
  const int32_t filesBefore = files_;
  const int64_t bytesBefore = bytes_;
  const int32_t foldersBefore = folders_;
  const int64_t entriesBefore = entries_;
  AppendLine(name, when, true, 0);
  TContainer container;
  container.name = name.substr(name.rfind('\\') == std::string::npos ? 0 : name.rfind('\\') + 1);
  container.memory = data;
  container.mtime = mtime;
  container.hasTime = hasTime;
  if (ReadAll(inner.get(), name, depth, container) > 0 || stop_) return true;
  // Nothing inside: not an archive after all (a text file named x.zip).
  text_.resize(textBefore);
  files_ = filesBefore;
  bytes_ = bytesBefore;
  folders_ = foldersBefore;
  entries_ = entriesBefore;
  return false;
}

std::vector<std::string> SingleVolume(const std::string& path) { return {path}; }

const char* GetEntriesText(const char* path, int32_t* files, int64_t* bytes, int32_t* folders,
                           TFormatSetup setup, TVolumeFinder findVolumes,
                           const kxListingBounds* bounds, int32_t* cutShort,
                           const volatile int32_t* cancel, int32_t* unreadable) noexcept {
  thread_local TReturnBuffer buffer;
  if (cutShort != nullptr) *cutShort = 0;
  if (unreadable != nullptr) *unreadable = 0;
  try {
    if (path == nullptr || *path == '\0') return buffer.Keep({});
    TArchiveListing listing(setup, EffectiveBounds(bounds), cancel);
    listing.Run(findVolumes(path));
    if (cutShort != nullptr) *cutShort = listing.CutShort() ? 1 : 0;
    if (unreadable != nullptr) *unreadable = listing.Unreadable() ? 1 : 0;
    const char* text = buffer.Keep(listing.Text());
    // A listing that could not be handed back counts for nothing.
    if (*text != '\0' || listing.Text().empty()) {
      AddTo(files, listing.Files());
      AddTo(bytes, listing.Bytes());
      AddTo(folders, listing.Folders());
    }
    return text;
  } catch (...) {
    return "";
  }
}

const char* ExtensionText(const char* text) noexcept {
  thread_local TReturnBuffer buffer;
  return buffer.Keep(text);
}

const char* ExtensionsText(const char* text) noexcept {
  thread_local TReturnBuffer buffer;
  return buffer.Keep(text);
}

const char* DescriptionText(const char* text) noexcept {
  thread_local TReturnBuffer buffer;
  return buffer.Keep(text);
}

}  // namespace dorv::plugin
