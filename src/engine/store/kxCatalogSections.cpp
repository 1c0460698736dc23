#include "engine/store/kxCatalogSections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxLineSplitter.h"

namespace dorv {

namespace {

// A header line is the name and a few blanks; a longer one is damage.
constexpr size_t kMaxHeaderLine = 1024;

// One file opened for reading, read by offset.
class TRandomReader {
 public:
  explicit TRandomReader(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseLastOSError(path);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      const int e = errno;
      ::close(fd_);
      throw EInOutError(e, path);
    }
    size_ = st.st_size;
  }
  ~TRandomReader() { ::close(fd_); }
  TRandomReader(const TRandomReader&) = delete;
  TRandomReader& operator=(const TRandomReader&) = delete;

  int64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

  // Up to count bytes from offset (fewer at the end of the file).
  std::string Read(int64_t offset, size_t count) const {
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
      const ssize_t n =
          ::pread(fd_, out.data() + done, count - done, off_t(offset + int64_t(done)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EInOutError(errno, path_);
      if (n == 0) break;
      done += size_t(n);
    }
    out.resize(done);
    return out;
  }
  int ByteAt(int64_t offset) const {
    const std::string b = Read(offset, 1);
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
  }

 private:
  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

std::string Quoted(const MediaRecord& r) { return "\"" + r.Name + "\""; }

// The ranges of one file: inside it, in table order, contiguous from 0, each
// ending with an LF. Returns one past the last range.
int64_t CheckRanges(const TRandomReader& file, const std::vector<MediaRecord>& records,
                    bool contents) {
  int64_t expected = 0;
  for (const MediaRecord& r : records) {
    const int64_t start = contents ? r.CatStart : r.TreStart;
    const int64_t end = contents ? r.CatEnd : r.TreEnd;
    const char* what = contents ? "contents" : "tree";
    if (start < 0 || end < start || end >= file.Size()) {
      throw CatalogDamage(file.Path(), std::string("the ") + what + " range of media " + Quoted(r) +
                                           " does not fit the " + what + " file");
    }
    if (start != expected) {
      throw CatalogDamage(file.Path(), std::string("the ") + what + " range of media " + Quoted(r) +
                                           " starts at offset " + std::to_string(start) +
                                           " instead of " + std::to_string(expected));
    }
    if (file.ByteAt(end) != '\n') {
      throw CatalogDamage(file.Path(), std::string("the ") + what + " range of media " + Quoted(r) +
                                           " does not end at a line end");
    }
    expected = end + 1;
  }
  if (expected < file.Size() && !IsHeaderByte(static_cast<unsigned char>(file.ByteAt(expected)))) {
    throw CatalogDamage(file.Path(), "bytes after the last media at offset " +
                                         std::to_string(expected) + " belong to no media");
  }
  return expected;
}

}  // namespace

EkxError CatalogDamage(const std::string& file, const std::string& what) {
  return EkxError("The catalog is damaged and was left unchanged: " + what + "\r\n" + file);
}

std::vector<MediaRecord> ReadMediaTable(const std::string& datFile) {
  const std::string bytes = ReadWholeFile(datFile);
  std::vector<MediaRecord> records;
  records.reserve(bytes.size() / kMediaRecordSize);
  for (size_t at = 0; at + kMediaRecordSize <= bytes.size(); at += kMediaRecordSize) {
    records.push_back(DecodeMediaRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  return records;
}

TkxCatalogExtent CheckCatalogSections(const std::string& catFile, const std::string& treFile,
                                      const std::vector<MediaRecord>& records) {
  TkxCatalogExtent extent;
  const TRandomReader cat(catFile);
  const TRandomReader tre(treFile);
  extent.CatEnd = CheckRanges(cat, records, true);
  extent.TreEnd = CheckRanges(tre, records, false);
  for (const MediaRecord& r : records) {
    const std::string head =
        cat.Read(r.CatStart, size_t(std::min<int64_t>(r.CatEnd - r.CatStart + 1, kMaxHeaderLine)));
    const std::string_view line = LineAt(head, 0);
    if (!IsHeaderLine(line)) {
      throw CatalogDamage(catFile, "no media header at the start of media " + Quoted(r) +
                                       " (offset " + std::to_string(r.CatStart) + ")");
    }
    if (!SameMediaName(r.Name, HeaderName(line))) {
      throw CatalogDamage(catFile, "the media table names media " + Quoted(r) +
                                       " where the contents file names \"" + HeaderName(line) +
                                       "\" (offset " + std::to_string(r.CatStart) + ")");
    }
    if (tre.ByteAt(r.TreStart) != static_cast<unsigned char>(kMediaHeaderMark)) {
      throw CatalogDamage(treFile, "no media header at the start of media " + Quoted(r) +
                                       " (offset " + std::to_string(r.TreStart) + ")");
    }
  }
  return extent;
}

void CheckCatalogBeforeWrite(const TkxCatalogFiles& files) {
  for (const std::string* f : {&files.Dat, &files.Cat, &files.Tre}) {
    if (!FileExists(*f)) throw EkxError("Catalog file not found: " + *f);
  }
  if (FileSize64(files.Dat) % kMediaRecordSize != 0) {
    throw CatalogDamage(files.Dat, "the media table ends in the middle of a record");
  }
  const std::vector<MediaRecord> records = ReadMediaTable(files.Dat);
  const TkxCatalogExtent extent = CheckCatalogSections(files.Cat, files.Tre, records);
  // What is appended next starts right after the last media: nothing may
  // stand between, and its last line must be whole.
  const TRandomReader cat(files.Cat);
  const TRandomReader tre(files.Tre);
  if (extent.CatEnd != cat.Size()) {
    throw CatalogDamage(files.Cat, "the contents file does not end where its last media ends");
  }
  if (extent.TreEnd != tre.Size()) {
    throw CatalogDamage(files.Tre, "the tree file does not end where its last media ends");
  }
  for (const MediaRecord& r : records) {
    if (cat.Read(r.CatEnd - 1, 2) != "\r\n" || tre.Read(r.TreEnd - 1, 2) != "\r\n") {
      throw CatalogDamage(files.Cat, "media " + Quoted(r) + " does not end with CR LF");
    }
  }
}

}  // namespace dorv
