#include "kxArchiveListing.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <limits>
#include <memory>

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

void TArchiveListing::Run(const std::vector<std::string>& volumes) {
  if (volumes.empty()) return;
  TUtf8Scope utf8;
  std::unique_ptr<struct archive, TReaderFree> reader(archive_read_new());
  if (!reader) return;
  setup_(reader.get());

  int opened;
  if (volumes.size() == 1) {
    opened = archive_read_open_filename(reader.get(), volumes.front().c_str(), kBlockSize);
  } else {
    std::vector<const char*> names;
    names.reserve(volumes.size() + 1);
    for (const std::string& v : volumes) names.push_back(v.c_str());
    names.push_back(nullptr);
    opened = archive_read_open_filenames(reader.get(), names.data(), kBlockSize);
  }
  if (opened != ARCHIVE_OK && opened != ARCHIVE_WARN) return;

  // Only headers are read. ARCHIVE_FAILED may repeat forever on some damaged
  // archives and RETRY promises nothing, so anything but OK or WARN (an entry
  // that was read, with a remark) ends the listing; libarchive may give such
  // an error without any message, so none is looked at.
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) break;
    AddEntry(entry);
  }
}

void TArchiveListing::AddEntry(struct archive_entry* entry) {
  const char* raw = archive_entry_pathname(entry);
  if (raw == nullptr) raw = archive_entry_pathname_utf8(entry);
  if (raw == nullptr) return;
  const std::string name = CleanEntryName(raw);
  if (name.empty()) return;

  const bool isFolder = archive_entry_filetype(entry) == AE_IFDIR;
  const std::string when =
      FormatEntryTime(archive_entry_mtime(entry), archive_entry_mtime_is_set(entry) != 0);
  // Links, devices and the like hold no data of their own here: size 0.
  uint64_t size = 0;
  if (!isFolder && archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry) &&
      archive_entry_size(entry) > 0) {
    size = static_cast<uint64_t>(archive_entry_size(entry));
  }
  AppendEntryLine(text_, name, when, isFolder, size);
  if (isFolder) {
    folders_ = SaturatingAdd(folders_, 1);
  } else {
    files_ = SaturatingAdd(files_, 1);
    bytes_ = SaturatingAdd(bytes_, static_cast<int64_t>(size));
  }
}

std::vector<std::string> SingleVolume(const std::string& path) { return {path}; }

const char* GetEntriesText(const char* path, int32_t* files, int64_t* bytes, int32_t* folders,
                           TFormatSetup setup, TVolumeFinder findVolumes) noexcept {
  thread_local TReturnBuffer buffer;
  try {
    if (path == nullptr || *path == '\0') return buffer.Keep({});
    TArchiveListing listing(setup);
    listing.Run(findVolumes(path));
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

const char* DescriptionText(const char* text) noexcept {
  thread_local TReturnBuffer buffer;
  return buffer.Keep(text);
}

}  // namespace dorv::plugin
