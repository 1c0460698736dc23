#include "engine/search/kxNameIndex.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "engine/search/kxFoldedKey.h"
#include "engine/search/kxIndexManifest.h"
#include "engine/search/kxIndexSegment.h"
#include "engine/search/kxListsMatcher.h"
#include "engine/search/kxMappedFile.h"
#include "engine/settings/kxIniFile.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxLineSplitter.h"
#include "engine/store/kxNames.h"

namespace dorv {

bool CurrentFingerprint(const std::string& basePath, TIndexFingerprint& out) {
  TCatalogNow now;
  if (!ReadCatalogNow(basePath, now)) return false;
  out = now.Fingerprint;
  return true;
}

namespace {

constexpr int kCandidatesPerTick = 4096;
// How much of the contents file a search reads ahead and keeps behind it.
constexpr size_t kContentsWindow = 1 << 20;

std::atomic<bool> gEnabled{true};

// The manifests (path and file) a search found damaged past their headers.
std::mutex gDamagedMutex;
std::set<std::tuple<std::string, uint64_t, uint64_t>> gDamaged;

void NoteDamaged(const std::string& path, const TIndexManifest& m) {
  const std::lock_guard<std::mutex> lock(gDamagedMutex);
  gDamaged.emplace(path, m.Device, m.Inode);
}
bool FoundDamaged(const std::string& path, const TIndexManifest& m) {
  const std::lock_guard<std::mutex> lock(gDamagedMutex);
  return gDamaged.count({path, m.Device, m.Inode}) != 0;
}

// Thrown inside the search when a file does not hold what it claims.
struct TIndexDamage {};

// The index of a catalog opened for a search: the manifest, and each segment
// as the medias come to it (at most one mapped at a time).
struct TOpenedIndex {
  TCatalogNow Now;
  TIndexManifest Manifest;
  std::vector<std::unique_ptr<TIndexSegment>> Segments;

  // Reads the manifest and checks every segment's header and media table
  // against the catalog's live medias.
  TIndexState Open(const std::string& basePath) {
    if (!ReadCatalogNow(basePath, Now)) {
      return PathExists(NameIndexPath(basePath)) ? TIndexState::Stale : TIndexState::Missing;
    }
    switch (ReadIndexManifest(NameIndexPath(basePath), Manifest)) {
      case TManifestRead::Missing:
        return TIndexState::Missing;
      case TManifestRead::Damaged:
        return TIndexState::Damaged;
      case TManifestRead::Read:
        break;
    }
    if (FoundDamaged(NameIndexPath(basePath), Manifest)) return TIndexState::Damaged;
    if (!(Manifest.Fingerprint == Now.Fingerprint)) return TIndexState::Stale;
    if (Now.HasTable && Manifest.Medias.size() != Now.Live.size()) return TIndexState::Damaged;
    // All of them at once: a writer may replace a segment the manifest read
    // no longer names, never one it names.
    for (size_t s = 0; s < Manifest.Segments.size(); ++s) {
      Segments.push_back(std::make_unique<TIndexSegment>());
      const TIndexState state = OpenSegment(basePath, s, *Segments.back());
      if (state != TIndexState::Ready) return state;
    }
    return TIndexState::Ready;
  }

  TIndexState OpenSegment(const std::string& basePath, size_t s, TIndexSegment& segment) {
    if (!OpenIndexSegment(basePath, Manifest, s, segment)) return TIndexState::Damaged;
    for (size_t i = 0; i < Manifest.Medias.size(); ++i) {
      const TIndexManifest::TMedia& m = Manifest.Medias[i];
      if (m.Segment != s) continue;
      if (m.Media >= segment.Medias().size()) return TIndexState::Damaged;
      TIndexSpan span;
      if (!SpanOf(i, segment.Medias()[m.Media], span)) return TIndexState::Stale;
    }
    return TIndexState::Ready;
  }

  // Where media i of the manifest lies now; false when its segment describes
  // it otherwise than its record does.
  bool SpanOf(size_t i, const TSegmentMedia& m, TIndexSpan& span) const {
    if (!Now.HasTable) {
      span.HasHeader = m.HasHeader;
      span.CatStart = m.CatStart;
      span.CatEnd = int64_t(m.CatStart) + m.CatBytes;
      return span.CatEnd <= Now.Fingerprint.CatBytes;
    }
    span = Now.Live[i];
    return m.HasHeader && m.Key == span.Key && m.CatBytes == span.CatEnd - span.CatStart &&
           span.CatEnd <= Now.Fingerprint.CatBytes;
  }
};

// The candidates of several lists of trigrams in one segment: the union of
// each list's, ascending.
class TUnion {
 public:
  TUnion(TIndexSegment& segment, const std::vector<std::vector<uint32_t>>& wanted) {
    for (const auto& w : wanted) {
      streams_.push_back(segment.Candidates(w));
      heads_.push_back(0);
      live_.push_back(streams_.back().Next(heads_.back()));
    }
  }
  bool Next(uint32_t& entry) {
    bool any = false;
    for (size_t i = 0; i < streams_.size(); ++i) {
      if (live_[i] && (!any || heads_[i] < entry)) {
        entry = heads_[i];
        any = true;
      }
    }
    if (!any) return false;
    for (size_t i = 0; i < streams_.size(); ++i) {
      if (live_[i] && heads_[i] == entry) live_[i] = streams_[i].Next(heads_[i]);
    }
    return true;
  }

