/*
 * Encodes, decodes and reads the manifest of a name index, and takes the state of the catalog that
 * a manifest's fingerprint can be compared with. ReadIndexManifest learns the rows' length from
 * the header, leaves the checks of header and rows to DecodeIndexManifest and then verifies where
 * an inline segment lies. OpenIndexSegment depends on the resulting InlineAt and rows.
 * ReadCatalogNow builds the fingerprint and the spans of the live medias from the media table,
 * each under its MediaKey.
 */
#include "engine/search/kxIndexManifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "engine/search/kxCrc32.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

namespace {

constexpr uint32_t kManifestBlockSize = 64 << 10;
// Where the offsets and the mark lie in a media record (docs/file-formats.md).
constexpr size_t kRecordCatStart = 433, kRecordTreStart = 437, kRecordCatEnd = 441,
                 kRecordTreEnd = 445, kRecordDeleted = 449;

template <class T>
T Get(const unsigned char* p) {
  // Copied rather than cast, because the fields of a media record start at odd offsets such as
  // 433.
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <class T>
void Put(std::string& out, T value) {
  // Appends the bytes in the machine's own order, so the little-endian format relies on a
  // little-endian machine.
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

int64_t SizeOrMinusOne(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

}  // namespace

std::string EncodeIndexManifest(const TIndexManifest& m) {
  std::string out;
  out.append(kNameIndexMagic, 8);
  Put(out, kNameIndexVersion);
  Put(out, kManifestBlockSize);
  Put(out, m.Fingerprint.CatBytes);
  Put(out, m.Fingerprint.TreBytes);
  Put(out, m.Fingerprint.DatBytes);
  Put(out, m.Fingerprint.DatCrc);
  Put(out, uint32_t(m.Segments.size()));
  Put(out, uint32_t(m.Medias.size()));
  // The fields written so far end at byte 52; the rest up to the checksum is filled with the zeros
  // the decoder insists on.
  out.resize(124, '\0');
  Put(out, Crc32(out.data(), 124));
  for (const auto& s : m.Segments) {
    Put(out, s.Slot);
    Put(out, s.HeaderCrc);
    Put(out, s.Bytes);
  }
  for (const auto& media : m.Medias) {
    Put(out, media.Segment);
    Put(out, media.Media);
  }
  Put(out, Crc32(out.data() + kNameIndexHeaderSize, out.size() - kNameIndexHeaderSize));
  return out;
}

bool DecodeIndexManifest(std::string_view bytes, TIndexManifest& out) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  // The smallest manifest is the header and the checksum of no rows, 132 bytes. The size is tested
  // first, so the reads from the header stay inside the buffer.
  if (bytes.size() < kNameIndexHeaderSize + 4 || std::memcmp(d, kNameIndexMagic, 8) != 0) {
    return false;
  }
  if (Get<uint32_t>(d + 124) != Crc32(d, 124)) return false;
  if (Get<uint32_t>(d + 8) != kNameIndexVersion || Get<uint32_t>(d + 12) != kManifestBlockSize) {
    return false;
  }
  for (size_t i = 52; i < 124; ++i) {
    if (d[i] != 0) return false;
  }
  // Until here a failure leaves out untouched; a later one leaves it partly filled, so it may be
  // used only after true is returned. The reset also clears Device and Inode.
  out = TIndexManifest();
  out.Fingerprint.CatBytes = Get<int64_t>(d + 16);
  out.Fingerprint.TreBytes = Get<int64_t>(d + 24);
  out.Fingerprint.DatBytes = Get<int64_t>(d + 32);
  out.Fingerprint.DatCrc = Get<uint32_t>(d + 40);
  // The counts are widened to 64 bits so that the size computed from them cannot wrap. Two
  // segments and five medias, for example, require exactly 128 + 32 + 40 + 4 = 204 bytes.
  const uint64_t segments = Get<uint32_t>(d + 44), medias = Get<uint32_t>(d + 48);
  if (segments > kIndexSegmentSlots ||
      bytes.size() != kNameIndexHeaderSize + 16 * segments + 8 * medias + 4) {
    return false;
  }
  const size_t rows = bytes.size() - 4 - kNameIndexHeaderSize;
  if (Get<uint32_t>(d + bytes.size() - 4) != Crc32(d + kNameIndexHeaderSize, rows)) return false;
  const unsigned char* p = d + kNameIndexHeaderSize;
  uint32_t slotsSeen = 0;
  for (uint64_t i = 0; i < segments; ++i, p += 16) {
    TIndexManifest::TSegment s{Get<uint32_t>(p), Get<uint32_t>(p + 4), Get<uint64_t>(p + 8)};
    // The slot's range is tested before the shift, which is undefined for 32 and above. The bit
    // set then refuses a slot named twice.
    if (s.Slot > kInlineSlot || (slotsSeen & (1u << s.Slot))) return false;
    slotsSeen |= 1u << s.Slot;
    out.Segments.push_back(s);
  }
  for (uint64_t i = 0; i < medias; ++i, p += 8) {
    TIndexManifest::TMedia m{Get<uint32_t>(p), Get<uint32_t>(p + 4)};
    if (m.Segment >= segments) return false;
    if (!out.Medias.empty()) {
      const auto& before = out.Medias.back();
      // Rows must rise strictly: after segment 0, media 3, another (0, 3) or a (0, 2) is refused,
      // while (1, 0) is accepted.
      if (m.Segment < before.Segment || (m.Segment == before.Segment && m.Media <= before.Media)) {
        return false;
      }
    }
    out.Medias.push_back(m);
  }
  return true;
}

TManifestRead ReadIndexManifest(const std::string& path, TIndexManifest& out) {
  const TkxFd fd = OpenFile(path, O_RDONLY);
  // Only a file that does not exist counts as Missing; any other failure to open it is Damaged.
  if (fd.Get() < 0) return errno == ENOENT ? TManifestRead::Missing : TManifestRead::Damaged;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return TManifestRead::Damaged;
  const auto readAt = [&](std::string& bytes, uint64_t from) {
    size_t got = 0;
    // pread may return less than asked for, so it is repeated until the buffer is full. An
    // interrupted call is tried again; the end of the file before that is a failure.
    while (got < bytes.size()) {
      const ssize_t n =
          ::pread(fd.Get(), bytes.data() + got, bytes.size() - got, off_t(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += size_t(n);
    }
    return true;
  };
  const uint64_t size = uint64_t(st.st_size);
  if (size < kNameIndexHeaderSize + 4) return TManifestRead::Damaged;
  out.Device = uint64_t(st.st_dev);
  out.Inode = uint64_t(st.st_ino);
  std::string bytes(kNameIndexHeaderSize, '\0');
  if (!readAt(bytes, 0)) return TManifestRead::Damaged;
  // The rows' length from the header: only what the checksums cover is read.
  uint32_t segments = 0, medias = 0;
  // These counts have not passed a checksum yet, so the length they give is held against the
  // file's size before a buffer of that length is made.
  std::memcpy(&segments, bytes.data() + 44, 4);
  std::memcpy(&medias, bytes.data() + 48, 4);
  const uint64_t length = kNameIndexHeaderSize + 16 * uint64_t(segments) + 8 * uint64_t(medias) + 4;
  if (length > size) return TManifestRead::Damaged;
  // Where the file is long enough, the gap before an inline segment is read as well: a manifest of
  // 204 bytes puts the segment at 208, so four more bytes are needed.
  bytes.resize(size_t(InlineOrigin(length) <= size ? InlineOrigin(length) : length));
  if (!readAt(bytes, 0)) return TManifestRead::Damaged;
  // DecodeIndexManifest resets out, so the file's identity is kept aside and put back afterwards.
  const uint64_t device = out.Device, inode = out.Inode;
  if (!DecodeIndexManifest(std::string_view(bytes).substr(0, size_t(length)), out)) {
    return TManifestRead::Damaged;
  }
  out.Device = device;
  out.Inode = inode;
  const auto inlined = std::find_if(out.Segments.begin(), out.Segments.end(),
                                    [](const auto& s) { return s.Slot == kInlineSlot; });
  // Without an inline segment nothing may follow the manifest's own bytes.
  if (inlined == out.Segments.end())
    return size == length ? TManifestRead::Read : TManifestRead::Damaged;
  out.InlineAt = InlineOrigin(length);
  // The gap before the segment is covered by no checksum: it must be zero.
  if (bytes.size() != out.InlineAt || size != out.InlineAt + inlined->Bytes ||
      bytes.find_first_not_of('\0', size_t(length)) != std::string::npos) {
    return TManifestRead::Damaged;
  }
  return TManifestRead::Read;
}

bool OpenIndexSegment(const std::string& basePath, const TIndexManifest& manifest, size_t row,
                      TIndexSegment& out) {
  // row must be below the number of segments; it is not checked here.
  const TIndexManifest::TSegment& s = manifest.Segments[row];
  const bool opened = s.Slot == kInlineSlot
                          ? out.Open(TkxCatalogFiles::Of(basePath).Index, manifest.InlineAt)
                          : out.Open(IndexSegmentPath(basePath, s.Slot));
  // A segment that opens well may still belong to another state of the index, because slots are
  // only numbers. Its header checksum and size must equal those the manifest recorded.
  return opened && out.HeaderCrc() == s.HeaderCrc && out.FileSize() == s.Bytes;
}

std::string IndexSegmentPath(const std::string& basePath, uint32_t slot) {
  return IndexSegmentFile(basePath, slot);
}

uint32_t MediaKey(const unsigned char* record) {
  unsigned char copy[kMediaRecordSize];
  std::memcpy(copy, record, kMediaRecordSize);
  // Clears 17 bytes, 433 to 449: the four offsets and the deleted mark. Working on a copy leaves
  // the caller's record as it was.
  std::memset(copy + kRecordCatStart, 0, kRecordDeleted + 1 - kRecordCatStart);
  return Crc32(copy, kMediaRecordSize);
}

bool ReadCatalogNow(const std::string& basePath, TCatalogNow& out) {
  out = TCatalogNow();
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  const TkxCatalogView view = ReadableView(files);
  if (view.Cat != files.Cat || view.Tre != files.Tre || view.Dat != files.Dat) return false;
  TIndexFingerprint& f = out.Fingerprint;
  // A limit of 0 or more takes the place of the file's size, and of the media table only that many
  // bytes are then used.
  f.CatBytes = view.CatLimit >= 0 ? view.CatLimit : SizeOrMinusOne(view.Cat);
  f.TreBytes = view.TreLimit >= 0 ? view.TreLimit : SizeOrMinusOne(view.Tre);
  f.DatBytes = view.DatLimit >= 0 ? view.DatLimit : SizeOrMinusOne(view.Dat);
  f.DatCrc = 0;
  if (f.CatBytes < 0 || f.TreBytes < 0) return false;
  // A catalog without a media table is still a valid result: DatBytes stays -1, the checksum 0 and
  // Live empty.
  if (f.DatBytes < 0) return true;
  std::string table;
  try {
    table = ReadWholeFile(view.Dat);
  } catch (const std::exception&) {
    return false;
  }
  // The table was read after its size was taken; if it is shorter by now, the two do not belong
  // together.
  if (int64_t(table.size()) < f.DatBytes) return false;
  f.DatCrc = Crc32(table.data(), size_t(f.DatBytes));
  out.HasTable = true;
  const auto* d = reinterpret_cast<const unsigned char*>(table.data());
  // Only whole records are taken; a shorter rest at the end is passed over.
  for (int64_t at = 0; at + kMediaRecordSize <= f.DatBytes; at += kMediaRecordSize) {
    const unsigned char* r = d + at;
    if (r[kRecordDeleted] != 0) continue;
    TIndexSpan span;
    span.Key = MediaKey(r);
    span.CatStart = Get<int32_t>(r + kRecordCatStart);
    // The stored end is the section's last byte, so 99 becomes the exclusive end 100. Widening
    // comes first, as adding 1 to the largest int32_t would overflow.
    span.CatEnd = int64_t(Get<int32_t>(r + kRecordCatEnd)) + 1;
    // Both tree offsets are inclusive: 100 to 149 makes 50 bytes.
    span.TreBytes =
        int64_t(Get<int32_t>(r + kRecordTreEnd)) - Get<int32_t>(r + kRecordTreStart) + 1;
    out.Live.push_back(span);
  }
  return true;
}

}  // namespace dorv
