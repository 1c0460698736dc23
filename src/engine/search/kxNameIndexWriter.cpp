#include "engine/search/kxNameIndexWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "engine/search/kxIndexManifest.h"
#include "engine/search/kxIndexSegment.h"
#include "engine/search/kxMappedFile.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

// A merge of neighbours of about one size, as log-structured stores do: an
// add reads only its own medias, and an entry is read again about log4 of
// the catalog's size times over its life.
constexpr size_t kMergeFanIn = 4;
constexpr uint64_t kSameSizeFactor = 2;
// Beyond this many segments the smallest neighbours are merged whatever
// their sizes; with 16 slots, a manifest of at most 12 leaves 4 free for the
// segments a change writes before the old ones may go.
constexpr size_t kMaxSegments = 12;
// Neighbours smaller than this together are one segment: a small catalog's
// index is read again whole at every change (cheaper than a segment's files
// and its fsyncs), and is one file.
constexpr uint64_t kSegmentFloor = 256 << 10;

// The lines before the first header, and each live media's section, of a
// catalog without a media table.
std::vector<TIndexSpan> SpansByHeaders(const TkxMappedFile& cat) {
  std::vector<TIndexSpan> spans;
  TkxSectionReader reader(std::string_view(reinterpret_cast<const char*>(cat.Data()), cat.Size()));
  TkxSectionItem line;
  bool open = false;
  TkxForwardWindow window(cat, 8 << 20, true);
  while (reader.Next(line)) {
    window.Reach(size_t(line.Next));
    if (!line.IsHeader()) {
      if (!open && spans.empty() && line.Offset == 0) {
        TIndexSpan prelude;
        prelude.HasHeader = false;
        spans.push_back(prelude);
        open = true;
      }
      continue;
    }
    if (open) spans.back().CatEnd = line.Offset;
    open = line.Kind == TkxSectionLine::Header;
    if (open) {
      TIndexSpan span;
      span.CatStart = line.Offset;
      spans.push_back(span);
    }
  }
  if (open) spans.back().CatEnd = int64_t(cat.Size());
  return spans;
}

// One segment of the index to come: one kept as it is, or one to write from
// a run of the catalog's live medias [first, end).
struct TPart {
  size_t First = 0, End = 0;
  int Old = -1;                  // the old manifest's segment row kept; -1: to write
  std::vector<uint32_t> Medias;  // kept: each media's number in the old segment
  uint64_t Weight = 0;           // bytes of its medias' sections
};

}  // namespace

