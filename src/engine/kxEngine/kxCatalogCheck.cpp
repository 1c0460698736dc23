/*
 * Compares a catalog's media table with its contents and tree files and refuses the catalog when
 * their boundaries disagree. CheckCatalogBeforeWrite loads the table in one piece, but of the two
 * other files it reads just the section edges and the header lines, through Bytes objects that
 * close their descriptors on every way out. Record by record it carries along the offset where the
 * next section must begin, so a gap, an overlap or a tail after the last section is found. The
 * first mismatch ends the check through RaiseCatalogDamage.
 */
#include "kxEngine/kxCatalogCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "kxEngine/kxErrors.h"
#include "kxEngine/kxFields.h"
#include "kxEngine/kxMediaRecord.h"

namespace dorv {

namespace {

constexpr unsigned char kHeader = 0x1E;
constexpr unsigned char kDeletedHeader = 0x1F;

// One open file read by offset.
class Bytes {
 public:
  explicit Bytes(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseLastOSError(path);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      // The destructor does not run when the constructor throws, so the descriptor is closed here;
      // errno is saved first because close() may change it.
      int e = errno;
      ::close(fd_);
      throw EInOutError(e, path);
    }
    size_ = int64_t(st.st_size);
  }
  ~Bytes() { ::close(fd_); }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  int64_t Size() const { return size_; }
  // Returns fewer than count bytes when the file ends first, so a caller must compare the whole
  // result or look at its length. pread() may deliver less than asked, hence the loop.
  std::string At(int64_t offset, size_t count) const {
    std::string out(count, '\0');
    size_t got = 0;
    while (got < count) {
      ssize_t n = ::pread(fd_, out.data() + got, count - got, off_t(offset + int64_t(got)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseLastOSError(path_);
      if (n == 0) break;
      got += size_t(n);
    }
    out.resize(got);
    return out;
  }
  int ByteAt(int64_t offset) const {
    std::string b = At(offset, 1);
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
  }

 private:
  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

// The range [start, end] of one section in a file of `size` bytes: inside the
// file, starting with a header byte and ending with CR LF.
bool SectionFits(const Bytes& file, int64_t start, int64_t end, bool deletedHeaderToo) {
  // Both ends are inclusive: with start 0 and end 41 the file needs at least 42 bytes, and the CR
  // LF is expected at offsets 40 and 41.
  if (start < 0 || end < start + 1 || end >= file.Size()) return false;
  const int first = file.ByteAt(start);
  if (first != kHeader && !(deletedHeaderToo && first == kDeletedHeader)) return false;
  return file.At(end - 1, 2) == "\r\n";
}

}  // namespace

void RaiseCatalogDamage(const std::string& file, const std::string& what) {
  throw EkxError("The catalog is damaged and was left unchanged: " + what + "\r\n" + file);
}

bool SameMediaName(const std::string& recordName, const std::string& headerName) {
  // A header line can hold a longer name than the record, so it is cut first and trimmed
  // afterwards; a blank left at the cut then does not count.
  return SameTextAscii(TrimSpaces(recordName), TrimSpaces(CutText(headerName, 32)));
}

void CheckCatalogBeforeWrite(const TkxCatalogFiles& files) {
  for (const std::string* f : {&files.Dat, &files.Cat, &files.Tre}) {
    if (!FileExists(*f)) throw EkxError("Catalog file not found: " + *f);
  }
  const Bytes dat(files.Dat), cat(files.Cat), tre(files.Tre);
  if (dat.Size() % kMediaRecordSize != 0) {
    RaiseCatalogDamage(files.Dat, "the media table ends in the middle of a record");
  }
  const int64_t count = dat.Size() / kMediaRecordSize;
  const std::string table = dat.At(0, size_t(dat.Size()));
  int64_t catNext = 0, treNext = 0;
  for (int64_t i = 0; i < count; ++i) {
    const MediaRecord r = DecodeMediaRecord(reinterpret_cast<const unsigned char*>(table.data()) +
                                            i * kMediaRecordSize);
    const std::string media = "media \"" + r.Name + "\"";
    // A record with CatEnd 99 makes catNext 100, so the next one must have CatStart 100. The
    // deleted marker is accepted here because a media marked deleted keeps its range; in the tree
    // file just 0x1E passes.
    if (r.CatStart != catNext || !SectionFits(cat, r.CatStart, r.CatEnd, true)) {
      RaiseCatalogDamage(files.Cat,
                         "the contents range of " + media + " does not fit the contents file");
    }
    if (r.TreStart != treNext || !SectionFits(tre, r.TreStart, r.TreEnd, false)) {
      RaiseCatalogDamage(files.Tre, "the tree range of " + media + " does not fit the tree file");
    }
    std::string header = cat.At(r.CatStart, 64);
    // Keeps what lies between the marker and the CR: for the marker, "Disk" and CR, the CR is at
    // index 5, so 4 characters from index 1 are taken. Without a CR in the 64 bytes the rest is
    // taken, still more than the 32 that are compared.
    header = header.substr(
        1, header.find('\r') == std::string::npos ? std::string::npos : header.find('\r') - 1);
    if (!SameMediaName(r.Name, header)) {
      RaiseCatalogDamage(files.Cat, "the header at the start of " + media + " names another media");
    }
    catNext = int64_t(r.CatEnd) + 1;
    treNext = int64_t(r.TreEnd) + 1;
  }
  if (catNext != cat.Size()) {
    RaiseCatalogDamage(files.Cat, "the contents file does not end where its last media ends");
  }
  if (treNext != tre.Size()) {
    RaiseCatalogDamage(files.Tre, "the tree file does not end where its last media ends");
  }
}

}  // namespace dorv
