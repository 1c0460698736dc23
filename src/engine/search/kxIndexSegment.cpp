/*
 * Turns runs of catalog sections into the bytes of a trigram index segment, and reads such a
 * segment back from a mapped file. Building walks the lines once, numbering entries across all
 * spans while filling one posting list per trigram, then sorts the trigrams and lays out header,
 * block table and body. Reading starts with Open, which sets the offsets and checksum state the
 * other readers share. Candidates then intersects posting lists into entry numbers, which
 * EntryOffset turns into line offsets and GroupOf into folder groups. Check stands between the
 * body's bytes and their use, and damage travels as TDamage.
 */
#include "engine/search/kxIndexSegment.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/search/kxCrc32.h"
#include "engine/search/kxFoldedKey.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

// About how many postings decode in the time one candidate line is tested:
// a list far longer than the rarest costs more to decode than the few
// candidates it would drop (every candidate is tested on its line anyway).
constexpr uint32_t kDecodesPerTest = 16;
// Must equal the eight u32 that BuildIndexSegment writes per media, since ReadHeader derives the
// start of the groups from it.
constexpr size_t kMediaRowSize = 32;
// How much of a walk's range is read ahead and kept behind it.
constexpr size_t kPostingsWindow = 64 << 10;
constexpr size_t kEntriesWindow = 256 << 10;
// Serves both as the read window while building and as the chunk size in CopyTo.
constexpr size_t kBuildWindow = 8 << 20;

// Copied with memcpy because a segment may start at any origin in its file, so a field need not be
// aligned for T.
template <class T>
T Get(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <class T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Seven bits per byte, lowest first, the high bit set on all but the last: 300 becomes AC 02. A
// u32 takes at most five bytes, the limit Advance enforces.
void PutVarint(std::string& out, uint32_t v) {
  while (v >= 0x80) {
    out.push_back(char(v | 0x80));
    v >>= 7;
  }
  out.push_back(char(v));
}

// One trigram's list while it is being built. Last means something only once Count is above zero,
// which is how the first number is told from a difference.
struct TPostings {
  std::string Bytes;
  uint32_t Last = 0, Count = 0;
};

}  // namespace