TNameIndexBuilt RebuildNameIndex(const std::string& basePath, IkxFileSystem& fs) {
  // The catalog engine's own check first, so that the messages are its
  // messages (and a catalog that is not there gets no lock file); under the
  // lock nothing is under way, so the catalog then fails to read only for a
  // file that went missing meanwhile.
  const TkxExtensionClassifier noArchives;
  TkxCatalogBase catalog(noArchives);
  catalog.SetBaseName(basePath);
  catalog.VerifyFiles();
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  TkxCatalogLock lock(files, fs);
  TCatalogNow now;
  if (!ReadCatalogNow(basePath, now)) {
    throw EkxError("The catalog's files cannot be read: " + basePath);
  }
  const TkxCatalogView view = ReadableView(files);
  int64_t extent = now.Fingerprint.CatBytes;
  if (now.HasTable) {
    std::vector<MediaRecord> records = ReadMediaTable(view.Dat, RealFileSystem(), view.DatLimit);
    extent = std::min(extent, CheckCatalogSections(view.Cat, view.Tre, records).CatEnd);
  }
  TkxMappedFile cat;
  {
    const TkxFd fd = OpenFile(view.Cat, O_RDONLY);
    if (fd.Get() < 0) RaiseLastOSError(view.Cat);
    if (FileSize64(view.Cat) < extent) {
      throw CatalogDamage(view.Cat, "a file shorter than its table says");
    }
    if (!cat.Map(fd.Get(), std::max<int64_t>(0, extent))) RaiseLastOSError(view.Cat);
  }
  const std::vector<TIndexSpan> spans = now.HasTable ? now.Live : SpansByHeaders(cat);

  // The old index's segments that can be kept: whole headers and tables, and
  // every block checked when a search found a damaged one (blocks are
  // checked as they are read, so a damaged one is never used either way,
  // and a change costs what it changes). Without a media table medias
  // cannot be told apart: all is written anew.
  const bool verify = NameIndexFoundDamaged(basePath);
  TIndexManifest old;
  std::vector<std::unique_ptr<TIndexSegment>> oldSegments;
  if (now.HasTable && ReadIndexManifest(NameIndexPath(basePath), old) == TManifestRead::Read &&
      old.Segments.size() <= kMaxSegments) {
    for (size_t row = 0; row < old.Segments.size(); ++row) {
      auto segment = std::make_unique<TIndexSegment>();
      if (!OpenIndexSegment(basePath, old, row, *segment) || (verify && !segment->CheckAll())) {
        segment.reset();
      }
      oldSegments.push_back(std::move(segment));
    }
  } else {
    old = TIndexManifest();
  }

  // Each live media to the old segment that describes it, in order: a
  // segment is kept for a run of consecutive medias only.
  std::vector<TPart> parts;
  int taken = -1;  // the last old segment a run took
  for (size_t i = 0; i < spans.size(); ++i) {
    const TIndexSpan& span = spans[i];
    int found = -1;
    uint32_t at = 0;
    for (int s = std::max(0, taken); s < int(oldSegments.size()) && found < 0; ++s) {
      if (!oldSegments[size_t(s)]) continue;
      uint32_t m = 0;
      if (s == taken) {
        // Only the run that took it goes on with it, past its last media.
        if (parts.back().Old != s) continue;
        m = parts.back().Medias.back() + 1;
      }
      const auto& medias = oldSegments[size_t(s)]->Medias();
      for (; m < medias.size(); ++m) {
        const TSegmentMedia& sm = medias[m];
        if (sm.HasHeader && sm.Key == span.Key && sm.CatBytes == span.CatEnd - span.CatStart) {
          found = s;
          at = m;
          break;
        }
      }
    }
    if (found >= 0) taken = found;
    const uint64_t bytes = uint64_t(span.CatEnd - span.CatStart);
    if (found >= 0 && !parts.empty() && parts.back().Old == found) {
      parts.back().End = i + 1;
      parts.back().Medias.push_back(at);
      parts.back().Weight += bytes;
    } else if (found < 0 && !parts.empty() && parts.back().Old < 0) {
      parts.back().End = i + 1;
      parts.back().Weight += bytes;
    } else {
      TPart part;
      part.First = i;
      part.End = i + 1;
      part.Old = found;
      if (found >= 0) part.Medias.push_back(at);
      part.Weight = bytes;
      parts.push_back(std::move(part));
    }
  }
  // A kept segment that is mostly medias gone is written again without them.
  for (TPart& p : parts) {
    if (p.Old < 0) continue;
    const TIndexSegment& s = *oldSegments[size_t(p.Old)];
    uint64_t live = 0;
    for (uint32_t m : p.Medias) live += s.Medias()[m].EndEntry - s.Medias()[m].FirstEntry;
    if (s.Entries() - live > live) {
      p.Old = -1;
      p.Medias.clear();
    }
  }
  // Neighbours to write as one are merged into one part.
  const auto mergeRun = [&](size_t first, size_t count) {
    TPart merged;
    merged.First = parts[first].First;
    merged.End = parts[first + count - 1].End;
    for (size_t k = first; k < first + count; ++k) merged.Weight += parts[k].Weight;
    parts.erase(parts.begin() + long(first), parts.begin() + long(first + count));
    parts.insert(parts.begin() + long(first), std::move(merged));
  };
  for (size_t k = 0; k + 1 < parts.size();) {
    if (parts[k].Old < 0 && parts[k + 1].Old < 0) {
      mergeRun(k, 2);
    } else {
      ++k;
    }
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t k = 0; k + 1 < parts.size() && !merged; ++k) {
      if (parts[k].Weight + parts[k + 1].Weight < kSegmentFloor) {
        mergeRun(k, 2);
        merged = true;
      }
    }
    for (size_t k = 0; k + kMergeFanIn <= parts.size() && !merged; ++k) {
      uint64_t lo = UINT64_MAX, hi = 0;
      for (size_t j = k; j < k + kMergeFanIn; ++j) {
        lo = std::min(lo, parts[j].Weight);
        hi = std::max(hi, parts[j].Weight);
      }
      if (hi <= lo * kSameSizeFactor) {
        mergeRun(k, kMergeFanIn);
        merged = true;
      }
    }
  }
  while (parts.size() > kMaxSegments) {
    size_t best = 0;
    for (size_t k = 1; k + 1 < parts.size(); ++k) {
      if (parts[k].Weight + parts[k + 1].Weight < parts[best].Weight + parts[best + 1].Weight) {
        best = k;
      }
    }
    mergeRun(best, 2);
  }
  // The slots of the old manifest stay untouched until the new one commits.
  std::vector<uint32_t> freeSlots;
  for (uint32_t slot = 0; slot < kIndexSegmentSlots; ++slot) {
    if (std::none_of(old.Segments.begin(), old.Segments.end(),
                     [&](const auto& s) { return s.Slot == slot; })) {
      freeSlots.push_back(slot);
    }
  }
  if (size_t(std::count_if(parts.begin(), parts.end(), [](const TPart& p) { return p.Old < 0; })) >
      freeSlots.size()) {
    parts.clear();
    if (!spans.empty()) {
      TPart all;
      all.End = spans.size();
      parts.push_back(std::move(all));
    }
  }

  TIndexManifest manifest;
  manifest.Fingerprint = now.Fingerprint;
  TNameIndexBuilt built;
  // An index of one segment holds it inline: its bytes are kept here until
  // the manifest is written.
  const bool inlined = parts.size() == 1;
  std::string inlineBytes;                    // a segment built now, when it goes inline
  const TIndexSegment* inlineKept = nullptr;  // or a kept one
  size_t nextFree = 0;
  for (TPart& p : parts) {
    TIndexManifest::TSegment row;
    const uint32_t segmentRow = uint32_t(manifest.Segments.size());
    std::string bytes;
    const TIndexSegment* copy = nullptr;  // a kept segment that moves
    if (p.Old >= 0) {
      const TIndexSegment& s = *oldSegments[size_t(p.Old)];
      row = old.Segments[size_t(p.Old)];
      built.Entries += s.Entries();
      for (uint32_t m : p.Medias) manifest.Medias.push_back({segmentRow, m});
      // Kept where it is, unless it moves into or out of the manifest's file
      // (copied from its mapping, which the file's cache serves).
      if (inlined || row.Slot == kInlineSlot) copy = &s;
    } else {
      const std::vector<TIndexSpan> run(spans.begin() + long(p.First), spans.begin() + long(p.End));
      TIndexSegmentBytes segment = BuildIndexSegment(cat, run, view.Cat);
      std::memcpy(&row.HeaderCrc, segment.Bytes.data() + 124, 4);
      row.Bytes = segment.Bytes.size();
      built.Entries += segment.Entries;
      built.Indexed += segment.Entries;
      built.Trigrams += segment.Trigrams;
      for (uint32_t m = 0; m < run.size(); ++m) manifest.Medias.push_back({segmentRow, m});
      bytes.swap(segment.Bytes);
      row.Slot = kIndexSegmentSlots;  // a slot is given below
    }
    if (inlined) {
      row.Slot = kInlineSlot;
      inlineBytes.swap(bytes);
      inlineKept = copy;
    } else if (copy != nullptr || p.Old < 0) {
      row.Slot = freeSlots[nextFree++];
      TkxAtomicFile file(IndexSegmentPath(basePath, row.Slot), fs);
      if (copy != nullptr) {
        copy->CopyTo([&](const char* data, size_t n) { file.Write(data, n); });
      } else {
        file.Write(bytes);
      }
      file.Commit();
    }
    built.Bytes += int64_t(row.Bytes);
    manifest.Segments.push_back(row);
  }
  cat.Unmap();
  std::string bytes = EncodeIndexManifest(manifest);
  built.Bytes += int64_t(bytes.size());
  built.Segments = int64_t(manifest.Segments.size());
  if (inlined) bytes.resize(size_t(InlineOrigin(bytes.size())), '\0');
  TkxAtomicFile file(NameIndexPath(basePath), fs);
  file.Write(bytes);
  if (inlineKept != nullptr) {
    inlineKept->CopyTo([&](const char* data, size_t n) { file.Write(data, n); });
  } else {
    file.Write(inlineBytes);
  }
  file.Commit();
  ForgetNameIndexDamage(basePath);
  oldSegments.clear();
  // What the manifest no longer names goes: a search that still reads an old
  // segment keeps its mapping of it.
  for (uint32_t slot = 0; slot < kIndexSegmentSlots; ++slot) {
    if (std::none_of(manifest.Segments.begin(), manifest.Segments.end(),
                     [&](const auto& s) { return s.Slot == slot; })) {
      fs.Unlink(IndexSegmentPath(basePath, slot));
    }
  }
  return built;
}

}  // namespace dorv
