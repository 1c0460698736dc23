/*
 * Streams one file out of an archive through libarchive, going down through archives nested in it.
 * Open walks the entries of the innermost level, compares them with the path parts still to be
 * found, and adds a level when an entry matches only the first of these. Read goes forward from
 * position_, which has to agree with where libarchive stands in the entry, and opens everything
 * again for an offset behind it.
 */
#include "engine/mountfs/kxArchiveEntryReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <string_view>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

constexpr size_t kBlock = 64 * 1024;

// The parts of an entry name as a listing recorded them.
std::vector<std::string> CatalogedParts(std::string_view raw) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // The last part sets pos to size + 1, which ends the loop. "a//./b\c.txt" gives "a", "b" and
  // "c.txt".
  while (pos <= raw.size()) {
    size_t end = raw.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = raw.size();
    const std::string_view part = raw.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == "." || part == "..") continue;
    parts.push_back(SafeCatalogName(part));
  }
  return parts;
}

struct archive* NewReader() {
  struct archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  // A compressed single file: only taken when no archive format fits.
  archive_read_support_format_raw(a);
  return a;
}

}  // namespace

// One archive open for reading; a nested one reads its bytes from the entry
// its outer level stands at.
struct TkxArchiveEntryReader::Level {
  // Owned and freed by the destructor, while `outer` is borrowed from the level before, which must
  // live longer than this one.
  struct archive* reader = nullptr;
  struct archive* outer = nullptr;
  std::vector<char> block;
  ~Level() {
    if (reader != nullptr) archive_read_free(reader);
  }
  // The count goes back to libarchive as it is: 0 ends the nested stream and a negative one is an
  // error. The bytes stay in `block` until the next call.
  static la_ssize_t ReadOuter(struct archive*, void* self, const void** buffer) {
    Level* level = static_cast<Level*>(self);
    const la_ssize_t n = archive_read_data(level->outer, level->block.data(), level->block.size());
    *buffer = level->block.data();
    return n;
  }
};

TkxArchiveEntryReader::TkxArchiveEntryReader(std::string archivePath,
                                             std::vector<std::string> inner, int64_t size)
    : path_(std::move(archivePath)), inner_(std::move(inner)), size_(size) {
  Open();
}

TkxArchiveEntryReader::~TkxArchiveEntryReader() { Close(); }

void TkxArchiveEntryReader::Close() {
  // Inner levels read from the outer ones: freed first.
  while (!levels_.empty()) levels_.pop_back();
  position_ = 0;
}

void TkxArchiveEntryReader::Open() {
  Close();
  auto level = std::make_unique<Level>();
  level->reader = NewReader();
  if (archive_read_open_filename(level->reader, path_.c_str(), kBlock) != ARCHIVE_OK) {
    // The level is not in levels_ yet, so after this throw the list is empty and the next Read
    // tries to open again.
    throw EkxError("Cannot read the archive " + path_ + ": " +
                   (archive_error_string(level->reader) ? archive_error_string(level->reader)
                                                        : "unknown format"));
  }
  levels_.push_back(std::move(level));
  size_t matched = 0;
  while (true) {
    struct archive* a = levels_.back()->reader;
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    // A warning still leaves a usable entry. The end of a nested archive ends the whole search:
    // the outer levels are not searched further.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) break;
    // For {"a", "in.zip", "b.txt"} the entry "a/in.zip" matches two parts; `matched` becomes 2 and
    // inside that archive only {"b.txt"} is wanted.
    const std::vector<std::string> want(inner_.begin() + std::ptrdiff_t(matched), inner_.end());
    const bool regular = archive_entry_filetype(entry) == AE_IFREG;
    if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
      // The one entry of a compressed file, named after the file.
      if (want.size() != 1) break;
    } else {
      const char* raw = archive_entry_pathname(entry);
      if (raw == nullptr) raw = archive_entry_pathname_utf8(entry);
      if (raw == nullptr || !regular) continue;
      const std::vector<std::string> parts = CatalogedParts(raw);
      // The length is tested first, because std::equal would read past the end of `want` if the
      // entry had more parts.
      if (parts.empty() || parts.size() > want.size() ||
          !std::equal(parts.begin(), parts.end(), want.begin())) {
        continue;
      }
      if (parts.size() < want.size()) {
        // An archive inside the archive: go on inside it.
        auto nested = std::make_unique<Level>();
        nested->outer = a;
        // Sized before the open call, since libarchive already reads through ReadOuter while it
        // opens. The Level pointer given to it stays valid when the unique_ptr is moved into
        // levels_.
        nested->block.resize(kBlock);
        nested->reader = NewReader();
        if (archive_read_open(nested->reader, nested.get(), nullptr, &Level::ReadOuter, nullptr) !=
            ARCHIVE_OK) {
          break;
        }
        matched += parts.size();
        levels_.push_back(std::move(nested));
        continue;
      }
      if (archive_entry_size_is_set(entry) && archive_entry_size(entry) != size_) {
        throw EkxError("The entry in " + path_ + " is not as catalogued (size " +
                       std::to_string(archive_entry_size(entry)) + ", catalogued " +
                       std::to_string(size_) + ")");
      }
    }
    return;
  }
  Close();
  throw EkxError("The archive " + path_ + " holds no such file any more");
}

size_t TkxArchiveEntryReader::Read(int64_t offset, char* buffer, size_t size) {
  if (levels_.empty() || offset < position_) Open();
  struct archive* a = levels_.back()->reader;
  std::vector<char> skip;
  // A stream cannot seek, so the bytes before the offset are read and thrown away: from 0 to
  // 150000 that is 65536, 65536 and 18928 bytes.
  while (position_ < offset) {
    skip.resize(kBlock);
    const la_ssize_t n = archive_read_data(
        a, skip.data(), size_t(std::min<int64_t>(int64_t(kBlock), offset - position_)));
    if (n < 0) throw EkxError("Cannot read the archive " + path_);
    // The entry ends before the offset, so there is nothing to give.
    if (n == 0) return 0;
    position_ += n;
  }
  size_t got = 0;
  while (got < size) {
    const la_ssize_t n = archive_read_data(a, buffer + got, size - got);
    if (n < 0) {
      const char* why = archive_error_string(a);
      throw EkxError("Cannot read the archive " + path_ + (why ? std::string(": ") + why : ""));
    }
    if (n == 0) break;
    got += size_t(n);
    // Moved on after every piece, so position_ still fits the stream if a later piece raises.
    position_ += n;
  }
  return got;
}

}  // namespace dorv