// A key shorter than three bytes gives an empty list. Duplicates go, so "abcabc" yields abc, bca
// and cab; the posting lists rely on this to hold an entry once.
void NameTrigrams(std::string_view key, std::vector<uint32_t>& out) {
  out.clear();
  for (size_t i = 0; i + 3 <= key.size(); ++i) {
    // The uint8_t casts keep bytes from 0x80 up from being sign-extended into the other bytes of
    // the trigram.
    out.push_back(uint32_t(uint8_t(key[i])) << 16 | uint32_t(uint8_t(key[i + 1])) << 8 |
                  uint8_t(key[i + 2]));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

TIndexSegmentBytes BuildIndexSegment(const TkxMappedFile& cat, const std::vector<TIndexSpan>& spans,
                                     const std::string& catPath) {
  std::string medias, groups, entries;
  uint32_t groupCount = 0, entryCount = 0;
  // Slots of the trigrams met, by trigram: a table of 2^24 that stays
  // untouched (zero pages) where no name has the trigram.
  std::unique_ptr<uint32_t, decltype(&std::free)> slotOf(
      static_cast<uint32_t*>(std::calloc(size_t(1) << 24, sizeof(uint32_t))), &std::free);
  if (!slotOf) throw std::bad_alloc();
  std::vector<uint32_t> used;  // trigram of each slot - 1
  std::vector<TPostings> postings;
  std::vector<uint32_t> trigrams;
  TkxFoldedKey key;
  key.Need(true, false);

  for (const TIndexSpan& span : spans) {
    // Tested before the section's view is made, because the view is built from these offsets by
    // plain pointer arithmetic.
    if (span.CatStart < 0 || span.CatEnd < span.CatStart || size_t(span.CatEnd) > cat.Size()) {
      throw CatalogDamage(catPath, "a media section outside the contents file");
    }
    Put(medias, span.Key);
    Put(medias, uint32_t(span.HasHeader ? 1 : 0));
    Put(medias, uint32_t(span.CatStart));
    Put(medias, uint32_t(span.CatEnd - span.CatStart));
    Put(medias, uint32_t(span.TreBytes));
    // The counts so far are the numbers of this media's first entry and first group. No end is
    // stored: ReadHeader takes it from the next row or from the totals.
    Put(medias, entryCount);
    Put(medias, groupCount);
    Put(medias, uint32_t(0));

    TkxForwardWindow window(cat, kBuildWindow, true);
    window.Restart(size_t(span.CatStart));
    TkxSectionReader reader(
        std::string_view(reinterpret_cast<const char*>(cat.Data()) + span.CatStart,
                         size_t(span.CatEnd - span.CatStart)),
        span.CatStart);
    TkxSectionItem line;
    // Until a block line is met, entries belong to the root group, which starts at offset 0 with
    // kind 0.
    bool first = true, groupOpen = false;
    uint32_t groupStart = 0, groupKind = 0;
    while (reader.Next(line)) {
      window.Reach(size_t(line.Next));
      const uint32_t offset = uint32_t(line.Offset - span.CatStart);
      if (line.IsHeader()) {
        // A header is accepted only as the very first line of a span that announces one; anywhere
        // else the spans and the contents file disagree.
        if (!first || !span.HasHeader || line.Kind != TkxSectionLine::Header) {
          throw CatalogDamage(catPath, "a media header \"" + HeaderName(line.Text) +
                                           "\" at offset " + std::to_string(line.Offset) +
                                           " that the media table does not know");
        }
        first = false;
        continue;
      }
      if (first && span.HasHeader) {
        throw CatalogDamage(catPath, "no media header at offset " + std::to_string(span.CatStart));
      }
      first = false;
      if (line.Kind == TkxSectionLine::Label || line.Kind == TkxSectionLine::Serial) continue;
      // Only remembered here. The group row is written at the folder's first entry, so a folder
      // without entries of its own leaves no row.
      if (line.Kind == TkxSectionLine::Block) {
        groupStart = offset;
        groupKind = 1;
        groupOpen = false;
        continue;
      }
      TkxEntryFields entry;
      // A line that does not split into entry fields gets no number, so entry numbers count
      // indexed entries, not lines.
      if (!SplitEntryLine(line.Text, entry)) continue;
      if (!groupOpen) {
        Put(groups, groupStart);
        Put(groups, groupKind);
        ++groupCount;
        groupOpen = true;
      }
      const uint32_t number = entryCount++;
      Put(entries, offset);
      key.Set(entry.Name);
      NameTrigrams(key.Key(false), trigrams);
      for (uint32_t t : trigrams) {
        // Zero means the trigram is new, hence slots hold the list's index plus one. The reference
        // points into the table, so it stays valid when postings grows.
        uint32_t& slot = slotOf.get()[t];
        if (slot == 0) {
          postings.emplace_back();
          used.push_back(t);
          slot = uint32_t(postings.size());
        }
        TPostings& p = postings[slot - 1];
        // Entries 5, 9 and 300 are stored as 5, 4 and 291, the bytes 05 04 A3 02. Numbers rise and
        // a name gives each trigram once, so a later difference is never zero; Advance treats zero
        // as damage.
        PutVarint(p.Bytes, p.Count == 0 ? number : number - p.Last);
        p.Last = number;
        ++p.Count;
      }
    }
  }

  // Gives back the table's 64 MiB of address space before the output is assembled.
  slotOf.reset();
  std::vector<uint32_t> order(used.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  // Find searches the directory by halving, so its rows must ascend by trigram. Sorting indexes
  // leaves the lists themselves in place.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return used[a] < used[b]; });
  std::string directory;
  uint64_t postingBytes = 0;
  for (uint32_t i : order) {
    Put(directory, used[i]);
    Put(directory, postings[i].Count);
    // A list's length is not stored: it ends where the next row's list starts, so the postings
    // must be appended in this same order.
    Put(directory, postingBytes);
    postingBytes += postings[i].Bytes.size();
  }

  // Layout: header, block table, body.
  const uint64_t bodySize =
      medias.size() + groups.size() + entries.size() + directory.size() + postingBytes;
  // Rounded up: a body of 65537 bytes has 2 blocks, so the table ends at 128 + 8 + 4 = 140 and the
  // body starts at 144.
  const uint32_t blocks = uint32_t((bodySize + kIndexBlockSize - 1) / kIndexBlockSize);
  const uint64_t tableEnd = kIndexSegmentHeaderSize + 4 * uint64_t(blocks) + 4;
  const uint64_t bodyStart = (tableEnd + 7) & ~uint64_t(7);
  TIndexSegmentBytes built;
  std::string& out = built.Bytes;
  // Zeros hold the place of the header and block table, filled in last, and of the padding before
  // the body, which ReadHeader requires to be zero.
  out.assign(bodyStart, '\0');
  out.reserve(bodyStart + bodySize);
  out += medias;
  out += groups;
  // Swapping with an empty string frees the buffer at once, so the parts and the output are not
  // all held in full together.
  std::string().swap(groups);
  out += entries;
  std::string().swap(entries);
  out += directory;
  for (uint32_t i : order) {
    out += postings[i].Bytes;
    std::string().swap(postings[i].Bytes);
  }
  std::string header;
  header.append(kIndexSegmentMagic, 8);
  Put(header, kIndexSegmentVersion);
  Put(header, kIndexBlockSize);
  for (uint32_t n : {entryCount, groupCount, uint32_t(spans.size()), uint32_t(used.size()), blocks,
                     uint32_t(0)}) {
    Put(header, n);
  }
  // Running sum of the section sizes. The sixth offset, written after the loop, is the end of the
  // segment and must equal its size when it is opened.
  uint64_t at = bodyStart;
  for (uint64_t n : {uint64_t(medias.size()), uint64_t(groupCount) * 8, uint64_t(entryCount) * 4,
                     uint64_t(directory.size()), postingBytes}) {
    Put(header, at);
    at += n;
  }
  Put(header, at);
  // Fills bytes 88 to 123 with zeros, so that the checksum covers them and lands at 124.
  header.resize(124, '\0');
  Put(header, Crc32(header.data(), 124));
  std::memcpy(out.data(), header.data(), kIndexSegmentHeaderSize);
  // Done after the body is complete, as the sums are taken from the final bytes. The last block
  // may be shorter than the others.
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint64_t from = bodyStart + uint64_t(b) * kIndexBlockSize;
    const uint32_t crc =
        Crc32(out.data() + from, std::min<uint64_t>(kIndexBlockSize, out.size() - from));
    std::memcpy(out.data() + kIndexSegmentHeaderSize + 4 * b, &crc, 4);
  }
  const uint32_t tableCrc = Crc32(out.data() + kIndexSegmentHeaderSize, 4 * size_t(blocks));
  std::memcpy(out.data() + tableEnd - 4, &tableCrc, 4);
  built.Entries = entryCount;
  built.Trigrams = int64_t(used.size());
  return built;
}

// Damage found while the tables are checked is thrown by Check and becomes false here, so a caller
// sees one kind of failure.
bool TIndexSegment::Open(const std::string& path, uint64_t origin) {
  const TkxFd fd = OpenFile(path, O_RDONLY);
  if (fd.Get() < 0 || !map_.Map(fd.Get(), -1) || origin > map_.Size()) return false;
  origin_ = origin;
  d_ = map_.Data() + origin;
  size_ = map_.Size() - origin;
  try {
    return ReadHeader();
  } catch (const TDamage&) {
    return false;
  }
}

// The order matters: size before any field is read, checksum before a field is believed, and the
// layout before Check, which needs bodyStart_, blockCrcs_ and checked_.
bool TIndexSegment::ReadHeader() {
  const unsigned char* d = d_;
  const size_t size = size_;
  if (size < kIndexSegmentHeaderSize || std::memcmp(d, kIndexSegmentMagic, 8) != 0) return false;
  headerCrc_ = Get<uint32_t>(d + 124);
  if (headerCrc_ != Crc32(d, 124)) return false;
  if (Get<uint32_t>(d + 8) != kIndexSegmentVersion || Get<uint32_t>(d + 12) != kIndexBlockSize) {
    return false;
  }
  entries_ = Get<uint32_t>(d + 16);
  groups_ = Get<uint32_t>(d + 20);
  const uint32_t medias = Get<uint32_t>(d + 24);
  trigrams_ = Get<uint32_t>(d + 28);
  const uint32_t blocks = Get<uint32_t>(d + 32);
  if (Get<uint32_t>(d + 36) != 0) return false;
  for (size_t i = 88; i < 124; ++i) {
    if (d[i] != 0) return false;
  }
  uint64_t at[6];
  for (int i = 0; i < 6; ++i) at[i] = Get<uint64_t>(d + 40 + 8 * i);
  // The block table and the body's layout must fit the file exactly.
  const uint64_t tableEnd = kIndexSegmentHeaderSize + 4 * uint64_t(blocks) + 4;
  bodyStart_ = (tableEnd + 7) & ~uint64_t(7);
  // Requiring the stored end to equal the size refuses a file that was cut short or has bytes
  // appended.
  if (tableEnd > size || at[5] != size || bodyStart_ > size) return false;
  // The bytes up to the body are covered by no checksum: they must be zero.
  for (uint64_t i = tableEnd; i < bodyStart_; ++i) {
    if (d[i] != 0) return false;
  }
  if ((size - bodyStart_ + kIndexBlockSize - 1) / kIndexBlockSize != blocks) return false;
  if (Get<uint32_t>(d + tableEnd - 4) != Crc32(d + kIndexSegmentHeaderSize, 4 * size_t(blocks))) {
    return false;
  }
  blockCrcs_ = d + kIndexSegmentHeaderSize;
  checked_.assign(blocks, false);
  // Each section must start where the one before it ends by its row count. Only the postings have
  // no count of their own; they take what is left up to the end.
  const uint64_t expect[5] = {bodyStart_, at[0] + kMediaRowSize * uint64_t(medias),
                              at[1] + 8 * uint64_t(groups_), at[2] + 4 * uint64_t(entries_),
                              at[3] + 16 * uint64_t(trigrams_)};
  for (int i = 0; i < 5; ++i) {
    if (at[i] != expect[i] || at[i + 1] < at[i]) return false;
  }
  groupsAt_ = at[1];
  entriesAt_ = at[2];
  directoryAt_ = at[3];
  postingsAt_ = at[4];
  postingsEnd_ = at[5];

  Check(at[0], at[1] - at[0]);
  medias_.clear();
  for (uint32_t m = 0; m < medias; ++m) {
    const unsigned char* row = d + at[0] + kMediaRowSize * m;
    TSegmentMedia media;
    media.Key = Get<uint32_t>(row);
    const uint32_t flags = Get<uint32_t>(row + 4);
    media.HasHeader = flags == 1;
    media.CatStart = Get<uint32_t>(row + 8);
    media.CatBytes = Get<uint32_t>(row + 12);
    media.TreBytes = Get<uint32_t>(row + 16);
    media.FirstEntry = Get<uint32_t>(row + 20);
    media.FirstGroup = Get<uint32_t>(row + 24);
    if (flags > 1 || Get<uint32_t>(row + 28) != 0) return false;
    // A media ends where the next begins: first entries 0, 10 and 25 of 40 give [0, 10), [10, 25)
    // and [25, 40). Falling numbers would make a negative range and are refused.
    if (!medias_.empty()) {
      TSegmentMedia& before = medias_.back();
      if (media.FirstEntry < before.FirstEntry || media.FirstGroup < before.FirstGroup) {
        return false;
      }
      before.EndEntry = media.FirstEntry;
      before.EndGroup = media.FirstGroup;
    }
    medias_.push_back(media);
  }
  // The firsts never fall, so testing the last one against the totals bounds them all.
  if (!medias_.empty()) {
    TSegmentMedia& last = medias_.back();
    if (last.FirstEntry > entries_ || last.FirstGroup > groups_) return false;
    last.EndEntry = entries_;
    last.EndGroup = groups_;
  } else if (entries_ != 0) {
    return false;
  }
  // Checked whole here, so Find, RarestCount and Candidates read its rows without calling Check.
  Check(directoryAt_, postingsAt_ - directoryAt_);
  // A query reads a few rows of the directory: the others need not stay.
  map_.Drop(origin_, origin_ + postingsAt_);
  entryWindow_ = TkxForwardWindow(map_, kEntriesWindow, false, origin_);
  groupWindow_ = TkxForwardWindow(map_, kEntriesWindow, false, origin_);
  return true;
}

// The bytes are handed over without verifying their checksums; CheckAll does that.
void TIndexSegment::CopyTo(const std::function<void(const char*, size_t)>& sink) const {
  for (uint64_t at = 0; at < size_; at += kBuildWindow) {
    const size_t n = size_t(std::min<uint64_t>(kBuildWindow, size_ - at));
    map_.Populate(size_t(origin_ + at), n);
    sink(reinterpret_cast<const char*>(d_ + at), n);
    map_.Drop(size_t(origin_ + at), size_t(origin_ + at + n));
  }
}

bool TIndexSegment::CheckAll() {
  try {
    Check(bodyStart_, size_ - bodyStart_);
  } catch (const TDamage&) {
    return false;
  }
  map_.Drop(origin_, map_.Size());
  return true;
}

// Verifies the blocks that [at, at + n) touches, each once per opening. With the body at 144, four
// bytes from 65678 span body bytes 65534 to 65537 and so need blocks 0 and 1.
void TIndexSegment::Check(uint64_t at, uint64_t n) {
  if (at < bodyStart_ || at + n > size_ || at + n < at) throw TDamage{};
  // Without this, n - 1 would wrap for an empty range at the body's start and the loop would run
  // past the table.
  if (n == 0) return;
  for (uint64_t b = (at - bodyStart_) / kIndexBlockSize;
       b <= (at + n - 1 - bodyStart_) / kIndexBlockSize; ++b) {
    if (checked_[b]) continue;
    const uint64_t from = bodyStart_ + b * kIndexBlockSize;
    const uint64_t len = std::min<uint64_t>(kIndexBlockSize, size_ - from);
    if (Crc32(d_ + from, len) != Get<uint32_t>(blockCrcs_ + 4 * b)) throw TDamage{};
    checked_[b] = true;
  }
}

// Returns the directory row, or SIZE_MAX when no name in the segment has the trigram.
size_t TIndexSegment::Find(uint32_t trigram) {
  size_t lo = 0, hi = trigrams_;
  const unsigned char* dir = d_ + directoryAt_;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const uint32_t t = Get<uint32_t>(dir + 16 * mid);
    if (t == trigram) return mid;
    if (t < trigram) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return SIZE_MAX;
}

// Zero for an empty list as well as for a trigram that is absent. Candidates yields no more
// entries than this, since its walk is led by the rarest list.
uint32_t TIndexSegment::RarestCount(const std::vector<uint32_t>& trigrams) {
  uint32_t rarest = UINT32_MAX;
  for (uint32_t t : trigrams) {
    const size_t row = Find(t);
    if (row == SIZE_MAX) return 0;
    rarest = std::min(rarest, Get<uint32_t>(d_ + directoryAt_ + 16 * row + 4));
  }
  return rarest == UINT32_MAX ? 0 : rarest;
}

// The result keeps a pointer to this segment, which must therefore stay open and in place while it
// is walked. An empty list of trigrams yields no candidates, not all entries.
TIndexSegment::TCandidates TIndexSegment::Candidates(std::vector<uint32_t> trigrams) {
  TCandidates out;
  out.segment_ = this;
  std::sort(trigrams.begin(), trigrams.end());
  trigrams.erase(std::unique(trigrams.begin(), trigrams.end()), trigrams.end());
  for (uint32_t t : trigrams) {
    const size_t row = Find(t);
    if (row == SIZE_MAX) {  // a trigram no name of this segment holds
      out.done_ = true;
      out.cursors_.clear();
      return out;
    }
    const unsigned char* dir = d_ + directoryAt_ + 16 * row;
    TCandidates::TCursor c;
    c.Left = Get<uint32_t>(dir + 4);
    const uint64_t offset = Get<uint64_t>(dir + 8);
    // The end is the offset field of the next directory row, or the end of the postings for the
    // last row.
    const uint64_t end =
        row + 1 < trigrams_ ? Get<uint64_t>(dir + 16 + 8) : postingsEnd_ - postingsAt_;
    if (offset > end || end > postingsEnd_ - postingsAt_ || c.Left > entries_ || c.Left == 0) {
      throw TDamage{};
    }
    c.At = postingsAt_ + offset;
    c.End = postingsAt_ + end;
    c.Window = TkxForwardWindow(map_, kPostingsWindow, true, origin_);
    c.Window.Restart(size_t(c.At));
    out.cursors_.push_back(c);
  }
  // The rarest list comes first because Next steps it once per candidate and lets the others catch
  // up.
  std::sort(out.cursors_.begin(), out.cursors_.end(),
            [](const auto& a, const auto& b) { return a.Left < b.Left; });
  if (out.cursors_.empty()) {
    out.done_ = true;
    return out;
  }
  const uint32_t rarest = out.cursors_.front().Left;
  // The rarest list is kept in any case. If it has 10 entries, a list of 175 stays (175 / 16 = 10)
  // and one of 176 goes (11), so a candidate may lack a dropped trigram.
  out.cursors_.erase(
      std::remove_if(out.cursors_.begin() + 1, out.cursors_.end(),
                     [&](const auto& c) { return c.Left / kDecodesPerTest > rarest; }),
      out.cursors_.end());
  return out;
}

// Decodes one number into c.Value. False means the list is used up; a malformed list throws
// instead.
bool TIndexSegment::TCandidates::Advance(TCursor& c) {
  if (c.Left == 0) return false;
  TIndexSegment& s = *segment_;
  uint32_t v = 0;
  int shift = 0;
  for (;;) {
    // Shifts run 0, 7, 14, 21, 28, so a sixth byte is refused, as is a number that runs past its
    // list.
    if (c.At >= c.End || shift > 28) throw TDamage{};
    c.Window.Reach(size_t(c.At));
    // CheckedTo remembers how far the current block is verified, so Check is called once per block
    // rather than per byte.
    if (c.At >= c.CheckedTo) {
      const uint64_t blockEnd =
          s.bodyStart_ + ((c.At - s.bodyStart_) / kIndexBlockSize + 1) * kIndexBlockSize;
      c.CheckedTo = std::min(blockEnd, c.End);
      s.Check(c.At, c.CheckedTo - c.At);
    }
    const unsigned char b = s.d_[c.At++];
    v |= uint32_t(b & 0x7F) << shift;
    shift += 7;
    if (!(b & 0x80)) break;
  }
  if (c.Started && v == 0) throw TDamage{};
  // Added in 64 bits so that a huge difference cannot wrap around to a small number and pass the
  // test against entries_.
  const uint64_t value = c.Started ? uint64_t(c.Value) + v : v;
  if (value >= s.entries_) throw TDamage{};
  c.Value = uint32_t(value);
  c.Started = true;
  // The count and the byte range must run out together; bytes left after the last number mean
  // damage.
  if (--c.Left == 0 && c.At != c.End) throw TDamage{};
  return true;
}

bool TIndexSegment::TCandidates::Next(uint32_t& entry) {
  if (done_) return false;
  // Leapfrog: each list in turn catches up with the highest entry seen,
  // until all of them stand on it.
  if (!Advance(cursors_[0])) {
    done_ = true;
    return false;
  }
  uint32_t target = cursors_[0].Value;
  size_t agreed = 1;
  // Lists 3, 9, 20 and 4, 9: the target goes from 3 to 4 to 9, where both agree. The next call
  // moves the first to 20, the second runs out, and the walk ends. A single list agrees with
  // itself and skips the loop.
  for (size_t i = 1 % cursors_.size(); agreed < cursors_.size(); i = (i + 1) % cursors_.size()) {
    TCursor& c = cursors_[i];
    // Started is tested because Value is 0 before the first decode, which would pass for entry 0.
    while (!c.Started || c.Value < target) {
      if (!Advance(c)) {
        done_ = true;
        return false;
      }
    }
    if (c.Value == target) {
      ++agreed;
    } else {
      target = c.Value;
      agreed = 1;
    }
  }
  entry = target;
  return true;
}

uint32_t TIndexSegment::EntryOffset(uint32_t entry) {
  if (entry >= entries_) throw TDamage{};
  const uint64_t at = entriesAt_ + uint64_t(entry) * 4;
  entryWindow_.Reach(size_t(at));
  Check(at, 4);
  return Get<uint32_t>(d_ + at);
}

const unsigned char* TIndexSegment::GroupRow(uint32_t g) {
  if (g >= groups_) throw TDamage{};
  const uint64_t at = groupsAt_ + 8 * uint64_t(g);
  groupWindow_.Reach(size_t(at));
  Check(at, 8);
  return d_ + at;
}

uint32_t TIndexSegment::GroupOf(const TSegmentMedia& m, uint32_t offset, uint32_t from) {
  // A hint outside this media is replaced by its first group, so the last answer can be passed on
  // when the walk crosses into another media. A hint inside it is not tested against offset.
  if (from == UINT32_MAX || from < m.FirstGroup || from >= m.EndGroup) {
    from = m.FirstGroup;
    if (from >= m.EndGroup || GroupStart(from) > offset) throw TDamage{};
  }
  // Galloping from the group before: the answer is in [lo, hi).
  uint32_t lo = from, hi = from + 1;
  // With groups starting at 0, 10, 20 and so on, offset 75 moves [lo, hi) from [0, 1) to [1, 2),
  // [2, 4) and [4, 8); halving then settles on group 7, which starts at 70.
  for (uint64_t step = 1; hi < m.EndGroup && GroupStart(hi) <= offset; step *= 2) {
    lo = hi;
    hi = uint32_t(std::min<uint64_t>(m.EndGroup, hi + step));
  }
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (GroupStart(mid) <= offset) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

uint32_t TIndexSegment::GroupStart(uint32_t group) { return Get<uint32_t>(GroupRow(group)); }

bool TIndexSegment::GroupIsBlock(uint32_t group) {
  const uint32_t kind = Get<uint32_t>(GroupRow(group) + 4);
  if (kind > 1) throw TDamage{};
  return kind == 1;
}

// Replaces the window EntryOffset reads through, so it belongs before a walk; the group window
// stays as it is.
void TIndexSegment::SetDense(bool dense) {
  dense_ = dense;
  entryWindow_ = TkxForwardWindow(map_, kEntriesWindow, dense, origin_);
}

}  // namespace dorv
