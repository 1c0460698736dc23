#include "engine/search/kxNameIndex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "engine/search/kxCrc32.h"
#include "engine/search/kxFoldedKey.h"
#include "engine/search/kxListsMatcher.h"
#include "engine/settings/kxIniFile.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxLineSplitter.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxNames.h"

namespace dorv {

namespace {

int64_t SizeOrMinusOne(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

}  // namespace

bool CurrentFingerprint(const std::string& basePath, TIndexFingerprint& out) {
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  const TkxCatalogView view = ReadableView(files);
  if (view.Cat != files.Cat || view.Tre != files.Tre || view.Dat != files.Dat) return false;
  out.CatBytes = view.CatLimit >= 0 ? view.CatLimit : SizeOrMinusOne(view.Cat);
  out.TreBytes = view.TreLimit >= 0 ? view.TreLimit : SizeOrMinusOne(view.Tre);
  out.DatBytes = view.DatLimit >= 0 ? view.DatLimit : SizeOrMinusOne(view.Dat);
  out.DatCrc = 0;
  if (out.CatBytes < 0 || out.TreBytes < 0) return false;
  if (out.DatBytes >= 0) {
    std::string table;
    try {
      table = ReadWholeFile(view.Dat);
    } catch (const std::exception&) {
      return false;
    }
    if (int64_t(table.size()) < out.DatBytes) return false;
    out.DatCrc = Crc32(table.data(), size_t(out.DatBytes));
  }
  return true;
}

void NameTrigrams(std::string_view key, std::vector<uint32_t>& out) {
  out.clear();
  for (size_t i = 0; i + 3 <= key.size(); ++i) {
    out.push_back(uint32_t(uint8_t(key[i])) << 16 | uint32_t(uint8_t(key[i + 1])) << 8 |
                  uint8_t(key[i + 2]));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

constexpr int kCandidatesPerTick = 4096;
// About how many postings decode in the time one candidate line is tested.
constexpr uint32_t kDecodesPerTest = 16;

std::atomic<bool> gEnabled{true};

template <class T>
T Get(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// A read-only mapping of the first bytes of a file.
class TMapping {
 public:
  TMapping() = default;
  ~TMapping() {
    if (data_ != nullptr && data_ != MAP_FAILED) ::munmap(data_, size_);
  }
  TMapping(const TMapping&) = delete;
  TMapping& operator=(const TMapping&) = delete;

  // Maps fd's first size bytes (its whole size when size is negative).
  // False, with errno set, when that is not possible.
  bool Map(int fd, int64_t size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if (size < 0) size = st.st_size;
    if (size > st.st_size) {
      errno = EIO;
      return false;
    }
    size_ = size_t(size);
    if (size_ == 0) return true;
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    return data_ != MAP_FAILED;
  }
  const unsigned char* Data() const { return static_cast<const unsigned char*>(data_); }
  size_t Size() const { return size_; }
  // Maps every page of [from, from + n) at once: far cheaper than a fault
  // per page when most of them will be read. A kernel without it just faults
  // them in one by one.
  void Populate(size_t from, size_t n) const {
    if (data_ == nullptr || from >= size_) return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t start = from / page * page;
    n = std::min(n + (from - start), size_ - start);
#ifdef MADV_POPULATE_READ
    ::madvise(static_cast<char*>(data_) + start, n, MADV_POPULATE_READ);
#endif
  }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

// Thrown inside the reader when the file does not hold what it claims.
struct TIndexDamage {};

// An index file opened for reading: the header and the small tables checked
// at once, the entries and postings block by block as they are read.
class TIndexReader {
 public:
  // Where a trigram's postings lie, and how many entries they hold.
  struct TList {
    uint32_t Count;
    uint64_t Offset, End;
  };

  // Reads the header; the state says whether the rest may be used.
  TIndexState Open(const std::string& path, const TIndexFingerprint* current) {
    const TkxFd fd = OpenFile(path, O_RDONLY);
    if (fd.Get() < 0) return errno == ENOENT ? TIndexState::Missing : TIndexState::Damaged;
    if (!map_.Map(fd.Get(), -1)) return TIndexState::Damaged;
    try {
      return ReadHeader(current);
    } catch (const TIndexDamage&) {
      return TIndexState::Damaged;
    }
  }

  uint32_t Entries() const { return entries_; }
  // Readies the entries table for reading most of it.
  void PopulateEntries() const { map_.Populate(entriesAt_, uint64_t(entries_) * 8); }

  // The candidates of a set of trigrams: the entries holding them all, or
  // (when the rarest have left few) those holding the rarest of them.
  std::vector<uint32_t> EntriesWithAll(std::vector<uint32_t> trigrams) {
    std::sort(trigrams.begin(), trigrams.end());
    trigrams.erase(std::unique(trigrams.begin(), trigrams.end()), trigrams.end());
    std::vector<TList> lists;
    for (uint32_t t : trigrams) {
      const size_t i = Find(t);
      if (i == SIZE_MAX) return {};  // a trigram no name holds
      lists.push_back(PostingsAt(i));
    }
    std::sort(lists.begin(), lists.end(),
              [](const TList& a, const TList& b) { return a.Count < b.Count; });
    std::vector<uint32_t> result, next, kept;
    for (size_t k = 0; k < lists.size(); ++k) {
      // Every candidate is tested on its line anyway: a list far longer than
      // the candidates left costs more to decode than the few it would drop.
      if (k > 0 && lists[k].Count / kDecodesPerTest > result.size()) break;
      Decode(lists[k].Offset, lists[k].End, lists[k].Count, k == 0 ? result : next);
      if (k == 0) continue;
      kept.clear();
      std::set_intersection(result.begin(), result.end(), next.begin(), next.end(),
                            std::back_inserter(kept));
      result.swap(kept);
      if (result.empty()) break;
    }
    return result;
  }

  // The file offset of an entry's line.
  uint64_t EntryOffset(uint32_t entry) {
    const uint64_t at = entriesAt_ + uint64_t(entry) * 8;
    Check(at, 8);
    return Get<uint64_t>(map_.Data() + at);
  }
  // The group an entry line at offset belongs to: the last that starts
  // before it (or at it: entries before the first header start theirs).
  // Searched in the mapped table, so that opening an index of a million
  // folders reads none of them.
  size_t GroupOf(uint64_t offset) {
    size_t lo = 0, hi = groups_;  // the answer is below hi
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (GroupStart(mid) <= offset) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == 0) throw TIndexDamage{};
    return lo - 1;
  }
  uint64_t GroupStart(size_t g) {
    const uint64_t start = Get<uint64_t>(GroupRow(g));
    if (int64_t(start) >= fingerprint_.CatBytes) throw TIndexDamage{};
    return start;
  }
  bool GroupIsBlock(size_t g) {
    const uint32_t kind = Get<uint32_t>(GroupRow(g) + 12);
    if (kind > 1) throw TIndexDamage{};
    return kind == 1;
  }
  // False for the entries before the first header (a catalog without a
  // media table may have them); they belong to no media.
  bool GroupHasMedia(size_t g) { return Get<uint32_t>(GroupRow(g) + 8) != kNameIndexNoMedia; }
  uint64_t GroupMediaHeader(size_t g) {
    const uint32_t media = Get<uint32_t>(GroupRow(g) + 8);
    if (media >= medias_.size()) throw TIndexDamage{};
    return medias_[media];
  }

 private:
  TIndexState ReadHeader(const TIndexFingerprint* current) {
    const unsigned char* d = map_.Data();
    const size_t size = map_.Size();
    if (size < kNameIndexHeaderSize || std::memcmp(d, kNameIndexMagic, 8) != 0)
      throw TIndexDamage{};
    if (Get<uint32_t>(d + 124) != Crc32(d, 124)) throw TIndexDamage{};
    if (Get<uint32_t>(d + 8) != kNameIndexVersion || Get<uint32_t>(d + 12) != kNameIndexBlockSize) {
      throw TIndexDamage{};
    }
    fingerprint_.CatBytes = Get<int64_t>(d + 16);
    fingerprint_.TreBytes = Get<int64_t>(d + 24);
    fingerprint_.DatBytes = Get<int64_t>(d + 32);
    fingerprint_.DatCrc = Get<uint32_t>(d + 40);
    entries_ = Get<uint32_t>(d + 44);
    const uint32_t groups = Get<uint32_t>(d + 48);
    const uint32_t medias = Get<uint32_t>(d + 52);
    trigrams_ = Get<uint32_t>(d + 56);
    const uint32_t blocks = Get<uint32_t>(d + 60);
    uint64_t at[6];
    for (int i = 0; i < 6; ++i) at[i] = Get<uint64_t>(d + 64 + 8 * i);
    // The block table and the body's layout must fit the file exactly.
    const uint64_t tableEnd = kNameIndexHeaderSize + 4 * uint64_t(blocks) + 4;
    bodyStart_ = (tableEnd + 7) & ~uint64_t(7);
    if (tableEnd > size || at[5] != size || bodyStart_ > size) throw TIndexDamage{};
    // The bytes up to the body are covered by no checksum: they must be zero.
    for (uint64_t i = tableEnd; i < bodyStart_; ++i) {
      if (d[i] != 0) throw TIndexDamage{};
    }
    if ((size - bodyStart_ + kNameIndexBlockSize - 1) / kNameIndexBlockSize != blocks)
      throw TIndexDamage{};
    if (Get<uint32_t>(d + tableEnd - 4) != Crc32(d + kNameIndexHeaderSize, 4 * size_t(blocks))) {
      throw TIndexDamage{};
    }
    blockCrcs_ = d + kNameIndexHeaderSize;
    checked_.assign(blocks, false);
    const uint64_t expect[6] = {bodyStart_,
                                at[0] + 8 * uint64_t(medias),
                                at[1] + 16 * uint64_t(groups),
                                at[2] + 8 * uint64_t(entries_),
                                at[3] + 16 * uint64_t(trigrams_),
                                0};
    for (int i = 0; i < 5; ++i) {
      if (at[i] != expect[i] || at[i + 1] < at[i]) throw TIndexDamage{};
    }
    if (current != nullptr && !(*current == fingerprint_)) return TIndexState::Stale;

    Check(at[0], at[1] - at[0]);
    for (uint32_t m = 0; m < medias; ++m) {
      const uint64_t offset = Get<uint64_t>(d + at[0] + 8 * m);
      if (int64_t(offset) >= fingerprint_.CatBytes) throw TIndexDamage{};
      medias_.push_back(offset);
    }
    groupsAt_ = at[1];
    groups_ = groups;
    entriesAt_ = at[2];
    directoryAt_ = at[3];
    postingsAt_ = at[4];
    postingsEnd_ = at[5];
    Check(directoryAt_, postingsAt_ - directoryAt_);
    return TIndexState::Ready;
  }

  const unsigned char* GroupRow(size_t g) {
    const uint64_t at = groupsAt_ + 16 * uint64_t(g);
    Check(at, 16);
    return map_.Data() + at;
  }

  // Checks the blocks that bytes [at, at + n) lie in, each once.
  void Check(uint64_t at, uint64_t n) {
    if (at < bodyStart_ || at + n > map_.Size() || at + n < at) throw TIndexDamage{};
    if (n == 0) return;
    for (uint64_t b = (at - bodyStart_) / kNameIndexBlockSize;
         b <= (at + n - 1 - bodyStart_) / kNameIndexBlockSize; ++b) {
      if (checked_[b]) continue;
      const uint64_t from = bodyStart_ + b * kNameIndexBlockSize;
      const uint64_t len = std::min<uint64_t>(kNameIndexBlockSize, map_.Size() - from);
      if (Crc32(map_.Data() + from, len) != Get<uint32_t>(blockCrcs_ + 4 * b)) {
        throw TIndexDamage{};
      }
      checked_[b] = true;
    }
  }

  // The directory row of a trigram; SIZE_MAX when no name holds it.
  size_t Find(uint32_t trigram) const {
    size_t lo = 0, hi = trigrams_;
    const unsigned char* dir = map_.Data() + directoryAt_;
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

  TList PostingsAt(size_t row) const {
    const unsigned char* dir = map_.Data() + directoryAt_ + 16 * row;
    const uint32_t count = Get<uint32_t>(dir + 4);
    const uint64_t offset = Get<uint64_t>(dir + 8);
    const uint64_t end =
        row + 1 < trigrams_ ? Get<uint64_t>(dir + 16 + 8) : postingsEnd_ - postingsAt_;
    if (offset > end || end > postingsEnd_ - postingsAt_ || count > entries_) throw TIndexDamage{};
    return TList{count, postingsAt_ + offset, postingsAt_ + end};
  }
  void Decode(uint64_t from, uint64_t to, uint32_t count, std::vector<uint32_t>& out) {
    Check(from, to - from);
    out.clear();
    out.reserve(count);
    const unsigned char* p = map_.Data() + from;
    const unsigned char* end = map_.Data() + to;
    uint64_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t v = 0;
      int shift = 0;
      for (;;) {
        if (p == end || shift > 28) throw TIndexDamage{};
        const unsigned char b = *p++;
        v |= uint64_t(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80)) break;
      }
      value = i == 0 ? v : value + v;
      if (value >= entries_ || (i > 0 && v == 0)) throw TIndexDamage{};
      out.push_back(uint32_t(value));
    }
    if (p != end) throw TIndexDamage{};
  }

  TMapping map_;
  TIndexFingerprint fingerprint_;
  uint32_t entries_ = 0, trigrams_ = 0;
  uint64_t bodyStart_ = 0, entriesAt_ = 0, directoryAt_ = 0, postingsAt_ = 0, postingsEnd_ = 0;
  const unsigned char* blockCrcs_ = nullptr;
  std::vector<bool> checked_;
  std::vector<uint64_t> medias_;
  uint64_t groupsAt_ = 0;
  size_t groups_ = 0;
};

// The plain key of a criterion's value: the value itself, or, for a
// criterion that keeps accents, its key without them (a name whose key with
// accents holds the value holds this in its key without them).
std::string PlainValue(const TSearchParameters& c) {
  return c.MatchAccents && !IsAsciiText(c.Value) ? FoldName(c.Value, false) : c.Value;
}

// The trigrams every entry a list finds must hold in its name; false when
// the list names no word of three bytes or more (it cannot be narrowed).
bool ListTrigrams(const TSearchParametersList& list, std::vector<uint32_t>& out) {
  out.clear();
  std::vector<uint32_t> one;
  for (const auto& c : list) {
    if (c.Entry || c.Field != sfName || c.Negated) continue;
    NameTrigrams(PlainValue(c), one);
    out.insert(out.end(), one.begin(), one.end());
  }
  return !out.empty();
}

// The line that starts at offset in the mapped contents file, without its
// line end.
std::string_view LineAt(const TMapping& cat, uint64_t offset) {
  if (offset >= cat.Size()) throw TIndexDamage{};
  return dorv::LineAt(std::string_view(reinterpret_cast<const char*>(cat.Data()), cat.Size()),
                      offset);
}

}  // namespace

std::string NameIndexPath(const std::string& basePath) { return basePath + kNameIndexExtension; }

void SetNameIndexesEnabled(bool enabled) { gEnabled = enabled; }
bool NameIndexesEnabled() { return gEnabled; }

bool LoadNameIndexSetting(const std::string& dataDir) {
  TkxIniFile ini;
  try {
    ini.LoadFromFile(dataDir + "/Dorv.Ini");
  } catch (const std::exception&) {
    return true;
  }
  return ini.ReadInteger("Dorv", "NameIndex", 1) != 0;
}

TIndexState NameIndexState(const std::string& basePath) {
  if (!NameIndexesEnabled()) return TIndexState::Off;
  TIndexFingerprint current;
  if (!CurrentFingerprint(basePath, current)) {
    return PathExists(NameIndexPath(basePath)) ? TIndexState::Stale : TIndexState::Missing;
  }
  TIndexReader reader;
  return reader.Open(NameIndexPath(basePath), &current);
}

TIndexAnswer SearchByNameIndex(const TSearchParametersLists& lists, const std::string& catalogName,
                               const std::string& basePath, TMoxLines& results,
                               const std::function<bool()>& stopRequested, size_t maxHits,
                               bool& truncated) {
  truncated = false;
  if (!NameIndexesEnabled()) return TIndexAnswer::Unusable;
  // Which lists can be narrowed is known before the index is opened.
  std::vector<std::vector<uint32_t>> wanted;
  bool anyList = false;
  for (const auto& list : lists) {
    if (list.empty()) continue;  // finds nothing
    for (const auto& c : list) {
      // A folder's catalogued size is known only by reading the whole file.
      if (c.Entry && c.Dirs && c.Entry->NeedsFolderSizes()) return TIndexAnswer::CannotNarrow;
      // Facts and marks are in the side store, which the sequential pass reads.
      if (c.Entry && (c.Entry->NeedsFacts() || c.Entry->NeedsMarks())) {
        return TIndexAnswer::CannotNarrow;
      }
    }
    wanted.emplace_back();
    if (!ListTrigrams(list, wanted.back())) return TIndexAnswer::CannotNarrow;
    anyList = true;
  }

  // The contents file is opened before the fingerprint is taken and must
  // still be the catalog's at the end: a writer replacing the files meanwhile
  // leaves the search to the sequential pass, which reads again on change.
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  const TkxFd catFd = OpenFile(files.Cat, O_RDONLY);
  if (catFd.Get() < 0) return TIndexAnswer::Unusable;
  TIndexFingerprint current;
  if (!CurrentFingerprint(basePath, current)) return TIndexAnswer::Unusable;
  TIndexReader reader;
  if (reader.Open(NameIndexPath(basePath), &current) != TIndexState::Ready) {
    return TIndexAnswer::Unusable;
  }
  TMapping cat;
  if (!cat.Map(catFd.Get(), current.CatBytes)) return TIndexAnswer::Unusable;

  const size_t mark = results.size();
  try {
    std::vector<uint32_t> candidates;
    if (anyList) {
      for (auto& w : wanted) {
        std::vector<uint32_t> found = reader.EntriesWithAll(std::move(w));
        std::vector<uint32_t> merged;
        std::set_union(candidates.begin(), candidates.end(), found.begin(), found.end(),
                       std::back_inserter(merged));
        candidates.swap(merged);
      }
    }
    // Candidates spread over more pages than a fault per page can pay for:
    // the lines and their offsets are mapped in one go.
    const size_t pages = cat.Size() / 4096 + 1;
    if (candidates.size() > pages / 8) {
      cat.Populate(0, cat.Size());
      reader.PopulateEntries();
    }
    TkxListsMatcher matcher(lists);
    const std::string catalogField = NameAsField(catalogName);
    size_t group = SIZE_MAX, hits = 0;
    int tick = 0;
    for (uint32_t candidate : candidates) {
      if (++tick == kCandidatesPerTick) {
        tick = 0;
        if (stopRequested && stopRequested()) return TIndexAnswer::Stopped;
      }
      const uint64_t offset = reader.EntryOffset(candidate);
      const size_t g = reader.GroupOf(offset);
      if (g != group) {
        group = g;
        std::string media;
        if (reader.GroupHasMedia(g)) {
          const std::string_view header = LineAt(cat, reader.GroupMediaHeader(g));
          if (LineKindOf(header) != TkxLineKind::Header) throw TIndexDamage{};
          media = HeaderName(header);
        }
        matcher.SetMedia(media);
        if (reader.GroupIsBlock(g)) {
          const std::string_view block = LineAt(cat, reader.GroupStart(g));
          if (LineKindOf(block) != TkxLineKind::Block) throw TIndexDamage{};
          matcher.SetFolder(BlockPath(block));
        }
      }
      TkxEntryFields entry;
      if (!SplitEntryLine(LineAt(cat, offset), entry)) throw TIndexDamage{};
      if (!matcher.Holds(entry)) continue;
      if (hits == maxHits) {
        truncated = true;
        break;
      }
      ++hits;
      AppendResultLine(results, LineAt(cat, offset), matcher.Folder(), matcher.MediaField(),
                       catalogField);
    }
  } catch (const TIndexDamage&) {
    results.Truncate(mark);
    return TIndexAnswer::Unusable;
  }
  struct stat opened {
  }, now{};
  if (::fstat(catFd.Get(), &opened) != 0 || ::stat(files.Cat.c_str(), &now) != 0 ||
      opened.st_ino != now.st_ino || opened.st_dev != now.st_dev) {
    results.Truncate(mark);
    return TIndexAnswer::Unusable;
  }
  return TIndexAnswer::Answered;
}

}  // namespace dorv