 private:
  std::vector<TIndexSegment::TCandidates> streams_;
  std::vector<uint32_t> heads_;
  std::vector<bool> live_;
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
std::string_view LineAt(const TkxMappedFile& cat, uint64_t offset) {
  if (offset >= cat.Size()) throw TIndexDamage{};
  return dorv::LineAt(std::string_view(reinterpret_cast<const char*>(cat.Data()), cat.Size()),
                      offset);
}

// An offset that is no line start of this catalog (a segment that checks out
// but lies) can land on bytes no catalog line holds: the hit would carry them
// into the results. The sequential search answers instead.
void CheckPlainLine(std::string_view line) {
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw TIndexDamage{};
  }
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
  TOpenedIndex index;
  return index.Open(basePath);
}

bool NameIndexFoundDamaged(const std::string& basePath) {
  struct stat st {};
  if (::stat(NameIndexPath(basePath).c_str(), &st) != 0) return false;
  TIndexManifest m;
  m.Device = uint64_t(st.st_dev);
  m.Inode = uint64_t(st.st_ino);
  return FoundDamaged(NameIndexPath(basePath), m);
}

void ForgetNameIndexDamage(const std::string& basePath) {
  const std::string path = NameIndexPath(basePath);
  const std::lock_guard<std::mutex> lock(gDamagedMutex);
  for (auto it = gDamaged.begin(); it != gDamaged.end();) {
    it = std::get<0>(*it) == path ? gDamaged.erase(it) : std::next(it);
  }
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
  TOpenedIndex index;
  if (index.Open(basePath) != TIndexState::Ready) return TIndexAnswer::Unusable;
  TkxMappedFile cat;
  if (!cat.Map(catFd.Get(), index.Now.Fingerprint.CatBytes)) return TIndexAnswer::Unusable;

  const size_t mark = results.size();
  try {
    TkxListsMatcher matcher(lists);
    const std::string catalogField = NameAsField(catalogName);
    size_t hits = 0;
    int tick = 0;
    const auto& rows = index.Manifest.Medias;
    for (size_t i = 0; i < rows.size() && anyList;) {
      // The medias of one segment, read with one walk of its postings.
      const uint32_t s = rows[i].Segment;
      size_t last = i;
      while (last < rows.size() && rows[last].Segment == s) ++last;
      TIndexSegment& segment = *index.Segments[s];
      // Candidates spread over more pages than a fault per page can pay for:
      // their lines and offsets are read ahead in windows.
      uint64_t bytes = 0, expected = 0;
      for (size_t k = i; k < last; ++k) bytes += segment.Medias()[rows[k].Media].CatBytes;
      for (const auto& w : wanted) expected += segment.RarestCount(w);
      const bool dense = expected > (bytes / 4096 + 1) / 8;
      segment.SetDense(dense);
      TkxForwardWindow window(cat, kContentsWindow, dense);
      TUnion candidates(segment, wanted);
      uint32_t candidate = 0;
      bool more = candidates.Next(candidate);
      for (; i < last; ++i) {
        const TSegmentMedia& m = segment.Medias()[rows[i].Media];
        TIndexSpan span;
        if (!index.SpanOf(i, m, span)) throw TIndexDamage{};
        window.Restart(size_t(span.CatStart));
        uint32_t group = UINT32_MAX;
        for (; more && candidate < m.EndEntry; more = candidates.Next(candidate)) {
          if (candidate < m.FirstEntry) continue;  // a media deleted since
          if (++tick == kCandidatesPerTick) {
            tick = 0;
            if (stopRequested && stopRequested()) return TIndexAnswer::Stopped;
          }
          const uint32_t within = segment.EntryOffset(candidate);
          if (within >= m.CatBytes) throw TIndexDamage{};
          const uint64_t offset = uint64_t(span.CatStart) + within;
          window.Reach(size_t(offset));
          const uint32_t g = segment.GroupOf(m, within, group);
          if (g != group) {
            group = g;
            std::string media;
            if (m.HasHeader) {
              const std::string_view header = LineAt(cat, uint64_t(span.CatStart));
              if (LineKindOf(header) != TkxLineKind::Header) throw TIndexDamage{};
              CheckPlainLine(header);
              media = HeaderName(header);
            }
            matcher.SetMedia(media);
            if (segment.GroupIsBlock(g)) {
              const uint32_t start = segment.GroupStart(g);
              if (start >= m.CatBytes) throw TIndexDamage{};
              const std::string_view block = LineAt(cat, uint64_t(span.CatStart) + start);
              if (LineKindOf(block) != TkxLineKind::Block) throw TIndexDamage{};
              CheckPlainLine(block);
              matcher.SetFolder(BlockPath(block));
            }
          }
          const std::string_view line = LineAt(cat, offset);
          CheckPlainLine(line);
          TkxEntryFields entry;
          if (!SplitEntryLine(line, entry)) throw TIndexDamage{};
          if (!matcher.Holds(entry)) continue;
          if (hits == maxHits) {
            truncated = true;
            break;
          }
          ++hits;
          AppendResultLine(results, line, matcher.Folder(), matcher.MediaField(), catalogField);
        }
        if (truncated) break;
      }
      if (truncated) break;
      index.Segments[s].reset();  // its pages leave with it
    }
  } catch (const TIndexDamage&) {
    NoteDamaged(NameIndexPath(basePath), index.Manifest);
    results.Truncate(mark);
    return TIndexAnswer::Unusable;
  } catch (const TIndexSegment::TDamage&) {
    NoteDamaged(NameIndexPath(basePath), index.Manifest);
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
