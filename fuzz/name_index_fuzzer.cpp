// The name index (".idx") over arbitrary index files beside arbitrary
// catalogs, and the index the engine's writer builds for an arbitrary catalog.
//
// An input is one byte of flags, a search word (one length byte, then its
// bytes), the catalog's three files (each a u32 little-endian length, then its
// bytes) and, last, the index file. Flags:
//   1  reseal: the last part is taken as a segment, which gets its block
//      table's and header's checksums, and is put inline in a manifest of the
//      catalog's fingerprint naming it for every live media, so mutations
//      reach the segment's layout instead of stopping at the first checksum
//   2  rebuild: the index is written by RebuildNameIndex instead, and a search
//      through it must answer exactly what the sequential search answers
// Whatever the index holds, a search never crashes, stays within its bounds,
// and gives lines without line breaks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxCrc32.h"
#include "engine/search/kxIndexManifest.h"
#include "engine/search/kxIndexSegment.h"
#include "engine/search/kxNameIndex.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/search/kxSearchCriteria.h"
#include "engine/store/kxErrors.h"

namespace {

class TInput {
 public:
  TInput(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const uint8_t b = uint8_t(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  std::string_view Bytes(size_t n) {
    n = std::min(n, rest_.size());
    std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return part;
  }
  std::string_view Part() {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t(Byte()) << (8 * i);
    return Bytes(n);
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

template <typename T>
void Put(std::string& s, size_t at, T value) {
  if (at + sizeof(T) <= s.size()) std::memcpy(s.data() + at, &value, sizeof(T));
}
template <typename T>
T Get(const std::string& s, size_t at) {
  T value{};
  if (at + sizeof(T) <= s.size()) std::memcpy(&value, s.data() + at, sizeof(T));
  return value;
}

// The segment as the writer would have sealed it, inline in a manifest for
// the catalog at base: every block's checksum, the table's and the header's,
// the end offset. A block count that does not fit the file is left as it is.
std::string Reseal(std::string segment, const std::string& base) {
  using namespace dorv;
  if (segment.size() < kIndexSegmentHeaderSize) return segment;
  Put<uint64_t>(segment, 80, segment.size());
  const uint64_t blocks = Get<uint32_t>(segment, 32);
  const uint64_t tableEnd = kIndexSegmentHeaderSize + 4 * blocks + 4;
  const uint64_t bodyStart = (tableEnd + 7) & ~uint64_t(7);
  if (bodyStart <= segment.size()) {
    for (uint64_t b = 0; b < blocks; ++b) {
      const uint64_t from = bodyStart + b * kIndexBlockSize;
      if (from >= segment.size()) break;
      const size_t len = size_t(std::min<uint64_t>(kIndexBlockSize, segment.size() - from));
      Put<uint32_t>(segment, size_t(kIndexSegmentHeaderSize + 4 * b),
                    Crc32(segment.data() + from, len));
    }
    Put<uint32_t>(segment, size_t(tableEnd - 4),
                  Crc32(segment.data() + kIndexSegmentHeaderSize, size_t(4 * blocks)));
  }
  Put<uint32_t>(segment, 124, Crc32(segment.data(), 124));
  TCatalogNow now;
  TIndexManifest manifest;
  if (ReadCatalogNow(base, now)) manifest.Fingerprint = now.Fingerprint;
  manifest.Segments.push_back({kInlineSlot, Get<uint32_t>(segment, 124), segment.size()});
  for (uint32_t m = 0; m < now.Live.size(); ++m) manifest.Medias.push_back({0, m});
  std::string idx = EncodeIndexManifest(manifest);
  idx.resize(size_t(InlineOrigin(idx.size())), '\0');
  return idx + segment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  TInput in(data, size);
  const uint8_t flags = in.Byte();
  const std::string word(in.Bytes(in.Byte() % 17));
  const std::string base = fuzz::ScratchDir() + "/index";
  fuzz::WriteBytes(base + ".cat", in.Part());
  fuzz::WriteBytes(base + ".tre", in.Part());
  fuzz::WriteBytes(base + ".dat", in.Part());
  std::string idx(in.Rest());
  fuzz::WriteBytes(NameIndexPath(base), idx);
  const bool rebuild = (flags & 2) != 0;
  if (rebuild) {
    try {
      RebuildNameIndex(base);
    } catch (const EkxError&) {
      return 0;  // a catalog the search refuses gets no index either
    }
  } else if ((flags & 1) != 0) {
    fuzz::WriteBytes(NameIndexPath(base), Reseal(idx, base));
  }

  NameIndexState(base);
  TSearchParametersLists lists;
  try {
    NewSearch(lists, word, TSearchOptions{});
  } catch (const EkxError&) {
    return 0;
  }
  constexpr size_t kMaxHits = 100000;
  TMoxLines indexed;
  bool truncated = false;
  TIndexAnswer answer = TIndexAnswer::Unusable;
  try {
    answer = SearchByNameIndex(
        lists, "Fuzz", base, indexed, [] { return false; }, kMaxHits, truncated);
  } catch (const EkxError&) {
    return 0;  // the catalog itself is damaged: the sequential search says so too
  }
  fuzz::Require(indexed.size() <= kMaxHits, "at most the hits asked for");
  for (size_t i = 0; i < indexed.size(); ++i) fuzz::CheckLine(indexed[i]);
  if (!rebuild || answer != TIndexAnswer::Answered || truncated) return 0;
  // An index the writer built answers as the catalog does.
  TMoxLines sequential;
  try {
    SearchCatalog(lists, TCatalogRef{"Fuzz", base}, sequential);
  } catch (const EkxError&) {
    fuzz::Require(false, "the catalog that was indexed can be searched");
  }
  fuzz::Require(indexed.size() == sequential.size(), "the index finds what the search finds");
  for (size_t i = 0; i < indexed.size(); ++i)
    fuzz::Require(indexed[i] == sequential[i], "the same lines in the same order");
  return 0;
}
