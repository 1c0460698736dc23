/*
 * Checks a catalog's record ranges against its contents and tree files, reading a few bytes per
 * media and throwing at the first mismatch. CheckCatalogSections runs CheckRanges over both files
 * before it looks at a header, so its later reads use offsets already known to lie inside them.
 * CheckCatalogBeforeWrite decodes the table with ReadMediaTable, passes the records through the
 * same checks and then adds the stricter conditions an append needs.
 */
#include "engine/store/kxCatalogSections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxLineSplitter.h"

namespace dorv {

namespace {

// A header line is the name and a few blanks; a longer one is damage.
constexpr size_t kMaxHeaderLine = 1024;

std::string Quoted(const MediaRecord& r) { return "\"" + r.Name + "\""; }

// The ranges of one file: inside it, in table order, contiguous from 0, each
// ending with an LF. Returns one past the last range.
int64_t CheckRanges(const TkxFileReader& file, const std::vector<MediaRecord>& records,
                    bool contents) {
  // Ends are inclusive, so after a range 0..99 the next start must be 100: 101 would be a gap and
  // 99 an overlap, and both throw.
  int64_t expected = 0;
  for (const MediaRecord& r : records) {
    const int64_t start = contents ? r.CatStart : r.TreStart;
    const int64_t end = contents ? r.CatEnd : r.TreEnd;
    const char* what = contents ? "contents" : "tree";
    // Must come before ByteAt(end) below. In a 100-byte file the largest end that passes is 99.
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
  // With no records expected is still 0, so a non-empty file must itself open with a header byte.
  // A tail that passes stays outside the returned extent.
  if (expected < file.Size() && !IsHeaderByte(static_cast<unsigned char>(file.ByteAt(expected)))) {
    throw CatalogDamage(file.Path(), "bytes after the last media at offset " +
                                         std::to_string(expected) + " belong to no media");
  }
  return expected;
}

}  // namespace

// Looks at the table's flag alone and takes the header to say the opposite, so call it only once
// the two are known to differ.
std::string DeletedMarksDisagree(const MediaRecord& record) {
  return record.Deleted
             ? "media \"" + record.Name +
                   "\" is marked deleted in the media table but not in the contents file"
             : "media \"" + record.Name +
                   "\" is marked deleted in the contents file but not in the media table";
}

EkxError CatalogDamage(const std::string& file, const std::string& what) {
  return EkxError("The catalog is damaged and was left unchanged: " + what + "\r\n" + file);
}

std::vector<MediaRecord> ReadMediaTable(const std::string& datFile, IkxFileSystem& fs,
                                        int64_t limit) {
  std::string bytes = ReadWholeFile(datFile, fs);
  if (limit >= 0 && int64_t(bytes.size()) > limit) bytes.resize(size_t(limit));
  std::vector<MediaRecord> records;
  records.reserve(bytes.size() / kMediaRecordSize);
  // A partial last record is skipped, whether the file ends in one or limit cut through it: bytes
  // for two and a half records give two.
  for (size_t at = 0; at + kMediaRecordSize <= bytes.size(); at += kMediaRecordSize) {
    records.push_back(DecodeMediaRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  return records;
}

TkxCatalogExtent CheckCatalogSections(const std::string& catFile, const std::string& treFile,
                                      const std::vector<MediaRecord>& records, IkxFileSystem& fs) {
  TkxCatalogExtent extent;
  const TkxFileReader cat(catFile, fs);
  const TkxFileReader tre(treFile, fs);
  extent.CatEnd = CheckRanges(cat, records, true);
  extent.TreEnd = CheckRanges(tre, records, false);
  for (const MediaRecord& r : records) {
    // The cap keeps the read small however large the section is: a media of 5,000,000 bytes costs
    // 1024, and a shorter one is never read past its own end.
    const std::string head =
        cat.Read(r.CatStart, size_t(std::min<int64_t>(r.CatEnd - r.CatStart + 1, kMaxHeaderLine)));
    const std::string_view line = LineAt(head, 0);
    if (!IsHeaderLine(line)) {
      throw CatalogDamage(catFile, "no media header at the start of media " + Quoted(r) +
                                       " (offset " + std::to_string(r.CatStart) + ")");
    }
    // Has to follow the IsHeaderLine test, because line[0] needs a non-empty line.
    if (r.Deleted !=
        (static_cast<unsigned char>(line[0]) == static_cast<unsigned char>(kDeletedHeaderMark))) {
      throw CatalogDamage(catFile,
                          DeletedMarksDisagree(r) + " (offset " + std::to_string(r.CatStart) + ")");
    }
    if (!SameMediaName(r.Name, HeaderName(line))) {
      throw CatalogDamage(catFile, "the media table names media " + Quoted(r) +
                                       " where the contents file names \"" + HeaderName(line) +
                                       "\" (offset " + std::to_string(r.CatStart) + ")");
    }
    // The tree header has the same mark for a deleted media, so it is not compared with r.Deleted.
    if (tre.ByteAt(r.TreStart) != static_cast<unsigned char>(kMediaHeaderMark)) {
      throw CatalogDamage(treFile, "no media header at the start of media " + Quoted(r) +
                                       " (offset " + std::to_string(r.TreStart) + ")");
    }
  }
  return extent;
}

void CheckCatalogBeforeWrite(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  for (const std::string* f : {&files.Dat, &files.Cat, &files.Tre}) {
    if (!FileExists(*f)) throw EkxError("Catalog file not found: " + *f);
  }
  // Tested on the file size because ReadMediaTable would drop the partial record unnoticed, and a
  // record appended behind it would be decoded from the wrong offset.
  if (FileSize64(files.Dat) % kMediaRecordSize != 0) {
    throw CatalogDamage(files.Dat, "the media table ends in the middle of a record");
  }
  const std::vector<MediaRecord> records = ReadMediaTable(files.Dat, fs);
  const TkxCatalogExtent extent = CheckCatalogSections(files.Cat, files.Tre, records, fs);
  // What is appended next starts right after the last media: nothing may
  // stand between, and its last line must be whole.
  const TkxFileReader cat(files.Cat, fs);
  const TkxFileReader tre(files.Tre, fs);
  // CheckRanges lets a tail pass when it opens with a header byte, so the full size has to be
  // compared here.
  if (extent.CatEnd != cat.Size()) {
    throw CatalogDamage(files.Cat, "the contents file does not end where its last media ends");
  }
  if (extent.TreEnd != tre.Size()) {
    throw CatalogDamage(files.Tre, "the tree file does not end where its last media ends");
  }
  for (const MediaRecord& r : records) {
    // CheckRanges saw only the LF; for a range 0..99 this reads bytes 98 and 99. The start holds a
    // header mark and the end an LF, so a section has at least two bytes and end - 1 stays inside
    // it.
    if (cat.Read(r.CatEnd - 1, 2) != "\r\n" || tre.Read(r.TreEnd - 1, 2) != "\r\n") {
      throw CatalogDamage(files.Cat, "media " + Quoted(r) + " does not end with CR LF");
    }
  }
}

}  // namespace dorv
