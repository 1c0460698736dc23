/*
 * Converts a MediaRecord to its fixed byte layout and back. Writer and Reader each move a bare
 * pointer without checking bounds, so EncodeMediaRecord and DecodeMediaRecord must name the same
 * fields, in the same order and with the same widths. The widths add up to 451: 373 bytes up to
 * the comments, 76 of numbers and 2 closing bytes.
 */
#include "engine/store/kxMediaRecord.h"

#include <cstring>

#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

class Writer {
 public:
  explicit Writer(MediaRecordBytes& bytes) : p_(bytes.data()) {}
  void Byte(unsigned char b) { *p_++ = b; }
  void ShortString(const std::string& text, size_t max) {
    std::string cut = CutText(text, max);
    Byte(static_cast<unsigned char>(cut.size()));
    std::memcpy(p_, cut.data(), cut.size());
    // Advances by the full width whatever the text's length, so later fields keep their offsets.
    // "ABC" in a 32-byte field takes 33 bytes: the length 3, the text and 29 zeros left from the
    // cleared array.
    p_ += max;
  }
  template <typename T>
  void Int(T value) {
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    // Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
    for (size_t i = 0; i < sizeof(T); ++i) Byte(static_cast<unsigned char>(u >> (8 * i)));
  }
  void Double(double value) {
    uint64_t u;
    // Copies the bit pattern, so a date read back compares exactly equal, as FindSameMedia needs.
    std::memcpy(&u, &value, sizeof u);
    Int(u);
  }

 private:
  unsigned char* p_;
};

class Reader {
 public:
  explicit Reader(const unsigned char* p) : p_(p) {}
  unsigned char Byte() { return *p_++; }
  std::string ShortString(size_t max) {
    size_t len = Byte();
    // A damaged length byte must not make the text run into the next field.
    if (len > max) len = max;
    std::string s(reinterpret_cast<const char*>(p_), len);
    p_ += max;
    return s;
  }
  template <typename T>
  T Int() {
    std::make_unsigned_t<T> u = 0;
    // Widened before the shift; a plain int could not be shifted by up to 56 bits.
    for (size_t i = 0; i < sizeof(T); ++i) u |= std::make_unsigned_t<T>(Byte()) << (8 * i);
    return static_cast<T>(u);
  }
  double Double() {
    uint64_t u = Int<uint64_t>();
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
  }

 private:
  const unsigned char* p_;
};

}  // namespace

std::string CutText(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  if (!IsValidUtf8(text)) return text.substr(0, maxBytes);
  // text[n] is the first byte dropped. While it is a continuation byte the cut would split a
  // character, so it moves back: "aé" (61 C3 A9) cut to 2 bytes becomes "a".
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

MediaRecordBytes EncodeMediaRecord(const MediaRecord& r) {
  MediaRecordBytes bytes{};
  Writer w(bytes);
  w.Byte(static_cast<unsigned char>(r.DriveLetter));
  w.ShortString(r.Name, 32);
  w.ShortString(r.VolumeLabel, 20);
  w.ShortString(r.SerialNumber, 9);
  w.Byte(r.MediaType);
  w.ShortString(r.MediaTypeText, 50);
  w.ShortString(r.Comments, 255);
  w.Int(r.Files);
  w.Int(r.Folders);
  w.Int(r.Size);
  w.Int(r.FilesInArchives);
  w.Int(r.FoldersInArchives);
  w.Int(r.BytesInArchives);
  w.Int(r.Archives);
  w.Int(r.ArchiveBytes);
  w.Int(r.FreeBytes);
  w.Double(r.DateAdded);
  // Both starts come before both ends; DecodeMediaRecord reads them in this order too.
  w.Int(r.CatStart);
  w.Int(r.TreStart);
  w.Int(r.CatEnd);
  w.Int(r.TreEnd);
  w.Byte(r.Deleted ? 1 : 0);
  w.Byte(r.ScanFlags);
  return bytes;
}

MediaRecord DecodeMediaRecord(const unsigned char* bytes) {
  MediaRecord r;
  Reader rd(bytes);
  r.DriveLetter = static_cast<char>(rd.Byte());
  r.Name = rd.ShortString(32);
  r.VolumeLabel = rd.ShortString(20);
  r.SerialNumber = rd.ShortString(9);
  r.MediaType = rd.Byte();
  r.MediaTypeText = rd.ShortString(50);
  r.Comments = rd.ShortString(255);
  r.Files = rd.Int<int32_t>();
  r.Folders = rd.Int<int32_t>();
  r.Size = rd.Int<int64_t>();
  r.FilesInArchives = rd.Int<int32_t>();
  r.FoldersInArchives = rd.Int<int32_t>();
  r.BytesInArchives = rd.Int<int64_t>();
  r.Archives = rd.Int<int32_t>();
  r.ArchiveBytes = rd.Int<int64_t>();
  r.FreeBytes = rd.Int<int64_t>();
  r.DateAdded = rd.Double();
  r.CatStart = rd.Int<int32_t>();
  r.TreStart = rd.Int<int32_t>();
  r.CatEnd = rd.Int<int32_t>();
  r.TreEnd = rd.Int<int32_t>();
  r.Deleted = rd.Byte() != 0;
  r.ScanFlags = rd.Byte();
  return r;
}

}  // namespace dorv
